// The camera's up and right vectors, derived from eye, target and roll.
#pragma once

#include <cstdint>

#include "game/camera/camera_maths.h"

namespace camera {

// The record's eye-to-target direction, normalised; false when eye and
// target coincide (d is then unusable).
bool ViewDirection(const X86Context& ctx, uint32_t record, Vec3& d);
// Unit vectors of the camera frame; false, and `out` untouched, when eye and
// target coincide.
bool UpVector(X86Context& ctx, uint32_t record, Vec3& out);
bool RightVector(X86Context& ctx, uint32_t record, Vec3& out);

}  // namespace camera
