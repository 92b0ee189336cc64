// The panel's drawing routines, replaced in this binary by recorders, so the
// layout's calls can be read: (routine, arguments).
#include "runtime/cpu/guest_call.h"
#include "tests/game-primitives/primitives_fixture.h"
#include "tests/harness/stand_ins.h"

// Records the arguments of five drawing routines in the list behind drawing_test::Calls() and
// draws nothing, so a test can read the layout back as data. Each recorder passes its own guest
// address, by which the calls can be told apart.
STAND_IN_ROUTINE(000190F0)
STAND_IN_ROUTINE(00019130)
STAND_IN_ROUTINE(00019160)
STAND_IN_ROUTINE(0001FDF0)

namespace {
// The arguments are read from the guest call while it is still open, so Note has to run before
// guest::Return.
void Note(X86Context& ctx, uint32_t address, int args) {
  drawing_test::Call c{address, {}, 0, 0};
  for (int i = 0; i < args; ++i) c.args.push_back(guest::Arg(ctx, i));
  drawing_test::Calls().push_back(c);
}
}  // namespace

extern "C" void sub_00029220(X86Context& ctx, uint8_t*) {
  Note(ctx, 0x29220, 3);
  guest::Return(ctx);
}
extern "C" void sub_00028E40(X86Context& ctx, uint8_t*) {
  Note(ctx, 0x28E40, 5);
  guest::Return(ctx);
}
extern "C" void sub_00029250(X86Context& ctx, uint8_t*) {
  Note(ctx, 0x29250, 4);
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_00029330(X86Context& ctx, uint8_t*) {
  Note(ctx, 0x29330, 5);
  guest::Return(ctx);
}
extern "C" void sub_00029440(X86Context& ctx, uint8_t*) {
  Note(ctx, 0x29440, 6);
  guest::Return(ctx);
}
