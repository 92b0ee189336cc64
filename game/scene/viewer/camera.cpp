// The viewer's camera: a free-look camera that turns its target around a
// fixed eye or, while the reverse button is held, an orbit camera that moves
// the eye around a fixed target. Pad responses are curved by the run-time
// library's power; the direction uses the host's cosine and sine.
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/power.h"

using namespace game::scene::viewer;
using maths::Fld;
using maths::Fstp;
using x87::Real;

namespace {

// Constants of the game image.
constexpr uint32_t kZero = 0x13FC68, kExponent = 0x148A38, kUpperDistance = 0x141254,
                   kLowerDistance = 0x1419DC, kPositiveDeadZone = 0x141AA0,
                   kNegativeDeadZone = 0x148A34, kLowerAngle = 0x148A30, kUpperAngle = 0x147BD8,
                   kAnglePeriod = 0x144734, kToRadians = 0x13FD04, kFastScale = 0x140BE8,
                   kSetupPitch = 0x148B00, kSetupYaw = 0x140960, kCameraOwner = 0x96078C,
                   kViewEntryKind = 0x9C3B59;
constexpr uint32_t kCameraLayers = 0x40107C00;

// Passes x and then y on the x87 stack to the guest power routine and pops the result, so the
// stack depth is unchanged afterwards.
Real Power(X86Context& ctx, Real x, Real y) {
  x87::Push(ctx, x.value());
  x87::Push(ctx, y.value());
  guest::Call(ctx, sub_000E3584);
  return Real(ctx, x87::Pop(ctx));
}

// The exponent is a double in the image, unlike the single floats read through Fld, and the
// browser and inspector scrolling use the same one.
Real Exponent(const X86Context& ctx) {
  return Real(ctx, guest::ReadF64(kExponent));
}

// Scales `d` by the distance (a guest vector helper) and stores base + d at out.
void Place(X86Context& ctx, const maths::Vec3& d, uint32_t camera, uint32_t base, uint32_t out) {
  const game::render_device::Locals v(ctx, 12);
  maths::StoreVec3(v.at(), d);
  guest::Call(ctx, sub_00033800, {v.at(), v.at(), guest::Read32(camera + kCamDistance)});
  guest::Call(ctx, sub_000337A0, {base, v.at(), out});
}

// Hands the view the stored eye and target, so it has to follow the Place call that updates one of
// them.
void Aim(X86Context& ctx, uint32_t view, uint32_t camera) {
  guest::Call(ctx, sub_00013360, {view, camera + kCamEye});
  guest::Call(ctx, sub_00013340, {view, camera + kCamTarget});
}

// One angle input: a push beyond the positive dead zone moves by `sign`, one
// beyond the negative dead zone by the opposite.
Real Turn(X86Context& ctx, Real angle, uint32_t input, Real s, bool positive_adds) {
  const Real x = Fld(ctx, input);
  // Abs drops the sign of the curved input, leaving the direction to the dead-zone tests below.
  // The factor s is applied outside it, so a negative s still reverses the turn: a size of 0.5
  // with s at -1 gives a step of -0.5.
  const Real step = maths::Abs(Real(ctx, 2.0) * Power(ctx, x, Exponent(ctx))) * s;
  if (x > Fld(ctx, kPositiveDeadZone)) return positive_adds ? angle + step : angle - step;
  if (x < Fld(ctx, kNegativeDeadZone)) return positive_adds ? angle - step : angle + step;
  return angle;
}

// Each bound is tested once, so an angle far outside moves one period a frame.
Real Wrap(const X86Context& ctx, Real a) {
  if (a < Fld(ctx, kLowerAngle)) a = (a + Fld(ctx, kAnglePeriod)).Stored();
  if (a > Fld(ctx, kUpperAngle)) a = (a - Fld(ctx, kAnglePeriod)).Stored();
  return a;
}

}  // namespace

// Creates the camera's entry and view, attaches the draw handler at 0x9E910 and the update at
// 0x9E5E0, and ties the camera record to the entry with a heap release. A second entry carries the
// overlay handler at 0x9E950. If the record cannot be allocated, its starting values and the first
// aim are skipped.
GUEST_FUNCTION(0009EF70) {
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kCameraEntryId, kCameraList, 0});
  const uint32_t view = guest::Call(ctx, sub_00013600, {kCameraOwner});
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kViewEntryKind), view});
  guest::Call(ctx, sub_000277B0, {entry, 0x9E910, 0});
  const uint32_t camera = guest::Call(ctx, sub_00079FF0, {kGameHeap, kCameraSize});
  guest::Call(ctx, sub_00028510, {entry, 4, kHeapRelease, camera});
  guest::Call(ctx, sub_000A0130, {kHomeItem, kCameraName, entry, 0x9E5E0, 0});
  guest::Write32(entry + 32, kCameraLayers);
  guest::Write32(entry + 36, 0);
  if (camera != 0) {
    guest::Fill(camera, 0, kCameraSize);
    guest::WriteF32(camera + kCamYaw, 90.0f);
    guest::WriteF32(camera + kCamDistance, 30.0f);
    const Real k = Fld(ctx, kToRadians);
    // The fill left pitch at 0, so its sine is 0 and its cosine 1: the target starts level with
    // the eye, and its third component is 30 times the sine of the yaw.
    const Real pitch = Fld(ctx, camera + kCamPitch) * k;
    const Real yaw = Fld(ctx, camera + kCamYaw) * k;
    // This component comes from two doubles of the image instead of the record's pitch and yaw.
    const Real x =
        Cos(Real(ctx, guest::ReadF64(kSetupPitch))) * Cos(Real(ctx, guest::ReadF64(kSetupYaw)));
    Place(ctx, {x, Sin(pitch), Sin(yaw) * Cos(pitch)}, camera, camera + kCamEye,
          camera + kCamTarget);
    Aim(ctx, view, camera);
  }
  const uint32_t overlay = guest::Call(ctx, sub_00027E60, {kCameraEntryId, kCameraList, 0});
  guest::Call(ctx, sub_00027710, {overlay, 0x9E950, 12, 0});
  guest::Call(ctx, sub_0002B0B0, {view});
  guest::Return(ctx);
}

// Applies the pad in a fixed order: distance, then angles, then placement, then the view. Place
// reads the distance from the record and the direction uses the stored angles, so both must be
// final before it runs.
GUEST_FUNCTION(0009E5E0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t view = guest::Read32(entry + kEntryObject);
  const uint32_t camera = guest::Read32(entry + kEntryData);
  const uint32_t held = guest::Read32(kPadHeld);
  const bool orbit = (guest::Read8(kPadHeld + 1) & 1) != 0;

  // One factor scales zoom and turning together: its sign reverses them and the fast button
  // enlarges them.
  Real s(ctx, (held & kHeldReverse) ? -1.0 : 1.0);
  if (held & kHeldFast) s = s * Fld(ctx, kFastScale);
  const Real two(ctx, 2.0);

  const uint32_t distance = camera + kCamDistance;
  // An input of 1 changes the distance by 2 times s whatever the exponent, and with s negative
  // this input shortens it instead.
  if (const Real u = Fld(ctx, kPadDistanceUp); u > Fld(ctx, kZero)) {
    Fstp(distance, Fld(ctx, distance) + two * s * Power(ctx, u, Exponent(ctx)));
  }
  if (const Real w = Fld(ctx, kPadDistanceDown); w > Fld(ctx, kZero)) {
    Fstp(distance, Fld(ctx, distance) - two * s * Power(ctx, w, Exponent(ctx)));
  }
  // The tests compare with image constants but the values written are literals, so a changed limit
  // has to be changed in both places.
  if (Fld(ctx, distance) > Fld(ctx, kUpperDistance)) guest::WriteF32(distance, 1000.0f);
  if (Fld(ctx, distance) < Fld(ctx, kLowerDistance)) guest::WriteF32(distance, 0.1f);

  // The last argument gives the two axes opposite senses: a positive input lowers yaw but raises
  // pitch while s is positive.
  const Real yaw = Turn(ctx, Fld(ctx, camera + kCamYaw), kPadYawInput, s, false).Stored();
  const Real pitch = Turn(ctx, Fld(ctx, camera + kCamPitch), kPadPitchInput, s, true).Stored();
  Fstp(camera + kCamPitch, Wrap(ctx, pitch));
  Fstp(camera + kCamYaw, Wrap(ctx, yaw));

  const Real k = Fld(ctx, kToRadians), h = Fld(ctx, kUpperAngle);
  const Real p = Fld(ctx, camera + kCamPitch), y = Fld(ctx, camera + kCamYaw);
  if (!orbit) {
    const Real cp = Cos(k * p);
    Place(ctx, {Cos(k * y) * cp, Sin(k * p), Sin(k * y) * cp}, camera, camera + kCamEye,
          camera + kCamTarget);
  } else {
    // The cosine factor keeps the unshifted pitch on purpose. For a shift h of 180 degrees the sum
    // then negates all three components of the free-look direction; shifting the pitch here too
    // would flip the first and third back.
    const Real cp = Cos(k * p);
    Place(ctx, {cp * Cos(k * (y + h)), Sin(k * (p + h)), cp * Sin(k * (y + h))}, camera,
          camera + kCamTarget, camera + kCamEye);
  }
  Aim(ctx, view, camera);
  guest::Call(ctx, sub_00075E60, {20, 36});
  guest::Return(ctx);
}
