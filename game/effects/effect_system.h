// The effect system as a whole: its module globals, the per-frame task's
// 20-byte record, and the game-image constants its routines share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/pads/pause.h"
#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct EffectSystemTask {
  uint32_t one;  // 1 at creation, never read
  uint32_t state;
  uint32_t unused[3];
};
static_assert(sizeof(EffectSystemTask) == 20);

constexpr uint32_t kTaskState = offsetof(EffectSystemTask, state);
constexpr uint32_t kTaskPriority = 16;
constexpr uint32_t kStateStopRequested = 240;
constexpr uint32_t kLastDispatchedState = 241;

// Module globals.
constexpr uint32_t kEffectRunning = 0x9A7464;
constexpr uint32_t kEffectTaskData = 0x9A7460;
constexpr uint32_t kPauseWord = pads::pause::kWord;  // i16
constexpr uint32_t kEventTarget = 0x9BFB94;
constexpr uint32_t kEventCode = 0x9BFB98;
constexpr uint32_t kEffectCamera = 0x9A3F40;
constexpr uint32_t kParticleCallbackTable = 0x9C3A84;
constexpr uint32_t kDefaultCallbackTable = 0x960E6C;

// The end-all event and the banks it purges.
constexpr uint32_t kEndAllEvent = 1001;
constexpr uint32_t kPurgedBanksBelow = 28;
constexpr uint32_t kEventMessage = 0x800;

// The node tree's hooks.
constexpr uint32_t kPlacedEmitterHook = 0x2B060, kFollowingEmitterHook = 0x2B180,
                   kGroupHook = 0x2B9A0, kTaskHandler = 0xAB580;

// The draw record's flag word and its effects bit.
constexpr uint32_t kDrawRecordFlags = 32, kDrawEffects = 0x40000000;

// Game-image constants shared by the effect routines.
constexpr uint32_t kZero = 0x13FC68;            // f32
constexpr uint32_t kThreshold = 0x13FD18;       // f32: spawn threshold, one
constexpr uint32_t kVelocityLimit = 0x140DC4;   // f32
constexpr uint32_t kSmallRho = 0x13FD2C;        // f32
constexpr uint32_t kEpsilon = 0x13FD08;         // f64
constexpr uint32_t kQuarterBelow = 0x13FC60;    // f32
constexpr uint32_t kQuarterAbove = 0x13FC64;    // f32
constexpr uint32_t kHalfTurn = 0x140AA4;        // f32
constexpr uint32_t kFullTurn = 0x140DC0;        // f32
constexpr uint32_t kMidpoint = 0x13FD00;        // f32
constexpr uint32_t kByteCeiling = 0x1409C4;     // f32
constexpr uint32_t kRestingSpeed = 0x13FDA8;    // f32
constexpr uint32_t kEndChanceScale = 0x140EB8;  // f32

// CameraView: the eye node at +36 with its position at +12.
constexpr uint32_t kViewEye = 36, kEyePosition = 12;

}  // namespace game::effects

GUEST_DECLARE(000AB940);  // (particles, emitters, attachments) -> task data
GUEST_DECLARE(000AB580);  // (data, message): the per-frame task
GUEST_DECLARE(000AB450);  // (data): stop
GUEST_DECLARE(000AB540);  // (): stop and release
GUEST_DECLARE(000AB350);  // (draw record): draw all particles
GUEST_DECLARE(0002B650);  // (table): the particle callback table
GUEST_DECLARE(0002B0B0);  // (view): the effect camera
GUEST_DECLARE(0002B280);  // (n): start step
GUEST_DECLARE(0002BAF0);  // (): release step
GUEST_DECLARE(0002B840);  // (p): release one particle
GUEST_DECLARE(0002B8F0);  // (): release every particle
GUEST_DECLARE(0002BA00);  // (emitter): release its particles
GUEST_DECLARE(000AB3A0);  // (lo, hi): purge by bank range
GUEST_DECLARE(000AB3F0);  // (): the end-all purge
