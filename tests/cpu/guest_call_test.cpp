// Calls between translated functions and from host code into the guest.
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/support.h"
#include "runtime/cpu/x87.h"
#include "tests/harness/guest_test.h"

namespace {

// A stdcall callee with two arguments: ret 8.
void Ret8(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Arg(ctx, 0) + guest::Arg(ctx, 1);
  guest::Return(ctx, 8);
}

// Scribbles on every general register and removes more than was pushed.
void Clobber(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x1234;
  ctx.ecx = ctx.edx = ctx.ebx = ctx.ebp = ctx.esi = ctx.edi = 0xDEAD;
  guest::Return(ctx, 8);
}

class GuestCall : public harness::GuestTest {};

TEST_F(GuestCall, DirectCallOfRet8LeavesEspEightAbove) {
  const uint32_t before = ctx().esp;
  guest::Push(ctx(), 2);
  guest::Push(ctx(), 40);
  guest::Push(ctx(), 0x00012345);  // the return address a caller stores
  Ret8(ctx(), kernel::g_base);
  EXPECT_EQ(ctx().esp, before);
  EXPECT_EQ(ctx().eax, 42u);
  EXPECT_EQ(CallStdcall(Ret8, {1, 2}), 3u);
}

TEST_F(GuestCall, CallGuestRestoresEveryRegisterAndReturnsCalleeEax) {
  RegisterGuest(0x20000, Clobber);
  ctx().eax = 1;
  ctx().ecx = 2;
  ctx().edx = 3;
  ctx().ebx = 4;
  ctx().ebp = 6;
  ctx().esi = 7;
  ctx().edi = 8;
  const uint32_t esp = ctx().esp;
  // No arguments: only the marker is pushed, yet the callee pops 8 more bytes.
  EXPECT_EQ(kernel::CallGuest(ctx(), 0x20000, nullptr, 0), 0x1234u);
  EXPECT_EQ(ctx().eax, 1u);
  EXPECT_EQ(ctx().ecx, 2u);
  EXPECT_EQ(ctx().edx, 3u);
  EXPECT_EQ(ctx().ebx, 4u);
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_EQ(ctx().ebp, 6u);
  EXPECT_EQ(ctx().esi, 7u);
  EXPECT_EQ(ctx().edi, 8u);
}

TEST_F(GuestCall, CallGuestPushesArgumentsFirstNearestTheMarker) {
  static uint32_t s_seen[3];
  RegisterGuest(0x20010, [](X86Context& ctx, uint8_t*) {
    s_seen[0] = guest::Read32(ctx.esp);
    s_seen[1] = guest::Arg(ctx, 0);
    s_seen[2] = guest::Arg(ctx, 1);
    guest::Return(ctx);
  });
  const uint32_t args[] = {0xA, 0xB};
  kernel::CallGuest(ctx(), 0x20010, args, 2);
  EXPECT_EQ(s_seen[0], guest::kReturnMarker);
  EXPECT_EQ(s_seen[1], 0xAu);
  EXPECT_EQ(s_seen[2], 0xBu);
}

TEST_F(GuestCall, RegisterArgumentsAndFloatResults) {
  auto half = [](X86Context& ctx, uint8_t*) {
    x87::Push(ctx, static_cast<double>(ctx.ecx) * guest::ArgF32(ctx, 0));
    guest::Return(ctx);
  };
  EXPECT_DOUBLE_EQ(CallFloat(half, {guest::F(0.5f)}, {.ecx = 10}), 5.0);
}

TEST_F(GuestCall, PrecisionControlRoundsToSingle) {
  const double a = 1.0, b = 1e-10;  // 1 + 1e-10 is not a float
  ctx().fpu_control = 0x27F;
  EXPECT_EQ(x87::Round(ctx(), a + b), a + b);
  ctx().fpu_control = 0x07F;  // precision control 00
  EXPECT_EQ(x87::Round(ctx(), a + b), static_cast<double>(static_cast<float>(a + b)));
}

TEST_F(GuestCall, StatusWordCarriesTheStackTop) {
  ctx().fpu_top = 6;
  ctx().fpu_status = 0x0021;
  x87_compare(ctx(), 3.0, 3.0);
  EXPECT_EQ(x87::StatusWord(ctx()), 0x7000 | 0x0021);
}

}  // namespace
