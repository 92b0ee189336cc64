// Recorders in place of the sound and file services at their guest
// addresses: these strong definitions replace the weak ones for every call,
// direct or by address.
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-options/options_fixture.h"

namespace options_test {
// One record is shared by the fakes and the tests. It is built on first use, and the fixture's
// SetUp assigns a fresh Calls so nothing carries over.
Calls& Recorded() {
  static Calls s_calls;
  return s_calls;
}
}  // namespace options_test

using options_test::Recorded;

namespace {
constexpr uint32_t kReleasableBanks = 0x9BD038;
// Reads the stack word as signed, so 0xFFFFFFFF is recorded as -1.
int32_t A(const X86Context& ctx, int i) {
  return static_cast<int32_t>(guest::Arg(ctx, i));
}
}  // namespace

extern "C" void sub_000C2CF0(X86Context& ctx, uint8_t*) {
  Recorded().sounds.push_back({A(ctx, 0), A(ctx, 1), A(ctx, 2), A(ctx, 3)});
  ctx.eax = 1;
  guest::Return(ctx);
}
extern "C" void sub_000C1A30(X86Context& ctx, uint8_t*) {
  Recorded().volume_a.push_back(A(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000C1AB0(X86Context& ctx, uint8_t*) {
  Recorded().volume_b.push_back(A(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000C1FC0(X86Context& ctx, uint8_t*) {
  ++Recorded().bank_releases;
  const uint32_t n = guest::Read32(kReleasableBanks);
  // The count stops at 1: two loads from 0 make 2, the first release makes 1, and a second leaves
  // it there.
  if (n >= 2) guest::Write32(kReleasableBanks, n - 1);
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_000C1F50(X86Context& ctx, uint8_t*) {
  Recorded().bank_loads.push_back({A(ctx, 0), A(ctx, 1)});
  // Counting is switched separately from bank_result, so a test can answer a load whose bank was
  // not counted.
  if (Recorded().bank_counts) guest::Write32(kReleasableBanks, guest::Read32(kReleasableBanks) + 1);
  ctx.eax = static_cast<uint32_t>(Recorded().bank_result);
  guest::Return(ctx);
}
extern "C" void sub_00077A50(X86Context& ctx, uint8_t*) {
  Recorded().opens.push_back(guest::Arg(ctx, 0));
  // An open_result of -1 reaches the caller as 0xFFFFFFFF in eax.
  ctx.eax = static_cast<uint32_t>(Recorded().open_result);
  guest::Return(ctx);
}
extern "C" void sub_00077DE0(X86Context& ctx, uint8_t*) {
  Recorded().releases_of_containers.push_back(guest::Arg(ctx, 0));
  ctx.eax = 0;
  guest::Return(ctx);
}
