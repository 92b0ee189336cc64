// The behaviour step's frame (pause, disable, exit) and its states, called
// directly on a bare environment with the game's tables written by the test.
#include "tests/game-script-character/character_fixture.h"

namespace character_test {
namespace {

constexpr uint32_t kTimerPairs = 0x994290, kDistances = 0x99427C, kActionMasks = 0x994218;

class BehaviourStep : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    CallCdecl(sub_000D8120, {bare().env, cb()});
  }
  // The block as bytes, for "nothing changed".
  std::vector<uint8_t> Snapshot() const {
    std::vector<uint8_t> bytes(128);
    guest::ReadBytes(cb(), bytes.data(), bytes.size());
    return bytes;
  }
  int32_t Half(uint32_t offset) const { return static_cast<int16_t>(Cb16(offset)); }
};

TEST_F(BehaviourStep, PauseChangesNothing) {
  SetCb16(kState, 4);
  SetCb16(kFrames, 12);
  SetCb32(kRequests, 0x55);
  guest::Write16(kPause, 1);
  const auto before = Snapshot();
  Behaviour();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(g_neighbours.random_calls, 0u);
}

TEST_F(BehaviourStep, DisableClearsTheMachine) {
  Set(act(), 0x128, 0x8000);
  SetCb32(kFlags, 0x89);
  SetCb16(kState, 4);
  SetCb16(kFrames, 50);
  SetCb32(kRequests, 0x1234);
  Behaviour();
  EXPECT_EQ(Cb32(kFlags), 0x19u) << "bit 7 cleared, bit 3 raised bit 4";
  EXPECT_EQ(Cb16(kState), 0u);
  EXPECT_EQ(Cb16(kFrames), 0u);
  EXPECT_EQ(Cb32(kRequests), 0u);
}

TEST_F(BehaviourStep, ExitSetsBit7ByLevelOrFrames) {
  SetCb16(kState, 9);  // no body
  SetLevel(100);
  Behaviour();
  EXPECT_EQ(Cb32(kFlags) & 0x80, 0x80u);
  EXPECT_EQ(Cb16(kFrames), 1u);

  SetCb32(kFlags, 0);
  SetLevel(200);
  SetCb16(kFrames, 90);
  Behaviour();
  EXPECT_EQ(Cb32(kFlags) & 0x80, 0u) << "90 is not past 90";
  Behaviour();
  EXPECT_EQ(Cb32(kFlags) & 0x80, 0x80u);
  EXPECT_EQ(Cb16(kFrames), 92u);
}

TEST_F(BehaviourStep, ExitWritesTheGuardBitAndTheModes) {
  SetCb16(kState, 9);
  SetCb32(kRequests, 0xFFFF);
  SetCb32(kFlags, 1);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x400u) << "the guard bit alone";
  SetCb32(kFlags, 0);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0u);

  // State 1's guard path chooses P (0x82): the modes filter it.
  SetCb16(kState, 1);
  Set(act(), 0x120, 0x800);
  Set(act(), 0x124, 0x40000);
  struct Case {
    uint32_t modes, expected;
  };
  for (const Case& c : {Case{0, 0x482}, Case{1, 0x2}, Case{2, 0x402}, Case{3, 0x2}}) {
    SetCb32(kModes, c.modes);
    SetCb32(kFlags, 1);
    Behaviour();
    EXPECT_EQ(Cb32(kRequests), c.expected) << c.modes;
  }
  Set(act(), 0x11C, 1);
  SetCb32(kModes, 0);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x480u) << "P is 0x80 on the other side";
}

TEST_F(BehaviourStep, StartDrawsTheTimerAndRunsStateOne) {
  WriteTable(kTimerPairs, {20u << 16 | 10});
  Set(act(), 0x120, 0x10000010);  // state 1: bit 28 with the opponent away holds (8)
  for (const auto& [raw, timer] :
       {std::pair<uint32_t, int32_t>{0x100, 10}, {0xFF, 20}, {0x80, 15}}) {
    SetCb16(kState, 0);
    SetCb32(kFlags, 0x102);
    g_neighbours.random = {raw};
    Behaviour();
    EXPECT_EQ(Half(kTimer), timer) << raw;
    EXPECT_EQ(Half(kHalfTimer), timer / 2);
    EXPECT_EQ(Cb16(kState), 1u);
    EXPECT_EQ(Half(kAction), -1);
    EXPECT_EQ(Cb32(kFlags), 0x1u | 0x80) << "bits 1 and 8 cleared, bit 0 set; the level sets 7";
    EXPECT_EQ(Cb32(kRequests), 0x408u) << "state 1 ran in the same call";
  }
  // The level's band picks the pair.
  SetLevel(0x20);
  WriteTable(kTimerPairs + 8, {3u << 16 | 3});
  SetCb16(kState, 0);
  Behaviour();
  EXPECT_EQ(Half(kTimer), 3);
}

TEST_F(BehaviourStep, ActionChoiceByMask) {
  for (uint32_t i = 0; i <= 24; ++i) guest::Write32(kActionMasks + 4 * i, 0x7FFFFFFF);
  guest::Write32(kActionMasks + 4 * 6, 0x3);
  guest::Write32(kActionMasks + 4 * 7, 0x1);
  WriteFloats(kDistances, {1.0f, 2.0f, 3.0f});
  SetFloat(act(), 0x1A4, 1.5f);
  SetLevel(0);
  struct Case {
    uint32_t opp_state;
    int32_t action;
  };
  for (const Case& c : {Case{0x3, 6}, Case{0x1, 7}}) {
    SetCb16(kState, 1);
    SetCb16(kTimer, 5);
    SetCb16(kHalfTimer, 10);
    Set(opp(), 0x120, c.opp_state);
    g_neighbours.random = {0x40, 0x40};  // the action timer: (64 + 64) x 256 / 8192 = 4
    Behaviour();
    EXPECT_EQ(Half(kAction), c.action) << c.opp_state;
    EXPECT_EQ(Half(kBand), 1);
    EXPECT_EQ(Cb16(kState), 4u);
    EXPECT_EQ(Half(kTimer), 3) << "set to 4, then counted by state 4 in the same call";
  }
  // Nothing matches: no action; a timer past half returns to state 1.
  Set(opp(), 0x120, 0x4);
  SetCb16(kState, 1);
  SetCb16(kTimer, 5);
  Behaviour();
  EXPECT_EQ(Half(kAction), -1);
  EXPECT_EQ(Cb16(kState), 1u);
  Set(opp(), 0x120, 0x3);
  SetCb16(kTimer, 12);
  Behaviour();
  EXPECT_EQ(Half(kAction), -1);
  EXPECT_EQ(Cb16(kState), 1u);
  EXPECT_EQ(Half(kTimer), 11);
}

TEST_F(BehaviourStep, ActionHandsItsCodeToTheScript) {
  SetCb16(kState, 4);
  SetCb16(kTimer, 1);
  SetCb16(kAction, 5);
  SetCb16(kBand, 2);
  SetCb32(kFlags, 0x11A);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 4u);
  EXPECT_EQ(Half(kTimer), 0);
  Behaviour();
  EXPECT_EQ(Reg(2), 2u + 4 * 5);
  EXPECT_EQ(Cb16(kState), 5u);
  EXPECT_EQ(Cb32(kFlags) & 0x11A, 0x10u);

  // State 5 waits for thread 2.
  bare().SetReg(2, kPc, 0x1234);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 5u);
  bare().SetReg(2, kPc, 0);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 0u);

  // Bit 9 returns to the start instead.
  SetCb16(kState, 4);
  SetCb32(kFlags, 0x200);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 0u);
}

TEST_F(BehaviourStep, StateSevenAlternates) {
  Set(act(), 0x2AC, 1);
  Set(act(), 0x120, 0x8000);
  SetCb16(kState, 7);
  SetCb16(kTimer, 1);
  for (uint32_t expected : {0x88u, 0x82u, 0x88u}) {
    Behaviour();
    EXPECT_EQ(Cb32(kRequests), expected);
  }
  // Timer 0: the level's chance (0 without a table entry) against a byte.
  SetCb16(kTimer, 0);
  g_neighbours.random = {0x105, 0x100};
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0u);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x82u);
  EXPECT_EQ(Cb16(kState), 7u);

  Set(act(), 0x2AC, 0);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x280u);
  EXPECT_EQ(Cb16(kState), 0u);
}

TEST_F(BehaviourStep, ReelPicksADirection) {
  Set(act(), 0x120, 0x10000);
  SetCb16(kState, 6);
  for (const auto& [raw, expected] :
       {std::pair<uint32_t, uint32_t>{0x1F, 1}, {0x20, 2}, {0x5F, 4}, {0x7F, 8}, {0x80, 0}}) {
    g_neighbours.random = {raw};
    Behaviour();
    EXPECT_EQ(Cb32(kRequests), expected) << raw;
    EXPECT_EQ(Cb16(kState), 6u);
  }
  // Hit while down and flagged: on to state 8.
  Set(act(), 0x120, 0x02000000);
  Set(act(), 0x130, 0x80000);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 8u);
}

TEST_F(BehaviourStep, ReactionTakesTheCharactersCode) {
  Set(act(), 0x120, 0x8000);
  Set(act(), 0x2B0, 1);
  Set(act(), 0x130, 0x400003);
  SetCb16(kState, 1);
  SetCb32(kFlags, 0x41);
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x400u | 0x203);
  EXPECT_EQ(Cb32(kFlags), 0x30081u) << "bit 6 cleared, the reaction bits set";
  EXPECT_EQ(Cb16(kState), 1u);

  // With bits 16 and 17 both set the next reaction is action 0: state 4
  // runs at once and, its timer drawn as 0, hands the code over (band 3:
  // no distance lies beyond the character). Bit 7 now asks for the chance of
  // key 0x80, overridden to 0xFF.
  SetCb32(kFlags, Cb32(kFlags) | 0x2000);
  guest::Write8(cb() + kOverrides, 0x80);
  g_neighbours.random = {0, 0, 0};
  Behaviour();
  EXPECT_EQ(Cb32(kFlags) & 0x38000, 0u);
  EXPECT_EQ(Reg(2), 3u);
  EXPECT_EQ(Cb16(kState), 5u);
}

TEST_F(BehaviourStep, ReactionChanceIsHalvedAgainstOneOpponent) {
  Set(act(), 0x120, 0x8000);
  Set(act(), 0x2B0, 1);
  guest::Write8(0x9942D0 + 16 * 7, 0x40);  // key 0x80 at level 0
  Set(opp(), 0x21C, 0x186);
  struct Case {
    uint32_t raw;
    bool reacts;
  };
  for (const Case& c : {Case{0x1F, true}, Case{0x20, false}}) {
    SetCb16(kState, 1);
    SetCb32(kFlags, 0x80);
    g_neighbours.random = {c.raw, 0, 0};
    Behaviour();
    EXPECT_EQ(Cb16(kState), c.reacts ? 1u : 5u) << c.raw;
    EXPECT_EQ((Cb32(kFlags) & 0x30000) != 0, c.reacts) << c.raw;
  }
}

TEST_F(BehaviourStep, HoldReturnsToStartWhenTheOpponentStops) {
  WriteFloats(0x141ADC, {1.0f});
  SetFloat(act(), 0x1A4, 0.5f);
  Set(opp(), 0x26C, 1);
  Set(opp(), 0x12C, 0x80);
  Set(act(), 0x120, 0x10);
  SetCb16(kState, 2);
  SetCb32(kFlags, 1);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 2u);
  EXPECT_EQ(Cb32(kRequests), 0x8u) << "bit 0 cleared: no guard bit";
  Set(opp(), 0x120, 0x8000);
  Behaviour();
  EXPECT_EQ(Cb16(kState), 0u);
}

TEST_F(BehaviourStep, RecoveryPicksAnInputWord) {
  WriteTable(0x9941F8, {0x00020001, 0x00080004, 0x00200010, 0x00800040});
  Set(act(), 0x120, 0x02008000);
  guest::Write8(cb() + kOverrides, 0x8);  // key 8 overridden
  SetCb32(kFlags, 0x2000);                // to 0xFF
  SetCb16(kState, 8);
  g_neighbours.random = {0x10, 0x5};
  Behaviour();
  EXPECT_EQ(Cb32(kRequests), 0x20u);
  EXPECT_EQ(Cb16(kState), 0u);
}

// A state-table entry that names no state body is someone else's code: it
// runs with the step's arguments and no exit step follows.
uint32_t g_foreign_calls = 0;
void ForeignState(X86Context& ctx, uint8_t*) {
  ++g_foreign_calls;
  guest::Return(ctx);
}

TEST_F(BehaviourStep, UnknownStateEntryRunsAsCode) {
  g_foreign_calls = 0;
  RegisterGuest(0x5A000, ForeignState);
  guest::Write32(0xD95BC + 4 * 2, 0x5A000);
  SetCb16(kState, 2);
  SetCb16(kFrames, 4);
  Behaviour();
  EXPECT_EQ(g_foreign_calls, 1u);
  EXPECT_EQ(Cb16(kFrames), 4u);
}

}  // namespace
}  // namespace character_test
