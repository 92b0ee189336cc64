// Instructions that translated code hands to host routines.
#include <chrono>
#include <cmath>
#include <thread>

#include "runtime/cpu/support.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

// Checks the host routines behind cpuid, rdtsc, the rep string instructions, the x87 compare and
// privileged instructions. Each test loads the registers an instruction takes as input, calls its
// routine and checks the registers, flags or guest memory it leaves. For the string routines the
// final esi, edi and ecx matter as much as the bytes, since translated code goes on using them.
class Support : public harness::GuestTest {};

TEST_F(Support, CpuidIdentifiesTheConsoleProcessor) {
  ctx().eax = 0;
  x86_cpuid(ctx());
  char vendor[13] = {};
  // The vendor string comes in the order ebx, edx, ecx. The thirteenth byte stays zero and ends
  // it.
  std::memcpy(vendor, &ctx().ebx, 4);
  std::memcpy(vendor + 4, &ctx().edx, 4);
  std::memcpy(vendor + 8, &ctx().ecx, 4);
  EXPECT_STREQ(vendor, "GenuineIntel");
  EXPECT_EQ(ctx().eax, 2u);

  ctx().eax = 1;
  x86_cpuid(ctx());
  EXPECT_EQ(ctx().eax, 0x68Au);
  EXPECT_EQ(ctx().edx, 0x0383F9FFu);

  ctx().eax = 5;
  // Leaf 5 is above the highest leaf, 2, reported for leaf 0. The nines show that the registers
  // are cleared and not just left alone.
  ctx().ebx = ctx().ecx = ctx().edx = 9;
  x86_cpuid(ctx());
  EXPECT_EQ(ctx().eax | ctx().ebx | ctx().ecx | ctx().edx, 0u);
}

TEST_F(Support, TimeStampCounterRunsAtTheConsoleClock) {
  // The counter starts at 0 on the process's first read.
  harness::InFreshProcess([] { EXPECT_LT(x86_rdtsc(), cpu::kTscHz / 100); });
  // The host clock is read before the first counter read and again after the second, so the
  // measured time encloses the counter's interval. Reading it inside would make the upper bound
  // below unreliable.
  const auto t0 = std::chrono::steady_clock::now();
  const uint64_t a = x86_rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t b = x86_rdtsc();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // At least the ticks of the 200 ms slept; at most those of the time measured around it.
  EXPECT_GE(b - a, cpu::kTscHz / 5);
  EXPECT_LE(static_cast<double>(b - a), seconds * cpu::kTscHz + 1);
}

TEST_F(Support, RepMovsForwardOverlapRepeatsTheFirstByte) {
  const uint32_t s = Scratch();
  guest::WriteBytes(s, "ABCDE", 5);
  ctx().esi = s;
  // With the destination one byte above the source, each step reads the byte just written, so A
  // spreads. A copy that preserved the source, as memmove does, would leave AABCD.
  ctx().edi = s + 1;
  ctx().ecx = 4;
  x86_rep_movs(ctx(), kernel::g_base, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guest::Host(s)), 5), "AAAAA");
  EXPECT_EQ(ctx().esi, s + 4);
  EXPECT_EQ(ctx().edi, s + 5);
  EXPECT_EQ(ctx().ecx, 0u);
}

TEST_F(Support, RepMovsBlockMoveAndBackwardElements) {
  const uint32_t s = Scratch();
  WriteTable(s + 8, {1, 2, 3, 4, 5, 6});
  ctx().esi = s + 8;  // destination below the source: one block move
  ctx().edi = s;
  ctx().ecx = 6;
  x86_rep_movs(ctx(), kernel::g_base, 4);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(guest::Read32(s + 4 * i), i + 1);
  EXPECT_EQ(ctx().esi, s + 32);
  EXPECT_EQ(ctx().edi, s + 24);

  WriteTable(s + 0x100, {10, 20, 30});
  // With the direction flag set, both pointers start at the last element and step down by 4. After
  // three elements they stand 12 below their start, one element under the block.
  ctx().df = 1;
  ctx().esi = s + 0x108;  // the third element, then the ones 4 and 8 bytes below
  ctx().edi = s + 0x208;
  ctx().ecx = 3;
  x86_rep_movs(ctx(), kernel::g_base, 4);
  EXPECT_EQ(guest::Read32(s + 0x200), 10u);
  EXPECT_EQ(guest::Read32(s + 0x204), 20u);
  EXPECT_EQ(guest::Read32(s + 0x208), 30u);
  EXPECT_EQ(ctx().esi, s + 0x108 - 12);
  EXPECT_EQ(ctx().edi, s + 0x208 - 12);
}

TEST_F(Support, RepMovsWithZeroCountChangesNothing) {
  ctx().esi = 1;
  ctx().edi = 2;
  ctx().ecx = 0;
  x86_rep_movs(ctx(), kernel::g_base, 4);
  // Runs on the registers the move left behind, so the checks below cover both instructions.
  x86_rep_stos(ctx(), kernel::g_base, 4);
  EXPECT_EQ(ctx().esi, 1u);
  EXPECT_EQ(ctx().edi, 2u);
}

TEST_F(Support, RepStosFillsUpAndDown) {
  const uint32_t s = Scratch();
  guest::Fill(s, 0, 32);
  // The element width selects the low part of eax: 0xAB for bytes and 0x34AB for words.
  ctx().eax = 0x1234AB;
  ctx().edi = s;
  ctx().ecx = 5;
  x86_rep_stos(ctx(), kernel::g_base, 1);
  EXPECT_EQ(ctx().edi, s + 5);
  EXPECT_EQ(guest::Read32(s), 0xABABABABu);
  EXPECT_EQ(guest::Read8(s + 4), 0xABu);
  EXPECT_EQ(guest::Read8(s + 5), 0u);

  ctx().df = 1;
  // Five words going down fill offsets 28, 26, 24, 22 and 20, leaving edi at 18, which must stay
  // untouched.
  ctx().edi = s + 28;
  ctx().ecx = 5;
  x86_rep_stos(ctx(), kernel::g_base, 2);
  EXPECT_EQ(ctx().edi, s + 18);
  for (uint32_t a = s + 20; a <= s + 28; a += 2) EXPECT_EQ(guest::Read16(a), 0x34ABu);
  EXPECT_EQ(guest::Read16(s + 18), 0u);
  EXPECT_EQ(ctx().ecx, 0u);
}

TEST_F(Support, X87CompareSetsConditionBitsAndKeepsTheRest) {
  struct Case {
    double a, b;
    uint16_t bits;
  };
  // Unordered sets all three condition bits, less sets 0x100, equal sets 0x4000 and greater sets
  // none. The NaN case runs first, so the next one shows that stale bits are cleared.
  const Case cases[] = {{1.0, NAN, 0x4500}, {2.0, 1.0, 0}, {1.0, 2.0, 0x100}, {3.0, 3.0, 0x4000}};
  ctx().fpu_status = 0x8A3F;  // other bits that must survive
  for (const Case& c : cases) {
    x87_compare(ctx(), c.a, c.b);
    EXPECT_EQ(ctx().fpu_status & 0x4500, c.bits) << c.a << " vs " << c.b;
    // 0xBAFF is the 16-bit complement of 0x4500, that is, every status bit the compare must not
    // touch.
    EXPECT_EQ(ctx().fpu_status & 0xBAFF, 0x8A3F & 0xBAFF);
  }
}

TEST_F(Support, PrivilegedInstructionsAreIgnored) {
  const X86Context before = ctx();
  x86_priv(ctx(), 0x12345, "cli");
  x86_priv(ctx(), 0x12345, "cli");
  x86_priv(ctx(), 0x12349, "out");
  EXPECT_EQ(std::memcmp(&before, &ctx(), sizeof before), 0);
}

}  // namespace
