// The demo-match and start-up loader tasks, run message by message over the
// state tables a test image holds, with scripted random draws and load
// results.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/modes/modes.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/guest_test.h"

using modes_test::g_trace;
using modes_test::Matching;
using namespace game::modes;

namespace {

// Handed out in the order the code asks for them, so a script fixes the number of draws as well as
// their values: one too many fails in the fake, and a rest shows up in the test's check that the
// queue is empty.
std::deque<uint32_t> g_draws;
// Answers for the "bank" and "entry" calls, taken from the front. Once a queue has run out the
// fakes answer 0 and 0x100, which both count as success, so a test lists results just as far as
// the last one it cares about.
std::deque<int32_t> g_bank_results, g_entry_results;
// The "display" fake reads this at the moment of the call, so setting it to 1 between two messages
// ends a running fade.
uint32_t g_display_state = 0;

}  // namespace

extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  if (g_draws.empty()) {
    // Marks the test as failed without stopping the guest code, which goes on with a draw of 0.
    ADD_FAILURE() << "more random draws than scripted";
    ctx.eax = 0;
  } else {
    ctx.eax = g_draws.front();
    g_draws.pop_front();
  }
  guest::Return(ctx);
}

extern "C" void sub_00077A50(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "bank", 2);
  ctx.eax = 0;
  if (!g_bank_results.empty()) {
    ctx.eax = static_cast<uint32_t>(g_bank_results.front());
    g_bank_results.pop_front();
  }
  guest::Return(ctx);
}

extern "C" void sub_00079110(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "entry", 2);
  ctx.eax = 0x100;
  if (!g_entry_results.empty()) {
    ctx.eax = static_cast<uint32_t>(g_entry_results.front());
    g_entry_results.pop_front();
  }
  guest::Return(ctx);
}

RECORDING_FAKE(000C05F0, "fade", 4, 0)
RECORDING_FAKE(000C0530, "fade mode", 2, 0)
RECORDING_FAKE(000C0570, "fade colour", 1, 0)
RECORDING_FAKE(000C0700, "display", 0, g_display_state)
RECORDING_FAKE(0007BF50, "message", 1, 0)
RECORDING_FAKE(0007C010, "delete", 1, 0)
RECORDING_FAKE(000C2C80, "sound banks", 2, 0)
RECORDING_FAKE(000759B0, "resource", 2, 0x5000)
RECORDING_FAKE(00077DE0, "release", 1, 0)
RECORDING_FAKE(000C20B0, "music stop", 0, 1)
RECORDING_FAKE(000C1A30, "volume", 1, 0)
RECORDING_FAKE(0003FFB0, "selections", 6, 0)
RECORDING_FAKE(00049FA0, "set-up script", 1, 0)
RECORDING_FAKE(00059CA0, "port object", 7, 0)

namespace {

// Ordered by body number. The state bytes hold these numbers, so moving an address here changes
// which body a state runs.
constexpr uint32_t kDemoBodies[] = {0x7C387, 0x7C63B, 0x7C6CF, 0x7C6E6, 0x7C6FE, 0x7C70C,
                                    0x7C71A, 0x7C728, 0x7C736, 0x7C744, 0x7C752, 0x7C778};
constexpr uint32_t kLoaderBodies[] = {0x7D704, 0x7D713, 0x7D7C0, 0x7D7F7, 0x7D82E, 0x7D865,
                                      0x7D89C, 0x7D8CF, 0x7D8DD, 0x7D8EB, 0x7DA03, 0x7DA18};
constexpr uint32_t kNothing = 11;  // the body of both tables that does nothing

// A test image's state tables: every state the body `kNothing` unless listed.
void WriteStateTables(uint32_t bytes, uint32_t table, const uint32_t (&bodies)[12],
                      std::initializer_list<std::pair<uint32_t, uint8_t>> states) {
  // 242 bytes cover the states 0 to 241, the highest one the tests list.
  guest::Fill(bytes, kNothing, 242);
  for (auto [state, body] : states) guest::Write8(bytes + state, body);
  for (uint32_t i = 0; i < 12; ++i) guest::Write32(table + 4 * i, bodies[i]);
}

// The draw that picks entry i of an n-entry table, and the draw whose
// substitute value is f.
uint32_t Pick(uint32_t i, uint32_t n) {
  // Rounds i * 65536 / n up, which gives the smallest draw d for which d * n / 65536, rounded
  // down, is i. Pick(2, 7) is 18725: times 7 that is 131075, just past 2 * 65536, while 18724
  // would still give entry 1.
  return (i * 65536 + n - 1) / n;
}
uint32_t Substitute(uint32_t f) {
  // Puts f above the low ten bits and a 5 into them, so a reader that fails to drop those bits
  // gets a wrong value.
  return f * 1024 + 5;
}

class ModeTaskTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_trace.clear();
    g_display_state = 0;
    guest::Write32(kSetupFlags, 0);
    // The task's data is four words: the state at 0, the count of runs at 8, and at 12 the demo's
    // counted frames or the loader's bank step.
    data_ = Scratch();
    guest::Fill(data_, 0, 16);
    actors_ = Scratch() + 0x1000;
    // Two actors 0x200 bytes apart, far enough for the flag word at offset 284 that the demo's
    // set-up changes in both.
    guest::Write32(kPortActors, actors_);
    guest::Write32(kPortActors + 4, actors_ + 0x200);
    // A state is looked up twice: its byte gives a body number, and that number gives an address.
    // State 17 holds 10, which leads to 0x7C752. The twelve addresses end at 0x7C7B0, exactly
    // where the bytes begin.
    WriteStateTables(0x7C7B0, 0x7C780, kDemoBodies,
                     {{0, 0},
                      {1, 1},
                      {11, 2},
                      {12, 3},
                      {13, 4},
                      {14, 5},
                      {15, 6},
                      {16, 7},
                      {17, 10},
                      {240, 8},
                      {241, 9}});
    // State numbers and body numbers are different things: state 11 runs body 9, the wait for the
    // event word, while body 11 is kNothing.
    WriteStateTables(0x7D950, 0x7D920, kLoaderBodies,
                     {{0, 0},
                      {1, 1},
                      {2, 2},
                      {3, 3},
                      {4, 4},
                      {5, 5},
                      {6, 6},
                      {11, 9},
                      {12, 7},
                      {13, 8},
                      {240, 10}});
    // The bank steps' bodies in the order of the code: three banks, then the finish.
    WriteTable(0x7DA44, {0x7D720, 0x7D730, 0x7D740, 0x7D760});
  }

  // One call is one message to the task; message 0 runs the body of the current state once.
  uint32_t Demo(uint32_t message = 0) { return CallCdecl(sub_0007C340, {data_, message}); }
  uint32_t Loader(uint32_t message = 0) { return CallCdecl(sub_0007D6C0, {data_, message}); }
  uint32_t Word(uint32_t offset) const { return guest::Read32(data_ + offset); }

  uint32_t data_ = 0, actors_ = 0;
};

TEST_F(ModeTaskTest, TheDemoCharactersDifferAndSubstitutesNeedTheirUnlockBit) {
  // Substitute values 1 and 6 lead to the same character, as do 2 and 7, the lower one for the
  // first side and the higher one for the second. With both unlocked the sides become equal, so
  // the second side is drawn again, and again if the new draw is equal too, as in the first case.
  // The second draw of every list has no effect on the outcome.
  struct Case {
    const char* name;
    uint8_t unlocked;
    std::vector<uint32_t> draws;  // stage, unused, first, second, two substitutes, redraws
    std::string selections;
  } cases[] = {
      {"equal characters are drawn again",
       0,
       {Pick(2, 7), 0, Pick(0, 12), Pick(0, 12), Substitute(0), Substitute(0), Pick(0, 12),
        Pick(4, 12)},
       "selections 3 1 0 8 1 2"},
      {"both substitutes unlocked",
       0x04,
       {Pick(6, 7), 0, Pick(3, 12), Pick(5, 12), Substitute(1), Substitute(6), Pick(5, 12)},
       "selections 7 7 0 A 1 2"},
      {"a locked substitute keeps the drawn character",
       0x10,
       {Pick(0, 7), 0xFFFF, Pick(11, 12), Pick(8, 12), Substitute(3), Substitute(10)},
       "selections 1 11 0 5 1 2"},
      {"values outside a side's five leave it",
       0x1F,
       {Pick(0, 7), 0, Pick(1, 12), Pick(2, 12), Substitute(6), Substitute(5)},
       "selections 1 2 0 3 1 2"},
      {"the substitute of the first side equals the second",
       0x08,
       {Pick(0, 7), 0, Pick(9, 12), Pick(0, 12), Substitute(2), Substitute(7), Pick(11, 12)},
       "selections 1 4 0 11 1 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_trace.clear();
    g_draws.assign(c.draws.begin(), c.draws.end());
    guest::Write8(kUnlockedCharacters, c.unlocked);
    guest::Write32(data_, 0);
    // Different start values show that the set-up adds bit 1 and keeps what was there: 0x10
    // becomes 0x12 and 0 becomes 2.
    guest::Write32(actors_ + 284, 0x10);
    guest::Write32(actors_ + 0x200 + 284, 0);
    EXPECT_EQ(Demo(), 0u);
    // No draw may be left over, which proves that the redraws took place as often as listed.
    EXPECT_TRUE(g_draws.empty());
    // "selections " takes 11 characters and the stage one digit, so the first character's number
    // starts at position 13 and runs up to the " 0 " between the sides. The port objects must get
    // the same two numbers.
    const std::string first = c.selections.substr(13, c.selections.find(" 0 ") - 13);
    const std::string second = c.selections.substr(c.selections.find(" 0 ") + 3);
    EXPECT_EQ(g_trace,
              (std::vector<std::string>{
                  c.selections, "set-up script 0", "port object 0 10 " + first + " 0 0 4B 0",
                  "port object 1 10 " + second.substr(0, second.find(' ')) + " 1 0 4B 0",
                  "fade 0 437F0000 0 42700000", "fade 1 0 0 0", "fade mode 0 4", "display"}));
    EXPECT_EQ(guest::Read32(actors_ + 284), 0x12u);
    EXPECT_EQ(guest::Read32(actors_ + 0x200 + 284), 0x2u);
    EXPECT_EQ(Word(0), 1u);
    EXPECT_EQ(Word(8), 1u);  // the running body ran at once
    // The stage is the drawn table entry plus one: Pick(2, 7) gives 3.
    EXPECT_EQ(guest::Read32(kSetupStage), std::stoul(c.selections.substr(11, 1)));
    EXPECT_EQ(guest::Read32(kSetupMode), 1u);
    EXPECT_EQ(guest::Read32(kSetupNextPhase), 3u);
    EXPECT_EQ(guest::Read32(kSetupValue), 255u);
  }
}

TEST_F(ModeTaskTest, NoButtonEndsTheDemoInItsFirstSixtyCountedFrames) {
  guest::Write32(data_, 1);
  guest::Write32(kModeWord, 2);
  guest::Write32(kPressedButtons, 0x000F);  // no button of the ending mask
  // 61 runs take the count past its limit of 60, so it is the pressed word alone that keeps the
  // demo going here.
  for (int i = 0; i < 61; ++i) Demo();
  EXPECT_EQ(Word(0), 1u);
  // Counted frames 1..60 never end it, whatever is pressed.
  guest::Write32(kPressedButtons, 0xFFFFFFFF);
  // Restarts the count, as the runs above already brought it to where a button ends the demo.
  guest::Write32(data_ + 12, 0);
  for (int i = 0; i < 60; ++i) Demo();
  EXPECT_EQ(Word(0), 1u);
  EXPECT_EQ(Word(12), 60u);
  // The set-up flags stop the count and the ending.
  for (uint8_t flags : {0x01, 0x80}) {
    guest::Write8(kSetupFlags, flags);
    Demo();
    EXPECT_EQ(Word(12), 60u);
    EXPECT_EQ(Word(0), 1u);
  }
  // The count of runs goes on under the set-up flags, where the count of frames stands still: 61
  // and 60 runs, then one for each flag value.
  EXPECT_EQ(Word(8), 61u + 60u + 2u);
  guest::Write8(kSetupFlags, 0);
  g_trace.clear();
  Demo();  // the 61st counted frame
  // Besides moving to the fade-out state, the ending turns the mode word from 2 into 3, which the
  // last state looks at again.
  EXPECT_EQ(Word(0), 11u);
  EXPECT_EQ(guest::Read32(kModeWord), 3u);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"display", "fade 0 0 437F0000 40C00000",
                                               "fade 1 0 0 0", "fade colour 0", "fade mode 0 0"}));
  // Either other word ends it as a button does.
  for (uint32_t word : {0x9A50E4u, 0x9A4270u}) {
    guest::Write32(kPressedButtons, 0);
    guest::Write32(data_, 1);
    guest::Write32(word, 1);
    Demo();
    EXPECT_EQ(Word(0), 11u);
    guest::Write32(word, 0);
  }
}

TEST_F(ModeTaskTest, TheDemoFadesOutAndEndsItsMode) {
  guest::Write32(data_, 11);
  Demo();
  EXPECT_EQ(Word(0), 11u);  // the fade still runs
  // State 11 asks the display on every run and moves on once the answer is 1.
  g_display_state = 1;
  Demo();
  EXPECT_EQ(Word(0), 12u);
  g_trace.clear();
  Demo();
  EXPECT_EQ(Word(0), 13u);
  EXPECT_EQ(g_trace, std::vector<std::string>{"message 1"});
  // The states after 13 take one run each, up to the one that ends the mode.
  for (uint32_t next : {14u, 15u, 16u, 17u}) {
    Demo();
    EXPECT_EQ(Word(0), next);
  }
  // Mode word 3, set when a button ended the demo, is kept; the 2 of a demo that ran out becomes
  // 1. Both ways set the leave word and delete the task.
  for (uint32_t mode : {3u, 2u}) {
    SCOPED_TRACE(mode);
    guest::Write32(data_, 17);
    guest::Write32(kModeWord, mode);
    guest::Write32(kLeaveWord, 0);
    g_trace.clear();
    Demo();
    EXPECT_EQ(guest::Read32(kModeWord), mode == 3 ? 3u : 1u);
    EXPECT_EQ(guest::Read32(kLeaveWord), 0xFFFFFFFFu);
    EXPECT_EQ(g_trace, std::vector<std::string>{"delete " + modes_test::Hex(data_)});
  }
  // Messages: bit 0 leaves, any other is ignored.
  guest::Write32(data_, 1);
  EXPECT_EQ(Demo(2), 0u);
  EXPECT_EQ(Word(0), 1u);
  // 0x101 has bit 0 among others, so the bit is tested by itself and not the whole message.
  // Leaving jumps to state 13, past the fade and its message.
  EXPECT_EQ(Demo(0x101), 1u);
  EXPECT_EQ(Word(0), 13u);
}

TEST_F(ModeTaskTest, TheLoaderRepeatsAFailedStepAndWaitsForTheEventWord) {
  // A negative result is a failure and 0 is a success. The -1 makes the second bank open twice in
  // the trace, and the -1 in the next queue does the same to the second cache entry.
  g_bank_results = {0, -1, 3, 4};
  g_entry_results = {0x10, -1, 0x10};
  guest::Write32(kEventWord, 0);
  guest::Write32(data_, 0);
  int runs = 0;
  // The limit of 40 turns a loader that gets stuck into a failed comparison instead of an endless
  // test.
  while (Word(0) != 11 && runs < 40) {
    EXPECT_EQ(Loader(), 0u);
    ++runs;
  }
  const std::vector<std::string> expected = {
      "bank 145590 2",     "bank 14557C 2",         "bank 14557C 2",     "bank 145568 2",
      "sound banks 0 0",   "resource 14555C 10800", "release FFFFFFFF",  "entry 1446CC 2000",
      "entry 142B40 2000", "entry 142B40 2000",     "entry 14291C 2000", "entry 145544 200",
      "entry 145530 2000"};
  EXPECT_EQ(g_trace, expected);
  // 5 runs of the banks, then two per cache entry and one retry.
  EXPECT_EQ(runs, 5 + 2 * 5 + 1);
  EXPECT_EQ(Word(8), static_cast<uint32_t>(runs));
  // The bank step went up to 3 on the way, so a 0 here means it was reset after the last bank
  // step.
  EXPECT_EQ(Word(12), 0u);
  // The last state waits for the event word.
  g_trace.clear();
  guest::Write32(kLeaveWord, 0);
  for (int i = 0; i < 3; ++i) Loader();
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(Word(0), 11u);
  // From here on one more run ends the mode: it stops the music, sets the leave word and deletes
  // the task.
  guest::Write32(kEventWord, 1);
  const uint32_t runs_before = Word(8);
  EXPECT_EQ(Loader(), 0u);
  EXPECT_EQ(guest::Read32(kLeaveWord), 0xFFFFFFFFu);
  EXPECT_EQ(Word(0), kStateFinished);
  EXPECT_EQ(Word(8), runs_before);  // the task is gone: its data is left alone
  EXPECT_EQ(g_trace, (std::vector<std::string>{"music stop", "volume FFFFFFFF",
                                               "delete " + modes_test::Hex(data_)}));
  // Messages: bit 0 leaves, any other is ignored.
  guest::Write32(data_, 3);
  EXPECT_EQ(Loader(4), 0u);
  EXPECT_EQ(Word(0), 3u);
  EXPECT_EQ(Loader(1), 1u);
  EXPECT_EQ(Word(0), kStateLeaving);
}

TEST_F(ModeTaskTest, TheBankStepsGoThroughTheirTable) {
  // Listed the other way round, step 0 opens the last bank and step 3 the first.
  WriteTable(0x7DA44, {0x7D740, 0x7D730, 0x7D760, 0x7D720});
  g_bank_results = {0, 0};
  g_trace.clear();
  // With the table reordered, step 0 leads to 0x7D740, step 3 to 0x7D720 and step 2 to the finish
  // at 0x7D760. The step is set by hand before every run, as the order of the table is what is
  // tested and not the progress.
  for (uint32_t step : {0u, 3u, 2u}) {
    guest::Write32(data_, 1);
    guest::Write32(data_ + 12, step);
    Loader();
  }
  EXPECT_EQ(g_trace, (std::vector<std::string>{"bank 145568 2", "bank 145590 2", "sound banks 0 0",
                                               "resource 14555C 10800", "release FFFFFFFF"}));
  // Step 1 is the entry not used above. EXPECT_DEATH runs the call in a child process and matches
  // its error output, so the trap must name the table.
  guest::Write32(0x7DA44 + 4, 0x12345);
  guest::Write32(data_, 1);
  guest::Write32(data_ + 12, 1);
  EXPECT_DEATH(Loader(), "start-up loader bank steps");
}

TEST_F(ModeTaskTest, AStateTableEntryNamingNoBodyEndsInTheTrap) {
  // State 14 holds body number 5, so overwriting entry 5 is what makes that state fail.
  guest::Write32(0x7C780 + 4 * 5, 0x12345);
  guest::Write32(data_, 14);
  EXPECT_DEATH(Demo(), "demo match states");
}

}  // namespace
