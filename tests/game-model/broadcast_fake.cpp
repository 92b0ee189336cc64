// The handler broadcast, replaced in this binary by a recorder of its mask.
#include "runtime/cpu/guest_call.h"
#include "tests/game-model/model_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00020410)

extern "C" void sub_0001F860(X86Context& ctx, uint8_t*) {
  drawing_test::Calls().push_back({drawing_test::kBroadcast, {guest::Arg(ctx, 0)}, 0, 0});
  guest::Return(ctx);
}
