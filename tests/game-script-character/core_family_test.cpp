// The core family's control flow on a bare environment: branches, calls,
// threshold and weighted choices, the countdown loops and waits, the
// ControlBlock's bits and the no-command rule.
#include "tests/game-script-character/character_fixture.h"
#include "tests/harness/stand_ins.h"

// Runs single core-family bodies and checks where each one leads and what it leaves in the
// registers, the stack and the ControlBlock. A test emits a body with its operands and passes its
// address to Core, which returns the address to continue at, or 0 when the thread is held for this
// turn. Branch targets are offsets from image(), and an offset of 0 means no target. Random
// choices are steered through g_neighbours.random, while between_calls records the range asked
// for. Multi-turn bodies keep their progress in the ControlBlock's countdown.
STAND_IN_ROUTINE(0003FA60)
STAND_IN_ROUTINE(0003FA90)
STAND_IN_ROUTINE(0004EDA0)
STAND_IN_ROUTINE(0006CC50)
STAND_IN_ROUTINE(0004F050)

namespace character_test {
namespace {

constexpr uint32_t kTwoWay = 0xD9AC9, kThreeWay = 0xD9AFC, kTwoWayCall = 0xD9CF2,
                   kThreeWayCall = 0xD9D12, kThreshold = 0xD9BA6, kThresholdCall = 0xD9DF3,
                   kWeighted = 0xD9B36, kWeightedCall = 0xD9D6B, kBonus = 0xD9BF7,
                   kBonusCall = 0xD9E6F, kNothing = 0xDB7BB, kOperandOnly = 0xDB4E7,
                   kHoldOr = 0xD9F72, kHoldOrLevel = 0xDA106, kWaitN = 0xDA2F2,
                   kWaitRandom = 0xDA30A, kWaitLevel = 0xDA337, kWaitLevelScaled = 0xDA433,
                   kSetRequests = 0xDA182, kClearRequests = 0xDA195, kOrRequests = 0xDA1AF,
                   kAndRequests = 0xDA1C7, kRaiseEvent = 0xDB176, kToggle = 0xDB10C,
                   kLevelDifference = 0xDB190, kDirectionStep = 0xDB6BC, kDefault = 0xDB7BE;

// The raw 15-bit number that makes the generator's range call give r of
// [0, total).
uint32_t RawFor(uint32_t r, uint32_t total) {
  // Rounding up gives the smallest raw number whose raw * total / 32768 is r. For r = 9 of 40 that
  // is 7373, and 7373 * 40 / 32768 gives 9 again; rounding down would give 7372 and land on 8. The
  // total must not be 0.
  return (r * 32768 + total - 1) / total;
}

class CoreFamily : public CharacterTest {
 protected:
  // A choice table of (weight or threshold, bonus kind, target) entries.
  struct Entry {
    uint8_t weight, kind;
    uint32_t target;
  };
  uint32_t Table(uint32_t body, std::initializer_list<Entry> entries) {
    // The entry count goes into byte 2 of the command word. Each entry takes two words, so a table
    // of k entries ends at ip + 4 + 8 * k, the address the tests expect when no target is taken.
    const uint32_t ip = Emit(body, static_cast<uint8_t>(entries.size()));
    for (const Entry& e : entries) {
      // The weight sits in bits 16 to 23 and the bonus kind in bits 24 to 31; the low half stays
      // 0.
      img().Word(uint32_t{e.weight} << 16 | uint32_t{e.kind} << 24);
      img().Word(e.target);
    }
    return ip;
  }
  uint32_t Stack() const { return Reg(kStack); }
};

TEST_F(CoreFamily, BranchesOnTheCompareRegister) {
  const uint32_t two = Emit(kTwoWay);
  img().Word(0x100);
  img().Word(0);
  const uint32_t three = Emit(kThreeWay);
  img().Word(0x10);
  img().Word(0x20);
  img().Word(0x40);
  struct Case {
    uint32_t ip;
    int32_t r21;
    uint32_t next;
  };
  // The two-way body takes its first target when r21 is 0 and its second otherwise; here the
  // second is 0, so r21 = 5 continues after the 12 bytes of the command. The three-way targets are
  // in the order positive, zero, negative.
  for (const Case& c :
       {Case{two, 0, image() + 0x100}, Case{two, 5, two + 12}, Case{three, 7, image() + 0x10},
        Case{three, 0, image() + 0x20}, Case{three, -3, image() + 0x40}}) {
    SetReg(kCompare, static_cast<uint32_t>(c.r21));
    EXPECT_EQ(Core(c.ip), c.next) << std::hex << c.ip << " r21 " << c.r21;
  }
}

TEST_F(CoreFamily, CallsPushTheReturnAndTakeItBackWithoutATarget) {
  const uint32_t call = Emit(kTwoWayCall);
  img().Word(0x100);
  img().Word(0);
  const uint32_t sp = Stack();
  SetReg(kCompare, 0);
  EXPECT_EQ(Core(call), image() + 0x100);
  EXPECT_EQ(Stack(), sp - 4);
  // The return address lies behind the command word and both targets: 4 + 2 * 4 = 12. The stack
  // grows downwards by one word.
  EXPECT_EQ(guest::Read32(Stack()), call + 12);

  // The taken call left its return address on the stack, so r23 is put back before the next case
  // is measured.
  SetReg(kStack, sp);
  SetReg(kCompare, 1);
  EXPECT_EQ(Core(call), call + 12);
  EXPECT_EQ(Stack(), sp) << "no target: r23 unchanged";

  const uint32_t three = Emit(kThreeWayCall);
  img().Word(0);
  img().Word(0x30);
  img().Word(0);
  SetReg(kCompare, 0);
  EXPECT_EQ(Core(three), image() + 0x30);
  EXPECT_EQ(guest::Read32(Stack()), three + 16);
}

TEST_F(CoreFamily, ThresholdsTakeTheFirstAtOrAboveTheLevel) {
  SetLevel(100);
  // Table order decides: at level 100 the 50 is too low and 120 is the first to reach it, so 200
  // is not considered.
  const uint32_t jump = Table(kThreshold, {{50, 0, 0x10}, {120, 0, 0x20}, {200, 0, 0x30}});
  const uint32_t end = jump + 4 + 24;
  EXPECT_EQ(Core(jump), image() + 0x20);
  SetLevel(250);
  EXPECT_EQ(Core(jump), end) << "none qualifies";
  // An unsigned comparison would turn -5 into a huge level that no byte could reach; signed, the
  // first entry's 50 already qualifies.
  SetLevel(-5);
  EXPECT_EQ(Core(jump), image() + 0x10) << "the byte against a signed level";

  // The first qualifying entry decides, even when its target is 0.
  SetLevel(100);
  const uint32_t call = Table(kThresholdCall, {{120, 0, 0}, {200, 0, 0x30}});
  const uint32_t sp = Stack();
  EXPECT_EQ(Core(call), call + 4 + 16);
  EXPECT_EQ(Stack(), sp);
  const uint32_t empty = Table(kThresholdCall, {});
  EXPECT_EQ(Core(empty), empty + 4);
  EXPECT_EQ(Stack(), sp);
}

TEST_F(CoreFamily, WeightedChoicesWalkTheTable) {
  // Weights count tenfold, so 1, 0 and 3 make a total of 40. Draws 0 to 9 pick the first entry and
  // 10 to 39 the third; the entry of weight 0 has no draw of its own.
  const uint32_t jump = Table(kWeighted, {{1, 0, 0x10}, {0, 0, 0x20}, {3, 0, 0x30}});
  struct Case {
    uint32_t r, target;
  };
  for (const Case& c : {Case{0, 0x10}, Case{9, 0x10}, Case{10, 0x30}, Case{39, 0x30}}) {
    g_neighbours.random = {RawFor(c.r, 40)};
    g_neighbours.between_calls.clear();
    EXPECT_EQ(Core(jump), image() + c.target) << "r " << c.r;
    ASSERT_EQ(g_neighbours.between_calls.size(), 1u);
    EXPECT_EQ(g_neighbours.between_calls[0], (std::vector<uint32_t>{cb(), 0, 40}));
  }

  const uint32_t call = Table(kWeightedCall, {{1, 0, 0x10}, {3, 0, 0}});
  const uint32_t sp = Stack();
  g_neighbours.random = {RawFor(5, 40)};
  EXPECT_EQ(Core(call), image() + 0x10);
  EXPECT_EQ(guest::Read32(Stack()), call + 4 + 16) << "pushes the table's end";
  // The previous call pushed a return address; restoring r23 lets the check below show that a
  // target of 0 leaves the stack as it was.
  SetReg(kStack, sp);
  g_neighbours.random = {RawFor(20, 40)};
  EXPECT_EQ(Core(call), call + 4 + 16);
  EXPECT_EQ(Stack(), sp) << "target 0 takes the return back";
}

TEST_F(CoreFamily, NothingToChooseStillDrawsAndContinues) {
  const uint32_t sp = Stack();
  // All three tables add up to 0, either through zero weights or for lack of entries, so the range
  // drawn from is 0 to 0.
  for (const uint32_t ip : {Table(kWeightedCall, {{0, 0, 0x10}, {0, 0, 0x20}}),
                            Table(kBonusCall, {}), Table(kWeighted, {})}) {
    g_neighbours.between_calls.clear();
    const uint32_t k = guest::Read8(ip + 2);
    EXPECT_EQ(Core(ip), ip + 4 + 8 * k);
    EXPECT_EQ(Stack(), sp);
    ASSERT_EQ(g_neighbours.between_calls.size(), 1u) << "the draw keeps later ones in step";
    EXPECT_EQ(g_neighbours.between_calls[0][2], 0u);
  }
}

TEST_F(CoreFamily, LevelBonusesByKind) {
  SetLevel(256);  // bonuses 4, 16 and 8
  // Kind 4 adds level >> 6, kind 8 adds level >> 5 and kind 0x10 adds level >> 4; kind 2 adds
  // nothing, which leaves the last entry its weight of 1. The total is 290, and the draws split at
  // 40, 200 and 280.
  const uint32_t jump = Table(kBonus, {{0, 4, 0x10}, {0, 0x10, 0x20}, {0, 8, 0x30}, {1, 2, 0x40}});
  const uint32_t total = 10 * (4 + 16 + 8 + 1);
  struct Case {
    uint32_t r, target;
  };
  for (const Case& c : {Case{39, 0x10}, Case{40, 0x20}, Case{199, 0x20}, Case{200, 0x30},
                        Case{279, 0x30}, Case{280, 0x40}}) {
    g_neighbours.random = {RawFor(c.r, total)};
    g_neighbours.between_calls.clear();
    EXPECT_EQ(Core(jump), image() + c.target) << "r " << c.r;
    EXPECT_EQ(g_neighbours.between_calls.at(0)[2], total);
  }
  SetLevel(-64);  // arithmetic shifts: -1, -4, -2
  // Negative bonuses reduce the weights: 2 - 1 = 1 and 5 - 4 = 1. The total is then 20, and draw
  // 10 is the first that belongs to the second entry.
  const uint32_t call = Table(kBonusCall, {{2, 4, 0x10}, {5, 0x10, 0x20}});
  g_neighbours.random = {RawFor(10, 20)};
  g_neighbours.between_calls.clear();
  EXPECT_EQ(Core(call), image() + 0x20);
  EXPECT_EQ(g_neighbours.between_calls.at(0)[2], 20u);
  EXPECT_EQ(guest::Read32(Reg(kStack)), call + 4 + 16);
}

TEST_F(CoreFamily, NothingAndTheOperandOnlyBody) {
  const uint32_t nothing = Emit(kNothing);
  EXPECT_EQ(Core(nothing), nothing + 4);
  // The operand has a length of its own, so the body must step over it to skip.end and not just
  // over the command word.
  const Emitted skip = EmitB(kOperandOnly, Imm(7));
  EXPECT_EQ(Core(skip.ip), skip.end);
}

TEST_F(CoreFamily, CountdownWaits) {
  // The countdown loads n + 1, drops by one on each run and lets the thread go on at 0. With n = 0
  // the first run passes; with n = 2 two runs hold and the third passes.
  const uint32_t now = Emit16(kWaitN, 0);
  EXPECT_EQ(TurnsHeld(now, now + 4), 0);
  EXPECT_EQ(Cb16(kCountdown), 0u);
  const uint32_t two = Emit16(kWaitN, 2);
  EXPECT_EQ(TurnsHeld(two, two + 4), 2);
  EXPECT_EQ(Cb16(kCountdown), 0u);

  // (random low byte x a) >> 8, + 1: 0x80 x 6 >> 8 = 3 turns held.
  const uint32_t random = Emit(kWaitRandom, 6);
  // Only the low byte 0x80 counts. 128 * 6 >> 8 is 3, so 4 is loaded and the fourth run goes on.
  g_neighbours.random = {0x7F80};
  EXPECT_EQ(TurnsHeld(random, random + 4), 3);
  EXPECT_EQ(g_neighbours.random_calls, 1u) << "drawn only when the countdown loads";
}

TEST_F(CoreFamily, HeldOrsTheRequestBitsEveryTurn) {
  const uint32_t hold = Emit(kHoldOr);
  img().Word(0x00038000);  // bits 0x8000, sign-extended; 3 for the count
  SetCb32(kRequests, 1);
  EXPECT_EQ(TurnsHeld(hold, hold + 8), 3);
  EXPECT_EQ(Cb32(kRequests), 0xFFFF8001u);
  // The finished countdown stands at 0, which makes the same command load it afresh, hold again
  // and set its bits on that very run.
  SetCb32(kRequests, 0);
  EXPECT_EQ(Core(hold), 0u);
  EXPECT_EQ(Cb32(kRequests), 0xFFFF8000u) << "the next run loads again";
}

TEST_F(CoreFamily, LevelRandomLengths) {
  // Three low bytes summed, x (256 - V) / 8192, + 1.
  SetLevel(56);
  const uint32_t wait = Emit(kWaitLevel);
  g_neighbours.random = {0x1FF, 0x2FF, 0x3FF};  // low bytes 255 each
  // 765 * 200 / 8192 is 18. The load is 19, but its last run already continues, so 18 turns are
  // held.
  EXPECT_EQ(TurnsHeld(wait, wait + 4), 765 * 200 / 8192);
  EXPECT_EQ(g_neighbours.random_calls, 3u);

  const uint32_t hold = Emit(kHoldOrLevel);
  img().Word(0x4);
  // The factor 256 - 300 is -44, and 384 * -44 / 8192 is about -2, still below 0 after the + 1.
  SetLevel(300);  // a negative length: the body continues at once
  g_neighbours.random = {0x80, 0x80, 0x80};
  EXPECT_EQ(TurnsHeld(hold, hold + 8), 0);

  // ((((V >> 4) x (r & 15)) >> 4) x a) >> 4, no + 1.
  SetLevel(160);
  const uint32_t scaled = Emit(kWaitLevelScaled, 16);
  g_neighbours.random = {0xF};
  // 10 * 15 >> 4 is 9, and 9 * 16 >> 4 is 9 again. That is loaded as it stands, and the last run
  // passes, so 8 turns are held.
  EXPECT_EQ(TurnsHeld(scaled, scaled + 4), (((10 * 15) >> 4) * 16 >> 4) - 1);
}

TEST_F(CoreFamily, TwoThreadsShareTheCountdown) {
  const uint32_t wait = Emit16(kWaitN, 3);  // four executions alone
  // The second register bank acts as another thread on the same environment. The countdown belongs
  // to the ControlBlock and not to a thread, so each run by either one uses up a step, and
  // whichever makes the fourth run goes on.
  const uint32_t other = bare().Bank(2);
  img().Finish();
  EXPECT_EQ(Core(wait), 0u);                                          // loads 4, now 3
  EXPECT_EQ(CallCdecl(sub_000D9A80, {bare().env, other, wait}), 0u);  // 2
  EXPECT_EQ(Core(wait), 0u);                                          // 1
  EXPECT_EQ(CallCdecl(sub_000D9A80, {bare().env, other, wait}), wait + 4);
  EXPECT_EQ(Cb16(kCountdown), 0u);
}

TEST_F(CoreFamily, RequestBitOperations) {
  struct Case {
    uint32_t body;
    uint16_t n;
    uint32_t before, after;
  };
  // These bodies zero-extend their 16-bit operand, unlike the held OR above: 0x8000 over 0x10000
  // gives 0x18000 with no high bits filled in. The set body replaces the whole word, old high half
  // included.
  for (const Case& c :
       {Case{kSetRequests, 0x8001, 0xFFFF0000, 0x8001},
        Case{kClearRequests, 0x0F0F, 0xFFFF, 0xF0F0}, Case{kOrRequests, 0x8000, 0x10000, 0x18000},
        Case{kAndRequests, 0x00FF, 0x1234, 0x34}}) {
    SetCb32(kRequests, c.before);
    const uint32_t ip = Emit16(c.body, c.n);
    EXPECT_EQ(Core(ip), ip + 4);
    EXPECT_EQ(Cb32(kRequests), c.after) << std::hex << c.body;
  }
}

TEST_F(CoreFamily, EventToggleSequence) {
  const uint32_t raise = Emit(kRaiseEvent), toggle = Emit(kToggle);
  // A raised event clears the state and stays pending until the toggle body consumes it.
  // Successive events answer 1 and -1 in turn, and a toggle without an event answers 0 without
  // using up a turn of that alternation.
  SetCb16(kState, 5);
  Core(raise);
  EXPECT_EQ(Cb16(kState), 0u);
  Core(toggle);
  EXPECT_EQ(static_cast<int32_t>(Reg(kCompare)), 1);
  Core(toggle);
  EXPECT_EQ(static_cast<int32_t>(Reg(kCompare)), 0) << "nothing pending";
  Core(raise);
  Core(toggle);
  EXPECT_EQ(static_cast<int32_t>(Reg(kCompare)), -1);
  // After two events both the pending mark and the alternation are back where they began, so bits
  // 3 and 4 are clear.
  EXPECT_EQ(Cb32(kFlags) & 0x18, 0u);
}

TEST_F(CoreFamily, LevelDifferenceAndDirectionStep) {
  SetLevel(100);
  const uint32_t diff = Emit(kLevelDifference, 30);
  Core(diff);
  // The operand minus the level, 30 - 100, goes to r21 with its sign, ready for the three-way
  // branches.
  EXPECT_EQ(static_cast<int32_t>(Reg(kCompare)), -70);

  // The result goes to both r19 and r21. Inputs 7 and 5 both give 6, so the input can't be
  // recovered from it.
  for (const auto& [in, out] :
       {std::pair<uint32_t, uint32_t>{7, 6}, {2, 1}, {0x10, 0x10}, {5, 6}}) {
    SetReg(5, in);
    const Emitted e = EmitB(kDirectionStep, R(5));
    EXPECT_EQ(Core(e.ip), e.end);
    EXPECT_EQ(Reg(19), out) << in;
    EXPECT_EQ(Reg(kCompare), out) << in;
    EXPECT_EQ(Reg(5), in) << "the operand is unchanged";
  }
}

TEST_F(CoreFamily, SubOpsWithoutACommandHold) {
  // The sub-op tables cover 0 to 240, so 241 is the first value past them; it must hold the thread
  // just as the default body does.
  const uint32_t above = img().Raw(tables().Op(kCoreFamily), 241);
  const uint32_t deflt = Emit(kDefault);
  EXPECT_EQ(Core(above), 0u);
  EXPECT_EQ(Core(deflt), 0u);
  EXPECT_EQ(ProcessLogCount("core commands (000D9A80) have no sub-op"), 2)
      << "logged once per process";
}

}  // namespace
}  // namespace character_test
