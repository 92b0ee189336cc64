// The typed integer families: arithmetic in each width, r21, the 64-bit
// run-time helpers, divide faults, clamp and the debug pages' watch hook.
#include <vector>

#include "tests/game-script/families_fixture.h"

namespace script_test {
namespace {

// Drives the integer families from tables of cases: A is written to register 3, or to registers 3
// and 4 as one 64-bit value, B follows the instruction inline, and after Call the test compares A
// and r21 with the expected values. The debug watch function is defined here as sub_000451F0 and
// appends its arguments to g_watch, which SetUp empties before each test. Clamp differs in taking
// a third value from the script stack, pushed before the call.
struct WatchCall {
  uint32_t bank, ip, a;  // a: register 3 as the hook saw it
};
std::vector<WatchCall> g_watch;

}  // namespace
}  // namespace script_test

// The debug pages' watch, recorded.
extern "C" void sub_000451F0(X86Context& ctx, uint8_t*) {
  const uint32_t bank = guest::Arg(ctx, 1);
  // Register 3 lies at bank + 12. Reading it during the call keeps the value from before the
  // instruction's store, which the watch test depends on.
  script_test::g_watch.push_back({bank, guest::Arg(ctx, 2), guest::Read32(bank + 12)});
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace script_test {
namespace {

class Integers : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    g_watch.clear();
  }
};

struct Case {
  const char* what;
  uint32_t family, body;
  uint64_t a, b;    // A in r3 (r3:r4 for 64 bits), B inline
  uint64_t want_a;  // A afterwards, in the width
  int32_t want_r21;
};

TEST_F(Integers, EachWidthWrapsAndSetsTheCompareResult) {
  constexpr uint64_t kHigh = 0x100000000ull;
  // Shift counts differ by width: the 8-bit shift by 9 gives 0, while the 32-bit shift by 33 uses
  // 33 & 31 = 1 and gives 2. r21 differs by body in the 64-bit rows: after the shift by 40 it
  // holds the low dword, 0, although the value is not zero, but after a move of 2^32 it is 1.
  const Case cases[] = {
      {"8-bit add wraps", kInt8Family, 0xC620E, 0x7F, 1, 0x80, -128},
      {"16-bit compare keeps A", kInt16Family, 0xC6C2A, 1, 2, 1, -1},
      {"8-bit shift left by 9", kInt8Family, 0xC633B, 0x01, 9, 0, 0},
      {"8-bit shift right fills the sign", kInt8Family, 0xC6386, 0x80, 3, 0xF0, -16},
      {"8-bit -128 / -1", kInt8Family, 0xC62ED, 0x80, 0xFF, 0x80, -128},
      {"16-bit divide truncates", kInt16Family, 0xC6A22, 0xFFF9, 2, 0xFFFD, -3},
      {"16-bit negate", kInt16Family, 0xC6C6E, 0, 0x8000, 0x8000, -32768},
      {"32-bit multiply low bits", kInt32Family, 0xC5C35, 0x10001, 0x10001, 0x20001, 0x20001},
      {"32-bit test leaves A", kInt32Family, 0xC5A8F, 0xF0, 0x3C, 0xF0, 0x30},
      {"32-bit shift count masked", kInt32Family, 0xC5CC7, 1, 33, 2, 2},
      {"32-bit widen reads 16 bits", kInt32Family, 0xC5EE2, 0, 0x1FFFE, 0xFFFFFFFE, -2},
      {"8-bit widen to 32", kInt8Family, 0xC66AB, 0, 0x80, 0xFFFFFF80, -128},
      {"64-bit test of the high dwords", kInt64Family, 0xC6FB5, kHigh, kHigh, kHigh, 1},
      {"64-bit compare of low dwords", kInt64Family, 0xC742E, kHigh + 5, 2 * kHigh + 5, kHigh + 5,
       0},
      {"64-bit sar by 200", kInt64Family, 0xC7291, static_cast<uint64_t>(-8), 200, ~0ull, -1},
      {"64-bit shl by 40", kInt64Family, 0xC7253, 3, 40, 3ull << 40, 0},
      {"64-bit move r21 says not zero", kInt64Family, 0xC6F48, 0, kHigh, kHigh, 1},
      {"64-bit clear bits to zero", kInt64Family, 0xC7006, kHigh, kHigh, 0, 0},
      {"64-bit multiply", kInt64Family, 0xC71B3, 0x123456789ull, 0x10, 0x1234567890ull, 0x34567890},
      {"64-bit divide", kInt64Family, 0xC7211, static_cast<uint64_t>(-0x300000000ll), 3,
       static_cast<uint64_t>(-0x100000000ll), 0},
      {"64-bit INT64_MIN / -1", kInt64Family, 0xC7211, 1ull << 63, ~0ull, 1ull << 63, 0},
  };
  for (const Case& c : cases) {
    // All 64 bits are written whatever the width, so nothing from the previous row stays in r3 or
    // r4.
    guest::Write64(bank_ + 12, c.a);
    // No row expects 0x5555 in r21, so a body that failed to set it would be noticed.
    Set(kCompare, 0x5555);
    // The 64-bit family takes an 8-byte inline B, low dword first; the other families take one
    // dword.
    const Emitted e =
        c.family == kInt64Family
            ? img().Op(c.family, c.body, R(3),
                       Imm8(static_cast<uint32_t>(c.b), static_cast<uint32_t>(c.b >> 32)))
            : img().Op(c.family, c.body, R(3), Imm(static_cast<uint32_t>(c.b)));
    EXPECT_EQ(Call(c.family, e), e.end) << c.what;
    // Narrow results are compared in their own width, so the upper bits of the register do not
    // count here.
    const uint64_t mask = c.family == kInt8Family    ? 0xFF
                          : c.family == kInt16Family ? 0xFFFF
                          : c.family == kInt64Family ? ~0ull
                                                     : 0xFFFFFFFF;
    // A widening body fills the whole register. For 0xC66AB the 8-bit mask would reduce 0xFFFFFF80
    // to 0x80 and hide a missing sign extension, so 32 bits are compared.
    const uint64_t keep = c.body == 0xC5EE2 || c.body == 0xC66AB ? 0xFFFFFFFF : mask;
    EXPECT_EQ(guest::Read64(bank_ + 12) & keep, c.want_a & keep) << c.what;
    EXPECT_EQ(SignedGet(kCompare), c.want_r21) << c.what;
  }
}

TEST_F(Integers, IncrementAndDecrementCarry) {
  // Adding 1 to 0xFFFFFFFF has to carry into r4, giving 0x100000000, and the decrement has to
  // borrow it back.
  guest::Write64(bank_ + 12, 0xFFFFFFFFull);
  Call(kInt64Family, img().Op(kInt64Family, 0xC7073, R(3)));
  EXPECT_EQ(guest::Read64(bank_ + 12), 0x100000000ull);
  EXPECT_EQ(Get(kCompare), 0u) << "the low dword";
  Call(kInt64Family, img().Op(kInt64Family, 0xC70BB, R(3)));
  EXPECT_EQ(guest::Read64(bank_ + 12), 0xFFFFFFFFull);

  // The byte 0x7F becomes 0x80 and r21 gets it sign-extended, -128. The 0x1234 above it shows that
  // the store is one byte wide.
  Set(5, 0x12347F);
  Call(kInt8Family, img().Op(kInt8Family, 0xC618E, R(5)));
  EXPECT_EQ(Get(5), 0x123480u) << "only the byte changes";
  EXPECT_EQ(SignedGet(kCompare), -128);
}

TEST_F(Integers, DivideByZeroAndOverflowGiveDefinedResults) {
  struct Div {
    uint32_t family, body;
    uint64_t a, b, want;
  };
  // A zero divisor gives 0, and the one quotient that does not fit, 0x80000000 / -1, gives the
  // dividend back. In both cases the instruction still returns its normal end, so the script goes
  // on.
  const Div cases[] = {
      {kInt32Family, 0xC5C7E, 7, 0, 0},
      {kInt32Family, 0xC5C7E, 0x80000000, 0xFFFFFFFF, 0x80000000},
      {kInt8Family, 0xC62ED, 7, 0, 0},
      {kInt16Family, 0xC6A22, 7, 0, 0},
      {kInt64Family, 0xC7211, 7ull << 40, 0, 0},
  };
  for (const Div& d : cases) {
    guest::Write64(bank_ + 12, d.a);
    Set(kCompare, 9);
    const Emitted e =
        d.family == kInt64Family
            ? img().Op(d.family, d.body, R(3),
                       Imm8(static_cast<uint32_t>(d.b), static_cast<uint32_t>(d.b >> 32)))
            : img().Op(d.family, d.body, R(3), Imm(static_cast<uint32_t>(d.b)));
    EXPECT_EQ(Call(d.family, e), e.end);
    // Outside the 64-bit family r3 alone is the result, so r4 is not read.
    const uint64_t got = d.family == kInt64Family ? guest::Read64(bank_ + 12) : Get(3);
    const uint64_t mask = d.family == kInt8Family    ? 0xFF
                          : d.family == kInt16Family ? 0xFFFF
                                                     : ~0ull;
    EXPECT_EQ(got & mask, d.want) << std::hex << d.body << " " << d.a << " / " << d.b;
    // Each wanted value fits in 32 bits, so this one comparison serves the 64-bit row as well.
    EXPECT_EQ(Get(kCompare), static_cast<uint32_t>(d.want));
  }
  // Each kind of faulting divide is logged once per process.
  EXPECT_EQ(ProcessLogCount("32-bit integer divide of zero"), 1);
  EXPECT_EQ(ProcessLogCount("32-bit integer divide of INT_MIN by -1"), 1);
  EXPECT_EQ(ProcessLogCount("64-bit integer divide of zero"), 1);
  // Repeats the first row's 7 / 0 after its line has been logged; the count has to stay at 1.
  guest::Write64(bank_ + 12, 7);
  Call(kInt32Family, img().Op(kInt32Family, 0xC5C7E, R(3), Imm(0)));
  EXPECT_EQ(ProcessLogCount("32-bit integer divide of zero"), 1) << "logged once per process";
}

TEST_F(Integers, ClampPopsTheUpperBoundEvenWhenUnused) {
  struct Clamp {
    uint32_t family, body;
    int32_t a, b, upper, want;
  };
  // B is the lower bound, and the upper one comes from the stack. In the last row -65531 is
  // 0xFFFF0005, whose low 16 bits are 5, so 200 is clamped to 5.
  const Clamp cases[] = {
      {kInt32Family, 0xC5F29, 5, 10, 20, 10},     {kInt32Family, 0xC5F29, 30, 10, 20, 20},
      {kInt32Family, 0xC5F29, 15, 10, 20, 15},    {kInt8Family, 0xC65CF, -100, -50, 1000, -50},
      {kInt16Family, 0xC6D03, 200, 0, -65531, 5},  // the bound stored in 16 bits
  };
  for (const Clamp& c : cases) {
    Set(3, static_cast<uint32_t>(c.a));
    PushWord(static_cast<uint32_t>(c.upper));
    const uint32_t sp = Sp();
    Call(c.family, img().Op(c.family, c.body, R(3), Imm(static_cast<uint32_t>(c.b))));
    // The pop is checked in each row, including 5 in 10..20, where the lower bound already decides
    // the result.
    EXPECT_EQ(Sp(), sp + 4);
    const uint32_t mask = c.family == kInt8Family ? 0xFF : c.family == kInt16Family ? 0xFFFF : ~0u;
    EXPECT_EQ(Get(3) & mask, static_cast<uint32_t>(c.want) & mask) << c.a;
  }
}

TEST_F(Integers, WatchHookRunsFirstInTheFiveWatchedBodies) {
  // Sixteen bodies of the 32-bit family run with the same operands, and those that reach the hook
  // are collected. They are collected in this list's order, so the expected vector at the end has
  // to follow it.
  const uint32_t bodies[] = {0xC5A06, 0xC5A41, 0xC5A8F, 0xC5AD1, 0xC5BA1, 0xC5BEB,
                             0xC5C35, 0xC5CC7, 0xC5D11, 0xC5D5B, 0xC5D90, 0xC5DD0,
                             0xC5E10, 0xC5E58, 0xC5E9A, 0xC5EE2};
  std::vector<uint32_t> hooked;
  for (uint32_t body : bodies) {
    // Emptied for each body, because a record left by the previous one would make this body look
    // hooked.
    g_watch.clear();
    Set(3, 0x0F);
    const Emitted e = img().Op(kInt32Family, body, R(3), Imm(0xF0));
    Call(kInt32Family, e);
    if (!g_watch.empty()) {
      hooked.push_back(body);
      EXPECT_EQ(g_watch[0].bank, bank_);
      EXPECT_EQ(g_watch[0].ip, e.ip);
      EXPECT_EQ(g_watch[0].a, 0x0Fu) << "before the body's store";
    }
  }
  EXPECT_EQ(hooked, (std::vector<uint32_t>{0xC5A41, 0xC5AD1, 0xC5D5B, 0xC5D90, 0xC5DD0}));
}

TEST_F(Integers, ToFloatAndSubOpsWithoutACommand) {
  // 0xFFF6 read as a signed 16-bit value is -10.
  Call(kInt16Family, img().Op(kInt16Family, 0xC67C7, R(3), Imm(0xFFF6)));
  EXPECT_EQ(GetF(3), -10.0f);
  Call(kInt64Family, img().Op(kInt64Family, 0xC6F0B, R(3), Imm8(0xFFFFFFFF, 7)));
  EXPECT_EQ(GetF(3), -1.0f) << "the low dword alone, signed";

  // Sub-op 22 is written raw, as it has no body to name. Its return of 0 ends the turn, and the
  // marker in the program counter shows that the family did not move it.
  const uint32_t ip = img().Cursor();
  img().Raw(tables().Op(kInt32Family), 22);
  Set(kPc, 0x1234);
  EXPECT_EQ(CallAt(kInt32Family, ip), 0u) << "the thread holds";
  EXPECT_EQ(Get(kPc), 0x1234u);
}

}  // namespace
}  // namespace script_test
