// Debug lines of the three command result slots.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matching.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::actors;

uint32_t S16(uint32_t address) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(guest::Read16(address))));
}

}  // namespace

GUEST_FUNCTION(00069970) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00075ED0,
              {0x144748, guest::Read32(actor + kGeneralFlags), S16(actor + kGeneralId),
               S16(actor + kGeneralLife)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000699A0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00075ED0,
              {0x144760, guest::Read32(actor + kReactionFlags), S16(actor + kReactionId),
               S16(actor + kReactionLife)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000699D0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00075ED0,
              {0x144778, guest::Read32(actor + kSpecialFlags), S16(actor + kSpecialId),
               S16(actor + kSpecialLife), guest::Read32(actor + kActorEscapesPending)});
  guest::Return(ctx);
}
