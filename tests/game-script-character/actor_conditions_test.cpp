// The core family's bodies on the acting character and its opponent: waits,
// masked, boolean and numeric tests, distance comparisons with a dead zone
// and the three decisions that write the request bits.
#include <bit>
#include <cmath>

#include "tests/game-script-character/character_fixture.h"

namespace character_test {
namespace {

// Drives the core family through Core(), one instruction at a time, after writing the record
// fields, scale constants and fake answers it depends on. Outcomes show up in three places: the
// returned address (0 keeps the thread on the same instruction), the compare register, and the
// request and flag words of the control block. A hold is continued by calling Core() again with
// the same address, and the guard loop keeps its countdown in the control block between such
// calls. Records and control block persist within a test, so table-driven cases put their fields
// back to 0 before the next case.
constexpr uint32_t kOperandScale = 0x1419DC, kDeadZone = 0x1416D8, kNearRange = 0x141ADC,
                   kCloseRange = 0x141958, kPercent = 0x140EB8, kTimeScale = 0x14A378,
                   kAngleScale = 0x1419E0;

class ActorConditions : public CharacterTest {
 protected:
  // Read as signed, since comparisons answer -1, 0 or 1 and some of the numeric bodies go below
  // zero.
  int32_t Compare() const { return static_cast<int32_t>(Reg(kCompare)); }
  // Runs a one-word instruction and returns r21.
  int32_t Test(uint32_t body, uint8_t a = 0, uint8_t b = 0) {
    const uint32_t ip = Emit(body, a, b);
    // Fits bodies that neither hold nor carry further words; others have to call Core()
    // themselves.
    EXPECT_EQ(Core(ip), ip + 4) << std::hex << body;
    return Compare();
  }
};

TEST_F(ActorConditions, WaitsHoldWhileTheirConditionHolds) {
  struct Case {
    uint32_t body;
    bool on_opp;
    uint32_t offset, holding, releasing;
  };
  // The values isolate the tested bit: 0x7FFFFFFF releases with everything but bit 31 set, and
  // 0xFFFFBFFF still holds with everything but bit 14 set, because the last two bodies wait for
  // their bit to appear.
  for (const Case& c :
       {Case{0xDA4EC, false, 0x120, 0x80000000, 0x7FFFFFFF},
        Case{0xDA677, true, 0x120, 0x80000000, 0}, Case{0xDA5BC, false, 0x120, 0x8000, 0x7FFF},
        Case{0xDA764, true, 0x120, 0x400000, 0}, Case{0xDA5F9, false, 0x124, 0, 0x4000},
        Case{0xDA784, true, 0x124, 0xFFFFBFFF, 0x4000}}) {
    const uint32_t x = c.on_opp ? opp() : act();
    Set(x, c.offset, c.holding);
    const uint32_t ip = Emit(c.body);
    EXPECT_EQ(Core(ip), 0u) << std::hex << c.body;
    // The second run shows that holding leaves nothing behind that would release the wait by
    // itself.
    EXPECT_EQ(Core(ip), 0u) << std::hex << c.body;
    Set(x, c.offset, c.releasing);
    EXPECT_EQ(Core(ip), ip + 4) << std::hex << c.body;
    Set(x, c.offset, 0);
  }
}

TEST_F(ActorConditions, WaitsOnCountersAndTheInstructionsWord) {
  Set(act(), 0x120, 0x80000000);
  Set(act(), 0x26C, 0);
  const uint32_t ended = Emit(0xDA48C);
  EXPECT_EQ(Core(ended), 0u) << "held while +0x26C = 0";
  // +0x270 is still 0 from the fixture's fill, so this 1 is all that was needed for release.
  Set(act(), 0x26C, 1);
  EXPECT_EQ(Core(ended), ended + 4);
  Set(act(), 0x270, 3);
  EXPECT_EQ(Core(ended), 0u) << "held while +0x270 is not 0";

  Set(opp(), 0x120, 0x80000000);
  Set(opp(), 0x230, 7);
  const uint32_t motion = Emit(0xDA6ED);
  img().Word(0x00070000);
  // +0x230 is matched against 7, the upper half of the word behind the instruction; the script
  // continues at motion + 4, the address of that word.
  EXPECT_EQ(Core(motion), motion + 4);
  Set(opp(), 0x230, 8);
  EXPECT_EQ(Core(motion), 0u);
}

TEST_F(ActorConditions, MaskedTestsGiveTheMaskedValue) {
  struct Row {
    uint32_t act_body, opp_body, offset, mask;
  };
  // Each row names the same test twice, for the actor and for the opponent. The result is the
  // masked field itself, not 1, and the last row's full mask returns the whole of +0x20.
  const Row rows[] = {{0xDA7A2, 0xDAC74, 0x120, 0x8000},     {0xDA802, 0xDACC0, 0x120, 0x800},
                      {0xDA844, 0xDAD01, 0x120, 0x80000000}, {0xDA998, 0xDAE17, 0x120, 1},
                      {0xDA9B5, 0xDAE34, 0x120, 0x10},       {0xDA9D2, 0xDAE51, 0x120, 0x20},
                      {0xDAAA4, 0xDAF19, 0x120, 0x30000},    {0xDAC19, 0xDB05C, 0x120, 0x400000},
                      {0xDAC39, 0xDB07B, 0, 0x4000},         {0xDAAC3, 0xDAF39, 0x124, 0x400000},
                      {0xDAAE3, 0xDAF59, 0x124, 0x100000},   {0xDAB03, 0xDAF78, 0x124, 0x40000},
                      {0xDAB58, 0xDAFB4, 0x124, 0x100},      {0xDAB77, 0xDAFD4, 0x124, 0x400},
                      {0xDAC55, 0xDB098, 0x124, 0x4000},     {0xDA911, 0xDADCE, 0x20, 0xFFFFFFFF}};
  for (const Row& r : rows) {
    // Each record holds every bit but on the other record: a twin that read
    // the wrong one would see nothing.
    Set(act(), r.offset, 0xFFFFFFFF);
    Set(opp(), r.offset, 0);
    EXPECT_EQ(static_cast<uint32_t>(Test(r.act_body)), r.mask) << std::hex << r.act_body;
    EXPECT_EQ(Test(r.opp_body), 0) << std::hex << r.opp_body;
    Set(act(), r.offset, 0);
    Set(opp(), r.offset, 0xFFFFFFFF);
    EXPECT_EQ(static_cast<uint32_t>(Test(r.opp_body)), r.mask) << std::hex << r.opp_body;
    // The swap above already cleared the actor's field, so both records are at 0 for the next row.
    Set(opp(), r.offset, 0);
  }
}

TEST_F(ActorConditions, TheAsymmetricPair) {
  // 0x90000000 is bits 31 and 28. Both bodies report bit 28 and differ in the bit that suppresses
  // it.
  Set(act(), 0x120, 0x90000000);
  Set(opp(), 0x120, 0x90000000);
  EXPECT_EQ(Test(0xDA7C2), 0) << "act: bit 31 blocks it";
  EXPECT_EQ(Test(0xDAC94), 0x10000000) << "opp: only bit 22 blocks it";
  Set(act(), 0x120, 0x10000000);
  EXPECT_EQ(Test(0xDA7C2), 0x10000000);
  Set(opp(), 0x120, 0x10400000);
  EXPECT_EQ(Test(0xDAC94), 0);
}

TEST_F(ActorConditions, BooleanTests) {
  struct Case {
    uint32_t body;
    bool on_opp;
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    int32_t expected;
  };
  // Neighbouring rows are actor and opponent twins with opposite answers. +0x274 = 0xFFFFFFFF
  // counts as -1 and fails where 1 passes, so that test is for a positive value, not for nonzero.
  const Case cases[] = {
      {0xDA822, false, {{0x120, 0x800}}, 0},
      {0xDACDF, true, {{0x120, 0}}, 1},
      {0xDA8DC, false, {{0x120, 0x80000000}, {0x274, 1}}, 1},
      {0xDAD99, true, {{0x120, 0x80000000}, {0x274, 0xFFFFFFFF}}, 0},
      {0xDA9EF, false, {{0x120, 0x80000000}, {0x274, 0}}, 0},
      {0xDAE6E, true, {{0x120, 0}, {0x274, 0}}, 1},
      {0xDAB97, false, {{0x120, 0x02008000}, {0x130, 0x80000}, {0x2A0, 0}}, 1},
      {0xDAFF4, true, {{0x120, 0x02008000}, {0x130, 0x80000}, {0x2A0, 1}}, 0},
      {0xDAA44, false, {{0x120, 0x80000000}, {0x270, 1}, {0x124, 0}, {0x12C, 0x40002000}}, 1},
      {0xDAED0, true, {{0x120, 0x80000000}, {0x270, 1}, {0x124, 0x80}, {0x12C, 0x40002000}}, 0},
  };
  for (const Case& c : cases) {
    const uint32_t x = c.on_opp ? opp() : act();
    for (const auto& [offset, value] : c.fields) Set(x, offset, value);
    EXPECT_EQ(Test(c.body), c.expected) << std::hex << c.body;
    for (const auto& [offset, value] : c.fields) Set(x, offset, 0);
  }
  Set(opp(), 0x120, 0x80000000);
  Set(opp(), 0x230, 0x1234);
  // The 16-bit operand fills bytes 2 and 3, low byte first: 0x34, then 0x12.
  const uint32_t ip = Emit16(0xDB41E, 0x1234);
  Core(ip);
  EXPECT_EQ(Compare(), 1);
}

TEST_F(ActorConditions, NumbersIntoTheCompareRegister) {
  WriteFloats(kPercent, {100.0f});
  WriteFloats(kTimeScale, {0.5f});
  WriteFloats(kAngleScale, {2.0f});
  Set(act(), 0x240, 50);
  // 50 of 200 is 25 percent, and 100 - 25 gives 75.
  Set(act(), 0x250, 200);
  EXPECT_EQ(Test(0xDB386), 75);
  Set(opp(), 0x240, 1);
  // 1 of 3 is 33.3 percent, cut to 33; with the operand 5 the result is 62.
  Set(opp(), 0x250, 3);
  EXPECT_EQ(Test(0xDB44F, 5), 100 - (5 + 33)) << "truncated toward zero";

  Set(opp(), 0x260, 3);
  EXPECT_EQ(Test(0xDB3EC, 2), -(2 + 150));

  guest::Write16(act() + 0x146, 0xFFFE);  // -2
  guest::Write16(act() + 0x144, 10);
  // The halfwords are signed: the sum is 5, while reading 0xFFFE as unsigned would give 65541.
  EXPECT_EQ(Test(0xDB2F6, 3), -2 - 3 + 10);

  g_neighbours.gauge = 1;
  EXPECT_EQ(Test(0xDAEB1), 1);

  // |act+0x19C| against n x 2.0.
  for (const auto& [angle, expected] :
       {std::pair<int32_t, int32_t>{-7, 1}, {6, 0}, {-5, -1}, {INT32_MIN, -1}}) {
    // The limit is 3 x 2.0 = 6, so 7, 6 and 5 give 1, 0 and -1. INT32_MIN has no positive
    // counterpart in 32 bits, stays negative and therefore counts as below.
    Set(act(), 0x19C, static_cast<uint32_t>(angle));
    EXPECT_EQ(Test(0xDB298, 3), expected) << angle;
  }
}

TEST_F(ActorConditions, DistanceComparisonsWithADeadZone) {
  WriteFloats(kOperandScale, {1.0f});
  WriteFloats(kDeadZone, {1.0f});
  const Emitted e = EmitB(0xDB0B8, Imm(std::bit_cast<uint32_t>(5.0f)));
  for (const auto& [near, expected] :
       {std::pair<float, int32_t>{5.5f, 0}, {7.0f, 1}, {3.0f, -1}, {std::nanf(""), 0}}) {
    // Against 5 with a zone of 1, 5.5 differs by 0.5 and counts as equal, 7 and 3 differ by 2 and
    // fall on either side, and NaN ends up as equal.
    SetFloat(act(), 0x1A4, near);
    EXPECT_EQ(Core(e.ip), e.end);
    EXPECT_EQ(Compare(), expected) << near;
  }

  // -(across) - x against the zone, else across + x.
  const Emitted across = EmitB(0xDB1B7, Imm(std::bit_cast<uint32_t>(2.0f)));
  for (const auto& [value, expected] :
       {std::pair<float, int32_t>{-4.0f, 1}, {0.0f, -1}, {-1.5f, 0}, {-2.5f, 0}}) {
    // With x = 2 and a zone of 1: -4 gives 4 - 2 = 2, beyond the zone, so 1. 0 gives -2, then 0 +
    // 2 = 2 on the other side, so -1. For -1.5 and -2.5 both sums stay within 0.5, so 0.
    SetFloat(act(), 0x1A8, value);
    Core(across.ip);
    EXPECT_EQ(Compare(), expected) << value;
  }

  // The hold continues at once while the opponent's bit 11 is clear.
  const Emitted hold = EmitB(0xDA392, Imm(std::bit_cast<uint32_t>(1.0f)));
  SetFloat(act(), 0x1A8, 3.0f);
  EXPECT_EQ(Core(hold.ip), hold.end);
  Set(opp(), 0x120, 0x800);
  EXPECT_EQ(Core(hold.ip), 0u);
  SetFloat(act(), 0x1A8, -0.5f);
  EXPECT_EQ(Core(hold.ip), hold.end);
  // This body holds on the opposite side: -3 keeps it waiting, with the opponent's bit 11 still
  // set.
  const Emitted back = EmitB(0xDA3D3, Imm(std::bit_cast<uint32_t>(1.0f)));
  SetFloat(act(), 0x1A8, -3.0f);
  EXPECT_EQ(Core(back.ip), 0u);
}

TEST_F(ActorConditions, ModelDistanceRoundsTheOperandFirst) {
  // Double precision: the product 1 + 2^-22 + 2^-46 rounds to 1 + 2^-22 as
  // a float, the model distance itself.
  ctx().fpu_control = 0x27F;
  const float step = std::nextafter(1.0f, 2.0f);
  WriteFloats(kOperandScale, {step});
  // Without a dead zone even a difference of 2^-46 would count, so an unrounded product would
  // compare as larger than the gap and give -1.
  WriteFloats(kDeadZone, {0.0f});
  g_neighbours.gap = std::nextafter(step, 2.0f);
  const Emitted e = EmitB(0xDB206, Imm(std::bit_cast<uint32_t>(step)));
  EXPECT_EQ(Core(e.ip), e.end);
  EXPECT_EQ(Compare(), 0);
  g_neighbours.gap = 2.0f;
  Core(e.ip);
  EXPECT_EQ(Compare(), 1);
  g_neighbours.gap = 0.5f;
  Core(e.ip);
  EXPECT_EQ(Compare(), -1);
}

TEST_F(ActorConditions, GuardLoop) {
  const uint32_t loop = Emit(0xD9FB9);
  img().Word(0x00000001);  // request bit 1, count 0
  EXPECT_EQ(Core(loop), loop + 8) << "count 0: continues at its first run";
  // The countdown is loaded with count + 1 and lowered by a counted run: a count of 0 goes from 1
  // to 0 and continues at once.
  EXPECT_EQ(Cb16(kCountdown), 0u);

  Set(act(), 0x120, 0x10000010);
  SetCb32(kRequests, 0x100);
  EXPECT_EQ(Core(loop), 0u) << "bit 28 holds it";
  // 0x100 was there before, 1 comes from the instruction's word and 8 is added by the run itself.
  EXPECT_EQ(Cb32(kRequests), 0x109u);
  EXPECT_EQ(Cb16(kCountdown), 1u) << "not counted";
  Set(act(), 0x120, 0);
  EXPECT_EQ(Core(loop), loop + 8);
}

TEST_F(ActorConditions, GuardLoopDecidesToGuard) {
  WriteFloats(kNearRange, {1.0f});
  const uint32_t loop = Emit(0xD9FB9);
  img().Word(0x00030000);  // no request bits, count 3
  Set(opp(), 0x120, 0x80000000);
  Set(opp(), 0x218, 10);
  Set(opp(), 0x26C, 1);
  Set(opp(), 0x12C, 0x80);
  Set(act(), 0x124, 0x02000000);  // counts into cb+10
  SetCb32(kFlags, 0x2000);
  guest::Write8(cb() + kOverrides, 1);  // key 1's lookup overridden: 0xFF
  SetCb32(kRequests, 0xFF);
  // The draw 0xFE passes against the overridden chance of 0xFF, so the guard is decided on this
  // run.
  g_neighbours.random = {0xFE};
  EXPECT_EQ(Core(loop), 0u);
  EXPECT_EQ(Cb32(kFlags) & 2, 2u);
  // Deciding sets flag bit 1 and takes bits 0 and 3 to 6 out of the requests: 0xFF becomes 0x86.
  EXPECT_EQ(Cb32(kRequests), 0xFFu & ~0x79u);
  EXPECT_EQ(guest::Read8(cb() + kCounter), 1u);

  Set(opp(), 0x26C, 0);  // the decision lapses
  // These are exactly the bits a standing decision would clear, so finding them intact shows that
  // it has lapsed.
  SetCb32(kRequests, 0x79);
  EXPECT_EQ(Core(loop), 0u);
  EXPECT_EQ(Cb32(kFlags) & 2, 0u);
  EXPECT_EQ(Cb32(kRequests), 0x79u);
  EXPECT_EQ(Core(loop), 0u);
  EXPECT_EQ(Core(loop), loop + 8) << "the fourth run of a count of 3";
}

TEST_F(ActorConditions, AttackDecision) {
  WriteFloats(kNearRange, {1.0f});
  WriteFloats(kCloseRange, {0.5f});
  const uint32_t ip = Emit(0xDA1DF);
  Set(act(), 0x120, 0x8000);
  EXPECT_EQ(Core(ip), ip + 4);
  Set(act(), 0x120, 0);
  EXPECT_EQ(Core(ip), ip + 4) << "the opponent is not active";

  Set(opp(), 0x120, 0x80000000);
  Set(opp(), 0x26C, 1);
  Set(opp(), 0x218, 5);
  Set(opp(), 0x270, 10);
  Set(opp(), 0x27C, 1);
  SetFloat(act(), 0x1A4, std::nanf(""));  // a NaN counts as near
  // The same 3 is put back before each later run, which tells the outcomes apart: replaced gives
  // 0x200, combined 0x203, untouched 3.
  SetCb32(kRequests, 0x3);
  EXPECT_EQ(Core(ip), 0u);
  EXPECT_EQ(Cb32(kRequests), 0x200u) << "the whole word";

  Set(act(), 0x124, 0x40000000);
  // 0.25 lies below both ranges written above, 1.0 and 0.5.
  SetFloat(act(), 0x1A4, 0.25f);
  SetCb32(kRequests, 0x3);
  EXPECT_EQ(Core(ip), 0u);
  EXPECT_EQ(Cb32(kRequests), 0x203u) << "or'ed while guarding";
  // With +0x218 at 5, a +0x270 of 10 was accepted and 11 is not.
  Set(opp(), 0x270, 11);
  SetCb32(kRequests, 0x3);
  EXPECT_EQ(Core(ip), 0u);
  EXPECT_EQ(Cb32(kRequests), 0x3u) << "out of reach: holds only";
}

TEST_F(ActorConditions, CopiedInput) {
  const uint32_t ip = Emit(0xDB710, 0, 1);
  SetCb32(kRequests, 0x55);
  EXPECT_EQ(Core(ip), ip + 4);
  EXPECT_EQ(Cb32(kRequests), 0x55u) << "no port object: nothing changes";
  EXPECT_TRUE(g_neighbours.port_calls.empty());

  const uint32_t port = Scratch() + 0x3000;
  Set(opp(), 0x3C, port);
  Set(port, 0x14, 0x11);
  Set(opp(), 4, 2);  // the opponent's record as the port object: port 2
  Set(port, 0, 0x1);
  EXPECT_EQ(Core(ip), ip + 4);
  ASSERT_EQ(g_neighbours.port_calls.size(), 1u);
  // Configurations are 16 bytes apart, so port 2 selects the one at +32; the bits passed along are
  // the port's word at +0x14.
  EXPECT_EQ(g_neighbours.port_calls[0], (std::pair<uint32_t, uint32_t>{0x9C28B4 + 32, 0x11}));
  EXPECT_EQ(Cb32(kRequests), 0x102u) << "left and right exchanged for heading 0";
  // Bit 18 is added to the port's first word and the 1 already there is kept.
  EXPECT_EQ(guest::Read32(port), 0x40001u);

  const uint32_t own = Emit(0xDB710, 1, 0);
  guest::Write8(act(), 0x10);  // the actor's port object takes no input
  EXPECT_EQ(Core(own), own + 4);
  // The requests still held 0x102 from the run before, so here they are cleared, unlike the case
  // without a port object, which leaves them alone.
  EXPECT_EQ(Cb32(kRequests), 0u);
}

}  // namespace
}  // namespace character_test
