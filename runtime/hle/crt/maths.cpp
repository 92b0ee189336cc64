// Replacements of the run-time library's transcendental functions, computed
// with the host's maths library directly on the guest x87 stack. Each returns
// like a plain ret: only the return address is removed.
#include <cmath>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

namespace {

template <double (*F)(double)>
void OnTop(X86Context& ctx) {
  double& top = x87::St(ctx, 0);
  top = F(top);
  guest::Return(ctx);
}

double Acos(double v) {
  return std::acos(v);
}
double Asin(double v) {
  return std::asin(v);
}

}  // namespace

// Register-argument arccosine and the inner routine of the stack-argument entry.
GUEST_REPLACEMENT(000E3798) {
  OnTop<Acos>(ctx);
}
GUEST_REPLACEMENT(000E37B5) {
  OnTop<Acos>(ctx);
}
// Register-argument arcsine and its inner routine.
GUEST_REPLACEMENT(000E3864) {
  OnTop<Asin>(ctx);
}
GUEST_REPLACEMENT(000E3881) {
  OnTop<Asin>(ctx);
}

// Inside the power function, after the exponent was loaded: base and exponent
// are the doubles at esp + 4 and esp + 12.
GUEST_REPLACEMENT(000E35A8) {
  const double b = guest::ReadF64(ctx.esp + 4);
  const double e = guest::ReadF64(ctx.esp + 12);
  x87::St(ctx, 0) = std::pow(b, e);
  guest::Return(ctx);
}
