// The actor field commands with the actors' workers and the overlay's sprite
// services recorded: the values each command hands on, the effect vectors
// and their conversions, the ring at a model node, the facing bits and the
// full-screen fade.
#include <gmock/gmock.h>

#include <bit>

#include "game/tasks/broadcast.h"
#include "tests/game-script-screens/screens_fixture.h"

// Runs commands of the 0xD40E0 family one at a time and checks the arguments that reach their
// workers, the guest words they change, the answer registers and the address where the script goes
// on. Each test lays out actor or record data in guest memory, emits one instruction with OpImm or
// OpAB, runs it and compares what was recorded with literal lists. Recorded calls pile up until
// they are cleared, so a test that compares several lists clears them in between. Float arguments
// are compared as 32-bit patterns, so the expected values must round exactly as the commands do.
GUEST_DECLARE(000D40E0);

// The part page and the match-end broadcast, recorded.
RECORDING(00041D60, 3, 0)
RECORDING(00045280, 1, 0)

namespace screens_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint32_t kFamily = 0xD40E0;

// Image constants, with values that make each step visible.
constexpr float kF1 = 0.1f, kF2 = 3.0f, kF3 = 0.7f, kT1 = 42.0f;

// Gives the bit pattern, not a converted integer: F(1.0f) is 0x3F800000, the form a float argument
// has in a recorded call.
uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}

class ActorFieldCommands : public ScreenTest {
 protected:
  ActorFieldCommands() { family_ = kFamily; }
  void SetUp() override {
    ScreenTest::SetUp();
    // The commands read their factors from these fixed addresses, so they must be filled before a
    // command runs. The first four values all differ, so a wrong factor shows in the product.
    WriteFloats(0x14A364, {kF1});
    WriteFloats(0x1419DC, {kF2});
    WriteFloats(0x13FD00, {kF3});
    WriteFloats(0x14A368, {kT1});
    // 1/256, 0.5 and 2.0 have exact binary forms, so the fade's scale needs no rounding and can be
    // compared bit for bit.
    WriteFloats(0x141C84, {1.0f / 256});  // fade step
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x1430A4, {0.5f});    // shrinking
    WriteFloats(0x141ABC, {2.0f});    // growing
    WriteFloats(0x148F50, {200.0f});  // alpha in the first half
    WriteFloats(0x149CB0, {10.0f});
    WriteFloats(0x14A360, {1000.0f});  // alpha in the second half
  }
  // B with byte 2 as the immediate, then the inline halves.
  Emitted OpImm(uint32_t body, uint32_t b, int8_t imm,
                std::initializer_list<uint16_t> halves = {}) {
    guest::Write32(kB, b);
    const Emitted e = img().Op(kFamily, body, At(6, kB));
    // The instruction's address is known only after Op has emitted it, so the immediate is patched
    // in afterwards. A negative one is stored as two's complement: -2 becomes 0xFE.
    guest::Write8(e.ip + 2, static_cast<uint8_t>(imm));
    std::vector<uint16_t> h(halves);
    // The image is filled in whole words, so an odd count gets a zero half. The first half of each
    // pair goes into the low bits: {0xFFFD, 4} becomes 0x0004FFFD.
    if (h.size() % 2) h.push_back(0);
    for (size_t i = 0; i < h.size(); i += 2) img().Word(h[i] | uint32_t{h[i + 1]} << 16);
    return e;
  }
  uint32_t Go(const Emitted& e) { return Run(sub_000D40E0, e); }
};

constexpr uint32_t kActor = 0x9BFC00;
// Expected value of a sign-extended argument: W(-2) is 0xFFFFFFFE, so a command that only
// zero-extended its byte or half would not match.
uint32_t W(int32_t v) {
  return static_cast<uint32_t>(v);
}

// One command with its input and the exact, ordered list of worker calls it must make.
struct Row {
  uint32_t body;
  int8_t imm;
  std::vector<uint16_t> halves;
  std::vector<Seen> calls;
  uint32_t extra;  // bytes after the operand end
};

// The rows mix signs on purpose. The halves {7, 5} of 0xD42D0 arrive as 7 and -5, so its second
// half is negated, while 0x8000 of 0xD430E arrives as -32768 by sign extension alone. 0xD4BA5 uses
// one half but still takes a whole word, hence its 4 extra bytes.
TEST_F(ActorFieldCommands, WorkersGetTheActorTheImmediateAndTheInlineHalves) {
  const std::vector<Row> rows = {
      {0xD4147, 0, {}, {{0x3F340, {kActor}}}, 0},
      {0xD4177, 0, {}, {{0x698C0, {kActor}}}, 0},
      {0xD41A7, 0, {}, {{0x69900, {kActor}}, {0x69930, {kActor}}}, 0},
      {0xD4287, -2, {0xFFFD, 4}, {{0x36AB0, {kActor, W(-2), W(-3), 4}}}, 4},
      {0xD42D0, 0, {7, 5}, {{0x36C20, {kActor, 7, W(-5)}}}, 4},
      {0xD430E, 3, {1, 0x8000}, {{0x36C60, {kActor, 3, 1, W(-32768)}}, {0x36D30, {kActor}}}, 4},
      {0xD43B7, 9, {}, {{0x38F60, {kActor, 9, 1}}}, 0},
      {0xD43F0, -1, {}, {{0x38BB0, {kActor, W(-1)}}}, 0},
      {0xD4427, 5, {}, {{0x38130, {kActor, 5}}}, 0},
      {0xD445E, 0, {6, 0xFFFF}, {{0x36710, {kActor, 6}}, {0x36730, {kActor, W(-1)}}}, 4},
      {0xD44AE, 12, {}, {{0x36710, {kActor, 12}}}, 0},
      {0xD44E5, -12, {}, {{0x36730, {kActor, W(-12)}}}, 0},
      {0xD4564, 0, {}, {{0x45280, {kActor}}}, 0},
      {0xD4BA5, 0, {0xFFFE}, {{0x4F050, {kActor, W(-2)}}}, 4},
  };
  for (const Row& r : rows) {
    const Emitted e = OpImm(r.body, kActor, r.imm);
    // These words must follow the instruction directly, since the command reads them from there. A
    // lone last half is paired with zero.
    for (size_t i = 0; i < r.halves.size(); i += 2)
      img().Word(r.halves[i] | uint32_t{i + 1 < r.halves.size() ? r.halves[i + 1] : 0u} << 16);
    Calls().clear();
    EXPECT_EQ(Go(e), e.end + r.extra) << std::hex << r.body;
    EXPECT_THAT(Calls(), ElementsAreArray(r.calls)) << std::hex << r.body;
  }
}

// A worker's answer goes into both registers. The expected answers are the worker's address
// without its last hex digit, 0x37FB for 0x37FB0, so they cannot be confused with an operand.
TEST_F(ActorFieldCommands, ResultsGoToR19AndR21) {
  Emitted e = OpAB(0xD4105, 1, 2);
  EXPECT_EQ(Go(e), e.end);
  EXPECT_EQ(Get(kResult), 0x37FBu);
  EXPECT_EQ(Get(kCompare), 0x37FBu);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x37FB0, {1, 2}}));
  e = OpImm(0xD4BDC, kActor, -4);
  EXPECT_EQ(Go(e), e.end);
  EXPECT_EQ(Get(kResult), 0x4B8Du);
  EXPECT_EQ(Get(kCompare), 0x4B8Du);
  Calls().clear();
  // A value no worker here answers with: if it is still there after the command, the answer was
  // dropped.
  Set(kResult, 7);
  Go(OpImm(0xD43F0, kActor, 1));
  EXPECT_EQ(Get(kResult), 7u) << "the state form's answer is not kept";
}

// The phase is the state word divided by 16, so 48 to 63 is phase three. The worker is skipped
// only if the phase is three and the immediate's upper four bits are zero.
TEST_F(ActorFieldCommands, AStateFormWaitsOnlyForPhaseThreeWithoutHighImmediateBits) {
  struct Case {
    int32_t state;
    int8_t imm;
    bool calls;
  };
  // 48 and 63 are the two ends of phase three and 64 is the first state past it. An immediate of
  // 0x10 lifts the wait, and -48 shows that the sign of the state counts.
  for (const Case c : {Case{48, 0x00, false}, Case{63, 0x0F, false}, Case{48, 0x10, true},
                       Case{-48, 0x00, true}, Case{64, 0x00, true}}) {
    guest::Write32(kActor + 32, W(c.state));
    Calls().clear();
    Go(OpImm(0xD4363, kActor, c.imm));
    EXPECT_EQ(Calls().size(), c.calls ? 1u : 0u) << c.state << " " << int{c.imm};
  }
}

// Three forms of the effect command are run. Each makes a worker call and then a 0x36D50 call with
// the actor and a value that goes with the worker, 0xEFF1 for 0x4CC10 and 0xEFF2 for 0x4CD50.
TEST_F(ActorFieldCommands, EffectVectorsConvertTheirHalvesAndOneIsAStoredConstant) {
  // Time conversion: the product is formed in double and rounded to float once at the end.
  // Rounding after each factor could change the last bit and fail the comparison. t(2) is about
  // 0.42.
  const auto t = [](int w) {
    return F(static_cast<float>(static_cast<double>(w) * double{kF1} * double{kF2} * double{kF3}));
  };
  // The same conversion without the last factor, so s(10) is about 3.0 and s(-2) about -0.6.
  const auto s = [](int w) {
    return F(static_cast<float>(static_cast<double>(w) * double{kF1} * double{kF2}));
  };
  // The time half is 1, which yields the stored 42.0 instead of the converted 0.21. This form also
  // calls 0x41D60 with the instruction's address before its worker.
  Emitted e = OpImm(0xD41E3, kActor, 2, {0xFFF0, 1});
  img().Word(0xD00D);
  EXPECT_EQ(Go(e), e.end + 8);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x41D60, {bare_.env, bank_, e.ip}},
                                   Seen{0x4CC10, {kActor, 2, W(-16), 0, 0, 0, F(kT1)}},
                                   Seen{0x36D50, {kActor, 0xEFF1, 0xD00D}}));
  Calls().clear();
  e = OpImm(0xD4694, kActor, 3, {5, 2, 0, 0, 0xFFFF, 0});
  img().Word(F(2.5f));
  EXPECT_EQ(Go(e), e.end + 16);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x4CD50, {kActor, 3, 5, 0, 0, 0, t(2), W(-1), F(2.5f)}},
                                   Seen{0x36D50, {kActor, 0xEFF2, 0}}));
  Calls().clear();
  // The fourth half is also 1 but is converted to about 0.3: the stored constant stands in for a
  // time of 1, not for a vector component of 1.
  e = OpImm(0xD4594, kActor, 0, {1, 10, 0xFFFE, 1, 3, 0});
  img().Word(0x5151);
  EXPECT_EQ(Go(e), e.end + 16);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x4CC10, {kActor, 0, 1, s(10), s(-2), s(1), t(3)}},
                                   Seen{0x36D50, {kActor, 0xEFF1, 0x5151}}))
      << "no page of its own registered";
}

// The flags start from 0x616 and change with the inline code, which is combined with the word at
// 0x9BEC90. That word is set anew for each case so that no bits carry over.
TEST_F(ActorFieldCommands, TheRingAtAModelNodeTakesItsFlagsFromTheCode) {
  const uint32_t model = 0x9BFD00, nodes = 0x9BFE00, scene = 0x9BF000;
  guest::Write32(kActor + 264, model);
  guest::Write32(model + 56, nodes);
  // The node is picked by the second inline half, here 2. Nodes are 180 bytes apart, and the word
  // at +168 of the node leads to the block with the three floats.
  guest::Write32(nodes + 2 * 180 + 168, scene);
  guest::WriteF32(scene + 80, 1.5f);
  guest::WriteF32(scene + 96, -2.0f);
  guest::WriteF32(scene + 112, 8.0f);
  guest::Write32(0x9BEC90, 0);
  struct Case {
    uint16_t code;
    uint32_t or_bits;
    uint32_t flags;
    bool second;
    bool draws;
  };
  // Code 1 adds 0x20, code 2 swaps 0x10 for 0x20, 0x10 adds 1, and 0x100 adds 0x400 together with
  // the second colour record. The stored word 0x111 does all of its three at once: 0x616 + 0x20 +
  // 1 + 0x400. Code 0x200 draws nothing but still skips its two inline words.
  const Case cases[] = {
      {0x000, 0, 0x616, false, true},
      {0x001, 0, 0x636, false, true},
      {0x002, 0, 0x626, false, true},
      {0x010, 0, 0x617, false, true},
      {0x020, 0, 0x616, false, true},
      {0x100, 0, 0x616 | 0x400, true, true},
      {0x000, 0x111, 0x637 | 0x400, true, true},
      {0x200, 0, 0, false, false},
      {0x003, 0, kB, false, true},  // no flags of its own: the register's B address
  };
  for (const Case& c : cases) {
    guest::Write32(0x9BEC90, c.or_bits);
    const Emitted e = OpImm(0xD47F9, kActor, 0, {c.code, 2});
    img().Word(F(4.0f));
    Calls().clear();
    EXPECT_EQ(Go(e), e.end + 8) << c.code;
    if (!c.draws) {
      EXPECT_TRUE(Calls().empty()) << c.code;
      continue;
    }
    ASSERT_EQ(Calls().size(), 1u) << c.code;
    const Seen& ring = Calls()[0];
    // The comparison starts at the second argument. The inline 4.0 arrives as 12.0, and the second
    // record brings both its address and 0x10000000.
    const std::vector<uint32_t> rest =
        c.second
            ? std::vector<uint32_t>{0x9BECA0, 0x9BEC94, F(12.0f), 0, 16, 0x10000000, 0, c.flags}
            : std::vector<uint32_t>{0x9BECA0, 0, F(12.0f), 0, 16, 0, 0, c.flags};
    EXPECT_EQ(std::vector<uint32_t>(ring.args.begin() + 1, ring.args.end()), rest) << c.code;
  }
}

// The answer is 1 when the word changes and 0 when it stays. With B at -1, 0xC04 loses 0x800 and
// keeps 0x400; with B at 0, 0x403 trades 0x400 for 0x800. The low bits survive in each case.
TEST_F(ActorFieldCommands, FacingBitsChangeOnlyFromTheOtherSide) {
  struct Case {
    uint32_t f;
    int32_t b;
    uint32_t after;
    uint32_t result;
  };
  for (const Case c : {Case{0xC04, -1, 0x404, 1}, Case{0x800, -1, 0x800, 0},
                       Case{0x403, 0, 0x803, 1}, Case{0x404, 5, 0x404, 0}}) {
    guest::Write32(0x9BF100, c.f);
    // Neither possible answer is 9, so a 0 in the register was really written by the command.
    Set(kResult, 9);
    const Emitted e = OpAB(0xD490F, 0x9BF100, W(c.b));
    EXPECT_EQ(Go(e), e.end);
    EXPECT_EQ(guest::Read32(0x9BF100), c.after) << std::hex << c.f;
    EXPECT_EQ(Get(kResult), c.result);
    EXPECT_EQ(Get(kCompare), c.result);
  }
}

TEST_F(ActorFieldCommands, RecordsAndBroadcastWordsAreStored) {
  Go(OpAB(0xD4769, 0x11, 0x22));
  EXPECT_EQ(guest::Read32(0x9BECA0), 0x11u);
  // B fills the 17 words that follow the first one, up to and including 0x9BECE4.
  for (uint32_t at = 0x9BECA4; at <= 0x9BECE4; at += 4) EXPECT_EQ(guest::Read32(at), 0x22u);
  Go(OpAB(0xD47B8, 0x33, 0x44));
  EXPECT_EQ(guest::Read32(0x9BEC94), 0x33u);
  EXPECT_EQ(guest::Read32(0x9BEC98), 0x44u);
  Go(OpImm(0xD473B, 0x55, 0));
  EXPECT_EQ(guest::Read32(0x9BEC90), 0x55u);

  const uint32_t record = 0x9BF200;
  Calls().clear();
  Go(OpAB(0xD4B4C, record, F(0.25f)));
  EXPECT_EQ(guest::Read32(record + 16), F(0.25f));
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 0u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), F(0.25f));
  EXPECT_EQ(guest::Read32(tasks::broadcast::kSecondArgument), 0u);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x7BF50, {0x8000}}));

  // The opponent's model word +40 goes to the actor's model's record +92.
  const uint32_t model = 0x9BF300, opponent = 0x9BF400, other_model = 0x9BF500, target = 0x9BF600;
  // Two pointer chains meet here: actor +56, +48, +40 gives the value, and actor +48, +24 gives
  // the record that takes it at +92.
  guest::Write32(kActor + 48, model);
  guest::Write32(kActor + 56, opponent);
  guest::Write32(opponent + 48, other_model);
  guest::Write32(other_model + 40, 0xABCD);
  guest::Write32(model + 24, target);
  // Bit 0 is set beforehand to show that the command adds 0x10 and keeps the bits already there.
  guest::Write32(bare_.Bank0() + 8, 1);
  Go(OpImm(0xD451C, kActor, 0));
  EXPECT_EQ(guest::Read32(target + 92), 0xABCDu);
  EXPECT_EQ(guest::Read32(bare_.Bank0() + 8), 0x11u);
}

// The size of B sets the fade's progress and its sign picks the scale factor: 2.0 from zero up,
// 0.5 below zero. At 512 in either direction the command draws nothing and answers 1 instead of 0.
TEST_F(ActorFieldCommands, TheFadeDrawsBelowTheRangeAndClearsItsBitsAtIt) {
  const uint32_t record = 0x9BF700;
  struct Case {
    int32_t b;
    float scale;
    uint32_t alpha;
  };
  // u = m / 256 below 256, 1 - (m - 256) / 256 above.
  for (const Case c : {Case{-511, 1.0f + 0.5f / 256, 3}, Case{100, 1.78125f, 88},
                       Case{-100, 1.1953125f, 88}, Case{0, 1.0f, 10}}) {
    Calls().clear();
    Set(kResult, 5);
    const Emitted e = OpAB(0xD499A, record, W(c.b));
    EXPECT_EQ(Go(e), e.end);
    std::vector<Seen> expected = {{0xB3330, {0, 2}}};
    // One more call, second in order, is made only when B is not negative.
    if (c.b >= 0) expected.push_back({0xB33C0, {38}});
    const std::vector<Seen> rest = {
        {0xB3400, {320, 240}}, {0xB3440, {640, 480}},      {0xB33E0, {16}}, {0xB34D0, {F(c.scale)}},
        {0xB34B0, {c.alpha}},  {0xB3480, {240, 240, 240}}, {0xB3590, {}}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_THAT(Calls(), ElementsAreArray(expected)) << c.b;
    EXPECT_EQ(Get(kResult), 0u);
    EXPECT_EQ(Get(kCompare), 0u);
  }
  for (int32_t b : {512, -512}) {
    // With every bit set first, 0xF3 shows that only 0x0C is cleared. In the little-endian word at
    // the record these are bits 0x400 and 0x800.
    guest::Write8(record + 1, 0xFF);
    Calls().clear();
    const Emitted e = OpAB(0xD499A, record, W(b));
    EXPECT_EQ(Go(e), e.end);
    EXPECT_TRUE(Calls().empty()) << b;
    EXPECT_EQ(guest::Read8(record + 1), 0xF3) << b;
    EXPECT_EQ(Get(kResult), 1u);
    EXPECT_EQ(Get(kCompare), 1u);
  }
}

}  // namespace
}  // namespace screens_test
