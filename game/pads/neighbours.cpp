// The sound requests and text-list prints of the pad layers, by address.
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"

namespace pads {

void PostSound(X86Context& ctx, uint32_t parameter) {
  constexpr uint32_t kVolume = 0x7F00;
  guest::CallAddress(ctx, kSoundPost, {kMenuSound, parameter, kVolume, 0});
}

void PrintText(X86Context& ctx, uint32_t text) {
  guest::CallAddress(ctx, kTextPrint, {text});
}

}  // namespace pads
