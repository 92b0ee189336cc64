// Normalisation as the game's vector routine does it, for the routines that
// normalise a temporary of their own.
#pragma once

#include "game/maths/guest_floats.h"

namespace maths {

// v = v / |v|, the reciprocal taken as unit / sqrt(q); v is left as it was
// (and false returned) when q = x² + y² + z² equals the image's zero.
bool Normalise(const X86Context& ctx, Vec3& v);

}  // namespace maths
