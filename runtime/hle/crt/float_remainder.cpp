// The run-time library's floating remainder: x in ST(1), y in ST(0); leaves
// x - n y for the integer n toward zero that keeps it below |y|, with the
// sign of x, in place of x, and pops y. A zero divisor gives NaN, as the
// library's own remainder does.
#include <cmath>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_remainder.h"

GUEST_REPLACEMENT(000E3496) {
  const double y = x87::Pop(ctx);
  double& x = x87::St(ctx, 0);
  x = std::fmod(x, y);
  guest::Return(ctx);
}
