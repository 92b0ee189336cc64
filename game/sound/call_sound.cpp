/*
 * Fixes stdcall for sound library calls by guest address and passes the routine's result straight
 * back.
 */
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"

namespace game::sound {

uint32_t CallSound(X86Context& ctx, uint32_t address, std::initializer_list<uint32_t> args) {
  return guest::CallAddress(ctx, address, args, {}, guest::Convention::kStdcall);
}

}  // namespace game::sound
