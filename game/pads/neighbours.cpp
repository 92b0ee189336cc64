// The sound requests and text-list prints of the pad layers.
#include "game/pads/pad_words.h"
#include "game/sound/requests.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

namespace pads {

void PostSound(X86Context& ctx, uint32_t parameter) {
  constexpr uint32_t kVolume = 0x7F00;
  guest::Call(ctx, sub_000C2CF0, {kMenuSound, parameter, kVolume, 0});
}

void PrintText(X86Context& ctx, uint32_t text) {
  guest::Call(ctx, sub_00075ED0, {text});
}

}  // namespace pads
