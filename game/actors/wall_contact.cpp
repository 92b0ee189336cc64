// Wall contact and pair movement: each fighter's body shapes against the
// walls, landing surfaces and trigger volumes of the probe list, the push
// out of the walls, and the moves of both models.
#include <cmath>

#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/shape_sets.h"
#include "game/angles/angle_vectors.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "game/tasks/tasks.h"
#include "runtime/hle/crt/float_to_int.h"

// Runs one contact step for a pair of fighters. PairStep clears both sides' contact bits, sends
// each side through either WallContact or Landing, then decides how far each model moves.
// WallContact only accumulates a correction and reports it, while Landing moves its own model at
// once and takes no part in the flags PairStep weighs. Both follow the same order: enable a shape,
// test it against the probe list, then ask HorizontalPush for a result that stays in the shared
// push vector, so it must be used or copied before the next shape is tested. RecordContact turns
// the chosen push into the actor's normal, contact point and incidence.
GUEST_DECLARE(0004B540);
GUEST_DECLARE(0004DC20);
GUEST_DECLARE(0004E340);

using namespace game::actors;
using maths::Fld;
using maths::Real;
using maths::Vec3;
namespace n = game::model::collision;

namespace {

constexpr uint32_t kEpsilon = 0x142AE4, kZero = 0x13FC68, kUnit = 0x13FD18, kApproach = 0x142AE0,
                   kSpeedScale = 0x141AA0, kNear = 0x141800;
constexpr uint32_t kStatusRecordSets = 72;  // two NodeShapeSets at +72 and +76
constexpr uint32_t kWalls = 2, kLandings = 4, kTriggers = 0x1000;
constexpr uint32_t kProbeShape = 4;
// Byte offsets of x, y and z in the scene record; they lie 16 bytes apart, so the translation
// cannot be loaded as one Vec3.
constexpr uint32_t kSceneWorldTranslation[] = {80, 96, 112};

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}
bool Bit(uint32_t word, int bit) {
  return ((word >> bit) & 1) != 0;
}

// The current side's status record, 0 when there is none.
uint32_t StatusRecord() {
  const uint32_t message = R(kMessageRecordPointer);
  return message != 0 ? R(message + 44) : 0;
}

uint32_t ShapeTest(X86Context& ctx, uint32_t set, uint32_t k, uint32_t groups) {
  return guest::Call(ctx, sub_00072250, {set, k, groups, 0, n::kWallProbeList});
}
// Clears the shape's off bit ahead of a test. Nothing here sets it again, so the shape stays
// enabled afterwards.
void Enable(uint32_t set, uint32_t k) {
  const uint32_t shape = ShapeAt(set, k);
  guest::Write32(shape, R(shape) & ~kOff);
}

// The guest routine returns its float on the x87 stack; the pop keeps that stack balanced.
Real Length(X86Context& ctx, uint32_t v) {
  guest::Call(ctx, sub_000338C0, {v});
  return Real(ctx, x87::Pop(ctx));
}

// The contact push (x, 0, z), or nothing when both are below ε.
bool HorizontalPush(X86Context& ctx) {
  guest::Call(ctx, sub_0006FAE0, {n::kWallProbeList});
  const Real eps = Fld(ctx, kEpsilon);
  const Real x = maths::Abs(Fld(ctx, n::kPushSum)), z = maths::Abs(Fld(ctx, n::kPushSum + 8));
  // One component reaching the threshold is enough. Height is not looked at, so a purely vertical
  // push counts as none.
  return !(x < eps && z < eps);
}

void MoveModel(X86Context& ctx, uint32_t actor, uint32_t vector) {
  const uint32_t model = R(actor + kActorInstance);
  guest::Call(ctx, sub_0006EE60, {model, vector});
  guest::Call(ctx, sub_0006F080, {model});
}

// Wall normal, contact point and incidence of a correction.
void RecordContact(X86Context& ctx, uint32_t actor, uint32_t correction, uint32_t scratch) {
  const Real length = Length(ctx, correction);
  // A zero correction has no direction, so the actor keeps its earlier wall normal, and the point
  // and incidence below are worked out from that one.
  if (!(length == Fld(ctx, kZero))) {
    const Real f = Fld(ctx, kUnit) / length;
    const Vec3 c = maths::LoadVec3(ctx, correction);
    maths::StoreVec3(actor + kActorWallNormal, {c.x * f, c.y * f, c.z * f});
  }
  const Vec3 c = maths::LoadVec3(ctx, correction);
  const Vec3 normal = maths::LoadVec3(ctx, actor + kActorWallNormal);
  const uint32_t model = R(actor + kActorInstance);
  // The scene record of the model's node with index 3, whose world position anchors the contact
  // point.
  const uint32_t scene = R(R(model + game::model::kInstanceNodes) +
                           3 * game::model::kModelNodeSize + game::model::kModelNodeScene);
  const Real two(ctx, 2.0);
  // Two units from the node against the normal, shifted by the correction. With correction (0.5,
  // 0, 0) and normal (1, 0, 0) the x offset is 0.5 - 2 = -1.5.
  Real point[3] = {c.x - two * normal.x, c.y - two * normal.y, c.z - two * normal.z};
  for (int i = 0; i < 3; ++i) {
    maths::Fstp(actor + kActorContactPoint + 4 * i,
                point[i] + Fld(ctx, scene + kSceneWorldTranslation[i]));
  }
  const Real eps = Fld(ctx, kEpsilon);
  const Real vx = Fld(ctx, actor + kActorVelocity), vz = Fld(ctx, actor + kActorVelocity + 8);
  // Only a velocity with a component of at least eps meets the wall; one that
  // is not a number has none.
  if (!(maths::Abs(vx) >= eps || maths::Abs(vz) >= eps)) return;
  // Height is dropped so that only motion along the floor is compared with the wall.
  maths::StoreVec3(scratch, {vx, Real(ctx, 0.0), vz});
  const Real w_length = Length(ctx, scratch);
  if (!(w_length == Fld(ctx, kZero))) {
    const Real f = Fld(ctx, kUnit) / w_length;
    maths::StoreVec3(scratch, {vx * f, Real(ctx, 0.0), vz * f});
  }
  const Vec3 w = maths::LoadVec3(ctx, scratch);
  // Both vectors have unit length here, so the dot product is -1 for motion straight against the
  // normal and rises towards 0 as the motion turns parallel to the wall.
  if (maths::Dot(w, normal) < Fld(ctx, kApproach)) Or(actor + kActorStatus, 0x1000000);
  const uint32_t wall = guest::Call(ctx, sub_00079C50, {actor + kActorWallNormal});
  const uint32_t heading = guest::Call(ctx, sub_00079C50, {scratch});
  // The half turn makes a head-on hit zero, and the 16-bit cast wraps the result into a signed
  // angle. Wall 0 with heading 0x8000 gives 0; wall 0 with heading 0x6000 gives 0x2000, an eighth
  // of a turn.
  guest::Write32(actor + kActorIncidence,
                 static_cast<uint32_t>(static_cast<int16_t>(wall - heading - 0x8000)));
}

void ImpactBroadcast(X86Context& ctx, uint32_t actor, uint32_t move) {
  guest::Write32(kBroadcastParameter, 1);
  const int32_t weight = static_cast<int32_t>(R(actor + kActorWeight));
  int32_t strength;
  uint32_t kind;
  if (Bit(move, 26)) {
    if ((R(actor + kActorFlags) & 0x4010) == 0x4010) {
      strength = 1000;
      kind = 3;
    } else {
      // Integer division with a floor of 5: weight 80 gives 4 and becomes 5, weight 200 gives 10.
      strength = weight / 20;
      if (strength <= 4) strength = 5;
      kind = 2;
    }
  } else {
    strength = crt::TruncateToSigned(
        ctx,
        (Length(ctx, actor + kActorVelocity) * Real(ctx, weight) * Fld(ctx, kSpeedScale)).value());
    kind = Bit(move, 11) ? 1 : 0;
    // A strength that truncates to zero sends nothing, though the parameter has already been
    // written by then.
    if (strength == 0) return;
  }
  // The call receives only 0x200, so strength and kind have to be in their globals before it.
  guest::Write32(kBroadcastValue, static_cast<uint32_t>(strength));
  guest::Write32(kBroadcastKind, kind);
  guest::Call(ctx, sub_0007BF50, {0x200});
}

uint32_t WallContact(X86Context& ctx, uint32_t actor, uint32_t correction) {
  if (actor == 0) return 0;
  const uint32_t move = R(actor + kActorMoveFlags), locks = R(actor + kActorLocks);
  const uint32_t opponent = R(actor + kActorOpponent);
  // Decides whether a wall push is dropped when no trigger volume is touched. In the second case
  // bit 26 is enough alone, but bits 15 and 11 must both be set: 0x8000 by itself does not hold.
  bool held;
  if (Bit(move, 20) || (opponent != 0 && Bit(R(opponent + kActorMoveFlags), 30))) {
    held = !Bit(locks, 28);
  } else {
    held = Bit(move, 26) || (move & 0x8800) == 0x8800;
  }
  if (Bit(locks, 20)) return 0;
  const uint32_t record = StatusRecord();
  if (record == 0) return 0;
  const uint32_t set72 = R(record + kStatusRecordSets), set76 = R(record + kStatusRecordSets + 4);
  const auto tagged = [&](uint32_t on, uint32_t off) {
    for (const uint32_t set : {set72, set76}) {
      guest::Call(ctx, sub_0006F490, {set, 3, on});
      guest::Call(ctx, sub_0006F490, {set, 2, off});
    }
  };
  // The two flags apply the same masks in opposite roles. If both are set, both calls run and the
  // bit 16 assignment comes last.
  if (Bit(R(actor + kActorFlags), 15)) tagged(0x4000, 0x8000);
  if (Bit(R(actor + kActorFlags), 16)) tagged(0x8000, 0x4000);

  const uint32_t body = R(actor + kActorBodyShapes);
  const uint32_t control = actor + kActorControlFlags;
  Enable(body, kProbeShape);
  if (ShapeTest(ctx, body, kProbeShape, kWalls) > 0 && HorizontalPush(ctx)) Or(control, 2);

  // Either shape 0 alone or shapes 1 to 3 stand for the body, in the trigger loop and the wall
  // loop alike.
  const uint32_t first = (move & 0x11) != 0 ? 0 : 1, last = (move & 0x11) != 0 ? 0 : 3;
  bool touched = false;
  for (uint32_t k = first; k <= last && !touched; ++k) {
    Enable(body, k);
    touched = ShapeTest(ctx, body, k, kTriggers) > 0;
  }
  if (touched && (move & 0x80008000) != 0) ImpactBroadcast(ctx, actor, move);
  if (!touched) Or(control, 4);

  // Keeps the longest single push instead of adding them up, so several shapes against one wall do
  // not multiply the correction. On equal lengths the earlier shape wins.
  Real best(ctx, 0.0);
  float push[3] = {0, 0, 0};
  for (uint32_t k = first; k <= last; ++k) {
    Enable(body, k);
    if (ShapeTest(ctx, body, k, kWalls) == 0) continue;
    const bool counts = HorizontalPush(ctx);
    // Flattened before the length is taken, so height can neither win the comparison nor reach the
    // correction.
    guest::WriteF32(n::kPushSum + 4, 0.0f);
    if (!counts) continue;
    const Real length = Length(ctx, n::kPushSum);
    if (length > best) {
      best = length;
      guest::ReadBytes(n::kPushSum, push, sizeof push);
    }
  }
  if (best == Fld(ctx, kZero)) {
    // Bit 2 outlives this call only together with a real wall push.
    guest::Write32(control, R(control) & ~4u);
    return 0;
  }
  // Leaves the correction untouched and bit 0 clear, but bit 2 stays set.
  if ((R(control) & 4) != 0 && held) return 0;
  Or(control, 1);
  for (int i = 0; i < 3; ++i) {
    // Adds to what the caller passed in, so the caller must initialise the vector.
    maths::Fstp(correction + 4 * i, Fld(ctx, correction + 4 * i) + Real(ctx, push[i]));
  }
  game::render_device::Locals scratch(ctx, 16);
  RecordContact(ctx, actor, correction, scratch.at());
  return 1;
}

uint32_t Landing(X86Context& ctx, uint32_t actor) {
  if (actor == 0) return 0;
  const uint32_t body = R(actor + kActorBodyShapes);
  Enable(body, 0);
  if (ShapeTest(ctx, body, 0, kLandings) <= 0) return 0;
  const bool counts = HorizontalPush(ctx);
  // This lock suppresses only the landing reaction; the push further down still applies.
  if (!Bit(R(actor + kActorLocks), 1)) {
    const uint32_t flags = R(actor + kActorFlags);
    if (!Bit(flags, 22) && (R(R(n::kContactShape)) & 0x4) != 0) {
      // Bit 22 marks the landing as handled, so the reaction and its sounds do not repeat while it
      // stays set.
      guest::Write32(actor + kActorFlags, flags | 0x400800);
      // Just one of the two bits picks a move; with neither or both set the queued move is left
      // alone.
      const uint32_t landing = R(actor + kActorHitFlags) & 0xC;
      if (landing == 8) guest::Write32(actor + kActorQueuedMove, 89);
      if (landing == 4) guest::Write32(actor + kActorQueuedMove, 88);
      // The callee takes its arguments in ecx and esi, so the guest's own values are saved and put
      // back around the call.
      const uint32_t ecx = ctx.ecx, esi = ctx.esi;
      guest::Call(ctx, sub_0004B540, {}, {.ecx = actor, .esi = R(actor + kActorOpponent)});
      ctx.ecx = ecx;
      ctx.esi = esi;
      PostSound(ctx, kSoundId, 283, 5);
      PostSound(ctx, kSoundId, 1035, 1);
      PostSound(ctx, 771, 1035, 60);
    } else if (Bit(flags, 22) && !Bit(R(actor + kActorStatus), 18)) {
      guest::Write32(actor + kActorFlags, flags & ~0x400000u);
    }
  }
  if (!counts) return 0;
  guest::WriteF32(n::kPushSum + 4, 0.0f);
  if (!(Length(ctx, n::kPushSum) > Fld(ctx, kZero))) return 0;
  Or(actor + kActorControlFlags, 1);
  game::render_device::Locals locals(ctx, 32);
  const uint32_t correction = locals.at();
  guest::WriteBytes(correction, guest::Host(n::kPushSum), 12);
  RecordContact(ctx, actor, correction, locals.at(16));
  MoveModel(ctx, actor, correction);
  return 1;
}

void PairStep(X86Context& ctx, uint32_t a) {
  const uint32_t b = R(a + kActorOpponent);
  // The contact code only ever sets the status bit, so it must be cleared on both sides first.
  // This precedes the record test, so a step without a record still ends with the bits clear.
  for (const uint32_t side : {a, b}) {
    guest::Write32(side + kActorStatus, R(side + kActorStatus) & ~0x1000000u);
    guest::Write32(side + kActorControlFlags, R(side + kActorControlFlags) & ~7u);
  }
  if (StatusRecord() == 0) return;
  game::render_device::Locals locals(ctx, 48);
  const uint32_t ca = locals.at(0), cb = locals.at(16), moved = locals.at(32);
  // WallContact adds into these vectors, and a side without a wall contact must count as zero in
  // the sums below.
  guest::Fill(ca, 0, 32);
  uint32_t flag[2] = {0, 0};
  const uint32_t sides[2] = {a, b}, corrections[2] = {ca, cb};
  for (int i = 0; i < 2; ++i) {
    if (Bit(R(sides[i] + kActorStatus), 19)) {
      guest::Call(ctx, sub_0004E340, {sides[i]});
    } else {
      flag[i] = guest::Call(ctx, sub_0004DC20, {sides[i], corrections[i]});
    }
  }
  if (flag[0] == 0 && flag[1] == 0) return;
  const uint32_t ma = R(a + kActorMoveFlags), mb = R(b + kActorMoveFlags);
  // own + share x other, into `moved`.
  const auto move_by = [&](uint32_t actor, uint32_t own, uint32_t other, Real share) {
    const Vec3 o = maths::LoadVec3(ctx, own), t = maths::LoadVec3(ctx, other);
    maths::StoreVec3(moved, {o.x + t.x * share, o.y + t.y * share, o.z + t.z * share});
    MoveModel(ctx, actor, moved);
  };
  if ((Bit(ma, 30) && Bit(mb, 20)) || (Bit(ma, 20) && Bit(mb, 30))) {
    // Both models move by the same total, which keeps their relative position. With (0.2, 0, 0)
    // and (0, 0, 0.1) each moves by (0.2, 0, 0.1).
    move_by(a, ca, cb, Real(ctx, 1.0));
    MoveModel(ctx, b, moved);
    return;
  }
  const auto separate = [&] {
    if (flag[0] != 0) MoveModel(ctx, a, ca);
    if (flag[1] != 0) MoveModel(ctx, b, cb);
  };
  if (!(Fld(ctx, a + kActorDistance) < Fld(ctx, kNear))) return separate();
  // The pushed side is s; when both were pushed, b is taken.
  const uint32_t s = flag[1] != 0 ? b : a, o = s == a ? b : a;
  const bool shared = (Bit(R(s + kActorMoveFlags), 15) || Bit(R(s + kActorStatus), 23)) &&
                      !(Bit(R(s + kActorFlags), 15) && Bit(R(o + kActorFlags), 16));
  if (!shared) return separate();
  if (flag[0] == 0) guest::Fill(ca, 0, 12);
  if (flag[1] == 0) guest::Fill(cb, 0, 12);
  // Each side takes its own push in full plus three quarters of the other's, or none of it when
  // its own move bit 15 is set. If only b is pushed by 0.4 and has that bit while a does not, a
  // moves 0.3 and b moves 0.4.
  move_by(a, ca, cb, Real(ctx, Bit(ma, 15) ? 0.0 : 0.75));
  move_by(b, cb, ca, Real(ctx, Bit(mb, 15) ? 0.0 : 0.75));
}

}  // namespace

// (actor, correction): adds the push out of the walls; 1 when it did.
GUEST_FUNCTION(0004DC20) {
  // PairStep reads this result as the side's flag.
  ctx.eax = WallContact(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (actor): the landing contact of an actor in the air; moves its model.
GUEST_FUNCTION(0004E340) {
  ctx.eax = Landing(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (actor): both fighters against the walls, then both models moved.
GUEST_FUNCTION(0004E7B0) {
  PairStep(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
