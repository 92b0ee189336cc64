// The event and display family, with the text-list print, its cursor and the
// depth state replaced by recording fakes and the camera view by a fake at
// its guest address.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

// Both names are guest code entries that the tests call directly: 00092E00 takes (group, bank,
// ip), while 00092E3A takes its input in eax and esi.
GUEST_DECLARE(00092E00);
GUEST_DECLARE(00092E3A);

namespace {
std::vector<std::string> g_calls;

// A double argument fills two 32-bit stack words, low word first, so the four doubles after a
// format address start at arguments 1, 3, 5 and 7.
double ArgDouble(const X86Context& ctx, int i) {
  const uint64_t bits = guest::Arg(ctx, i) | uint64_t{guest::Arg(ctx, i + 1)} << 32;
  return std::bit_cast<double>(bits);
}
}  // namespace

extern "C" void sub_00075E60(X86Context& ctx, uint8_t*) {
  g_calls.push_back("cursor " + std::to_string(guest::Arg(ctx, 0)) + "," +
                    std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  char text[160];
  // This format address is the one whose doubles are decoded; other texts are recorded by address
  // alone. %g drops trailing zeros, so 4.0 is recorded as "4" and 0.5 as "0.5".
  if (guest::Arg(ctx, 0) == 0x1488B0) {
    std::snprintf(text, sizeof text, "row %g %g %g %g", ArgDouble(ctx, 1), ArgDouble(ctx, 3),
                  ArgDouble(ctx, 5), ArgDouble(ctx, 7));
  } else {
    std::snprintf(text, sizeof text, "print %X", guest::Arg(ctx, 0));
  }
  g_calls.push_back(text);
  guest::Return(ctx);
}
extern "C" void sub_000354A0(X86Context& ctx, uint8_t*) {
  g_calls.push_back("depth " + std::to_string(guest::Arg(ctx, 0)) + "," +
                    std::to_string(guest::Arg(ctx, 1)) + "," + std::to_string(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

namespace floatcmds_test {
namespace {

constexpr uint8_t kEvents = 3;
uint32_t g_view = 0;

class Events : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    // Thirteen entries cover sub-ops 0 to 12, and 7 to 12 share one body, so sub-op 13 is the
    // first with no entry.
    Cases(0x92FAC, {0x92E27, 0x92E75, 0x92E94, 0x92EC4, 0x92EF0, 0x92F28, 0x92F45, 0x92FA3, 0x92FA3,
                    0x92FA3, 0x92FA3, 0x92FA3, 0x92FA3});
    g_calls.clear();
    // Has to come after FloatTest::SetUp, which picks data_ and zeroes the memory behind it.
    g_view = data_ + 0x400;
  }
  uint32_t Exec(uint32_t ip) { return Run(sub_00092E00, ip); }
};

TEST_F(Events, InlineTextIsSteppedOverInWholeWords) {
  struct Case {
    const char* text;
    uint32_t words;
  } cases[] = {{"", 1}, {"abc", 1}, {"abcd", 2}, {"abcdefgh", 3}};
  for (const Case& c : cases) {
    const uint32_t ip = code_;
    // The fixture leaves this memory zero, which would hide a scan that runs past the text's own
    // end; 0xEE bytes make such a scan return a wrong address.
    guest::Fill(ip, 0xEE, 32);
    guest::Write32(ip, kEvents);
    WriteString(ip + 4, c.text);
    // The terminator counts, so a text takes length / 4 + 1 words: "abc" fits in one, "abcd" needs
    // five bytes and so two.
    EXPECT_EQ(Exec(ip), ip + 4 + 4 * c.words) << c.text;
    // The second entry: eax a word of the text, esi its address.
    EXPECT_EQ(CallCdecl(sub_00092E3A, {}, {.eax = guest::Read32(ip + 4), .esi = ip + 4}),
              ip + 4 + 4 * c.words)
        << c.text;
  }
}

TEST_F(Events, EventHandlersFromAWordOrAnOperand) {
  Program p(code_);
  const uint32_t fixed = p.Bare(kEvents, 1);
  p.Word(77);
  p.Word(0x40);
  EXPECT_EQ(Exec(fixed), fixed + 12);
  EXPECT_EQ(Word(104), 77u);
  // The handler offset counts from its own word, here at fixed + 8, not from the start of the
  // instruction.
  EXPECT_EQ(Word(76), fixed + 8 + 0x40);

  SetW(4, 88);
  const uint32_t op = p.One(kEvents, 2, Slot(4));
  // With one operand in the instruction the offset word is at op + 4, so -4 leads back to op
  // itself.
  p.Word(static_cast<uint32_t>(-4));
  EXPECT_EQ(Exec(op), op + 8);
  EXPECT_EQ(Word(104), 88u);
  EXPECT_EQ(Word(76), op);
}

TEST_F(Events, ItemCountStopsAtTheSentinelWord) {
  // group +88 is the sentinel {1, previous, next}; two items before it.
  const uint32_t sentinel = group_ + 88, a = data_, b = data_ + 0x20;
  // The count follows the next links at +8 until it meets an item whose first word is 1. The items
  // a and b keep the zero first word the fixture's fill gave them.
  guest::Write32(sentinel, 1);
  guest::Write32(group_ + 96, a);
  guest::Write32(a + 8, b);
  guest::Write32(b + 8, sentinel);
  Program p(code_);
  const uint32_t ip = p.Bare(kEvents, 3);
  EXPECT_EQ(Exec(ip), ip + 4);
  EXPECT_EQ(Word(92), 2u);
  // A next link that leads straight back to the sentinel is the empty list; the count must then
  // overwrite the 2 left by the first run.
  guest::Write32(group_ + 96, sentinel);  // empty
  Exec(ip);
  EXPECT_EQ(Word(92), 0u);
}

TEST_F(Events, FourOperandsResolveAndChangeNothingButTheTemps) {
  Program p(code_);
  const uint32_t ip = p.Pair(kEvents, 4, Imm(2.0f), Slot(1));
  p.More(Imm(3.0f));
  p.More(Slot(2));
  SetW(1, 11);
  EXPECT_EQ(Exec(ip), p.Here());
  // The third operand is still in its temp after the run, and slot 1 keeps the raw bits of 11.
  EXPECT_EQ(guest::ReadF32(0x9C02C0), 3.0f);
  EXPECT_EQ(FloatOf(1), std::bit_cast<float>(11u));
}

TEST_F(Events, DepthStateAndTheMatrixPrint) {
  // Twelve different values in three rows of four, so a swapped row or column shows in the
  // recorded text.
  const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.5f};
  for (int i = 0; i < 12; ++i) guest::WriteF32(g_view + 84 + 4 * i, rows[i]);
  Program p(code_);
  const uint32_t depth = p.Bare(kEvents, 5);
  const uint32_t print = p.Bare(kEvents, 6);
  EXPECT_EQ(Exec(depth), depth + 4);
  EXPECT_EQ(Exec(print), print + 4);
  // All three fakes append to one list, so this also fixes the order: cursor first, then the
  // heading, then the rows from top to bottom.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"depth 1,513,0", "cursor 30,48", "print 1488CC",
                                               "row 1 2 3 4", "row 5 6 7 8", "row 9 10 11 0.5"}));
}

// Sub-op 7 reaches the shared body through the table and 13 is stopped by the bound; both return 0
// instead of a next instruction address.
TEST_F(Events, TheOutOfRangeBodyAndSubOpsPastTheBoundHold) {
  Program p(code_);
  EXPECT_EQ(Exec(p.Bare(kEvents, 7)), 0u);
  EXPECT_EQ(Exec(p.Bare(kEvents, 13)), 0u);
}

}  // namespace
}  // namespace floatcmds_test

// The camera's view, as the test sets it up.
extern "C" void sub_0003E210(X86Context& c, uint8_t*) {
  // The address is read at call time, so the guest code sees the value that the running test's
  // SetUp stored.
  c.eax = floatcmds_test::g_view;
  guest::Return(c);
}
