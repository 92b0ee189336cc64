// Moving a camera's eye about or towards its target: shared by the camera
// record's routines and by records that keep the two points elsewhere (the
// mode-nine viewer's free camera).
#pragma once

#include <cstdint>

#include "game/camera/camera_maths.h"
#include "game/camera/camera_record.h"

namespace camera {

// Where a record keeps its eye and target points.
struct EyeTarget {
  uint32_t eye, target;
};
constexpr EyeTarget kRecordPoints{kEye, kTarget};

// The angle between the unit vector t and world up, by the game's dot
// product and arc cosine, in the elevation's unit.
Real Elevation(X86Context& ctx, const Vec3& t);
// Orbits the eye about the target by stick amounts, the elevation kept
// between its limits and the distance kept; nothing when both are zero.
void Orbit(X86Context& ctx, uint32_t record, EyeTarget at, Real yaw, Real pitch);
// Moves the eye along its line to the target; nothing for a zero amount.
void Dolly(X86Context& ctx, uint32_t record, EyeTarget at, Real amount);

}  // namespace camera
