// The load task over the scripted unit.
#include "game/save_dialogs/save_dialogs.h"
#include "tests/game-save-dialogs/flow_fixture.h"

namespace save_dialogs_test {
namespace {

using namespace game::save_dialogs;

// Keeps two different images apart: the one from seed 61 is sealed on the unit, the one from seed
// 3 is in memory. Which of them kSaveImage holds at the end tells whether a load took place.
class LoadTaskTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The task's tables: states 0..8, 0xF0 and 0xF1 to their bodies, the
    // rest to the range step.
    for (uint32_t st = 0; st < 0xF2; ++st) {
      uint32_t entry = 11;
      if (st <= 8) entry = st;
      if (st == 0xF0) entry = 9;
      if (st == 0xF1) entry = 10;
      guest::Write8(0xBDFF0 + st, static_cast<uint8_t>(entry));
    }
    WriteTable(0xBDFC0, {0xBDC03, 0xBDC6B, 0xBDCE5, 0xBDD23, 0xBDD51, 0xBDD61, 0xBDDB4, 0xBDE10,
                         0xBDE8E, 0xBDEC1, 0xBDF19, 0xBDF28});
    FillImage(61);
    saved_ = Image();
    PutSave();
    FillImage(3);
    before_ = Image();
  }
  // A sealed save of the image `saved_` on the unit.
  void PutSave() {
    saved_ = Image();
    auto& stored = unit().stored;
    std::fill(stored.begin(), stored.end(), 0xFF);
    std::copy(saved_.begin(), saved_.end(), stored.begin());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 16380; ++i) sum += stored[i];
    for (int b = 0; b < 4; ++b) stored[16380 + b] = static_cast<uint8_t>(sum >> (8 * b));
  }
  // The creating routine returns the task's data address, which RunTask needs to follow the task
  // to its end.
  int Run() { return RunTask(CallCdecl(sub_000BE0F0, {0})); }
  // Adds up the calls of every routine, so a test can rule out storage calls it does not name.
  int StorageCalls() {
    int n = 0;
    for (const auto& [routine, count] : unit().calls) n += count;
    return n;
  }

  std::vector<uint8_t> saved_, before_;
};

TEST_F(LoadTaskTest, ATaskThatCannotRunDiesInItsSecondFrameUnseen) {
  // The running flag belongs to another flow here, so the dying task must leave it set, as checked
  // below.
  guest::Write32(kDialogFlags, kFlowRunning);
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(world().shown.empty());
  EXPECT_EQ(guest::Read32(kDialogFlags), kFlowRunning);
  EXPECT_TRUE(Heap() == heap_);

  // Without room for the work block.
  guest::Write32(kDialogFlags, 0);
  // Takes all but about 4096 bytes of the largest free room, too little for the work block. The
  // state to return to is measured after that, since the filler stays allocated.
  const uint32_t filler = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, Heap().largest - 4096});
  ASSERT_NE(filler, 0u);
  const HeapState full = Heap();
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(world().shown.empty());
  EXPECT_TRUE(Heap() == full);
  EXPECT_EQ(StorageCalls(), 0);
}

TEST_F(LoadTaskTest, DecliningTouchesNothingButTheUnitTable) {
  // Confirm without yes declines the question.
  world().pad = kPadConfirm;
  Run();
  EXPECT_EQ(Shown(28), 1);
  EXPECT_EQ(Shown(3), 1);
  // The total must equal the sum of these three routines, so a single call to any other one, such
  // as a read, would break the equality.
  EXPECT_EQ(StorageCalls(), unit().Calls(unit::kReset) + unit().Calls(unit::kFlagBit1) +
                                unit().Calls(unit::kWaitPending));
  EXPECT_EQ(unit().Calls(unit::kReset), 1);
  EXPECT_EQ(Image(), before_);
  ExpectSettled(heap_);
}

TEST_F(LoadTaskTest, YesLoadsTheSaveBehindATranslucentPanel) {
  world().pad = kPadYes | kPadConfirm;
  // Cleared so that 0x5EED afterwards can only have been put there during the run, from the unit's
  // record.
  guest::Write32(kUnitStamp, 0);
  Run();
  EXPECT_EQ(Image(), saved_);
  EXPECT_EQ(guest::Read32(kUnitStamp), 0x5EEDu);
  EXPECT_EQ(Shown(24), 29 + 2);  // the pause, then the read's two frames
  EXPECT_EQ(Shown(26), 60);
  EXPECT_TRUE(world().errors.empty());
  for (const ShownMessage& m : world().shown)
    ASSERT_EQ(m.dialog_flags & kTranslucentPanel, kTranslucentPanel) << m.id;
  EXPECT_EQ(unit().Calls(unit::kWrite) + unit().Calls(unit::kCreateSave) +
                unit().Calls(unit::kDeleteSave),
            0);
  ExpectSettled(heap_);
}

// Makes the load fail at successive points and checks the step, word and timer with which the flow
// enters its error screen. Contents that cannot be used lead to step 13 with word 64, other
// failures to the timed step 15 with their own word, and a missing unit to step 0 with no word or
// timer. None of them may write to the unit or leave memory held.
TEST_F(LoadTaskTest, FailuresReachTheirErrorScreenAndLeaveTheImage) {
  struct Case {
    const char* what;
    StorageFake::Failure fail;
    int missing_from;
    bool no_save, bad_sum;
    uint32_t step, message;
    int16_t timer;
  };
  const Case cases[] = {
      {"check fails", {unit::kCheck, 1, 13}, 0, false, false, 15, 47, 120},
      {"free space fails", {unit::kFreeSpace, 1, 1}, 0, false, false, 15, 68, 120},
      {"no save found", {unit::kPrepare, 1, 16}, 0, false, false, 15, 62, 120},
      {"unreadable save", {unit::kPrepare, 1, 26}, 0, false, false, 13, 64, 120},
      {"open fails", {unit::kClose, 1, 1}, 0, false, false, 15, 27, 60},
      {"no save of the game", {}, 0, true, false, 13, 64, 120},
      {"wrong sum", {}, 0, false, true, 13, 64, 120},
      {"read fails", {unit::kRead, 2, 3}, 0, false, false, 15, 27, 120},
      {"unit gone before the free space", {}, 1, false, false, 0, 0, 0},
      {"unit gone before the read", {}, 4, false, false, 0, 0, 0},
      {"unit gone during the read", {}, 5, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    PutSave();
    before_ = Image();
    world().pad = kPadYes | kPadConfirm;
    // A case without a routine injects no storage failure and relies on the fields set below.
    if (c.fail.routine != nullptr) unit().fails = {c.fail};
    unit().missing_from = c.missing_from;
    // Replaces the zero that ResetWorld put at +0x38, which marks the game's save as present.
    if (c.no_save) guest::Write32(unit().unit_record + 0x38, 0xFFFFFFFF);
    // Flipping the lowest bit changes the byte sum by one while the stored sum stays the same, so
    // the block no longer matches.
    if (c.bad_sum) unit().stored[100] ^= 1;
    Run();
    // Stops the test here when no error screen was entered, since the next lines index the first
    // entry.
    ASSERT_FALSE(world().errors.empty());
    EXPECT_EQ(world().errors[0].step, c.step);
    EXPECT_EQ(world().errors[0].message, c.message);
    EXPECT_EQ(world().errors[0].timer, c.timer);
    EXPECT_EQ(Image(), before_);
    EXPECT_EQ(unit().Calls(unit::kWrite) + unit().Calls(unit::kCreateSave) +
                  unit().Calls(unit::kDeleteSave),
              0);
    ExpectSettled(heap_);
  }
}

}  // namespace
}  // namespace save_dialogs_test
