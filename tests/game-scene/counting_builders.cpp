/*
 * Wraps the two node-matrix builders: each call adds one to a single shared counter, then runs the
 * __imp__ function with the same arguments.
 */
#include "tests/game-scene/counting_builders.h"

#include "game/scene/matrix_builders.h"

namespace scene_test {
int& BuilderCalls() {
  static int s_calls = 0;
  return s_calls;
}
}  // namespace scene_test

extern "C" void sub_0001BB90(X86Context& ctx, uint8_t* base) {
  ++scene_test::BuilderCalls();
  __imp__sub_0001BB90(ctx, base);
}
extern "C" void sub_0001BD20(X86Context& ctx, uint8_t* base) {
  ++scene_test::BuilderCalls();
  __imp__sub_0001BD20(ctx, base);
}
