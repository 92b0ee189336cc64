// Recorders in place of the option pages' steps, for the tests of the
// dispatcher alone: (address, eax, ecx, edi), answering the set result.
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

namespace {
void PageStep(X86Context& ctx, uint32_t address) {
  menu_test::Heard().pages.push_back({address, ctx.eax, ctx.ecx, ctx.edi});
  ctx.eax = menu_test::Heard().page_result;
  guest::Return(ctx);
}
}  // namespace

extern "C" void sub_00086510(X86Context& ctx, uint8_t*) {
  PageStep(ctx, 0x86510);
}
extern "C" void sub_000867E0(X86Context& ctx, uint8_t*) {
  PageStep(ctx, 0x867E0);
}
extern "C" void sub_00086C40(X86Context& ctx, uint8_t*) {
  PageStep(ctx, 0x86C40);
}
extern "C" void sub_00086EA0(X86Context& ctx, uint8_t*) {
  PageStep(ctx, 0x86EA0);
}
