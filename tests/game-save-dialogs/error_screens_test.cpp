// The unit-operation steps and the three error-screen groups, one step per
// call as the flows run them.
#include <algorithm>

#include "game/save_storage/save_storage.h"
#include "tests/game-save-dialogs/screen_flow_fixture.h"

namespace save_dialogs_test {
namespace {

using game::save_dialogs::kClosingState;

// Keeps one flow record in `rec_` and drives the step groups against it in two ways: `Step` makes
// a single call for state base + step, while `Run` follows the states a group writes until it
// ends. The message word, timer and shown messages are then read back to judge the result.
class ErrorScreensTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    rec_ = NewRecord();
  }
  // One step of `group` at `base` + step, as the flow's state.
  uint32_t Step(X86Function group, uint32_t step, uint32_t base = 0xC1) {
    // The state is written before the call because a group that stays on its screen leaves it
    // alone. With the default base 0xC1, step 8 must still read 0xC9 afterwards.
    guest::Write32(rec_, base + step);
    return CallCdecl(group, {rec_, step, Message(rec_)});
  }
  // Runs `group` from the state's step until it returns or closes.
  uint32_t Run(X86Function group, uint32_t base, int limit = 1000) {
    // The step is derived again from the state on each pass, so a group can move itself on.
    // `frames_` also counts the pass that only finds the closing state, which makes it one more
    // than the calls made. A nonzero result ends the run within its own frame.
    for (frames_ = 1; frames_ <= limit; ++frames_) {
      const uint32_t state = guest::Read32(rec_);
      if (state == kClosingState) return 0;
      const uint32_t r = CallCdecl(group, {rec_, state - base, Message(rec_)});
      // Opens the next frame of the log, so that messages of successive calls are kept apart.
      log().frames.emplace_back();
      if (r != 0) return r;
    }
    // Reached only when the group neither returned nor closed within `limit` passes; a test
    // comparing the result then fails instead of hanging.
    return 0xDEAD;
  }
  void SetWord(uint32_t word) { guest::Write32(Message(rec_), word); }
  uint32_t Word() { return guest::Read32(Message(rec_)); }
  int16_t Timer() { return static_cast<int16_t>(guest::Read16(rec_ + record::kTimer)); }
  // Counts over everything logged since the last ClearLog, so a screen shown for 120 frames gives
  // 120.
  int Count(uint32_t id) {
    const auto all = AllShown();
    return static_cast<int>(std::count(all.begin(), all.end(), id));
  }

  uint32_t rec_ = 0;
  int frames_ = 0;
};

// Runs the unit operation from state 0x81 to its result. The progress messages 41 and 22 take 31
// frames, then a notice of 120 frames follows if there is one: "done" ends at frame 31 + 120 =
// 151. The unformatted unit has no notice and needs just one more frame, 32, to hand over to the
// error screen.
TEST_F(ErrorScreensTest, UnitOperationShowsHowItWentThenRestarts) {
  struct Case {
    const char* what;
    uint32_t status;  // the unit's status after the operation
    int32_t r;
    uint32_t want, notice;
    int notice_frames;
  };
  const Case cases[] = {
      {"done", 0, 0, result::kRestart, 43, 120},
      {"damaged unit", 3, 0, result::kRestart, 72, 120},
      {"unformatted unit goes to the error screen", 20, -5, result::kShow, 0, 1},
  };
  for (const Case& c : cases) {
    RegisterStorage();
    ClearLog();
    unit().status = c.status;
    unit().result = c.r;
    guest::Write32(rec_, 0x81);
    EXPECT_EQ(Run(sub_000BB6A0, 0x81), c.want) << c.what;
    EXPECT_EQ(unit().Calls(unit::kOpen), 1) << c.what;
    EXPECT_EQ(Count(41), 31) << c.what;  // the progress notice
    EXPECT_EQ(Count(22), 31) << c.what;
    if (c.notice != 0) {
      EXPECT_EQ(Count(c.notice), c.notice_frames) << c.what;
    }
    EXPECT_EQ(frames_, 31 + c.notice_frames) << c.what;
    // The timer is left ready for whatever comes next: 30 after a restart, 120 when the error
    // screen is to be shown.
    EXPECT_EQ(Timer(), c.want == result::kRestart ? 30 : 120) << c.what;
  }
  // A unit that goes away ends the group with nothing run.
  RegisterStorage();
  RemoveUnit();
  guest::Write32(rec_, 0x81);
  EXPECT_EQ(Run(sub_000BB6A0, 0x81), result::kMissing);
  EXPECT_EQ(unit().Calls(unit::kOpen), 0);
  // The last case above left the timer at 120, so this zero is no leftover from it.
  EXPECT_EQ(Timer(), 0);
}

TEST_F(ErrorScreensTest, MissingUnitScreenOnlyStaysWhileTheUnitIsAway) {
  for (X86Function group : {sub_000BCB00, sub_000BCFE0, sub_000BD180}) {
    ClearLog();
    unit().present = 1;
    // Set beforehand so that the zero expected after the step shows that the step itself cleared
    // the flags.
    guest::Write32(kLoaderFlags, kLoaderSaving);
    EXPECT_EQ(Step(group, 0), result::kRestart);
    EXPECT_EQ(Timer(), 30);
    EXPECT_TRUE(AllShown().empty());
    EXPECT_EQ(guest::Read32(kLoaderFlags), 0u);
  }
  // Away: the start-up screen explains and waits for the player; the other
  // groups turn it into their timed notice of message 17.
  unit().present = 0;
  EXPECT_EQ(Step(sub_000BCB00, 0), 0u);
  EXPECT_EQ(AllShown(), (std::vector<uint32_t>{17, 56, 13}));
  EXPECT_EQ(guest::Read32(rec_), 0xC1u);
  guest::Write32(kPadWord, 0x100);
  EXPECT_EQ(Step(sub_000BCB00, 0), 0u);
  EXPECT_EQ(guest::Read32(rec_), kClosingState);
  // The pad word still holds the 0x100 that closed the start-up screen, yet these groups do not
  // close: they move on to step 14, state 0xCF, with the word and timer filled in for it.
  for (X86Function group : {sub_000BCFE0, sub_000BD180}) {
    EXPECT_EQ(Step(group, 0), 0u);
    EXPECT_EQ(guest::Read32(rec_), 0xC1u + 14);
    EXPECT_EQ(Word(), 17u);
    EXPECT_EQ(Timer(), 120);
  }
}

TEST_F(ErrorScreensTest, StartupNewSaveScreenSaysWhyThereIsNoRoom) {
  for (uint32_t word = 57; word <= 63; ++word) {
    ClearLog();
    SetWord(word);
    EXPECT_EQ(Step(sub_000BCB00, 8), 0u);
    const uint32_t why = word >= 59 && word <= 61 ? 6 : 5;
    EXPECT_EQ(AllShown(), (std::vector<uint32_t>{word, 55, why})) << word;
    // Only the first message of the frame carries flag 8, the one that draws the panel; the next
    // goes on the same panel with flag 0.
    EXPECT_EQ(log().frames[0][0].second, 8u);
    EXPECT_EQ(log().frames[0][1].second, 0u);
  }
  // The storage button leaves for the storage management; when that comes
  // back the screen stays.
  guest::Write32(game::save_storage::kMissingFlag, 1);
  guest::Write32(kPadWord, kPadStorage);
  EXPECT_EQ(Step(sub_000BCB00, 8), 0u);
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].path, 0u);
  EXPECT_EQ(std::vector<uint32_t>(Launches()[0].words, Launches()[0].words + 4),
            (std::vector<uint32_t>{2, 0, 'U', 1}));
  EXPECT_EQ(guest::Read32(rec_), 0xC9u);
  // A unit pulled out restarts the flow.
  unit().present = 0;
  EXPECT_EQ(Step(sub_000BCB00, 8), result::kRestart);
}

TEST_F(ErrorScreensTest, StartupFailureQuestions) {
  struct Case {
    const char* what;
    uint32_t word, pad;
    uint32_t want, state, word_after;
    std::vector<uint32_t> shown;
  };
  const uint32_t yes = kPadYes | kPadConfirm, no = kPadNo | kPadConfirm;
  const Case cases[] = {
      {"repair agreed", 47, yes, result::kDone, 0xC2, 47, {47, 52, 10}},
      {"repair refused ends", 47, no, 0, kClosingState, 47, {47, 52, 10}},
      {"go on without the unit", 72, no, 0, 0xC2, 65, {72, 52, 12}},
      {"unknown failure", 30, yes, result::kDone, 0xC2, 30, {30, 48, 52, 12}},
      {"no message left behind", 0, 0, 0, 0xC2, 67, {67, 48, 52, 12}},
      {"explained only", 68, kPadConfirm, 0, kClosingState, 68, {68, 55, 5}},
  };
  for (const Case& c : cases) {
    ClearLog();
    SetWord(c.word);
    guest::Write16(rec_ + record::kTimer, 0);
    guest::Write32(kPadWord, c.pad);
    EXPECT_EQ(Step(sub_000BCB00, 1), c.want) << c.what;
    EXPECT_EQ(guest::Read32(rec_), c.state) << c.what;
    EXPECT_EQ(Word(), c.word_after) << c.what;
    EXPECT_EQ(AllShown(), c.shown) << c.what;
  }
  // The unit went away meanwhile: back to the missing-unit screen.
  unit().present = 0;
  // Unlike step 8, which returns kRestart when the unit is gone, this step returns 0 and changes
  // the state to step 0.
  EXPECT_EQ(Step(sub_000BCB00, 1), 0u);
  EXPECT_EQ(guest::Read32(rec_), 0xC1u);
}

TEST_F(ErrorScreensTest, TimedScreensCountDownThenClose) {
  struct Case {
    X86Function group;
    uint32_t word;
    bool extra;  // line 65 under the word
  };
  for (const Case& c : {Case{sub_000BCB00, 68, true}, Case{sub_000BCB00, 27, false},
                        Case{sub_000BCFE0, 71, true}, Case{sub_000BCFE0, 62, false}}) {
    ClearLog();
    SetWord(c.word);
    guest::Write16(rec_ + record::kTimer, 120);
    // State 0xD0 is step 15 of a group based at 0xC1, the timed screen. The 120th call shows the
    // word a last time and sets the closing state, which the 121st pass of `Run` finds.
    guest::Write32(rec_, 0xD0);
    EXPECT_EQ(Run(c.group, 0xC1), 0u);
    EXPECT_EQ(frames_, 121);  // 120 shown, then the closing state
    EXPECT_EQ(Count(c.word), 120);
    EXPECT_EQ(Count(65), c.extra ? 120 : 0);
  }
}

// A highlighted yes without the confirm button neither deletes nor leaves the screen. The answer
// counts only together with confirm, and either answer then closes the flow.
TEST_F(ErrorScreensTest, SaveErrorDeletesOnlyOnAConfirmedYes) {
  struct Case {
    uint32_t pad;
    int deletes;
    uint32_t state;
  };
  for (const Case& c : {Case{kPadYes, 0, 0xC9}, Case{kPadNo | kPadConfirm, 0, kClosingState},
                        Case{kPadYes | kPadConfirm, 1, kClosingState}}) {
    RegisterStorage();
    guest::Write16(rec_ + record::kTimer, 0);
    SetWord(64);
    guest::Write32(kPadWord, c.pad);
    EXPECT_EQ(Step(sub_000BD180, 8), 0u);
    EXPECT_EQ(unit().Calls(unit::kDeleteSave), c.deletes);
    EXPECT_EQ(guest::Read32(rec_), c.state);
  }
}

// Covers the screens of steps 1, 14 and 15. Step 1 mostly routes: word 60 goes to state 0xD0
// without showing anything, and word 69 is changed to 65 with the state kept. Step 15 waits for
// confirm here because its timer starts at zero, and its second line depends on the word.
TEST_F(ErrorScreensTest, SaveErrorScreensByWord) {
  struct Case {
    const char* what;
    uint32_t step, word, pad;
    uint32_t want, state, word_after;
    std::vector<uint32_t> shown;
  };
  const Case cases[] = {
      {"repair offered", 1, 47, kPadYes | kPadConfirm, result::kDone, 0xC2, 47, {47, 52, 10}},
      {"timed notice", 1, 60, 0, 0, 0xD0, 60, {}},
      {"reported as refused", 1, 69, 0, 0, 0xC2, 65, {}},
      {"question answered no ends",
       1,
       47,
       kPadNo | kPadConfirm,
       0,
       kClosingState,
       47,
       {47, 52, 10}},
      {"general failure ends on confirm", 15, 67, kPadConfirm, 0, kClosingState, 67, {67, 65}},
      {"general failure waits", 15, 67, 0, 0, 0xD0, 67, {67, 65}},
      {"no room offers the storage management", 15, 59, 0, 0, 0xD0, 59, {59, 6}},
      {"others confirm", 15, 36, kPadConfirm, 0, kClosingState, 36, {36, 13}},
      {"unit gone", 14, 17, kPadConfirm, 0, kClosingState, 17, {17, 13}},
  };
  for (const Case& c : cases) {
    ClearLog();
    SetWord(c.word);
    // Step 14 is where step 0 of this group leads when the unit is away, so its case is staged
    // without one.
    unit().present = c.step == 14 ? 0 : 1;
    guest::Write16(rec_ + record::kTimer, 0);
    guest::Write32(kPadWord, c.pad);
    EXPECT_EQ(Step(sub_000BD180, c.step), c.want) << c.what;
    EXPECT_EQ(guest::Read32(rec_), c.state) << c.what;
    EXPECT_EQ(Word(), c.word_after) << c.what;
    EXPECT_EQ(AllShown(), c.shown) << c.what;
  }
  // Word 59 offers the storage management, but its case presses no button, so nothing may have
  // been launched.
  EXPECT_TRUE(Launches().empty());
}

}  // namespace
}  // namespace save_dialogs_test
