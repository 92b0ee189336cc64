// Round results, the end-of-round sequence and the debug displays, with the
// screen and set-up neighbours recording their calls.
#include "game/actors/round_record.h"
#include "game/effects/effect_events.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/slot_data/slot_data.h"
#include "game/tasks/broadcast.h"
#include "tests/game-actors/actor_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(0004B190);
GUEST_DECLARE(0004AAE0);
GUEST_DECLARE(0004ACD0);
GUEST_DECLARE(0004AD90);
GUEST_DECLARE(0004AFB0);
GUEST_DECLARE(0004AE00);
GUEST_DECLARE(0004AF00);
GUEST_DECLARE(000375C0);
GUEST_DECLARE(00038230);
GUEST_DECLARE(00049FF0);

namespace actors_test {
namespace {

using namespace game::actors::round;
using testing::ElementsAre;

// The answer is looked up by the word before the first space. A line without arguments has no
// space, so find gives npos and substr takes the whole line as the key.
void Record(X86Context& ctx, const std::string& line) {
  Calls().push_back(line);
  auto a = Answers().find(line.substr(0, line.find(' ')));
  ctx.eax = a != Answers().end() ? a->second : 0;
  guest::Return(ctx);
}
#define BY_ADDRESS(fn, name, n)                                               \
  void fn(X86Context& ctx, uint8_t*) {                                        \
    std::string line = name;                                                  \
    for (int i = 0; i < n; ++i)                                               \
      line += ' ' + std::to_string(static_cast<int32_t>(guest::Arg(ctx, i))); \
    Record(ctx, line);                                                        \
  }
BY_ADDRESS(SlotStep, "slotstep", 2)
BY_ADDRESS(SlotStepBack, "slotback", 2)
BY_ADDRESS(SlotStepEnd, "slotend", 1)
BY_ADDRESS(SlotStateTwo, "slot2", 1)
BY_ADDRESS(SlotsBusy, "busy", 0)
BY_ADDRESS(RoundEndPhase, "phase1001", 0)
BY_ADDRESS(PortSelection, "portselect", 0)
BY_ADDRESS(StreakSelection, "streakselect", 0)
BY_ADDRESS(MatchStatistics, "matchstats", 2)
BY_ADDRESS(RoundStatistics, "roundstats", 2)

// The sequence word lives in the slot-data state record.
void SequenceWord(X86Context& ctx, uint8_t*) {
  const int32_t v = static_cast<int32_t>(guest::Arg(ctx, 0));
  if (v >= 0) guest::Write32(0x9A5464, static_cast<uint32_t>(v));
  ctx.eax = guest::Read32(0x9A5464);
  guest::Return(ctx);
}

class Rounds : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    const std::pair<uint32_t, X86Function> fakes[] = {
        {0x5C280, SlotStep},        {0x5C330, SlotStepBack},    {0x5C3D0, SlotStepEnd},
        {0x5C260, SlotStateTwo},    {0x5C450, SlotsBusy},       {0x45280, RoundEndPhase},
        {0x5D5A0, PortSelection},   {0x5C760, StreakSelection}, {0x3B8D0, MatchStatistics},
        {0x3B960, RoundStatistics}, {0x5C420, SequenceWord},
    };
    for (const auto& [routine, fn] : fakes) harness::StandIn(routine, fn);
    r_ = Alloc(64);
    for (uint32_t side : {a_, b_}) {
      Set(side + kActorFlags, 1);
      Set(side + kActorDamageLimit, 100);
      Set(side + kActorPortRecord, static_cast<int32_t>(Alloc(368)));
    }
    // These two words name the sides: a_ is side 0 and b_ is side 1, which is how the side flags
    // in the tests are to be read.
    Set(0x9C1F48, static_cast<int32_t>(a_));
    Set(0x9C1F4C, static_cast<int32_t>(b_));
    // Tables of guest code addresses, which must match the routines' own entries. The second one
    // holds two tables back to back: five steps from 0x4A708, then four kinds from 0x4A71C.
    WriteTable(0x4B1D8, {0x4B1AA, 0x4B1B9, 0x4B1C8, 0x4B1AA});
    WriteTable(0x4A708, {0x4A1D0, 0x4A229, 0x4A273, 0x4A430, 0x4A65C,  // steps
                         0x4A546, 0x4A573, 0x4A594, 0x4A5F0});         // kinds
  }
  // Converts the result to signed, so that the undecided answer can be compared with -1.
  int32_t Check(uint32_t freeze = 0) {
    return static_cast<int32_t>(CallCdecl(sub_0004A730, {r_, freeze}));
  }
  uint32_t Flags() const { return guest::Read32(r_ + kFlags); }
  uint32_t Port(uint32_t side) const { return guest::Read32(side + kActorPortRecord); }
  uint32_t r_ = 0;
};

TEST_F(Rounds, TimerCountsDownToMinusOneAtMost) {
  Set(r_ + kTimer, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Check(), -1);
  EXPECT_EQ(I32(r_ + kTimer), -1);
  // One check takes the timer from 1 to 0, and that same call already reports the time-out with 5.
  Set(r_ + kTimer, 1);
  EXPECT_EQ(Check(), 5);
  EXPECT_EQ(Flags() & kTimeOut, kTimeOut);
  EXPECT_EQ(I32(a_ + kActorFlags) & 0x8, 0x8);
  // A decided side stops the clock.
  Set(r_ + kTimer, 9);
  Check();
  EXPECT_EQ(I32(r_ + kTimer), 9);
}

// Bit 0x800 is common to the three time-outs. The rest follows the damage: equal damage adds 0x80,
// less damage on side 0 adds 0x200 and more damage on side 0 adds 0x400.
TEST_F(Rounds, TimeOutDecisions) {
  struct Case {
    int32_t damage0, damage1;
    uint32_t flags;
  } cases[] = {{30, 30, 0x880}, {10, 30, 0xA00}, {40, 30, 0xC00}};
  for (const Case& c : cases) {
    Set(r_ + kFlags, 0);
    Set(r_ + kTimer, 0);
    Set(a_ + kActorDamage, c.damage0);
    Set(b_ + kActorDamage, c.damage1);
    EXPECT_EQ(Check(), 5);
    EXPECT_EQ(Flags(), c.flags) << c.damage0;
  }
  // Side 0 behind at the time-out while side 1 is knocked out.
  Set(r_ + kFlags, 0);
  // The damage of the last case, 40 against 30, is still in place, so side 0 is behind. The result
  // 0x600 joins the 0x200 and 0x400 that the cases above gave singly, without the time-out bit.
  Set(b_ + kActorFlags, 0x11);
  Check();
  EXPECT_EQ(Flags(), 0x600u);
  Set(r_ + kFlags, 0);
  Set(r_ + kTimer, 50);
  // Now both sides carry 0x11 while the timer has 50 left, so the round ends with 0x100 alone.
  Set(a_ + kActorFlags, 0x11);
  Check();
  EXPECT_EQ(Flags(), 0x100u);
}

// With freeze set, a timer of 0 marks the present side with 0x8 but leaves the round flags at 0
// and returns -1, where a normal check would return 5. A side without the present bit is left
// untouched.
TEST_F(Rounds, FreezeOnlyDecidesTheSides) {
  Set(r_ + kTimer, 0);
  Set(b_ + kActorFlags, 0);  // not present
  EXPECT_EQ(Check(1), -1);
  EXPECT_EQ(Flags(), 0u);
  EXPECT_EQ(I32(a_ + kActorFlags), 0x9);
  EXPECT_EQ(I32(b_ + kActorFlags), 0);
}

// The meter rises when the side opposite the metered one lost and falls when the metered side
// lost. 250 stops at 255 and 5 stops at 0. A perfect round adds 15, but only 10 with a time-out,
// and without a meter flag the value stays as it is.
TEST_F(Rounds, PerformanceMeterIsClamped) {
  struct Case {
    int32_t before, after;
    uint32_t flags;
  } cases[] = {{250, 255, kMeterSide0 | kSide1Lost},
               {5, 0, kMeterSide0 | kSide0Lost},
               {100, 115, kMeterSide1 | kSide0Lost | kPerfect},
               {100, 110, kMeterSide1 | kSide0Lost | kPerfect | kTimeOut},
               {100, 100, kSide0Lost}};
  for (const Case& c : cases) {
    Set(0x9C1930, c.before);
    Set(r_ + kFlags, static_cast<int32_t>(c.flags));
    Set(a_ + kActorDamage, 5);
    Set(b_ + kActorDamage, 5);
    CallCdecl(sub_0004ACD0, {r_, 0});
    EXPECT_EQ(I32(0x9C1930), c.after) << c.before;
  }
}

// The side with the higher kActorWins gets the lost-match flag: 3 against 2 gives kSide0LostMatch
// here, and 1 against 0 gives kSide1LostMatch in MatchRecords. Treat the field as counting against
// its own side, whatever its name suggests.
TEST_F(Rounds, EvenMatchGoesToADecidingRound) {
  Set(0x9C1938, 2);
  Set(a_ + kActorWins, 2);
  Set(b_ + kActorWins, 2);
  // Level at 2 to 2, the match is not over: the call returns 0, sets neither lost-match flag and
  // moves the record to step 8.
  EXPECT_EQ(CallCdecl(sub_0004AFB0, {r_}), 0u);
  EXPECT_EQ(I32(r_ + kCounter), -1);
  EXPECT_EQ(I32(r_ + kStep), 8);
  EXPECT_EQ(Flags() & 0xC000, 0u);
  // The draw of a deciding round counts for one side only.
  CallCdecl(sub_0004AAE0, {r_});
  EXPECT_EQ(I32(a_ + kActorWins), 3);
  EXPECT_EQ(I32(b_ + kActorWins), 2);
  // The same routine now finds 3 against 2 and ends the match, so the draw has to be counted
  // between the two calls.
  EXPECT_EQ(CallCdecl(sub_0004AFB0, {r_}), 1u);
  EXPECT_EQ(Flags() & 0xC000, kSide0LostMatch);
  CallCdecl(sub_0004AD90, {r_});
  EXPECT_EQ(I32(r_ + kRounds), 3);
  EXPECT_EQ(I32(0x9C1950), -1);
}

TEST_F(Rounds, MatchRecords) {
  Set(0x9C1938, 1);
  Set(0x9C18F0, 2);
  Set(b_ + kActorWins, 1);
  Set(a_ + kActorCharacter, 7);
  // Both sides are marked as recorded, so that winner and loser alike have their port records and
  // statistics updated.
  Set(r_ + kFlags, static_cast<int32_t>(kSide0Recorded | kSide1Recorded));
  EXPECT_EQ(CallCdecl(sub_0004AFB0, {r_}), 1u);
  EXPECT_EQ(Flags() & kSide1LostMatch, kSide1LostMatch);
  EXPECT_EQ(I32(Port(a_) + 68), 1);  // won
  EXPECT_EQ(I32(Port(a_) + 80), 1);  // without a lost round
  EXPECT_EQ(I32(Port(a_) + 72), 1);  // played
  EXPECT_EQ(I32(0x9C1F68), 0);       // the loser's character 0 gives nothing
  EXPECT_THAT(CallsOf("matchstats"), ElementsAre("matchstats " + std::to_string(Port(a_)) + " 1"));
  EXPECT_THAT(CallsOf("roundstats"), ElementsAre("roundstats " + std::to_string(Port(b_)) + " 1"));
  EXPECT_THAT(CallsOf("ranking"), ElementsAre("ranking " + std::to_string(Port(b_)) + " 0"));
}

TEST_F(Rounds, Mode7RecordsNothing) {
  Set(0x9C18F0, 7);
  const uint32_t p = Port(a_);
  // A value other than zero shows up an unwanted reset as well as an unwanted addition.
  Set(p + 92, 40);
  CallCdecl(sub_0004AE00, {r_, p, a_, b_, 1});
  CallCdecl(sub_0004AF00, {r_, p, a_, 0});
  EXPECT_EQ(I32(p + 92), 40);
  EXPECT_EQ(I32(p + 68), 0);
  EXPECT_EQ(I32(p + 72), 0);
  EXPECT_THAT(Calls(), testing::IsEmpty());
}

// Step 3 passes on the round check's result, here the 5 of a timer running out. Step 7 has no
// entry in the four-entry table and gives -1.
TEST_F(Rounds, DispatcherRunsTheStep) {
  Set(r_ + kStep, 3);
  Set(r_ + kTimer, 1);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0004B190, {r_})), 5);
  Set(r_ + kStep, 7);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0004B190, {r_})), -1);
}

// The sequence word holds the step in its low byte and the ending kind in the byte above: 0x302 is
// kind 3 in step 2. Kind() chooses the ending and stores the starting word, and each Frame() then
// runs one call of the sequence on it.
class RoundEnd : public Rounds {
 protected:
  void Frame() { CallCdecl(sub_0004A1A0, {r_, 0}); }
  uint32_t Word() const { return guest::Read32(0x9A5464); }
  uint32_t Kind(uint32_t actor) { return CallCdecl(sub_0004A090, {r_, actor}); }
};

// 769 is 0x301, kind 3 at step 1. Without status bit 0x40 it becomes 513, or 0x201, and state 0x01
// gives kind 0. A time-out or ring-out gives 0, so no sequence starts.
TEST_F(RoundEnd, EndingKinds) {
  Set(a_ + kActorStatus, 0x48);
  Set(a_ + kActorAttack, 0x2000);
  guest::Write16(a_ + kActorQueueFollowed, 0xFFFF);
  Set(a_ + kActorState, 0x21);
  EXPECT_EQ(Kind(a_), 769u);
  Set(a_ + kActorState, 0x01);
  EXPECT_EQ(Kind(a_), 1u);
  Set(a_ + kActorState, 0x21);
  Set(a_ + kActorStatus, 0x8);
  EXPECT_EQ(Kind(a_), 513u);
  Set(r_ + kFlags, static_cast<int32_t>(kTimeOut));
  EXPECT_EQ(Kind(a_), 0u);
  Set(r_ + kFlags, static_cast<int32_t>(kRingOut));
  EXPECT_EQ(Kind(a_), 0u);
  EXPECT_EQ(Word(), 0u);
}

TEST_F(RoundEnd, SequenceSteps) {
  Set(a_ + kActorStatus, 0x48);
  Set(a_ + kActorAttack, 0x2000);
  guest::Write16(a_ + kActorQueueFollowed, 0xFFFF);
  Set(a_ + kActorState, 0x21);
  // Kind() has to run first, because the first frame goes on from the word it stored. ASSERT stops
  // the test here, as the later steps mean nothing from another start.
  ASSERT_EQ(Kind(a_), 769u);
  Set(0x9A545C, 7);  // the slot-data frame counter
  Frame();
  EXPECT_EQ(Word(), 0x302u);
  EXPECT_EQ(I32(0x9A546C), 7);
  // Step 2 lasts exactly 10 calls.
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_EQ(Word() & 0xFF, 2u);
  Calls().clear();
  // The tenth call of step 2 makes the change to step 3, and its three calls must come in this
  // order.
  Frame();
  EXPECT_EQ(Word() & 0xFF, 3u);
  EXPECT_THAT(Calls(), ElementsAre("flags 1", "phase1001", "broadcast 4096"));
  // Step 3's first call: messages and pairs in order.
  Calls().clear();
  // Moves the frame counter off the 7 saved at 0x9A546C. The next test shows that step 4 starts
  // its effect when the two are equal.
  Set(0x9A545C, 8);
  Set(r_ + kFlags, static_cast<int32_t>(kSide1Lost));
  Frame();
  EXPECT_THAT(CallsOf("broadcast"),
              ElementsAre("broadcast 256", "broadcast 1024", "broadcast 1024", "broadcast 1024",
                          "broadcast 1024", "broadcast 1024", "broadcast 256"));
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 8u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 0x8290u + 0x200);
  EXPECT_EQ(I32(r_ + kMessageCode), 19);
  EXPECT_THAT(CallsOf("slotstep"), ElementsAre("slotstep 1 0"));
  // Runs until its 46th call.
  for (int i = 1; i < 46; ++i) Frame();
  EXPECT_EQ(Word() & 0xFF, 4u);
  // Step 4 reaching its 46th call finishes without the kind's effect.
  Calls().clear();
  for (int i = 0; i < 46; ++i) Frame();
  EXPECT_EQ(Word(), 0u);
  EXPECT_THAT(CallsOf("ramp"), testing::IsEmpty());
  EXPECT_THAT(CallsOf("pause"), ElementsAre("pause 0"));
  Calls().clear();
  // With the word back at 0, a further frame does nothing.
  Frame();
  EXPECT_THAT(Calls(), testing::IsEmpty());
}

TEST_F(RoundEnd, Step4ShowsTheKindsEffectWhenTheFrameMatches) {
  // Enters step 4 directly and makes the frame counter equal to the saved one, so a single frame
  // is enough to start the effect and move on to step 5.
  guest::Write32(0x9A5464, 0x204);  // kind 2, step 4
  Set(0x9A545C, 3);
  Set(0x9A546C, 3);
  Set(0x9A5468, 5);
  Frame();
  EXPECT_THAT(CallsOf("ramp"), ElementsAre("ramp 2 0 5 10", "ramp 3 1.02 1.02 0",
                                           "ramp 0 160 160 0", "ramp 1 255 255 0"));
  EXPECT_THAT(CallsOf("sound"), ElementsAre("sound 768 296 32512 0"));
  EXPECT_EQ(Word(), 0x205u);
  EXPECT_THAT(CallsOf("pause"), ElementsAre("pause 30"));
}

class Displays : public Rounds {
 protected:
  std::vector<std::string> Prints() { return CallsOf("print"); }
  // Builds the chain of pointers the move log follows: the actor's part map leads to a motion,
  // whose word at 28 leads to a key.
  void GiveMotion() {
    const uint32_t motion = Alloc(64), key = Alloc(32);
    Set(motion + 28, static_cast<int32_t>(key));
    Set(a_ + kActorPartMap, static_cast<int32_t>(motion));
    Set(a_ + kActorInstance, 1);
  }
  // Rows are 12 bytes apart from 0x9A5288, and field is a byte offset within the row. Values are
  // signed 16-bit.
  int16_t Row(uint32_t r, uint32_t field) const {
    return static_cast<int16_t>(guest::Read16(0x9A5288 + 12 * r + field));
  }
};

TEST_F(Displays, FlagWordOfZeroPrintsHeadingAndClosing) {
  WriteTable(0x377B4, {0x375D6, 0x37624, 0x37672, 0x376C2, 0x37712, 0x37762});
  CallCdecl(sub_000375C0, {a_, 1});
  EXPECT_THAT(Prints(), ElementsAre("print 1316844 0 0 0 0 0", "print 1316848 0 0 0 0 0"));
  Calls().clear();
  // Bits 0 and 2 are set, so two lines appear between the heading and the closing. Bit 2 takes its
  // value from word 2 of the table, at offset 8, and 0x5000 is printed as 20480.
  Set(a_ + kActorStatus, 0x5);
  Set(0x14CE78 + 8, 0x5000);
  CallCdecl(sub_000375C0, {a_, 1});
  EXPECT_EQ(Prints().size(), 4u);
  EXPECT_EQ(Prints()[2], "print 1316852 20480 0 0 0 0");
  Calls().clear();
  CallCdecl(sub_000375C0, {a_, 6});
  EXPECT_THAT(Prints(), testing::IsEmpty());
}

// At 60 frames to a second, 125 frames are 2 seconds and 5 frames over, and 5 * 100 / 60 rounds
// down to 8 hundredths.
TEST_F(Displays, RoundTimerInSecondsAndHundredths) {
  Set(r_ + 16, 125);
  int32_t seconds = -1, hundredths = -1;
  // The recorded line stops at argument 5, so a hook picks up arguments 6 and 7. The test on
  // seconds keeps the values of the first print only.
  Hooks()["print"] = [&](X86Context& c) {
    if (seconds < 0) {
      seconds = static_cast<int32_t>(guest::Arg(c, 6));
      hundredths = static_cast<int32_t>(guest::Arg(c, 7));
    }
  };
  CallCdecl(sub_00049FF0, {r_, 0});
  EXPECT_EQ(Prints()[0], "print 1321564 0 0 0 0 125");
  EXPECT_EQ(seconds, 2);
  EXPECT_EQ(hundredths, 8);
}

TEST_F(Displays, MoveLogKeepsElevenRows) {
  GiveMotion();
  Set(a_ + kActorIdle, 0);
  // The last-row index starts at -1, so the first logged move lands in row 0.
  guest::Write16(0x9A53E8, 0xFFFF);
  guest::Write16(0x9A53F4, 1);
  for (int i = 0; i < 14; ++i) {
    Set(a_ + kActorTimer624, 256 * (i + 1));
    CallCdecl(sub_00038230, {a_});
    guest::Write16(0x9A53F4, 1);
  }
  EXPECT_EQ(guest::Read16(0x9A53E8), 10);
  EXPECT_EQ(Row(10, 0), 14);
  // Calls 1 to 11 fill rows 0 to 10. Calls 12 to 14 then write over row 10 instead of moving the
  // rows up, so row 9 still holds the 10 of the tenth call.
  EXPECT_EQ(Row(9, 0), 10);
}

TEST_F(Displays, FirstRowInMode2ChangesNoOtherRow) {
  GiveMotion();
  // Marks field 4 of row 1, the row after the one about to be written, so that a stray write there
  // would be seen.
  guest::Write16(0x9A5288 + 12 + 4, 77);
  guest::Write16(0x9A53E8, 0xFFFF);
  guest::Write16(0x9A53F4, 2);
  Set(a_ + kActorTimer624, 512);
  Set(a_ + kActorIdle, 0);
  CallCdecl(sub_00038230, {a_});
  EXPECT_EQ(guest::Read16(0x9A53E8), 0);
  EXPECT_EQ(Row(0, 0), 2);
  EXPECT_EQ(Row(1, 4), 77);
}

TEST_F(Displays, ChainScalingNeverShowsZero) {
  GiveMotion();
  // Ten rows of damage 5, each landing late in the chain of the one before.
  guest::Write16(0x9A53E8, 9);
  guest::Write16(0x9A53F4, -1);
  guest::Write16(0x9A53FC, 1);  // the chain view
  for (uint32_t r = 0; r < 10; ++r) {
    guest::Write16(0x9A5288 + 12 * r + 6, 5);
    guest::Write16(0x9A5288 + 12 * r + 10, 5);
  }
  CallCdecl(sub_00038230, {a_});
  EXPECT_THAT(CallsOf("print 1316992"), ElementsAre("print 1316992 5 0 0 0 0"));
  std::vector<std::string> late;
  // The nine followers fit 5 * (10 - n) / 10 rounded down: 4.5 gives 4 for the first and 1 is left
  // for the eighth. The ninth would come to 0 and is shown as 1.
  for (int v : {4, 4, 3, 3, 2, 2, 1, 1, 1})
    late.push_back("print 1317048 " + std::to_string(v) + " 0 0 0 0");
  EXPECT_EQ(CallsOf("print 1317048"), late);
}

}  // namespace
}  // namespace actors_test
