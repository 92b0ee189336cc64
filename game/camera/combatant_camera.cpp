// The combatant camera: the target on the line between the first two
// combatants, the eye off to one side at a distance that grows with their
// separation, and the variants for downed combatants and special moments.
#include "game/camera/combatant_camera.h"

#include "game/actors/scene_object.h"
#include "game/camera/camera_record.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

// Works out eye and target for a shot of two combatants, once per frame. CombatantFrame refreshes
// the variant flags through 0003E700, takes a focus point per combatant, and sets the eye off
// along a side vector at right angles to their line. The record carries the flags word, the side
// vector and the orbit angle between frames. The side vector is stored unflipped and kSideFlip
// says whether the eye stands opposite, so the two must change together. 0003D1C0 rebuilds that
// pair from the eye and target already in the record.
GUEST_DECLARE(0003E700);

using namespace camera;

namespace {

constexpr uint32_t kNearDistance = 0x140DA0;
constexpr uint32_t kMeasureCap = 0x141AEC;  // measures above it count as 50
constexpr uint32_t kSideTurn = 0x141AE8;    // dot below it: the line turned over
constexpr uint32_t kMinDistance = 0x141AE4;
constexpr uint32_t kHeightMargin = 0x141AE0;
constexpr uint32_t kHighLow = 0x141AB0;  // both combatants high above the base
constexpr uint32_t kCloseDistance = 0x141ADC;
constexpr uint32_t kHighCloseFactor = 0x141AD8;
constexpr uint32_t kFalloffStart = 0x141AD4;
constexpr uint32_t kFalloffRate = 0x141AD0;
constexpr uint32_t kDownDistanceFactor = 0x141AC8;  // double
constexpr uint32_t kEyeRise = 0x141AC0;
constexpr uint32_t kTargetRise = 0x141ABC;
constexpr uint32_t kLeanRiseFactor = 0x13FD10;  // double

constexpr uint32_t kBit18 = 1u << 18, kBit20 = 1u << 20, kBit26 = 1u << 26, kBit30 = 1u << 30;
constexpr uint32_t kLean = kLeanToFirst | kLeanToSecond;
constexpr uint32_t kDown = kFirstDown | kSecondDown;

uint32_t Flags(uint32_t r) {
  return guest::Read32(r + kFlags);
}
void SetFlags(uint32_t r, uint32_t f) {
  guest::Write32(r + kFlags, f);
}
uint32_t Actor(uint32_t r, int i) {
  return guest::Read32(r + kActors + 4 * i);
}
bool Down(uint32_t actor) {
  return static_cast<int32_t>(guest::Read32(actor + kActorState292)) < 0;
}
Real Max(Real a, Real b) {
  return a < b ? b : a;
}

// Who is down: the first downing toggles the heading choice once.
void DownFlags(uint32_t r, uint32_t a0, uint32_t a1) {
  uint32_t f = Flags(r);
  const bool first = Down(a0), second = !first && Down(a1);
  if (first || second) {
    // Only the step from no down flag to one toggles the heading, so later frames of the same
    // downing keep it. The flags go only when neither actor is down, so both end up set if the
    // second falls as the first gets up.
    if ((f & kDown) == 0) f ^= kDownHeading;
    f |= first ? kFirstDown : kSecondDown;
  } else {
    f &= ~kDown;
  }
  SetFlags(r, f);
}

bool RandomBit8(X86Context& ctx) {
  return (guest::Call(ctx, sub_0001D8D0) & 0x100) != 0;
}

// A throw meets a guard (bit 30 against bit 20): a random height and heading
// for as long as it lasts.
void SpecialState(X86Context& ctx, uint32_t r, uint32_t a0, uint32_t a1) {
  const uint32_t s0 = guest::Read32(a0 + kActorState288), s1 = guest::Read32(a1 + kActorState288);
  const bool special = ((s0 & kBit30) && (s1 & kBit20)) || ((s0 & kBit20) && (s1 & kBit30));
  uint32_t f = Flags(r);
  if (special) {
    // The random pick is made only from a neutral state: no lean, scale exactly 1, angle 0. Once
    // it is made, kSpecialState ends this branch early on later frames, which keeps the pick
    // steady.
    if ((f & (kLean | kSpecialState)) != 0 || guest::ReadF32(r + kEyeHeightScale) != 1.0f ||
        guest::Read32(r + kOrbitAngle) != 0) {
      return;
    }
    SetFlags(r, f | kSpecialState | kSnapOnce);
    const bool low = RandomBit8(ctx);
    const bool tight =
        ((guest::Read32(a0 + kActorState292) | guest::Read32(a1 + kActorState292)) & kBit18) != 0;
    guest::WriteF32(r + kEyeHeightScale, tight ? (low ? 0.8f : 1.25f) : (low ? 0.5f : 2.0f));
    int32_t angle = 5461;
    if (RandomBit8(ctx)) angle *= 2;
    if (RandomBit8(ctx)) angle = -angle;
    guest::Write32(r + kOrbitAngle, static_cast<uint32_t>(angle));
  } else if (f & kSpecialState) {
    // The cleared flag goes to the record before the call because 0003D1C0 reads and rewrites the
    // flags word. Storing the local f afterwards would undo its choice of side.
    SetFlags(r, f & ~kSpecialState);
    guest::Call(ctx, sub_0003D1C0, {r, 0});
    guest::WriteF32(r + kEyeHeightScale, 1.0f);
    guest::Write32(r + kOrbitAngle, 0);
  }
}

float TargetShare(uint32_t f) {
  if (f & kLeanToFirst) return 0.7f;
  if (f & kSecondDown) return 0.95f;
  if (f & kLeanToSecond) return 0.3f;
  if (f & kFirstDown) return 0.05f;
  return 0.5f;
}

// A lean or a downing replaces the orbit angle with a fixed one. The second combatant's flags are
// tested first here, unlike in TargetShare, so kLeanToFirst with kSecondDown gives share 0.7 but
// heading 43691 or 54614.
uint32_t Heading(uint32_t r, uint32_t f) {
  const bool other = (f & kDownHeading) != 0;
  if (f & (kLeanToSecond | kSecondDown)) return other ? 54614 : 43691;
  if (f & (kLeanToFirst | kFirstDown)) return other ? 10922 : 21845;
  return guest::Read32(r + kOrbitAngle);
}

void CombatantFrame(X86Context& ctx, uint32_t r) {
  Real base(ctx, guest::CallFloat(ctx, sub_00069FD0));
  for (int i = 0; i < 2; ++i) {
    const uint32_t a = Actor(r, i);
    if (a == 0) continue;
    const Real stand = maths::Fld(ctx, a + kActorStandHeight);
    if (stand > base) base = stand;
  }
  // This must run before the flags are read below: it sets the down and special bits and may
  // change the height scale and orbit angle used later in the frame.
  guest::Call(ctx, sub_0003E700, {r, Actor(r, 0), Actor(r, 1)});
  Vec3 p0 = Splat(ctx, 0, 0, 0), p1 = p0;
  const bool ok0 = FocusPoint(ctx, r, Actor(r, 0), p0);
  const bool ok1 = FocusPoint(ctx, r, Actor(r, 1), p1);
  // With no focus point at all the previous eye and target stay. With one, the frame goes on and
  // the other point is FocusPoint's (0, 10, 0).
  if (!ok0 && !ok1) return;
  // A point below the base is lifted to it only if the other is not below. With base 0, heights -3
  // and 5 become 0 and 5, while -3 and -1 stay.
  if (!(p0.y < base && p1.y < base)) {
    if (p0.y < base) p0.y = base.Stored();
    if (p1.y < base) p1.y = base.Stored();
  }
  uint32_t f = Flags(r);
  const Vec3 m = PackedBlend(ctx, p0, p1, TargetShare(f));
  maths::StoreVec3(r + kTarget, m);

  const Vec3 apart = SubStored(p0, p1);
  Real dist = Length(Vec3{apart.x, Real(ctx, 0.0), apart.z});
  Real low = (p0.y < p1.y ? p0.y : p1.y) - base;
  Real dy = maths::Abs(p0.y - p1.y);
  const Real cap = K(ctx, kMeasureCap), fifty(ctx, 50.0);
  if (f & kDown) {
    if (dist > cap) dist = fifty;
    if (dy > cap) dy = fifty;
  }
  if (low > cap) low = fifty;

  Vec3 side = maths::LoadVec3(ctx, r + kSide);
  // Closer than kNearDistance the line has no steady direction, so the stored side vector stays in
  // use; the special state freezes it too.
  if (!(dist < K(ctx, kNearDistance)) && (f & kSpecialState) == 0) {
    Vec3 line = apart;
    NormaliseStored(ctx, line);
    Vec3 s = CrossStored(Splat(ctx, 0, 1, 0), line);
    NormaliseStored(ctx, s);
    // When the combatants swap ends, s reverses. Say side was (0, 0, -1) and s is (0, 0, 1): the
    // dot product is -1, and if that is below kSideTurn the flip toggles. Negating s then gives
    // the old side again, so the eye does not jump across.
    if (PackedDot(ctx, side, s) < K(ctx, kSideTurn)) SetFlags(r, f ^= kSideFlip);
    side = s;
    maths::StoreVec3(r + kSide, side);
  }
  // Only the local copy is negated. Storing it would make the next frame's dot product compare a
  // flipped vector with an unflipped one.
  if (f & kSideFlip) side = {-side.x, -side.y, -side.z};
  const uint32_t h = Heading(r, f);
  if (h != 0) side = RotateY(ctx, h, side);
  // The step is added after the heading was taken, so it shows from the next frame, and it is held
  // back while the pause word is set.
  const uint32_t step = guest::Read32(r + kOrbitStep);
  if (guest::Read16(kPauseWord) == 0 && step != 0) {
    guest::Write32(r + kOrbitAngle, guest::Read32(r + kOrbitAngle) + step);
  }

  Real d = Max(dist, K(ctx, kMinDistance));
  d = Max(d, dy + K(ctx, kHeightMargin));
  if (low > K(ctx, kHighLow) && dist < K(ctx, kCloseDistance)) d = d * K(ctx, kHighCloseFactor);
  // u begins as a factor linear in d and not below kUnit; multiplied by d and the record's scales
  // it becomes the eye's distance from the target.
  Real u = Max((K(ctx, kFalloffStart) - d) * K(ctx, kFalloffRate), K(ctx, kUnit));
  u = u * d * maths::Fld(ctx, r + kDistanceScale);
  if (f & kLean) u = u * maths::Fld(ctx, r + kDistanceScale2);
  Vec3 eye = AddStored(m, ScaleStored(side, u.Stored()));
  Vec3 target = m;

  // d is enlarged only after u is fixed, so this factor changes the rises below and not the eye's
  // distance along side.
  if (f & kDown) d = d * KDouble(ctx, kDownDistanceFactor);
  if (d > K(ctx, kMinDistance)) {
    const Real x = d - K(ctx, kMinDistance);
    Real a = x * K(ctx, kEyeRise), b = x * K(ctx, kTargetRise);
    if (f & kLean) {
      a = a * KDouble(ctx, kLeanRiseFactor);
      b = b * KDouble(ctx, kLeanRiseFactor);
    }
    eye.y = (eye.y + a).Stored();
    target.y = (target.y + b).Stored();
  }
  if ((f & (kRiseWithHeight | kDown)) == kRiseWithHeight && dy > K(ctx, kNearDistance)) {
    eye.y = (eye.y + (dy - K(ctx, kNearDistance)) * Real(ctx, 2.0)).Stored();
  }
  // Heights scale about the base, not about zero: base 2, eye 12 and scale 0.5 give 7.
  eye.y = (base + (eye.y - base) * maths::Fld(ctx, r + kEyeHeightScale)).Stored();
  target.y = (base + (target.y - base) * maths::Fld(ctx, r + kTargetHeightScale)).Stored();
  maths::StoreVec3(r + kEye, eye);
  maths::StoreVec3(r + kTarget, target);
}

}  // namespace

namespace camera {

bool FocusPoint(const X86Context& ctx, uint32_t record, uint32_t actor, Vec3& out) {
  out = Splat(ctx, 0, 10.0f, 0);
  if (actor == 0) return false;
  const uint32_t model = guest::Read32(actor + kActorModel);
  if (model == 0) return false;
  const Real lifted = (maths::Fld(ctx, actor + kActorStandHeight) + K(ctx, kFocusLift)).Stored();
  const bool node_focus = (guest::Read32(record + kFlags) & kFocusOnPosition) == 0 &&
                          ((guest::Read32(actor + kActorState288) & (kBit30 | kBit20)) != 0 ||
                           (guest::Read32(actor + kActorState292) & kBit18) != 0);
  if (node_focus) {
    const uint32_t node = guest::Read32(model + kModelNodes) + 3 * kModelNodeSize;
    const uint32_t world = guest::Read32(node + kNodeScene) + kSceneWorld;
    // The offsets 12, 28 and 44 are the last column of a matrix with three rows of 16 bytes, its
    // translation.
    out = {maths::Fld(ctx, world + 12), maths::Fld(ctx, world + 28), maths::Fld(ctx, world + 44)};
    // The node may lift the point but not pull it under the standing focus height.
    if (out.y < lifted) out.y = lifted;
  } else {
    out = {maths::Fld(ctx, actor + kActorPosition), lifted,
           maths::Fld(ctx, actor + kActorPosition + 8)};
  }
  return true;
}

}  // namespace camera

// (record, actor, out) -> 1 with the combatant's focus point, 0 without.
GUEST_FUNCTION(0003D0B0) {
  Vec3 p = Splat(ctx, 0, 0, 0);
  ctx.eax = FocusPoint(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), p) ? 1 : 0;
  maths::StoreVec3(guest::Arg(ctx, 2), p);
  guest::Return(ctx);
}

// (record, keep): the unit vector across the combatants' line, and which
// side of it the eye stands on.
GUEST_FUNCTION(0003D1C0) {
  const uint32_t r = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) == 0) SetFlags(r, Flags(r) & ~kFovFollowsDistance);
  Vec3 p0 = Splat(ctx, 0, 0, 0), p1 = p0;
  const bool ok0 = FocusPoint(ctx, r, Actor(r, 0), p0);
  const bool ok1 = FocusPoint(ctx, r, Actor(r, 1), p1);
  if (!ok0 && !ok1) return guest::Return(ctx);
  Vec3 line = SubStored(p0, p1);
  NormaliseStored(ctx, line);
  Vec3 s = CrossStored(Splat(ctx, 0, 1, 0), line);
  NormaliseStored(ctx, s);
  maths::StoreVec3(r + kSide, s);
  // v points from target to eye, so the sign of its dot product with s tells the side: with s (0,
  // 0, -1) and an eye towards +z it is negative and the flip is set.
  Vec3 v = SubStored(maths::LoadVec3(ctx, r + kEye), maths::LoadVec3(ctx, r + kTarget));
  NormaliseStored(ctx, v);
  uint32_t f = Flags(r);
  if (f & kReinitialise) {
    f &= ~kSideFlip;
  } else if (PackedDot(ctx, s, v) < K(ctx, kZero)) {
    f |= kSideFlip;
  } else {
    f &= ~kSideFlip;
  }
  SetFlags(r, f);
  guest::Return(ctx);
}

// (record, actor 0, actor 1) -> 1, or 0 when either is missing: the variant
// flags for downed combatants and special moments.
GUEST_FUNCTION(0003E700) {
  const uint32_t r = guest::Arg(ctx, 0), a0 = guest::Arg(ctx, 1), a1 = guest::Arg(ctx, 2);
  // Nothing in the record changes when an actor is missing, so the flags set earlier stay.
  if (a0 == 0 || a1 == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  DownFlags(r, a0, a1);
  if ((guest::Read32(a0 + kActorState288) | guest::Read32(a1 + kActorState288)) & kBit26) {
    SetFlags(r, Flags(r) | kSnapOnce);
  }
  SpecialState(ctx, r, a0, a1);
  ctx.eax = 1;
  guest::Return(ctx);
}

// (record, view): one frame of the combatant camera; the view is not read.
GUEST_FUNCTION(0003E8B0) {
  CombatantFrame(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
