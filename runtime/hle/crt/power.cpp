// The run-time library's power function entered with both operands on the
// x87 stack: x in ST(1), y in ST(0); leaves x raised to y in place of x and
// pops y.
#include <cmath>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/power.h"

GUEST_REPLACEMENT(000E3584) {
  const double y = x87::Pop(ctx);
  double& x = x87::St(ctx, 0);
  x = std::pow(x, y);
  guest::Return(ctx);
}
