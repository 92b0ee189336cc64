// Debug lines of the three command result slots.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matching.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::actors;

// Sign extension keeps a cleared id of 0xFFFF as -1 in the 32-bit argument instead of 65535.
uint32_t S16(uint32_t address) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(guest::Read16(address))));
}

// A slot's flags, id and lifetime, and for the special slot the pending
// escapes.
void PrintSlot(X86Context& ctx, uint32_t format, uint32_t flags, uint32_t id, uint32_t life,
               bool with_escapes) {
  // The actor is read from the guest arguments here and guest::Return is made below, so the entry
  // points must do neither themselves.
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t f = guest::Read32(actor + flags), i = S16(actor + id), l = S16(actor + life);
  // The extra argument has to go together with a format that takes it; only the special slot's
  // entry point asks for it.
  if (with_escapes) {
    guest::Call(ctx, sub_00075ED0, {format, f, i, l, guest::Read32(actor + kActorEscapesPending)});
  } else {
    guest::Call(ctx, sub_00075ED0, {format, f, i, l});
  }
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00069970) {
  PrintSlot(ctx, 0x144748, kGeneralFlags, kGeneralId, kGeneralLife, false);
}

GUEST_FUNCTION(000699A0) {
  PrintSlot(ctx, 0x144760, kReactionFlags, kReactionId, kReactionLife, false);
}

GUEST_FUNCTION(000699D0) {
  PrintSlot(ctx, 0x144778, kSpecialFlags, kSpecialId, kSpecialLife, true);
}
