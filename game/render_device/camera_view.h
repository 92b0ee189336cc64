// CameraView: the game's view object (140 bytes, a NodeBaseClass child).
//
//   +0 descriptor, +4 u16 owner count - 1, +6 u16 user count
//   +8 flags (below)
//   +12, +16, +20, +24 viewport left, right, top, bottom (floats)
//   +28, +30, +32, +34 clip rectangle left, right, top, bottom (s16)
//   +36 eye, +40 target: position objects (position at +12, bit 0x2 of +8
//       marks it changed)
//   +44 roll angle, or with flag 0x1 the explicit up vector +44..+52
//   +56 near, +60 far, +64..+76 projection parameters p0..p3
//   +80 projection kind byte: 1 perspective, 2 off-centre, 3 orthographic
//   +84 view matrix (3 x 4), +132 ValueNode or 0, +136 inverse record or 0
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::render_device::view {

constexpr uint32_t kClass = 0x14B5F0;
constexpr uint32_t kCurrent = 0x9A17D0;
constexpr uint32_t kClassOverride = 0x9A17D4;
constexpr uint32_t kRollOrigin = 0x9A17D8;
constexpr uint32_t kReferenceUp = 0x14B63C;
constexpr uint32_t kDefaultUp = 0x14B648;
constexpr uint32_t kUnitsWide = 0x14B634, kUnitsHigh = 0x14B638;  // s32
constexpr uint32_t kExtraPasses = 0x9C3FA3;

enum Field : uint32_t {
  kFlags = 8,
  kLeft = 12,
  kRight = 16,
  kTop = 20,
  kBottom = 24,
  kClipLeft = 28,
  kClipRight = 30,
  kClipTop = 32,
  kClipBottom = 34,
  kEye = 36,
  kTarget = 40,
  kRoll = 44,
  kNear = 56,
  kFar = 60,
  kP0 = 64,
  kKind = 80,
  kMatrix = 84,
  kValueNode = 132,
  kInverse = 136,
};

enum Flag : uint32_t {
  kExplicitUp = 0x1,
  kFrozen = 0x2,
  kMatrixStale = 0x40000000,
  kInverseStale = 0x80000000,
};

// CameraViewData: the record of the game's data a new view is initialised
// from (its class's slot 5). +0 class key (0: the default class), +4 u16
// flags (the view's whole flags word), +6 s16 projection kind (1 to 3; any
// other leaves the kind alone), +8 four s16 viewport edges (left, right,
// top, bottom), +16 and +20 the clip rectangle's left and right, top and
// bottom, +24 eye and +28 target position records (0: none), +32 roll
// angle (without kExplicitUp), +36 the up vector's address (with it; 0: the
// default up), +40 near, +44 far, +48..+60 projection parameters p0..p3
// (a perspective: the view angle and the aspect).
enum DataField : uint32_t {
  kDataKey = 0,
  kDataFlags = 4,
  kDataKind = 6,
  kDataViewport = 8,
  kDataClipX = 16,
  kDataClipY = 20,
  kDataEye = 24,
  kDataTarget = 28,
  kDataRoll = 32,
  kDataUp = 36,
  kDataNear = 40,
  kDataFar = 44,
  kDataParams = 48,
};

// Position objects: +8 flag word with the changed mark, +12 the position.
constexpr uint32_t kPositionFlags = 8;
constexpr uint32_t kPositionChanged = 0x2;

}  // namespace game::render_device::view

GUEST_DECLARE(000145A0);  // registers the CameraView class
GUEST_DECLARE(000135E0);  // () -> new view or 0
GUEST_DECLARE(00013600);  // (CameraViewData) -> view or 0
GUEST_DECLARE(00013650);  // construct (view)
GUEST_DECLARE(000144F0);  // release (view)
GUEST_DECLARE(00013690);  // class reset (class)
GUEST_DECLARE(000140D0);  // initialise (view, record) -> 0
GUEST_DECLARE(00014200);  // set property (view, number, value address)
GUEST_DECLARE(000143F0);  // apply (view) -> 1 set up, 0 declined
GUEST_DECLARE(000132B0);  // esi view -> 1: whole-view variant
GUEST_DECLARE(00013720);  // esi view -> 1: display-scaled variant
GUEST_DECLARE(00013860);  // esi view -> 1 or 0: upper-band variant
GUEST_DECLARE(00013A80);  // esi view -> 1 or 0: lower-band variant
GUEST_DECLARE(00014330);  // view matrix update (view)
GUEST_DECLARE(00014480);  // (view) -> the view matrix, updated
GUEST_DECLARE(00014600);  // (view, out): the view matrix, updated
GUEST_DECLARE(000144A0);  // (view) -> the inverse record, updated
GUEST_DECLARE(00013FD0);  // (view) -> the inverse record
GUEST_DECLARE(00013FA0);  // (view) -> 1 when the matrix needs an update
GUEST_DECLARE(000135D0);  // () -> the current view
GUEST_DECLARE(00014620);  // () -> extra update passes
GUEST_DECLARE(00013CC0);  // (view, out) -> 1 with the unit view direction
GUEST_DECLARE(00013EB0);  // (view, out) -> 1 with the up vector
GUEST_DECLARE(00013F00);  // (view, up): the up direction
GUEST_DECLARE(00014020);  // (view) -> x87 roll
GUEST_DECLARE(00014070);  // (view, roll)
GUEST_DECLARE(00013D30);  // ecx view, esi up -> x87 roll of that up vector
GUEST_DECLARE(00013DC0);  // ecx view; (roll, out) -> 1 with the up vector
GUEST_DECLARE(000136C0);  // (vector, out) -> 0 normalised, -1 degenerate
GUEST_DECLARE(00013330);  // (view, out): target position
GUEST_DECLARE(00013340);  // (view, source)
GUEST_DECLARE(00013350);  // (view, out): eye position
GUEST_DECLARE(00013360);  // (view, source)
GUEST_DECLARE(00013370);  // (view) -> x87 p0 of a kind-1 view
GUEST_DECLARE(00013390);  // (view, p0)
GUEST_DECLARE(000133B0);  // (view, p1)
GUEST_DECLARE(000133D0);  // (view) -> x87 near
GUEST_DECLARE(000133F0);  // (view, near)
GUEST_DECLARE(00013400);  // (view) -> x87 far
GUEST_DECLARE(00013420);  // (view, far)
GUEST_DECLARE(00013430);  // (view, out): clip words
GUEST_DECLARE(00013450);  // (view, source)
GUEST_DECLARE(00013470);  // (view, left, right, top, bottom)
GUEST_DECLARE(000134A0);  // (view, out): viewport rectangle
GUEST_DECLARE(000134D0);  // (view, four s16)
GUEST_DECLARE(00013520);  // (view, left, right, top, bottom)
GUEST_DECLARE(00013550);  // (view, kind)
GUEST_DECLARE(00013560);  // (view, p0, p1): kind 1
GUEST_DECLARE(00013580);  // (view, p0, p1, p2, p3): kind 3
GUEST_DECLARE(000135B0);  // (view, bits)
