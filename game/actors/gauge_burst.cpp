// The gauge burst: while the gauge is full the burst model's pieces wobble
// as a warning; once both fighters are ready they are thrown out from the
// fighters' midpoint, fall and bounce on the probe surfaces, and the task
// ends when they have come to rest.
#include <utility>

#include "game/actors/actor_messages.h"
#include "game/actors/actor_utility.h"
#include "game/actors/piece_tasks.h"
#include "game/effects/neighbours.h"
#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;
using maths::Vec3;
namespace n = game::model::collision;
namespace model = game::model;
namespace scene = game::scene;

namespace {

// The guest address of the task handler defined below. Spawn uses it both to create the task and
// to find one already running, so the two must agree.
constexpr uint32_t kHandler = 0x6BF20;
// The task lives for at most 480 unpaused frames per spawn or refresh. For the first 31 frames of
// flight the collision test is skipped.
constexpr uint32_t kBurstFrames = 480, kFlyingFrames = 31;
constexpr uint32_t kLengthCap = 0x141ADC, kRise = 0x1447C8, kSpinScale = 0x1447C4,
                   kSpinBase = 0x1419DC, kWobble = 0x140AAC, kSpinStep = 0x13FD04,
                   kBounceKeep = 0x14479C;
constexpr uint32_t kLandingSound = 1027;
constexpr uint32_t kBurstMessage = 0x400, kBurstParameter = 9;

// Five 4-byte entries starting at 0x6C2E0 end at 0x6C2F4, exactly where the state bytes begin.
constexpr uint32_t kStateBodies[] = {0x6BFA7, 0x6BFB0, 0x6C2A8, 0x6C2CF, 0x6C2D8};
constexpr guest::JumpTable kStates{"burst states", 0x6C2E0, kStateBodies};
constexpr uint32_t kStateBytes = 0x6C2F4;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
int32_t S32(uint32_t a) {
  return static_cast<int32_t>(R(a));
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}
void Negate(uint32_t a) {
  guest::WriteF32(a, -guest::ReadF32(a));
}
// Run after nodes have been changed, so that the model follows the new offsets, angles and flags.
void Refresh(X86Context& ctx, uint32_t t) {
  guest::Call(ctx, sub_0006E900, {R(t + kPieceModel)});
}
// Calls the guest routine at the end of this file, which expects the task in edi and just the hide
// word as an argument.
void ResetPieces(X86Context& ctx, uint32_t t, uint32_t hide) {
  guest::Call(ctx, sub_0006BE90, {hide}, {.edi = t});
}
// Parameter and strength travel through globals, so they are written before the message is sent.
// Run sends 1.5 on each burst frame that does not expire, and End sends 1.0.
void Announce(X86Context& ctx, float strength) {
  guest::Write32(kBroadcastParameter, kBurstParameter);
  guest::WriteF32(kEventStrength, strength);
  guest::Call(ctx, sub_0007BF50, {kBurstMessage});
}

// Keeps a single burst task: a second request extends the running one and ignores its own
// arguments. Otherwise it creates the task, fills it and gives each piece its starting speed and
// spin.
uint32_t Spawn(X86Context& ctx, uint32_t object, uint32_t instance, uint32_t centre) {
  if (const uint32_t t = guest::Call(ctx, sub_0007C050, {kHandler}); t != 0) {
    const uint32_t owner = R(t + kPieceOwner);
    // Withdraws the at-rest mark on the running task's owner, since its pieces will be moving
    // again.
    guest::Write32(owner, R(owner) & ~kObjectPiecesAtRest);
    guest::Write32(t + kPieceFramesLeft, kBurstFrames);
    return 0xFFFFFFFF;
  }
  const uint32_t t = guest::Call(ctx, sub_0007BD30, {6, kHandler, kPieceTaskSize});
  // A failed allocation gives 0 as well, so the caller cannot tell it from a successful start.
  if (t == 0) return 0;
  guest::Write32(t + kPieceOwner, object);
  guest::Write32(t + kPieceModel, instance);
  guest::Write32(t + kPieceState, 0);
  guest::Write32(t + kPieceFrame, 0);
  guest::Write32(t + kPieceFramesLeft, kBurstFrames);
  guest::Write32(t + kPieceIsBurst, 1);
  Or(instance, 0x20);
  // Model and node count have to be stored before the helpers below, which receive just the task.
  guest::Write32(t + kPieceNodeCount, R(instance + model::kInstanceNodeCount));
  PreparePieceShapes(ctx, t);
  ResetPieces(ctx, t, 0);
  Refresh(ctx, t);

  const Vec3 c = maths::LoadVec3(ctx, centre);
  Locals local(ctx, 16);
  ForEachPiece(t, [&](uint32_t node, uint32_t sn, uint32_t k) {
    Or(node, 0x4);
    guest::Call(ctx, sub_00037860,
                {t + kPieceShapes + 64 * k, sn + scene::kWorld, 0, 0, 0, guest::F(2.0f)});
    guest::Write32(PieceWord(t, kPieceCounters, k), 0);
    const Vec3 p = WorldPosition(ctx, sn);
    const Real zero(ctx, 0.0);
    // Height is left out, so the length popped below measures the horizontal distance from the
    // centre.
    maths::StoreVec3(local.at(), {p.x - c.x, zero, p.z - c.z});
    guest::Call(ctx, sub_000338C0, {local.at()});
    const Real len(ctx, x87::Pop(ctx));
    const Real scale(ctx, 0.01);
    // Limits the length used for the upward speed: beyond the cap a piece rises as if it were 40
    // away. The sideways speed does not use this limit.
    const Real a = len > Fld(ctx, kLengthCap) ? Real(ctx, 40.0) : len;
    const uint32_t v = PieceVelocity(t, k);
    maths::Fstp(v, Fld(ctx, local.at()) * scale);
    maths::Fstp(v + 4, a * Fld(ctx, kRise));
    maths::Fstp(v + 8, Fld(ctx, local.at(8)) * scale);
    // Fly adds this to the vertical speed once per frame, so the 31 frames without collision tests
    // take 3.1 off it.
    guest::WriteF32(PieceWord(t, kPieceFallRates, k), -0.1f);
    ZeroPieceNode(node);
    RandomSpins(ctx, t, k, kSpinScale, kSpinBase);
    // Set after a node's offset or angles change, here as in Run and in the reset routine below.
    Or(node, 0x1C0);
  });
  Refresh(ctx, t);
  return 0;
}

// A piece after the burst: returns whether it still moves.
bool Fly(X86Context& ctx, uint32_t t, uint32_t node, uint32_t sn, uint32_t k, int32_t frame) {
  bool moving = false;
  const uint32_t counter = PieceWord(t, kPieceCounters, k);
  const uint32_t spin_a = PieceWord(t, kPieceSpinA, k), spin_b = PieceWord(t, kPieceSpinB, k);
  const uint32_t v = PieceVelocity(t, k), offset = node + model::kModelNodePosition;
  // Frames 0 to 30 fly freely, so pieces that start close to a surface are not stopped at once.
  if (frame < static_cast<int32_t>(kFlyingFrames)) {
    moving = true;
  } else if (guest::Call(ctx, sub_00072250, {t + kPieceShapeSet, k, 4, 0, n::kWallProbeList}) ==
             0) {
    moving = true;
  } else {
    // One piece speaks for all of them; otherwise a landing would post the sound once per piece.
    if (k == 0) guest::Call(ctx, sub_000C2CF0, {kSoundId, kLandingSound, kSoundLevel, 0});
    guest::Write32(counter, R(counter) + 1);
    // The first two contacts still count as moving. From the third on, a frame with contact counts
    // as rest, but a frame without contact counts as moving again.
    if (S32(counter) <= 2) moving = true;
    // Has to run before the loop, which reads the push it leaves in kPushSum to move the piece out
    // of the surface.
    guest::Call(ctx, sub_0006FAE0, {n::kWallProbeList});
    for (uint32_t c = 0; c < 3; ++c) {
      maths::Fstp(offset + 4 * c, Fld(ctx, offset + 4 * c) + Fld(ctx, n::kPushSum + 4 * c));
    }
    maths::Fstp(v + 4, Fld(ctx, v + 4) * Fld(ctx, kBounceKeep));
    Negate(spin_a);
    Negate(spin_b);
    // The first contact of any piece shortens the remaining life to 60 frames, so pieces that
    // never settle cannot hold the task much longer.
    if (S32(t + kPieceFramesLeft) > 60) guest::Write32(t + kPieceFramesLeft, 60);
  }
  // A piece that has touched down flickers: it is hidden on odd frames, and Run makes it visible
  // again at the start of the next.
  if (R(counter) != 0 && (frame & 1) != 0) guest::Call(ctx, sub_00017EE0, {sn, scene::kHidden});
  const Real q = Fld(ctx, kSpinStep);
  maths::Fstp(node + 52, Fld(ctx, node + 52) + Fld(ctx, spin_a) * q);
  maths::Fstp(node + 60, Fld(ctx, node + 60) + Fld(ctx, spin_b) * q);
  // The speed changes before the position, so this frame's fall is already part of the movement
  // below.
  maths::Fstp(v + 4, Fld(ctx, v + 4) + Fld(ctx, PieceWord(t, kPieceFallRates, k)));
  for (uint32_t c = 0; c < 3; ++c) {
    maths::Fstp(offset + 4 * c, Fld(ctx, offset + 4 * c) + Fld(ctx, v + 4 * c));
  }
  return moving;
}

// Before the burst: the pieces wobble within plus or minus the spin step.
void Wobble(X86Context& ctx, uint32_t t, uint32_t node, uint32_t k) {
  const Real q = Fld(ctx, kSpinStep), p = Fld(ctx, kWobble);
  for (const auto& [angle, spin] : {std::pair{52u, kPieceSpinA}, std::pair{60u, kPieceSpinB}}) {
    const uint32_t s = PieceWord(t, spin, k);
    const Real value = Fld(ctx, node + angle) + Fld(ctx, s) * p * q;
    maths::Fstp(node + angle, value);
    // The spin turns round after the angle has passed the limit, so the angle can overshoot by one
    // small step before it swings back.
    if (maths::Abs(value.Stored()) > q) Negate(s);
  }
}

// One frame of the task. The owner's burst bit selects between wobbling and flying, and the task
// ends either when its time runs out or when no piece reports movement.
void Run(X86Context& ctx, uint32_t t) {
  // A pause freezes the countdown and the frame number; the model is still refreshed.
  if (Paused()) return Refresh(ctx, t);
  const uint32_t object = R(t + kPieceOwner);
  const int32_t left = S32(t + kPieceFramesLeft);
  guest::Write32(t + kPieceFramesLeft, static_cast<uint32_t>(left - 1));
  // Tests the value before the decrement: starting at 480, the 480th call finds 1 and ends the
  // task without moving the pieces.
  if (left <= 1) {
    ResetPieces(ctx, t, 1);
    Refresh(ctx, t);
    Or(object, kObjectPiecesAtRest);
    guest::Write32(t + kPieceState, kStateEnding);
    return;
  }
  const bool burst = (R(object) & kObjectBurstDone) != 0;
  if (burst) Announce(ctx, 1.5f);
  const int32_t frame = S32(t + kPieceFrame);
  bool moving = false;
  ForEachPiece(t, [&](uint32_t node, uint32_t sn, uint32_t k) {
    // Undoes last frame's flicker first, because Fly only hides.
    guest::Call(ctx, sub_00017F80, {sn, scene::kHidden});
    if (!burst) {
      // Wobbling counts as movement, so before the burst the task can end only by its countdown.
      moving = true;
      Wobble(ctx, t, node, k);
    } else if (Fly(ctx, t, node, sn, k, frame)) {
      moving = true;
    }
    Or(node, 0x1C0);
  });
  if (!moving) {
    Or(object, kObjectPiecesAtRest);
    ResetPieces(ctx, t, 1);
    guest::Write32(t + kPieceState, kStateEnding);
  }
  // Frames are counted from the burst onward, so the free flight does not shrink with the time
  // spent wobbling.
  if (burst) guest::Write32(t + kPieceFrame, static_cast<uint32_t>(frame + 1));
  Refresh(ctx, t);
}

void EndEvent(X86Context& ctx, uint32_t t) {
  ResetPieces(ctx, t, 0);
  Refresh(ctx, t);
}
void Start(uint32_t t) {
  guest::Write32(t + kPieceFrame, 0);
}
void End(X86Context& ctx, uint32_t) {
  Announce(ctx, 1.0f);
}
void Release(X86Context& ctx, uint32_t t) {
  guest::Call(ctx, sub_0007C010, {t});
}

// Binds the callbacks to the state table; the handler below runs the task through this record.
const PieceTaskKind kBurst{kStates, kStateBytes, EndEvent, Start, Run, End, Release};

}  // namespace

// (object, instance, centre) -> -1 when the running task was refreshed, else 0.
GUEST_FUNCTION(0006C8E0) {
  ctx.eax = Spawn(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (task, message) -> 1 when a message ended the task.
GUEST_FUNCTION(0006BF20) {
  PieceTaskHandler(ctx, kBurst);
}

// edi task, (hide) -> 0: every piece shown or hidden, its offset and angles
// zeroed.
GUEST_FUNCTION(0006BE90) {
  const uint32_t hide = guest::Arg(ctx, 0);
  ForEachPiece(ctx.edi, [&](uint32_t node, uint32_t sn, uint32_t) {
    // Zero clears the hidden bit and any other value sets it. The offset and angles are zeroed in
    // both cases.
    guest::Call(ctx, hide == 0 ? sub_00017F80 : sub_00017EE0, {sn, scene::kHidden});
    ZeroPieceNode(node);
    Or(node, 0x1C0);
  });
  ctx.eax = 0;
  guest::Return(ctx);
}
