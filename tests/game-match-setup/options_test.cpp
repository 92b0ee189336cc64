// The option records carried into the set-up, the level table, the stage
// reset and the round preparation.
#include <gmock/gmock.h>

#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;

namespace {

// The tests share one pattern: seed the two option records or the set-up words in guest memory,
// call one guest routine, then read the words it should have changed. Reset runs after the base
// set-up, so each test starts from the same initialised port records.
class OptionsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
  }
  // Record fields are 16 bits wide, while many of the words they are copied to are 32 bits.
  // Negative test values therefore also show that the sign is carried over.
  static void SetB(uint32_t offset, int16_t v) { SetHalf(kOptionsB + offset, v); }
  static void SetA(uint32_t offset, int16_t v) { SetHalf(kOptionsA + offset, v); }
  static int16_t Percentage(uint32_t p) { return Half(PortRecord(p) + port::kPercentage); }
};

// The five places are the opponent's word and the four port records. The routine's return value is
// checked against the same entry, so level 7 must give 80 in all six comparisons.
TEST_F(OptionsTest, LevelsGiveTheirPercentageInAllFivePlaces) {
  const int32_t expected[] = {125, 115, 105, 100, 95, 90, 85, 80};
  for (int16_t level = 0; level < 8; ++level) {
    SetB(options_b::kLevel, level);
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0003FAD0, {kOptionsB})), expected[level]);
    EXPECT_EQ(Word(kOpponentPercentage), expected[level]);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(Percentage(p), expected[level]) << level;
  }
}

TEST_F(OptionsTest, ALevelOutsideTheTableKeepsThePercentageInForce) {
  SetWord(kOpponentPercentage, 97);
  // 8 is the first index past the eight entries, -1 catches an unsigned compare gone missing, and
  // 0x7FFF is the largest value the field holds. The returned 97 is the seeded opponent word, and
  // port 1 keeps the 75 it got from initialisation.
  for (int16_t level : {8, -1, 0x7FFF}) {
    SetB(options_b::kLevel, level);
    EXPECT_EQ(CallCdecl(sub_0003FAD0, {kOptionsB}), 97u) << level;
    EXPECT_EQ(Percentage(1), 75) << "nothing stored";
  }
}

TEST_F(OptionsTest, RecordBGoesToTheSetUpWordsPortsAndSoundOutputs) {
  // The source values lie 2 bytes apart and their destinations 4 bytes apart. The leading -2 must
  // arrive as a 32-bit -2, not as 0xFFFE.
  const int16_t copies[] = {-2, 3, 4, 3, 6, 7};
  for (uint32_t i = 0; i < 6; ++i) SetB(options_b::kSetupCopies + 2 * i, copies[i]);
  for (uint32_t p = 0; p < 4; ++p)
    SetB(options_b::kPortOptions + 2 * p, static_cast<int16_t>(p + 1));
  SetB(options_b::kLevel, 3);
  // Bit 0x1 lies outside the two output bits 0x20 and 0x04, so it has to survive the calls below.
  guest::Write32(kSoundFlags, 0x24 | 0x1);
  CallCdecl(sub_0003FB60, {kOptionsB});
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Word(kOptionCopies + 4 * i), copies[i]) << i;
  for (uint32_t p = 0; p < 4; ++p)
    EXPECT_EQ(Word(PortRecord(p) + port::kOptions), static_cast<int32_t>(p + 1));
  EXPECT_EQ(Word(kOpponentPercentage), 100);
  EXPECT_EQ(guest::Read32(kSoundFlags), 0x1u) << "B +56 = 3 clears 0x24 and sets nothing";

  // Output 0 sets both bits (0x24 | 0x1 = 0x25), 1 sets 0x20 alone, 2 sets 0x04 alone and -1 sets
  // neither. The order matters: going from 0x21 to 0x05 proves that the old bits are cleared
  // before new ones are set.
  const std::pair<int16_t, uint32_t> outputs[] = {{0, 0x25}, {1, 0x21}, {2, 0x05}, {-1, 0x01}};
  for (const auto& [output, flags] : outputs) {
    SetB(options_b::kSoundOutput, output);
    CallCdecl(sub_0003FB60, {kOptionsB});
    EXPECT_EQ(guest::Read32(kSoundFlags), flags) << output;
  }
}

TEST_F(OptionsTest, RecordAGoesToTheDifficultyAndThePorts) {
  SetA(options_a::kDifficulty, 0x130);
  for (uint32_t p = 0; p < 4; ++p) {
    // Ports 0 to 3 get -1 to -4, which must be sign-extended into the 32-bit option words.
    SetA(options_a::kPortOptions + 2 * p, static_cast<int16_t>(-1 - static_cast<int>(p)));
    SetA(options_a::kPortPercentages + 2 * p, static_cast<int16_t>(60 + p));
  }
  CallCdecl(sub_0003FC10, {kOptionsA});
  EXPECT_EQ(Word(kDifficulty), 0x130);
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(Word(PortRecord(p) + port::kOptions), -1 - static_cast<int>(p));
    EXPECT_EQ(Percentage(p), static_cast<int16_t>(60 + p));
  }
}

TEST_F(OptionsTest, StageResetRenewsTheCarriedValues) {
  // Level 7 stands for 80 percent, so finding 80 in the ports below shows that the reset applies
  // record B's level again.
  SetB(options_b::kLevel, 7);
  for (uint32_t p = 0; p < 4; ++p) {
    SetWord(PortRecord(p) + port::kCursor, 3);
    SetHalf(PortRecord(p) + port::kGauge, 5);
    SetHalf(PortRecord(p) + port::kCarriedA, 5);
  }
  SetWord(kRoundNumber, 4);
  CallCdecl(sub_0003FDE0);
  EXPECT_EQ(Word(kRoundNumber), 0);
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(Word(PortRecord(p) + port::kCursor), 0);
    EXPECT_EQ(Half(PortRecord(p) + port::kGauge), 7680);
    EXPECT_EQ(Half(PortRecord(p) + port::kCarriedA), 0);
    EXPECT_EQ(Percentage(p), 80);
  }
}

TEST_F(OptionsTest, RoundPreparationInModeNineAppliesAThenTheLevelOverwritesIt) {
  SetA(options_a::kDifficulty, 0x140);
  SetA(options_a::kPortOptions, 9);
  SetA(options_a::kPortPercentages, 61);
  // Level 1 means 115 percent. Record A asks for 61 on port 0, so reading 115 afterwards proves
  // that A is applied first and the level second.
  SetB(options_b::kLevel, 1);
  SetWord(kMainMode, 9);
  CallCdecl(sub_0003FE20, {7});
  EXPECT_EQ(Word(kDifficulty), 0) << "A's difficulty, then cleared with the round words";
  EXPECT_EQ(Word(PortRecord(0) + port::kOptions), 9) << "the selection reset keeps the low bits";
  EXPECT_EQ(Percentage(0), 115);
  EXPECT_THAT(g_trace, ElementsAre("selection 7", "second selection 0"));
  SetWord(kMainMode, 2);
  // The new value 3 must not reach the port: the 9 from the first call stays because the main-loop
  // mode is now 2.
  SetA(options_a::kPortOptions, 3);
  CallCdecl(sub_0003FE20, {0});
  EXPECT_EQ(Word(PortRecord(0) + port::kOptions), 9) << "A only in main-loop mode 9";
}

TEST_F(OptionsTest, RoundPreparationSetsTheFirstOptionCopyByMode) {
  // Modes 5 and 6 give fixed values, modes 8 and 9 take the second copy (33), and mode 3 leaves
  // the first copy at its seeded 11. Both copies are seeded again in the loop because the call
  // overwrites the first.
  const std::pair<int32_t, int32_t> cases[] = {{5, 1}, {6, 2}, {8, 33}, {9, 33}, {3, 11}};
  for (const auto& [mode, copy] : cases) {
    SetWord(kMode, mode);
    SetWord(kOptionCopy0, 11);
    SetWord(kOptionCopy1, 33);
    CallCdecl(sub_0003FE20, {0});
    EXPECT_EQ(Word(kOptionCopy0), copy) << mode;
  }
}

TEST_F(OptionsTest, OpponentOptionsTakeExtraBitsOnlyWithTheSwitch) {
  struct Case {
    int32_t switch_on;
    uint8_t extra;
    uint32_t options;
  };
  // The result is 0xF | (extra << 4) when the switch is on: extra 2 gives 0x2F and 7 gives 0x7F.
  // With the switch off, extra 7 still gives 0xF. Starting from 0xFF also shows that bit 0x80 is
  // dropped.
  const Case cases[] = {{0, 7, 0xF},  {1, 0, 0xF},  {1, 1, 0x1F},
                        {1, 2, 0x2F}, {1, 4, 0x4F}, {1, 7, 0x7F}};
  for (const Case& c : cases) {
    guest::Write32(kOpponentOptions, 0xFF);
    SetWord(kOptionSwitch, c.switch_on);
    guest::Write8(kOptionsB + options_b::kExtraBits, c.extra);
    CallCdecl(sub_0003FE20, {0});
    EXPECT_EQ(guest::Read32(kOpponentOptions), c.options)
        << c.switch_on << " " << static_cast<int>(c.extra);
  }
}

TEST_F(OptionsTest, PortCountZeroSkipsOnlyTheSelectionReset) {
  SetHalf(PortRecord(0) + port::kIdentity, 5);
  // A nonzero seed makes the clearing visible; without it the zero checks below would pass on
  // untouched memory.
  for (uint32_t a : {kActorTable, kMatchRecord, kSceneSelection, kNotices, kRoundWords})
    SetWord(a, 0x55);
  guest::Write32(kPhaseFlags, 4);
  SetWord(kPortCount, 0);
  SetB(options_b::kLevel, 2);
  CallCdecl(sub_0003FE20, {0});
  EXPECT_EQ(Half(PortRecord(0) + port::kIdentity), 5);
  for (uint32_t a :
       {kActorTable, kMatchRecord, kSceneSelection, kNotices, kRoundWords, kPhaseFlags})
    EXPECT_EQ(Word(a), 0) << std::hex << a;
  EXPECT_EQ(Percentage(3), 105);
  EXPECT_EQ(Matching("selection").size(), 1u);
  // With one port counted, the same call now resets port 0's selection and its identity goes from
  // 5 back to the initial 17.
  SetWord(kPortCount, 1);
  CallCdecl(sub_0003FE20, {0});
  EXPECT_EQ(Half(PortRecord(0) + port::kIdentity), 17);
}

}  // namespace
