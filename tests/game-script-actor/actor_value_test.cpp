// The actor value and display-record family.
#include <limits>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

// Reuses the actor fixture's records and emitter, but encodes for the value family and enters
// through sub_000CDEA0 instead of the actor family's entry.
class ActorValues : public ActorTest {
 protected:
  uint32_t Run(uint32_t ip) { return CallCdecl(sub_000CDEA0, {bare_.env, bank_, ip}); }
  void RunActorValue(uint32_t body, uint8_t b3) { Run(Value(body, 0, b3)); }
  uint32_t Value(uint32_t body, uint8_t b2, uint8_t b3, std::initializer_list<uint16_t> h = {}) {
    return Emit(kActorValueFamily, body, b2, b3, h);
  }
};

TEST_F(ActorValues, SubOpsPastTheTableGoOnAtTheNextWord) {
  const uint32_t ip = code_;
  // This word bypasses Emit, so the code position is moved by hand to keep later instructions from
  // overlapping it.
  code_ += 8;
  guest::Write32(ip, tables().Op(kActorValueFamily) | 243u << 8);
  EXPECT_EQ(Run(ip), ip + 4);
  EXPECT_TRUE(Calls().empty());
}

// Bytes 2 and 3 are read together as one 16-bit operand. At 0xFFFF the clear call receives
// 0xFFFF0000 instead of the operand itself, and the second body takes the opponent's count at 326
// from 5 to 4.
TEST_F(ActorValues, Y0xFFFFClearsEveryFlagAndLowersTheChainByOne) {
  uint32_t ip = Value(0xCE0C2, 0xFF, 0xFF);
  EXPECT_EQ(Run(ip), ip + 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0xC06C0, {0xFFFF0000})}));
  guest::Write16(opponent_ + 326, 5);
  ip = Value(0xCDF22, 0xFF, 0xFF);
  EXPECT_EQ(Run(ip), ip + 4);
  EXPECT_EQ(guest::Read16(opponent_ + 326), 4);
}

// With b2 = 6 and b3 = 7, a body passes either b3 alone (7) or both bytes as 0x0706. Pairs such as
// {1, 0} are 32-bit little-endian words, while {0x8001, 2} are two zero-extended halves.
TEST_F(ActorValues, TheDisplayRecordSettersGetTheImmediates) {
  struct Case {
    uint32_t body;
    std::initializer_list<uint16_t> halves;
    uint32_t advance;
    std::string call;
  };
  const Case cases[] = {
      {0xCDFBF, {0x8001, 2}, 8, Line(0xC0530, {0x8001, 2})},
      {0xCDFE0, {1, 0, 2, 0}, 12, Line(0xC0590, {7, 1, 2})},
      {0xCDFFF, {1, 0, 2, 0, 3, 0}, 16, Line(0xC05F0, {7, 1, 2, 3})},
      {0xCE022, {}, 4, Line(0xC0660, {7})},
      {0xCE039, {}, 4, Line(0xC0680, {0x0706})},
      {0xCE050, {}, 4, Line(0xC06A0, {0x0706})},
      {0xCE067, {}, 4, Line(0xC06C0, {0x0706})},
      {0xCE08E, {}, 4, Line(0xC0570, {0x0706})},
      {0xCE07E, {}, 4, Line(0xC0710, {})},
  };
  for (const Case& c : cases) {
    Calls().clear();
    const uint32_t ip = Value(c.body, 6, 7, c.halves);
    EXPECT_EQ(Run(ip), ip + c.advance) << std::hex << c.body;
    EXPECT_EQ(Calls(), (std::vector<std::string>{c.call})) << std::hex << c.body;
  }
  // These bodies make no call but still step over their operands, by a length fixed by the body:
  // no halves are emitted here.
  for (uint32_t body : {0xCDFD5u, 0xCDFF4u, 0xCE361u}) {
    Calls().clear();
    const uint32_t ip = Value(body, 0, 0);
    EXPECT_EQ(Run(ip), ip + (body == 0xCDFD5 ? 8 : body == 0xCDFF4 ? 12 : 4));
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(ActorValues, TheRecordsByteIsZeroExtended) {
  steps_test::Results()[0xC0700] = 0xFFFFFF80;
  const uint32_t ip = Value(0xCE0A5, 0, 0);
  Run(ip);
  EXPECT_EQ(Reg(19), 128u);
  EXPECT_EQ(Reg(21), 128u);
}

// The value drops by rate * factor / 100 and stops at the floor: 10 * 50 / 100 takes 1000 to 995,
// while 902 stops at 900. The rate is signed, so 0xFF with factor 200 raises 1000 to 1002. A rate
// of 0 takes the amount from the word at 608 instead.
TEST_F(ActorValues, LoweringTowardTheFloor) {
  struct Case {
    int32_t value, floor, factor, gauge;
    uint8_t rate;
    int32_t result;
  };
  const Case cases[] = {
      {1000, 900, 50, 0, 10, 995}, {902, 900, 50, 0, 10, 900}, {1000, 900, 200, 0, 0xFF, 1002},
      {1000, 900, 50, 0, 0, 995},  {900, 900, 50, 0, 10, 900}, {1000, 0, 50, 153590, 0, 795},
  };
  for (const Case& c : cases) {
    guest::Write32(opponent_ + 576, static_cast<uint32_t>(c.value));
    guest::Write32(opponent_ + 580, static_cast<uint32_t>(c.floor));
    guest::Write32(opponent_ + 592, static_cast<uint32_t>(c.factor));
    guest::Write32(opponent_ + 608, static_cast<uint32_t>(c.gauge));
    const uint32_t ip = Value(0xCE248, 1, c.rate);
    EXPECT_EQ(Run(ip), ip + 4);
    EXPECT_EQ(S(opponent_, 576), c.result) << c.value << " " << int(c.rate);
  }
}

// The result is 0 while s lies within 0.5 of h = 2, edges included: b = 6 and b = 10 give exactly
// 1.5 and 2.5. Below that it is 1, above it -1. A NaN fails both compares and so gives 0.
TEST_F(ActorValues, TheNodeHeightCompareIsStrictAndZeroOnNaN) {
  WriteFloats(0x1416D8, {0.5f});
  guest::WriteF32(actor_ + 340, 1.0f);
  SetNode3(actor_, 0, 3.0f, 0);  // h = 2
  struct Case {
    float b;  // s = b / 4
    int32_t r21;
  };
  const Case cases[] = {
      {4, 1}, {6, 0}, {10, 0}, {12, -1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SetReg(5, U(c.b));
    // 99 is no possible answer, so an expected 0 proves that the register was written.
    SetReg(21, 99);
    const uint32_t ip = Value(0xCE18E, 0, 5);
    EXPECT_EQ(Run(ip), ip + 4);
    EXPECT_EQ(static_cast<int32_t>(Reg(21)), c.r21) << c.b;
  }
}

// The halves {2, 1} pick state 2, at 2 * 128 = 256 bytes into the array, and the opponent's node
// 1, whose SceneNode address goes to offset 16 of that state.
TEST_F(ActorValues, NodeProgramLinksNeedAnOpponentAndBothArrays) {
  const uint32_t states = Scratch() + 0x9000;
  const uint32_t ip = Value(0xCDEDA, 0, 0, {2, 1});
  EXPECT_EQ(Run(ip), ip + 8);  // no NodeProgramState array yet
  EXPECT_EQ(guest::Read32(states + 256 + 16), 0u);
  guest::Write32(Model(actor_) + 256, states);
  Run(ip);
  EXPECT_EQ(guest::Read32(states + 256 + 16), guest::Read32(Node(opponent_, 1) + 168));
  // The earlier link is wiped first, so a zero afterwards shows that nothing was stored without an
  // opponent.
  guest::Write32(states + 256 + 16, 0);
  guest::Write32(actor_ + 56, 0);
  Run(ip);
  EXPECT_EQ(guest::Read32(states + 256 + 16), 0u);
}

// The total is indexed by the word at actor + 4, hence 0x9BEC2C + 4. A zero at opponent + 326
// replaces the old 100 with 10; a nonzero one adds, giving 20. Byte 3 is sign-extended, so 0xFE
// reaches the call as -2.
TEST_F(ActorValues, TheHitAccumulatorRestartsForAFreshChain) {
  WriteFloats(0x14A21C, {0.5f});
  guest::Write32(actor_ + 4, 1);
  guest::Write32(actor_ + 604, 21);  // 10.5 truncated: 10
  guest::Write32(0x9BEC2C + 4, 100);
  guest::Write16(opponent_ + 324, 1);
  guest::Write16(opponent_ + 326, 0);
  RunActorValue(0xCE2D9, 0xFE);
  EXPECT_EQ(guest::Read32(0x9BEC30), 10u);
  EXPECT_EQ(Calls().back(), Line(0x36AB0, {actor_, -2, 10, 10}));
  guest::Write16(opponent_ + 326, 1);
  RunActorValue(0xCE2D9, 0xFE);
  EXPECT_EQ(guest::Read32(0x9BEC30), 20u);
}

// The first body saves the address of the instruction after itself, not its own; the second resets
// the saved word to zero.
TEST_F(ActorValues, TheSavedAddress) {
  const uint32_t ip = Value(0xCE346, 0, 0);
  Run(ip);
  EXPECT_EQ(guest::Read32(0x9BEC28), ip + 4);
  Run(Value(0xCE357, 0, 0));
  EXPECT_EQ(guest::Read32(0x9BEC28), 0u);
}

}  // namespace
}  // namespace actor_test
