// Points the path camera and the camera commands share.
#pragma once

#include <cstdint>

#include "game/camera/camera_maths.h"

namespace camera {

// The polar triple (a, b, r) at record + polar as a point, written to the
// record's scratch point.
Vec3 PolarPoint(X86Context& ctx, uint32_t record, uint32_t polar);
// p placed by the attach matrix: as a full transform, or only moved by its
// translation column.
Vec3 Attached(const X86Context& ctx, uint32_t record, const Vec3& p, bool full);

}  // namespace camera
