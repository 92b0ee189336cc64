// The particle draw walk, replaced in the effect-system test programs by a
// fake that records "draw(mask,pass)".
#include <string>

#include "tests/game-effects/effects_fixture.h"

extern "C" void sub_0002F3D0(X86Context& ctx, uint8_t*) {
  effects_test::Calls().push_back("draw(" + effects_test::Hex(guest::Arg(ctx, 0)) + "," +
                                  std::to_string(guest::Arg(ctx, 1)) + ")");
  guest::Return(ctx);
}
