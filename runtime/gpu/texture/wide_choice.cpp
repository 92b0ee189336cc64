/*
 * Gates the AVX2 forms on a process-wide switch and a cached processor check.
 */
#include "runtime/gpu/texture/wide.h"

namespace gpu::texel {

namespace {
bool g_wide_allowed = true;

bool HasWide() {
  // Probed once, on the first call.
  static const bool s_has = __builtin_cpu_supports("avx2");
  return s_has;
}
}  // namespace

bool AllowWide(bool allow) {
  g_wide_allowed = allow;
  return HasWide();
}

bool UseWide() {
  return g_wide_allowed && HasWide();
}

}  // namespace gpu::texel
