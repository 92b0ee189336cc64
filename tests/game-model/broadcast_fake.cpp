// The handler broadcast, replaced in this binary by a recorder of its mask.
#include "runtime/cpu/guest_call.h"
#include "tests/game-model/model_fixture.h"

extern "C" void sub_0001F860(X86Context& ctx, uint8_t*) {
  drawing_test::Calls().push_back({drawing_test::kBroadcast, {guest::Arg(ctx, 0)}, 0, 0});
  guest::Return(ctx);
}
