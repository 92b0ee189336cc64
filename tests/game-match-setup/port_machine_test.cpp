// Port records and the per-port state machine: initialisation, joining,
// the continue countdown, leaving and lost rounds.
#include <gmock/gmock.h>

#include <array>

#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Guest address of the participation word that a port which has just left a mode 2 game rewrites.
constexpr uint32_t kParticipation = 0x9A6520;

// Frame runs the per-port state machine once for one port. A test sets state, timer and buttons,
// runs as many frames as it needs, and compares the record, the trace and the menu sounds.
class PortMachineTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
  }
  void Frame(uint32_t p) { CallCdecl(sub_00059670, {Record(p)}); }
  // Copies the whole record byte by byte, so a comparison also catches changes in fields that no
  // test names.
  std::vector<uint8_t> Snapshot(uint32_t p) {
    std::vector<uint8_t> bytes(kPortRecordSize);
    for (uint32_t i = 0; i < kPortRecordSize; ++i) bytes[i] = guest::Read8(Record(p) + i);
    return bytes;
  }
  std::array<int32_t, 9> Identities(uint32_t p) {
    std::array<int32_t, 9> out{};
    for (uint32_t k = 0; k < 9; ++k) out[k] = Word(Record(p) + port::kIdentityList + 4 * k);
    return out;
  }
};

// The nine entries count upwards and wrap from 17 to 0: port 0 starts at 17 and continues with 0,
// port 2 starts at 11 and reaches 17 at its seventh entry. The identity field below starts at 17
// for port 0 and 11 for the others.
TEST_F(PortMachineTest, InitialisationGivesEachPortItsIdentitiesAndOnlyPortsZeroAndOneAreActive) {
  EXPECT_THAT(Identities(0), ElementsAre(17, 0, 1, 2, 3, 4, 5, 6, 7));
  EXPECT_THAT(Identities(2), ElementsAre(11, 12, 13, 14, 15, 16, 17, 0, 1));
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(Flags(p), p < 2 ? 1 : 0) << p;
    EXPECT_EQ(Half(Record(p) + port::kNumber), static_cast<int16_t>(p));
    EXPECT_EQ(Half(Record(p) + port::kIdentity), p == 0 ? 17 : 11);
    EXPECT_EQ(Half(Record(p) + port::kPercentage), 75);
    EXPECT_EQ(Half(Record(p) + port::kGauge), 7680);
    EXPECT_EQ(Word(Record(p) + port::kOptions), 0);
  }
}

TEST_F(PortMachineTest, SelectionResetTakesExtraOptionBitsOnlyWithTheSwitch) {
  SetWord(Record(1) + port::kOptions, 0x7F);
  guest::Write8(kOptionsB + options_b::kExtraBits, 0x5);
  // 0x7F is cut to its low four bits, giving 0xF. With the switch on, the extra bits 0x5 are added
  // above them: 0xF | 0x50 = 0x5F.
  EXPECT_EQ(CallCdecl(sub_00058A20, {Record(1)}), 0xFu);
  SetWord(kOptionSwitch, 1);
  EXPECT_EQ(CallCdecl(sub_00058A20, {Record(1)}), 0x5Fu);
  EXPECT_EQ(Word(Record(1) + port::kOptions), 0x5F);
}

TEST_F(PortMachineTest, AnInactiveRecordIgnoresEveryButton) {
  SetWord(kMode, 3);
  for (int16_t state : {kOut, kPlaying, kCountdown}) {
    // The countdown gets 1000 so that a single counted frame would already show up in the
    // snapshot. The snapshot has to be taken after this line, since the test itself changes the
    // record here.
    SetState(2, state, state == kCountdown ? 1000 : 5);
    const auto before = Snapshot(2);
    for (uint32_t bits : {0x10u, 0x100u, 0xFFFFFFFFu}) {
      Press(2, bits);
      Frame(2);
    }
    EXPECT_EQ(Snapshot(2), before) << state;
  }
  EXPECT_THAT(g_trace, IsEmpty());
  EXPECT_THAT(MenuSounds(), IsEmpty());
}

TEST_F(PortMachineTest, JoiningTwiceActsOnce) {
  SetWord(kMode, 3);
  SetWord(kStageCounter, 1);
  // The confirmed pick is set beforehand to show that joining drops it: it is missing from the
  // flags expected below.
  guest::Write8(Record(0), port_flag::kActive | port_flag::kPickConfirmed);
  CallCdecl(sub_00059460, {Record(0), 0});
  const auto after_first = Snapshot(0);
  const auto trace = g_trace;
  // A second join of a port that already plays must leave the record and the trace unchanged;
  // otherwise the play count would reach 2 and the round would be prepared again.
  CallCdecl(sub_00059460, {Record(0), 0});
  EXPECT_EQ(Snapshot(0), after_first);
  EXPECT_EQ(g_trace, trace);
  EXPECT_EQ(State(0), kPlaying);
  EXPECT_EQ(Flags(0), port_flag::kActive | port_flag::kInGame | port_flag::kFirstJoiner |
                          port_flag::kJoinedInStage);
  EXPECT_EQ(Half(Record(0) + port::kPlays), 1);
  EXPECT_THAT(MenuSounds(), ElementsAre(kJoinSound));
  EXPECT_THAT(Matching("join"), ElementsAre("join 5D0A0 edi=9C1984 0"))
      << "mode 3's routine, with the record in edi";
  EXPECT_EQ(Word(kPhase), 6) << "the first join prepared the round";
}

TEST_F(PortMachineTest, JoinedPortsWaitInStateOneWhileTheSetUpHoldsThem) {
  SetWord(kFlags, flag::kHoldJoined);
  SetWord(kPhase, 7);
  // The second argument, 1, marks a port that is taken along with another one. It suppresses the
  // join sound and is handed on to the mode's join routine.
  CallCdecl(sub_00059460, {Record(1), 1});
  EXPECT_EQ(State(1), kHeld);
  EXPECT_THAT(MenuSounds(), IsEmpty()) << "taken along: no sound";
  EXPECT_THAT(Matching("join"), ElementsAre("join 5D3F0 edi=9C1AF4 1")) << "mode 0's routine";
  Frame(1);
  EXPECT_EQ(State(1), kHeld);
  // Clearing the hold flag is enough: no new join call is needed, and the next frame moves the
  // port from held to playing.
  SetWord(kFlags, 0);
  Frame(1);
  EXPECT_EQ(State(1), kPlaying);
  EXPECT_EQ(Word(kLastPort), 1) << "the playing work ran in the same frame";
  EXPECT_EQ(Timer(1), 2);
}

TEST_F(PortMachineTest, PressesJoinByTheModesReaction) {
  struct Case {
    int32_t mode;
    uint32_t press;
    int16_t port0, port1;
  };
  // Press 0x10 brings in both ports in mode 4 and neither in mode 7, so the mode decides and not
  // the button. 0x2000 joins nobody even in mode 3, where 0x100 does.
  const Case cases[] = {
      {3, 0x100, kPlaying, kOut},     // (b) alone
      {4, 0x10, kPlaying, kPlaying},  // (c) with the partner
      {7, 0x10, kOut, kOut},          // (f) nothing
      {3, 0x2000, kOut, kOut},        // not a joining button
  };
  for (const Case& c : cases) {
    // A fresh reset per case is needed because a join in one case, the partner's included, would
    // otherwise carry into the next.
    Reset();
    SetWord(kMode, c.mode);
    Press(0, c.press);
    Frame(0);
    EXPECT_EQ(State(0), c.port0) << c.mode;
    EXPECT_EQ(State(1), c.port1) << c.mode;
  }
}

TEST_F(PortMachineTest, ReactionEEndsTheSetUpAndSetsMainLoopModeFive) {
  SetWord(kMode, 6);
  Press(1, 0x10);
  Frame(1);
  // The set-up's normal end leaves main-loop mode 3, as the phase machine tests show. Finding 5
  // here means this reaction's value is the one that stands at the end.
  EXPECT_EQ(Word(kMainMode), 5);
  EXPECT_EQ(Word(kLeaveWord), -1) << "the set-up ended";
  EXPECT_EQ(Word(kMode), 0);
  EXPECT_EQ(Word(kLastPort), 1);
}

TEST_F(PortMachineTest, CountdownReadsTenAndPressesInItsFirstFramesOnlyTruncate) {
  SetWord(kMode, 2);
  SetState(0, kCountdown, kCountdownStart);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_00040B70)), 10);
  // The results fit rounding down to a multiple of 114 and then counting one frame. 1140 is 10 *
  // 114 and becomes 1139; 1130 and 1120 both drop to 9 * 114 = 1026 and become 1025. The port
  // stays in its countdown in the three cases.
  const std::pair<int32_t, int32_t> cases[] = {{1140, 1139}, {1130, 1025}, {1120, 1025}};
  for (const auto& [timer, after] : cases) {
    SetState(0, kCountdown, timer);
    Press(0, 0x10);
    Frame(0);
    EXPECT_EQ(State(0), kCountdown) << timer;
    EXPECT_EQ(Timer(0), after) << timer;
  }
  SetState(0, kCountdown, 1000);
  Frame(0);
  EXPECT_EQ(State(0), kPlaying) << "a press after the first 20 frames continues";
  EXPECT_EQ(Word(Record(0) + port::kContinues), 1);
}

TEST_F(PortMachineTest, CountdownStopsWhileNegativePausedOrARoundIsUnderWay) {
  SetWord(kMode, 9);
  SetState(0, kCountdown, -1);
  Frame(0);
  EXPECT_EQ(Timer(0), -1);
  SetState(0, kCountdown, 500);
  guest::Write16(kPauseWord, 1);
  Frame(0);
  // The pause is lifted before the round flag is set, so each of the two conditions has to hold
  // the timer at 500 by itself.
  guest::Write16(kPauseWord, 0);
  SetWord(kFlags, flag::kRoundUnderWay);
  Frame(0);
  EXPECT_EQ(Timer(0), 500);
  SetWord(kFlags, 0);
  SetWord(kMode, 3);
  Frame(0);
  EXPECT_EQ(State(0), kOut) << "no countdown in mode 3";
}

TEST_F(PortMachineTest, ARunOutCountdownLeavesWithKindOneAndTheMarkGoesAfter180Frames) {
  SetWord(kMode, 6);
  // Two frames take the timer from 115 to 113. One sound is expected, so passing 114 is silent and
  // the number changes at 113.
  SetState(0, kCountdown, 115);
  Frame(0);
  Frame(0);
  EXPECT_THAT(MenuSounds(), ElementsAre(kCountSound)) << "at 113, a new number";
  SetState(0, kCountdown, 1);
  Frame(0);
  EXPECT_EQ(State(0), kOut);
  EXPECT_EQ(Flags(0), port_flag::kActive | port_flag::kLeftAfterCountdown);
  EXPECT_THAT(Matching("leave stats"), ElementsAre("leave stats 9C1984 1"));
  // After 179 frames the mark must still be there and the next frame removes it, which pins the
  // limit to exactly 180.
  for (int i = 0; i < 179; ++i) Frame(0);
  EXPECT_EQ(Flags(0), port_flag::kActive | port_flag::kLeftAfterCountdown);
  Frame(0);
  EXPECT_EQ(Flags(0), port_flag::kActive);
}

TEST_F(PortMachineTest, ARecentlyLeftPortOfModeTwoSetsTheParticipationOfItsPair) {
  SetWord(kMode, 2);
  SetWord(kFlags, flag::kRoundUnderWay);
  // The port that left writes the word for its partner: 1 while port 0 plays, and 2 in the second
  // half, where port 1 is the partner. There port 1 is merely held, and that counts as well.
  guest::Write16(Record(1), port_flag::kActive | port_flag::kLeftAfterCountdown);
  SetState(0, kPlaying);
  Frame(1);
  EXPECT_EQ(guest::Read32(kParticipation), 1u);
  guest::Write16(Record(0), port_flag::kActive | port_flag::kLeftAfterCountdown);
  SetState(0, kOut);
  SetState(1, kHeld);
  Frame(0);
  EXPECT_EQ(guest::Read32(kParticipation), 2u);
}

TEST_F(PortMachineTest, ALoneContinueEasesTheOpponentWithinTheByte) {
  SetWord(kPhase, 5);  // a phase whose join reaction does nothing
  // Twenty is taken off the low byte, with 0 as the floor: 50 becomes 30, while 15 becomes 0
  // without borrowing from bit 0x100. That bit is set in the result even when it was clear before,
  // as 40 shows.
  const std::pair<int32_t, int32_t> cases[] = {
      {0x100 | 50, 0x100 | 30}, {0x100 | 15, 0x100}, {40, 0x100 | 20}, {0x100 | 255, 0x100 | 235}};
  for (const auto& [before, after] : cases) {
    // Continuing changes port 0's state, so the countdown is restored for every case.
    SetState(0, kCountdown, 100);
    SetState(1, kOut);
    SetWord(kDifficulty, before);
    CallCdecl(sub_00059500, {Record(0), 0});
    EXPECT_EQ(Word(kDifficulty), after) << before;
  }
  SetState(0, kCountdown, 100);
  // With the partner playing, the same continue must leave the difficulty alone.
  SetState(1, kPlaying);
  SetWord(kDifficulty, 0x100 | 50);
  CallCdecl(sub_00059500, {Record(0), 0});
  EXPECT_EQ(Word(kDifficulty), 0x100 | 50) << "two players";
}

TEST_F(PortMachineTest, LeavingKeepsOnlyTheActiveFlagAndAPortThatIsOutStaysAsItIs) {
  const auto before = Snapshot(0);
  CallCdecl(sub_000595B0, {Record(0), 1});
  EXPECT_EQ(Snapshot(0), before);
  // 0x4F sets several flags besides the active one, so the check for the active flag alone proves
  // that the others are dropped. With a timer of 2, the port stays in the leaving state for one
  // frame and is out on the second.
  guest::Write16(Record(0), 0x4F);
  SetState(0, kLeaving, 2);
  Frame(0);
  EXPECT_EQ(State(0), kLeaving);
  Frame(0);
  EXPECT_EQ(State(0), kOut);
  EXPECT_EQ(Flags(0), port_flag::kActive);
  EXPECT_THAT(g_trace, ElementsAre("play stats 9C1984 0", "leave stats 9C1984 0"));
}

TEST_F(PortMachineTest, LostRoundsByMode) {
  // The ranking lookup is made to answer 2, and that place is passed on as the first argument of
  // the entry call.
  Answer(sub_0005A730, 2);
  SetWord(kMode, 2);  // ranking, then by outcome
  SetState(0, kPlaying);
  CallCdecl(sub_00059A00, {Record(0), 0});
  EXPECT_EQ(State(0), kCountdown);
  EXPECT_EQ(Timer(0), kCountdownStart) << "a port in play: the countdown starts at once";
  EXPECT_THAT(g_trace, ElementsAre("ranking place 9C1984 1", "ranking enter 2 9C1984 141BE4 1"));

  g_trace.clear();
  guest::Write8(kOptionsB, 'A');
  // An answer of 0xFFFFFFFF means no place was reached, so the lookup is traced but no entry
  // follows.
  Answer(sub_0005A730, 0xFFFFFFFF);
  SetState(1, kPlaying);
  CallCdecl(sub_00059A00, {Record(1), 1});
  EXPECT_THAT(Matching("ranking"), ElementsAre("ranking place 9C1AF4 1"));
  EXPECT_EQ(State(1), kOut) << "outcome 1 ends the port's game";

  SetWord(kMode, 4);  // restart
  // Mode 4 restarts the port: it goes on playing and its timer falls from 40 to 0, without any
  // countdown.
  SetState(1, kPlaying, 40);
  CallCdecl(sub_00059A00, {Record(1), 0});
  EXPECT_EQ(State(1), kPlaying);
  EXPECT_EQ(Timer(1), 0);

  SetWord(kMode, 2);
  CallCdecl(sub_00059A00, {Record(0), 1});
  EXPECT_EQ(State(0), kCountdown) << "nothing in state 3";
  SetWord(kMode, 10);
  CallCdecl(sub_00059A00, {Record(1), 0});
  EXPECT_EQ(State(1), kPlaying) << "nothing outside modes 2..9";
}

}  // namespace

namespace {

TEST_F(PortMachineTest, UnknownTableEntriesRunAsCodeInPlaceOfTheRoutinesRest) {
  // Three jump tables are changed. The first is indexed by port state. The other two start at mode
  // 2, hence the subtraction: mode 8 is entry 6 and mode 9 is entry 7.
  guest::Write32(0x59938 + 4 * kLeaving, kStranger);
  guest::Write32(0x5994C + 4 * (8 - 2), kStranger);
  guest::Write32(0x59AC4 + 4 * (9 - 2), kStranger);
  SetState(0, kLeaving, 5);
  Frame(0);
  // The timer is still 5, so the leaving work did not run besides the replacement routine.
  EXPECT_EQ(Timer(0), 5);
  SetState(0, kOut);
  SetWord(kMode, 8);
  Press(0, 0x10);
  Frame(0);
  SetWord(kMode, 9);
  SetState(1, kPlaying);
  CallCdecl(sub_00059A00, {Record(1), 0});
  EXPECT_EQ(State(1), kPlaying);
  EXPECT_THAT(g_trace, ElementsAre("stranger", "stranger", "stranger"));
}

}  // namespace
