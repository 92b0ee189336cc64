// Debris of a broken part: a free model of the part's debris set placed
// where the part was, each of its nodes a piece that falls, tumbles and
// bounces on the probe surfaces; a piece landing in a marked surface makes a
// splash and an event; pieces blink after several bounces and disappear.
#include "game/actors/actor_utility.h"
#include "game/actors/piece_tasks.h"
#include "game/angles/reflect.h"
#include "game/camera/camera.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/neighbours.h"
#include "game/entries/entry_lists.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/vector.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/tasks/broadcast.h"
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

constexpr uint32_t kHandler = 0x6B8C0, kModelDrawHandler = 0x6DB70;
constexpr uint32_t kDebrisFrames = 600;
constexpr uint32_t kInUse = 0x20020, kModelFree = 0x20000;
constexpr uint32_t kEntryTag = 0x9C3B5B;
constexpr uint32_t kSplashHooks = 0x960E68;
constexpr uint32_t kLengthCap = 0x141ADC, kUnit = 0x13FD18, kLandingSlope = 0x144798,
                   kSpinStep = 0x13FD04, kSpinScale = 0x140BDC, kSpinBase = 0x140BE0;
constexpr uint32_t kEventRecipients = 16, kEventMessage = 0x800;

constexpr uint32_t kStateBodies[] = {0x6B938, 0x6B93E, 0x6BD3B, 0x6BD63, 0x6BD76};
constexpr guest::JumpTable kStates{"debris states", 0x6BD80, kStateBodies};
constexpr uint32_t kStateBytes = 0x6BD94;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}
void Negate(uint32_t a) {
  guest::WriteF32(a, -guest::ReadF32(a));
}
void Refresh(X86Context& ctx, uint32_t instance) {
  guest::Call(ctx, sub_0006E900, {instance});
}
int32_t S32(uint32_t a) {
  return static_cast<int32_t>(R(a));
}

// A model taken from a set keeps its entry between uses.
void GiveEntry(X86Context& ctx, uint32_t d) {
  if (R(d + model::kInstanceOwnerEntry) != 0) return;
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {0x8000, 30, 128});
  guest::Write32(d + model::kInstanceOwnerEntry, entry);
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kEntryTag), R(d + model::kInstanceRoot)});
  guest::Call(ctx, sub_00027710, {entry, kModelDrawHandler, 20, 128});
  guest::Call(ctx, sub_0006D870, {entry, d});
}

// Kinds 0 to 2 share one formula and kind 3 has its own. Any other kind gets zero velocity and
// returns before the three draws, so it does not advance their source. The draws are separate
// statements, which ties the first to x, the second to y and the third to z.
Vec3 Velocity(X86Context& ctx, int32_t kind, Real len) {
  const Real zero(ctx, 0.0);
  if (kind < 0 || kind > 3) return {zero, zero, zero};
  const Real u = Fld(ctx, 0x140B78);
  const Real r1(ctx, guest::Call(ctx, sub_0001D8D0));
  const Real r2(ctx, guest::Call(ctx, sub_0001D8D0));
  const Real r3(ctx, guest::Call(ctx, sub_0001D8D0));
  if (kind == 3) {
    const Real l = len * Fld(ctx, 0x1416D4), h = Fld(ctx, 0x13FD00);
    return {h - r1 * u, l + Fld(ctx, kUnit) - r2 * h * u, -(r3 * Fld(ctx, 0x14470C) * u + h + l)};
  }
  const Real c1 = Fld(ctx, 0x141AE8), c2 = Fld(ctx, 0x1447C0), c3 = Fld(ctx, 0x1447B8),
             c4 = Fld(ctx, 0x1447BC), c5 = Fld(ctx, 0x1447B4), c6 = Fld(ctx, 0x1447B0);
  return {c1 - r1 * c2 * u, len * c3 + c4 - r2 * c1 * u, -(r3 * c5 * u + c2 + len * c6)};
}

// The result is 0 on every path, success included, so a caller cannot tell from it whether debris
// appeared.
uint32_t Spawn(X86Context& ctx, uint32_t object, uint32_t e, int32_t kind) {
  const int16_t set = Field16(e + kEntryDebrisSet);
  const uint32_t models = R(object + kObjectDebrisModels + 4 * static_cast<uint32_t>(set));
  if (models == 0) return 0;
  const uint32_t d = guest::Call(ctx, sub_00072890, {models, 0xFFFFFFFF});
  if (d == 0) return 0;
  // The task is requested before the model is marked and the count raised, so a failure here
  // leaves nothing to undo.
  const uint32_t t = guest::Call(ctx, sub_0007BD30, {6, kHandler, kPieceTaskSize});
  if (t == 0) return 0;  // nothing flies, and nothing is counted
  // Release takes this back when the task goes, so every path after this line has to leave a task
  // that will be released.
  guest::Write32(object + kObjectDebrisCount, R(object + kObjectDebrisCount) + 1);
  Or(d, kInUse);
  GiveEntry(ctx, d);
  guest::Write32(t + kPieceState, 0);
  guest::Write32(t + kPieceIsBurst, 0);
  guest::Write32(t + kPieceFrame, 0);
  // Run counts this down once per unpaused frame, and may cut it short when a piece has bounced
  // often enough.
  guest::Write32(t + kPieceFramesLeft, kDebrisFrames);
  guest::Write32(t + kPieceOwner, object);
  guest::Write32(t + kPieceModel, d);
  guest::Write32(t + kPieceEntryFlags, R(e));
  guest::Write32(t + kPieceEntry, e);
  const uint32_t parts =
      R(object + ((R(e) & kEntryInFlaggedModel) ? kObjectFlaggedPartsModel : kObjectPartsModel));
  guest::Call(ctx, sub_00017FC0, {R(d + model::kInstanceRoot), scene::kHidden});
  guest::Write32(t + kPieceNodeCount, R(d + model::kInstanceNodeCount));
  PreparePieceShapes(ctx, t);

  // The intact node of the broken part gives the place: its world matrix goes into the debris
  // root's bind matrix. The entry's flags choose which of the object's two part models holds that
  // node.
  const uint32_t part = SceneOf(ModelNodeAt(parts, Field16(e + kEntryIntactNode)));
  const Vec3 origin = WorldPosition(ctx, part);
  const uint32_t root = ModelNodeAt(d, 0);
  guest::Call(ctx, sub_00032810, {part + scene::kWorld, root + model::kModelNodeBind});
  Or(root, 0x1E0);
  // The refresh comes before the loop because the loop reads the world position of each piece.
  Refresh(ctx, d);

  Locals local(ctx, 16);
  ForEachPiece(t, [&](uint32_t node, uint32_t sn, uint32_t k) {
    guest::Call(ctx, sub_00017F80, {sn, scene::kHidden});
    Or(node, 0x4);
    ZeroPieceNode(node);
    guest::Call(ctx, sub_00037860,
                {t + kPieceShapes + 64 * k, sn + scene::kWorld, 0, 0, 0, guest::F(4.0f)});
    guest::Write32(PieceWord(t, kPieceCounters, k), 0);
    const Vec3 p = WorldPosition(ctx, sn);
    // The offset of the piece from the part's origin; its length sets both the launch speed and
    // the fall rate.
    maths::StoreVec3(local.at(), {p.x - origin.x, p.y - origin.y, p.z - origin.z});
    guest::Call(ctx, sub_000338C0, {local.at()});
    // The length comes back on the x87 stack and has to be popped, or the stack would be left one
    // deeper for each piece.
    Real len(ctx, x87::Pop(ctx));
    if (len > Fld(ctx, kLengthCap)) len = Real(ctx, 30.0);
    maths::StoreVec3(PieceVelocity(t, k), Velocity(ctx, kind, len));
    const Real fall = (Fld(ctx, 0x1446F0) - len) * Real(ctx, guest::ReadF64(0x1447A8)) +
                      Real(ctx, guest::ReadF64(0x1447A0));
    // Stored negated, since Run simply adds it to the y velocity each frame.
    maths::Fstp(PieceWord(t, kPieceFallRates, k), -fall);
    RandomSpins(ctx, t, k, kSpinScale, kSpinBase);
    Or(node, 0x1C0);
  });
  Refresh(ctx, d);
  return 0;
}

// The OR of the surface bits (0xF000) of the shapes the last test touched.
uint32_t SurfaceBits(X86Context& ctx) {
  return TouchedSurfaceBits(ctx, 0xF000);
}

void Splash(X86Context& ctx, uint32_t sn, uint32_t k) {
  const uint32_t emitter = guest::Call(ctx, sub_0002AC00, {0, 0, 14});
  // Without an emitter the visible splash is left out, but the event below is still sent.
  if (emitter != 0) {
    const Vec3 p = WorldPosition(ctx, sn);
    maths::StoreVec3(emitter + game::effects::emitter::kPosition, p);
    guest::WriteF32(emitter + game::effects::emitter::kRate, -6.0f);
    guest::Call(ctx, sub_0002B660, {emitter, R(kSplashHooks)});
  }
  // The event's arguments are shared guest words, so all of them must be written before the
  // broadcast call.
  guest::Write32(kEventTarget, 0);
  guest::Write32(kEventCode, 22);
  guest::Write32(kEventMatrix, sn + scene::kWorld);
  guest::Write32(tasks::broadcast::kArgument, 3);
  guest::WriteF32(kEventValue, 1.4f);
  guest::Call(ctx, sub_0007BFF0, {kEventRecipients, kEventMessage, 1});
  if (k == 1 || k == 4) guest::Call(ctx, sub_00069F90, {5});
}

void Bounce(X86Context& ctx, uint32_t t, uint32_t node, uint32_t k) {
  // A 48-byte matrix at 0, then three vectors 16 bytes apart at 48, 64 and 80.
  Locals local(ctx, 96);
  const uint32_t m = local.at(), unit = local.at(48), normal = local.at(64), push = local.at(80);
  guest::Call(ctx, sub_0006FAE0, {n::kWallProbeList});
  const uint32_t root_scene = SceneOf(ModelNodeAt(R(t + kPieceModel), 0));
  // Piece positions and velocities are kept relative to the debris root, so the contact normal and
  // the push go through a matrix made from the root's world matrix before they are used.
  guest::Call(ctx, sub_000329C0, {root_scene + scene::kWorld, m});
  guest::Call(ctx, sub_0003C400, {unit, n::kPushSum});
  guest::Call(ctx, sub_00033730, {m, unit, normal});
  guest::Call(ctx, sub_00033730, {m, n::kPushSum, push});
  guest::Call(ctx, sub_00079EA0, {PieceVelocity(t, k), normal, guest::F(0.2f)});
  const uint32_t offset = node + model::kModelNodePosition;
  // The push moves the piece out of the surface at once, apart from the change to its velocity.
  guest::Call(ctx, sub_0003C440, {offset, offset, push});
  // Only a surface whose normal points up steeply enough counts as a landing. A wall turns the
  // piece back but does not bring it closer to blinking.
  if (Fld(ctx, normal + 4) > Fld(ctx, kLandingSlope)) {
    const uint32_t counter = PieceWord(t, kPieceCounters, k);
    // The counter is read before it is raised, so landings one to four of these two pieces make
    // the call and later ones do not.
    if ((k == 1 || k == 4) && S32(counter) <= 3) {
      guest::Call(ctx, sub_0006A010, {R(t + kPieceEntry), 3});
    }
    guest::Write32(counter, R(counter) + 1);
  }
  // The tumbling reverses at every contact, including those that are not counted as landings.
  Negate(PieceWord(t, kPieceSpinA, k));
  Negate(PieceWord(t, kPieceSpinB, k));
}

void Run(X86Context& ctx, uint32_t t) {
  if (Paused()) return;
  const int32_t left = S32(t + kPieceFramesLeft);
  guest::Write32(t + kPieceFramesLeft, static_cast<uint32_t>(left - 1));
  // left is the value before the decrement: at 1 the stored count becomes 0 and the state changes,
  // yet the rest of this frame still runs.
  if (left <= 1) guest::Write32(t + kPieceState, kStateEnding);
  const uint32_t d = R(t + kPieceModel);
  // Without a scene node for the root nothing moves and the frame number stands still, but the
  // countdown above has already gone on.
  if (SceneOf(ModelNodeAt(d, 0)) == 0) return;
  const int32_t frame = S32(t + kPieceFrame);
  ForEachPiece(t, [&](uint32_t node, uint32_t sn, uint32_t k) {
    // Each frame starts with the piece shown; the count tests below hide it again where needed.
    guest::Call(ctx, sub_00017F80, {sn, scene::kHidden});
    const uint32_t counter = PieceWord(t, kPieceCounters, k);
    // Frames 0 to 2 have no surface test, so pieces cannot bounce in the place where they were
    // spawned.
    if (frame > 2 &&
        guest::Call(ctx, sub_00072250, {t + kPieceShapeSet, k, 4, 0, n::kWallProbeList}) != 0) {
      // The marked surface is bit 0x8000 without 0x4000: touched bits 0x9000 make a splash, 0xC000
      // make a bounce.
      if ((SurfaceBits(ctx) & 0xC000) == 0x8000) {
        // The bounce counter doubles as a marker, so a piece that stays in the surface does not
        // splash again every frame.
        if (S32(counter) != kLanded) {
          guest::Write32(counter, kLanded);
          Splash(ctx, sn, k);
        }
      } else {
        Bounce(ctx, t, node, k);
      }
    }
    // Read after the contact test, so a bounce in this frame already counts.
    const int32_t count = S32(counter);
    if (count >= 8) {
      guest::Call(ctx, sub_00017EE0, {sn, scene::kHidden});
      // One piece reaching 8 shortens the life of the whole debris, not just its own: 400 frames
      // left become 60, while 45 stay 45.
      if (S32(t + kPieceFramesLeft) > 60) guest::Write32(t + kPieceFramesLeft, 60);
    } else if (count >= 5 && (frame & 1) != 0) {
      guest::Call(ctx, sub_00017EE0, {sn, scene::kHidden});
    }
    // This leaves only the current piece's step, so the piece stops moving while the others go on.
    if (count > 999) return;
    const Real step = Fld(ctx, kSpinStep);
    maths::Fstp(node + 52, Fld(ctx, node + 52) + Fld(ctx, PieceWord(t, kPieceSpinA, k)) * step);
    maths::Fstp(node + 60, Fld(ctx, node + 60) + Fld(ctx, PieceWord(t, kPieceSpinB, k)) * step);
    const uint32_t v = PieceVelocity(t, k);
    // The fall is added before the move and the damping comes after it: a component of 1.0 moves
    // the piece by 1.0 this frame and is kept as 0.99 for the next.
    maths::Fstp(v + 4, Fld(ctx, v + 4) + Fld(ctx, PieceWord(t, kPieceFallRates, k)));
    const Real keep(ctx, 0.99);
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t at = node + model::kModelNodePosition + 4 * c;
      maths::Fstp(at, Fld(ctx, at) + Fld(ctx, v + 4 * c));
      maths::Fstp(v + 4 * c, Fld(ctx, v + 4 * c) * keep);
    }
    Or(node, 0x1C0);
  });
  // Raised once after the loop, so all pieces of a frame see the same number for the contact delay
  // and the blinking.
  guest::Write32(t + kPieceFrame, static_cast<uint32_t>(frame + 1));
  Refresh(ctx, d);
}

void Release(X86Context& ctx, uint32_t t) {
  const uint32_t object = R(t + kPieceOwner);
  // Undoes the count made in Spawn. The owner is read from the task, so this has to come before
  // the task is given up.
  guest::Write32(object + kObjectDebrisCount, R(object + kObjectDebrisCount) - 1);
  guest::Call(ctx, sub_0007C010, {t});
}

void End(X86Context& ctx, uint32_t t) {
  const uint32_t d = R(t + kPieceModel);
  guest::Call(ctx, sub_00017F20, {R(d + model::kInstanceRoot), scene::kHidden});
  // Spawn set 0x20020; only 0x20000 is cleared here and 0x20 stays set. The model's owner entry
  // stays too, and GiveEntry finds it at the next use.
  guest::Write32(d, R(d) & ~kModelFree);
}

const PieceTaskKind kDebris{kStates, kStateBytes, nullptr, nullptr, Run, End, Release};

}  // namespace

// (object, entry, kind) -> 0: the debris of a broken part.
GUEST_FUNCTION(0006C3F0) {
  ctx.eax =
      Spawn(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// (task, message) -> 1 when a message ended the task.
GUEST_FUNCTION(0006B8C0) {
  PieceTaskHandler(ctx, kDebris);
}
