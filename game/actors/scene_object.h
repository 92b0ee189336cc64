// SceneObject: a breakable piece of the fighting scene that scripts create
// and fill. Its parts (SceneObjectEntry) change look with damage, shake and
// break into debris; its gauge, when full, bursts a second model apart
// around the fighters. PieceTask is the task record that flies the debris of
// one broken part and the burst pieces.
#pragma once

#include <cstdint>
#include <optional>

#include "game/model/model_instance.h"
#include "game/pads/pause.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87_real.h"

namespace game::actors {

// SceneObject fields.
constexpr uint32_t kObjectFlags = 0, kObjectMainModel = 16, kObjectBurstModel = 20,
                   kObjectPartsModel = 24, kObjectFlaggedPartsModel = 32,
                   kObjectDebrisModels = 40,  // four sets, one per debris kind
    kObjectEntryCount = 64, kObjectEntries = 68, kObjectBurstShapes = 72, kObjectEntryShapes = 76,
                   kObjectSpareShapes = 80, kObjectDampPeriod = 84, kObjectDampCountdown = 88,
                   kObjectGauge = 92, kObjectDebrisCount = 96, kObjectGround = 104,
                   kObjectMatrix = 124, kObjectQueryValue = 172;
constexpr uint32_t kObjectModelSlots = 10;  // +16 .. +52
constexpr uint32_t kObjectX = kObjectMatrix + 12, kObjectZ = kObjectMatrix + 44;
constexpr uint32_t kSceneObjectSize = 176;
static_assert(kObjectQueryValue + 4 == kSceneObjectSize);
static_assert(kObjectMainModel + 4 * kObjectModelSlots == kObjectEntryCount - 8);

// SceneObject flags.
constexpr uint32_t kObjectBurstDone = 0x10, kObjectGaugeFull = 0x20, kObjectPiecesAtRest = 0x100,
                   kObjectHoldAtMaximum = 0x1000, kObjectNoDamage = 0x2000, kObjectFrozen = 0x4000,
                   kObjectFirstContactSound = 0x2000000;
constexpr int32_t kObjectGaugeMaximum = 2000;  // the gauge value that sets kObjectGaugeFull

// SceneObjectEntry: one breakable part, 52 bytes.
constexpr uint32_t kEntryFlags = 0, kEntryGroup = 4, kEntryMaximum = 8, kEntryDamage = 10,
                   kEntryIntactNode = 12, kEntryDamagedNode = 14, kEntryBrokenNode = 16,
                   kEntryDebrisSet = 22, kEntryHitSound = 24, kEntryAltSound = 26,
                   kEntryWholeNode = 28, kEntryRuinNode = 30, kEntryShapeTimer = 32,
                   kEntryShake = 36;
constexpr uint32_t kSceneObjectEntrySize = 52;
static_assert(kEntryShake + 12 <= kSceneObjectEntrySize);

// SceneObjectEntry flags.
constexpr uint32_t kEntryShaking = 0x1, kEntryNoShake = 0x2, kEntryBreakable = 0x4,
                   kEntryIgnored = 0x8, kEntryInFlaggedModel = 0x10, kEntryMarkItems = 0x20,
                   kEntryNeverBreaks = 0x40, kEntryFromCentre = 0x80, kEntryNoOcclusion = 0x100,
                   kEntryGroupLeader = 0x200, kEntryGroupBreak = 0x400;

// PieceTask: the data block of a debris or burst task, 3432 bytes.
constexpr uint32_t kPieceState = 0, kPieceIsBurst = 4, kPieceEntryFlags = 8, kPieceNodeCount = 12,
                   kPieceFramesLeft = 16, kPieceFrame = 20, kPieceOwner = 24, kPieceModel = 28,
                   kPieceEntry = 32, kPieceShapeSet = 36, kPieceShapes = 100, kPieceCounters = 2152,
                   kPieceFallRates = 2280, kPieceSpinA = 2408, kPieceSpinB = 2536,
                   kPieceVelocities = 3048;
constexpr uint32_t kMaxPieces = 32;
constexpr uint32_t kPieceTaskSize = 3432;
static_assert(kPieceShapes + 64 * kMaxPieces <= kPieceCounters);
static_assert(kPieceVelocities + 12 * kMaxPieces == kPieceTaskSize);
// The embedded shape set's header words, relative to the task.
constexpr uint32_t kPieceSetFlags = kPieceShapeSet + 48, kPieceSetCount = kPieceShapeSet + 52,
                   kPieceSetShapes = kPieceShapeSet + 60;
constexpr int32_t kLanded = 1000;  // a piece's counter once it fell into a marked surface
constexpr uint32_t kStateRunning = 1, kStateEnding = 240, kStateReleased = 241;

// View globals the update publishes for the visibility tests.
constexpr uint32_t kObjectView = 0x9A5FB8, kObjectViewDepth = 0x9A5FBC,
                   kObjectViewHeading = 0x9A5FC0;

// Shared words of the game.
constexpr uint32_t kPauseWord = pads::pause::kWord;  // i16
constexpr uint32_t kEventTarget = 0x9BFB94, kEventCode = 0x9BFB98, kEventMatrix = 0x9C03A4,
                   kEventStrength = 0x9BFFA0, kEventValue = 0x9BFFA8;
constexpr uint32_t kEndEffects = 1001;
constexpr uint32_t kIdentityBlock = 0x9BFB40;
constexpr uint32_t kImageZero = 0x13FC68;  // the image's 0.0f

// ModelNode n of an instance and the SceneNode it carries (0 for none).
inline uint32_t ModelNodeAt(uint32_t instance, int32_t n) {
  return guest::Read32(instance + game::model::kInstanceNodes) +
         game::model::kModelNodeSize * static_cast<uint32_t>(n);
}
inline uint32_t SceneOf(uint32_t model_node) {
  return guest::Read32(model_node + game::model::kModelNodeScene);
}
inline uint32_t EntryAt(uint32_t object, uint32_t i) {
  return guest::Read32(object + kObjectEntries) + kSceneObjectEntrySize * i;
}
inline int16_t Field16(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}

// The view-space depth of a scene node (brought up to date first) in the
// view the update published.
x87::Real NodeViewZ(X86Context& ctx, uint32_t scene_node);
// 0x4000 minus the heading of the direction from the scene's centre to the
// node; nothing for a node at the world origin.
std::optional<int32_t> AngleFromCentre(X86Context& ctx, uint32_t scene_node);

// The status record: the SceneObject the match record holds at +44, or 0.
uint32_t StatusRecord();
bool Paused();
// The centre of the scene: the status record's matrix, or the fixed identity
// block when there is none.
inline uint32_t SceneCentreMatrix() {
  const uint32_t status = StatusRecord();
  return status != 0 ? status + kObjectMatrix : kIdentityBlock;
}
// The OR of flags & mask over the shapes the last probe-list test touched
// (on, bound, depth not zero), in the chain of sets it hit.
uint32_t TouchedSurfaceBits(X86Context& ctx, uint32_t mask);

}  // namespace game::actors

GUEST_DECLARE(0006B4F0);  // (object, value): per-frame update
GUEST_DECLARE(0006B1E0);  // (object, entry, shape, 0): one entry's nodes
GUEST_DECLARE(0006ACA0);  // (instance, node, limit, flags) -> 1 hidden as blocking
GUEST_DECLARE(0006D690);  // (instance, value out, key out) -> 0 found, -1 none
GUEST_DECLARE(0006D660);  // (item, best): query callback
GUEST_DECLARE(0006A1B0);  // (point, out, collect) -> probe result bits
GUEST_DECLARE(0006AF30);  // (object, mode): entry set-up
GUEST_DECLARE(0006A320);  // (object, strength, kind): entry hits
GUEST_DECLARE(0006A010);  // (entry, variant): hit sound
GUEST_DECLARE(0006C3F0);  // (object, entry, kind): debris spawner
GUEST_DECLARE(0006B8C0);  // (task, message): debris task
GUEST_DECLARE(0006C8E0);  // (object, instance, centre) -> -1 refreshed, 0
GUEST_DECLARE(0006BF20);  // (task, message): burst task
GUEST_DECLARE(0006BE90);  // edi task, (hide): reset the burst pieces
GUEST_DECLARE(00069EA0);  // (object): release its models and shape sets
GUEST_DECLARE(0006A130);  // (object): reset
GUEST_DECLARE(0006A0C0);  // (object, amount): gauge
GUEST_DECLARE(00069FD0);  // () -> status record's ground on the x87 stack
GUEST_DECLARE(00069FF0);  // () -> status record's matrix address
GUEST_DECLARE(00069F90);  // (value) -> broadcast 512 with parameter 7
GUEST_DECLARE(00069FB0);  // (value) -> broadcast 512 with parameter 6
GUEST_DECLARE(0006B8A0);  // (destination, source): matrix copy
GUEST_DECLARE(0006D870);  // (entry, instance): model entry
GUEST_DECLARE(0006A6F0);  // (instance, node) -> 1 behind the camera plane: flag 0x2
GUEST_DECLARE(0006A7A0);  // (instance, node) -> as above: node hidden
GUEST_DECLARE(0006A860);  // (instance, node, limit) -> behind or in the sector: flag 0x2
GUEST_DECLARE(0006AA20);  // (instance, node, limit) -> as above: node hidden
GUEST_DECLARE(0006AC00);  // (instance, node, angle, limit) -> angle in the sector
GUEST_DECLARE(0006D4B0);  // (instance) -> value-set entries
GUEST_DECLARE(0006D520);  // (instance, index) -> 1 applied
GUEST_DECLARE(0006D650);  // (instance, value): restart the tree's values
GUEST_DECLARE(0006D720);  // (instance, value) -> 0: the same
GUEST_DECLARE(0006D740);  // (instance) -> effect camera of its model, or 0
GUEST_DECLARE(0006D780);  // (name, flags) -> effect camera of a resource, or 0
GUEST_DECLARE(0006D7D0);  // () -> view entries destroyed
GUEST_DECLARE(0006DEE0);  // (node): counting walk callback
GUEST_DECLARE(0006DF50);  // (node): offset walk callback
