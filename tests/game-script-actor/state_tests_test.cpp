// The actor family's state skip, waits, relative values and flag tests.
#include <limits>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using StateTests = ActorTest;

constexpr uint32_t kSkipTable = 0xD7DCC, kWaitTable = 0xD7E38, kValueTable = 0xD7EF0,
                   kTestTable = 0xD7F18;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The instruction is 4 bytes long and b3 counts from its end: 12 lands at ip + 16 when the
// condition holds, and a false one goes on at ip + 4.
TEST_F(StateTests, TheSkipJumpsB3BytesWhenItsConditionHolds) {
  struct Case {
    uint32_t item;
    int32_t actor_state, opponent_state;
    uint32_t r21;
    bool holds;
  };
  // Several rows sit on a boundary: 0xD5A8F holds for state 15 and fails for 16. The phase is the
  // state / 16, so 0x05 is phase 0 and 0x35 is phase 3. For negative states the quotient
  // truncates: -17 / 16 is -1, where an arithmetic shift would give -2.
  const Case cases[] = {
      {0xD5A8F, 15, 16, 0, true},      {0xD5A8F, 16, 0, 0, false},   {0xD5A9E, 16, 15, 0, true},
      {0xD5A95, 16, 0, 0, true},       {0xD5AA7, 0, 15, 0, false},   {0xD5AB3, 0, 0, 0, true},
      {0xD5ABE, 0, 0, 0, false},       {0xD5ACC, 0x30, 1, 0, true},  {0xD5ADB, 0x30, 1, 0, false},
      {0xD5AD2, 0x31, 0, 0, true},     {0xD5AE4, 0, 0x31, 0, true},  {0xD5AF0, 0x3F, 0, 0, true},
      {0xD5AF5, 0x3F, 0x40, 0, false}, {0xD5B22, -17, 0, 0, true},   // q(-17) = -1
      {0xD5B2A, 0, 0x30, 0, false},    {0xD5B35, 0x05, 0, 0, true},  // phase 0
      {0xD5B35, 0x35, 0, 0, true},     {0xD5B35, 0x25, 0, 0, false}, {0xD5B70, 0, 0x45, 0, false},
      {0xD5BAC, 0x25, 0, 0, true},     {0xD5BB3, 0, 0x35, 0, false}, {0xD5BBD, 0x20, 0, 0, true},
      {0xD5BF0, 0, 0x21, 0, false},    {0xD5C24, 0x21, 0, 0, true},  {0xD5C29, 0, 0x31, 0, false},
      {0xD5C41, 0x21, 0x21, 1, true},
  };
  for (const Case& c : cases) {
    guest::Write32(actor_ + 32, static_cast<uint32_t>(c.actor_state));
    guest::Write32(opponent_ + 32, static_cast<uint32_t>(c.opponent_state));
    SetReg(21, c.r21);
    Calls().clear();
    const uint32_t ip = Selected(0xD5A63, kSkipTable, 3, c.item, 12);
    EXPECT_EQ(RunActor(ip), c.holds ? ip + 16 : ip + 4) << std::hex << c.item;
    // 0x44040 is called once with the instruction's own address, whether or not the skip is taken.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x44040, {bare_.env, bank_, ip})}));
  }
  // b3 = 0: a true skip goes on where a false one does.
  const uint32_t ip = Selected(0xD5A63, kSkipTable, 0, 0xD5C41, 0);
  EXPECT_EQ(RunActor(ip), ip + 4);
  // The skip table has room for 27 entries before the wait table at 0xD7E38. Selector 27 is
  // outside it, and its b3 of 12 is ignored.
  const uint32_t past = Actor(0xD5A63, 27, 12);
  EXPECT_EQ(RunActor(past), past + 4);
}

// 0xD5C73 looks at the top bit of +292 alone, since 0x7F passes; 0xD5C95 reads the opponent's
// byte. For 0xD5C9D either 0x08 in that byte or 0x02 in the track is enough. The wait on +684
// holds at 1 and passes at 0, while the one on +628 does the reverse.
TEST_F(StateTests, WaitsHoldUntilTheirConditionPasses) {
  struct Case {
    uint32_t item;
    // A row sets only what differs from the cleared state. Lambdas without captures convert to
    // this plain function pointer, so the addresses come in as arguments.
    void (*set)(uint32_t act, uint32_t opp, uint32_t track);
    bool passes;
  };
  const Case cases[] = {
      {0xD5C73, [](uint32_t a, uint32_t, uint32_t) { guest::Write8(a + 292, 0x80); }, false},
      {0xD5C73, [](uint32_t a, uint32_t, uint32_t) { guest::Write8(a + 292, 0x7F); }, true},
      {0xD5C95, [](uint32_t, uint32_t o, uint32_t) { guest::Write8(o + 292, 0x80); }, false},
      {0xD5C9D, [](uint32_t a, uint32_t, uint32_t) { guest::Write8(a + 292, 0x08); }, true},
      {0xD5C9D, [](uint32_t, uint32_t, uint32_t t) { guest::Write8(t, 0x02); }, true},
      {0xD5C9D, [](uint32_t a, uint32_t, uint32_t) { guest::Write8(a + 292, 0x10); }, false},
      {0xD5D12, [](uint32_t a, uint32_t, uint32_t) { guest::Write32(a + 684, 1); }, false},
      {0xD5D12, [](uint32_t, uint32_t, uint32_t) {}, true},
      {0xD5D43, [](uint32_t a, uint32_t, uint32_t) { guest::Write32(a + 628, 1); }, true},
      {0xD5D43, [](uint32_t a, uint32_t, uint32_t) { guest::Write32(a + 628, 0); }, false},
  };
  for (const Case& c : cases) {
    // Cleared before each row, so that a flag set by an earlier one cannot decide the result.
    guest::Fill(actor_ + 292, 0, 4);
    guest::Fill(opponent_ + 292, 0, 4);
    guest::Write32(actor_ + 628, 0);
    guest::Write32(actor_ + 684, 0);
    guest::Write32(Track(actor_), 0);
    c.set(actor_, opponent_, Track(actor_));
    const uint32_t ip = Selected(0xD5C56, kWaitTable, 2, c.item, 0);
    EXPECT_EQ(RunActor(ip), c.passes ? ip + 4 : 0u) << std::hex << c.item;
  }
}

// With the seeded 1.0, a node height of -1 still passes and -5 holds. A NaN height holds here,
// unlike the key wait of the motion timing, where NaN passes.
TEST_F(StateTests, TheHeightWaitComparesInTheX87AndWaitsOnNaN) {
  WriteFloats(0x141960, {1.0f});
  struct Case {
    float height, node_y;
    bool passes;
  };
  const Case cases[] = {{10, 5, true}, {10, -1, true}, {10, -5, false}, {kNaN, 5, false}};
  for (const Case& c : cases) {
    guest::WriteF32(actor_ + 340, c.height);
    SetNode3(actor_, 0, c.node_y, 0);
    const uint32_t ip = Selected(0xD5C56, kWaitTable, 5, 0xD5CCD, 0);
    EXPECT_EQ(RunActor(ip), c.passes ? ip + 4 : 0u) << c.height << " " << c.node_y;
  }
}

// Runs the wait through whole script frames instead of a single call. The table entry and the
// program are laid down before Start, and register 14 of bank 0 gets the actor before the first
// frame.
TEST_F(StateTests, AWaitInsideAProgramHoldsR22UntilTheBitClears) {
  Nest(kWaitTable, 0, 0xD5C73);
  img().Header(1, 0, 16);
  const Label wait = img().Here();
  img().Raw(tables().Op(kActorFamily), tables().SubOp(kActorFamily, 0xD5C56), 0, 0);
  const Label after = img().Here();
  img().Op(kThreadFamily, body::kHalt);
  const uint32_t data = Start();
  ScriptTest::SetReg(data, 0, 14, actor_);
  guest::Write8(actor_ + 292, 0x80);
  // Three frames show that the wait is taken again at the same address, not merely delayed once.
  for (int frame = 0; frame < 3; ++frame) {
    Frame(data);
    EXPECT_EQ(ScriptTest::Reg(data, 1, kPc), img().AddressOf(wait)) << frame;
  }
  guest::Write8(actor_ + 292, 0);
  Frame(data);
  EXPECT_EQ(ScriptTest::Reg(data, 1, kPc), img().AddressOf(after));
}

// The value is the field minus the operand: 100 - 7 = 93 for the actor. b3 = 9 switches to the
// opponent, 50 - 7 = 43, so b3 need not be exactly 1.
TEST_F(StateTests, RelativeValuesReadTheOpponentForAnyB3) {
  WriteFloats(0x140EB8, {10.0f});
  guest::Write32(actor_ + 540, 100);
  guest::Write32(opponent_ + 540, 50);
  uint32_t ip = Selected(0xD6905, kValueTable, 4, 0xD6991, 0, {7});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Reg(21), 93u);
  ip = Selected(0xD6905, kValueTable, 4, 0xD6991, 9, {7});
  RunActor(ip);
  EXPECT_EQ(Reg(21), 43u);
  // (G(-3) - f[+384]) x 10, truncated: (-1.5 - 0.5) x 10.
  guest::WriteF32(actor_ + 384, 0.5f);
  ip = Selected(0xD6905, kValueTable, 0, 0xD6931, 0, {3});
  RunActor(ip);
  EXPECT_EQ(static_cast<int32_t>(Reg(21)), -20);
  guest::Write32(Track(actor_), 0x6);
  ip = Selected(0xD6905, kValueTable, 1, 0xD6A0F, 0, {3});
  RunActor(ip);
  EXPECT_EQ(Reg(21), 4u);
  SetReg(21, 77);
  // Ten entries fit before the test table, so selector 10 is outside: the instruction advances and
  // r21 keeps its 77.
  ip = Actor(0xD6905, 10, 0, {3});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Reg(21), 77u);
}

TEST_F(StateTests, TheHeightFlagTestKeepsTheActorsHeightOnTheLeft) {
  WriteFloats(0x141968, {1.0f});
  guest::WriteF32(actor_ + 340, 0.0f);
  // If this were used in place of the actor's 0, the first case would turn around: 100 + 1 < 2 is
  // false, and r21 would be 1.
  guest::WriteF32(opponent_ + 340, 100.0f);  // never read
  struct Case {
    uint32_t flags;
    float opponent_node_y;
    uint32_t r21;
  };
  // b3 = 1 takes flags and node from the opponent. Without 0x01000000 the result is 0 even at a
  // height that passes. The top bit makes the word negative and bypasses the height, so 50 still
  // gives 1. NaN is not "less", so it gives 1 too.
  const Case cases[] = {
      {0x01000000, 2.0f, 0},  // 0 + 1 < 2 ends the case
      {0x01000000, 0.5f, 1},  {0x00000000, 0.5f, 0},
      {0x81000000, 50.0f, 1},  // negative: no height compare
      {0x01000000, kNaN, 1},
  };
  for (const Case& c : cases) {
    guest::Write32(opponent_ + 292, c.flags);
    SetNode3(opponent_, 0, c.opponent_node_y, 0);
    const uint32_t ip = Selected(0xD6A8B, kTestTable, 0, 0xD6B12, 1);
    EXPECT_EQ(RunActor(ip), ip + 4);
    EXPECT_EQ(Reg(21), c.r21) << std::hex << c.flags << " " << c.opponent_node_y;
  }
}

// 0xD6B47 and 0xD6B70 are tried with the top bit of +288 set, and 0x7FFFFFFF fails the first. The
// second turns to 0 once +624 is 1. 0xD6BE7 wants 0x10000 without 0x800, and 0xD6C12 gives 1 from
// +628 with no move bits set.
TEST_F(StateTests, MoveFlagTests) {
  struct Case {
    uint32_t item;
    uint32_t moves;
    int32_t t620, t624, idle;
    uint32_t r21;
  };
  const Case cases[] = {
      {0xD6B47, 0x80000000, 0, 1, 0, 1}, {0xD6B47, 0x7FFFFFFF, 0, 1, 0, 0},
      {0xD6B70, 0x80000000, 1, 0, 0, 1}, {0xD6B70, 0x80000000, 1, 1, 0, 0},
      {0xD6BBB, 0x80000000, 0, 0, 1, 1}, {0xD6BE7, 0x00010000, 0, 0, 0, 1},
      {0xD6BE7, 0x00010800, 0, 0, 0, 0}, {0xD6C12, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    guest::Write32(actor_ + 288, c.moves);
    guest::Write32(actor_ + 620, static_cast<uint32_t>(c.t620));
    guest::Write32(actor_ + 624, static_cast<uint32_t>(c.t624));
    guest::Write32(actor_ + 628, static_cast<uint32_t>(c.idle));
    const uint32_t ip = Selected(0xD6A8B, kTestTable, 2, c.item, 0);
    RunActor(ip);
    EXPECT_EQ(Reg(21), c.r21) << std::hex << c.item;
  }
}

}  // namespace
}  // namespace actor_test
