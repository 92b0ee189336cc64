// The vertex-shader selection, replaced in this binary by a recorder of the
// indices asked for.
#include "runtime/cpu/guest_call.h"
#include "tests/game-meshes/drawing_fixture.h"

extern "C" void sub_000DCE30(X86Context& ctx, uint8_t*) {
  drawing_test::Calls().push_back({0xDCE30, {guest::Arg(ctx, 0)}, 0, 0});
  ctx.eax = 0;
  guest::Return(ctx);
}
