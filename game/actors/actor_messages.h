// How a fighter tells the rest of the game about itself: sound requests and
// pad vibration, shared by the meters, hits and reactions.
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::actors {

constexpr uint32_t kSoundId = 0x300, kPairSoundId = 0x308, kSoundLevel = 0x7F00;
constexpr uint32_t kMessageRecordPointer = match_setup::kMatchRecord;
constexpr uint32_t kMessageCode = 52, kMessagePort = 56, kMessageFirst = 60, kMessageSecond = 64;
constexpr uint32_t kBroadcastParameter = tasks::broadcast::kParameter,
                   kBroadcastValue = tasks::broadcast::kArgument,
                   kBroadcastKind = tasks::broadcast::kSecondArgument;

// A sound number of the 0x200 group names one sound per port.
uint32_t PortSound(uint32_t actor, uint32_t number);
// SoundEffectControl(id, number, 0x7F00, delay).
void PostSound(X86Context& ctx, uint32_t id, uint32_t number, uint32_t delay);

}  // namespace game::actors

GUEST_DECLARE(00036320);  // vibration gate (actor, pattern, length)
GUEST_DECLARE(00036680);  // message 20 (actor, a, b)
GUEST_DECLARE(000366D0);  // message 21 (actor) -> the answer
GUEST_DECLARE(00036D50);  // effect command (actor, sub-kind, parameter)
GUEST_DECLARE(00037200);  // move sounds (actor, previous status, hit)
GUEST_DECLARE(00037360);  // reaction sound pair (actor)
