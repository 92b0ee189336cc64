// The save flow and the save task over the scripted unit.
#include <algorithm>
#include <string>

#include "game/save_dialogs/save_dialogs.h"
#include "tests/game-save-dialogs/flow_fixture.h"

namespace save_dialogs_test {
namespace {

using namespace game::save_dialogs;

// Runs a save through two entry points and judges it from outside: by the bytes that reach the
// unit, the messages shown, the dialog flags and the heap. A test first sets the guest words, the
// held pad and any scripted failure, then either calls Save or creates a task with sub_000BEF90
// and drives it with RunTask. Where stored bytes are checked, the image is copied before the run
// and compared afterwards. Tests whose flow gets as far as a message finish with ExpectSettled
// against heap_.
class SaveFlowTest : public FlowTest {
 protected:
  uint32_t Save(uint32_t quick) { return CallCdecl(sub_000BE110, {quick}); }
  // Compares from the start of the stored bytes for the image's length only, so the unit must hold
  // at least that many, and whatever follows them is not looked at.
  bool StoredIs(const std::vector<uint8_t>& image) {
    return std::equal(image.begin(), image.end(), unit().stored.begin());
  }
};

TEST_F(SaveFlowTest, NothingToDoReturnsAtOnceAndAllocatesNothing) {
  struct Case {
    const char* what;
    uint32_t quick, dirty, flags;
  };
  // The two cases share one world without a reset, because both must leave its frame count at 0
  // and its message list empty.
  for (const Case& c :
       {Case{"clean quick save", 1, 0, 0}, Case{"another flow running", 0, 1, kFlowRunning}}) {
    guest::Write32(kSaveDirty, c.dirty);
    guest::Write32(kDialogFlags, c.flags);
    EXPECT_EQ(Save(c.quick), 0u) << c.what;
    EXPECT_EQ(world().frame, 0) << c.what;
    EXPECT_TRUE(world().shown.empty()) << c.what;
    EXPECT_TRUE(Heap() == heap_) << c.what;
    EXPECT_EQ(guest::Read32(kDialogFlags), c.flags) << c.what;
  }
}

TEST_F(SaveFlowTest, ConfirmedQuickSaveSkipsTheQuestion) {
  FillImage(5);
  const std::vector<uint8_t> image = Image();
  guest::Write32(kDialogFlags, kOverwriteConfirmed);
  EXPECT_EQ(Save(1), 1u);
  EXPECT_EQ(Shown(34), 0);
  EXPECT_EQ(Shown(31), 10);  // quick notices
  EXPECT_EQ(unit().Calls(unit::kWrite), 2);
  EXPECT_TRUE(StoredIs(image));
  EXPECT_EQ(unit().Calls(unit::kCreateSave) + unit().Calls(unit::kDeleteSave), 0);
  EXPECT_EQ(guest::Read32(kDialogFlags) & (kOverwriteConfirmed | kQuickNotices),
            kOverwriteConfirmed | kQuickNotices);
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, TheFirstQuickSaveAsksAndRemembersTheYes) {
  world().pad = kPadYes | kPadConfirm;
  EXPECT_EQ(Save(1), 1u);
  const int asked = FirstFrameOf(34);
  ASSERT_GE(asked, 0);
  EXPECT_EQ(ShownIn(asked), (std::vector<uint32_t>{34, 3}));  // answer 0 until the pad is read
  EXPECT_EQ(guest::Read32(kDialogFlags) & kOverwriteConfirmed, kOverwriteConfirmed);
  EXPECT_EQ(unit().Calls(unit::kWrite), 2);
  ExpectSettled(heap_);
}

// Confirm is held from the start, so the question lasts a single frame. The flow still returns 1:
// the result tells that it ran, not that it saved.
TEST_F(SaveFlowTest, DecliningTheOverwriteWritesNothing) {
  world().pad = kPadNo | kPadConfirm;
  EXPECT_EQ(Save(0), 1u);
  EXPECT_EQ(Shown(34), 1);
  EXPECT_EQ(unit().Calls(unit::kWrite), 0);
  EXPECT_TRUE(world().errors.empty());
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, AnotherUnitAsksAndADeclineShowsWhyFor240Frames) {
  // A stamp that differs from the unit's own, 0x5EED, is what brings up 35 on top of the usual 34.
  guest::Write32(kUnitStamp, 0x1234);
  world().pad = kPadConfirm;  // the answer stays 0
  EXPECT_EQ(Save(0), 1u);
  const int asked = FirstFrameOf(35);
  ASSERT_GE(asked, 0);
  EXPECT_EQ(ShownIn(asked), (std::vector<uint32_t>{35, 34, 3}));
  ASSERT_EQ(world().errors.size(), 1u);
  EXPECT_EQ(world().errors[0].step, 15u);
  EXPECT_EQ(world().errors[0].message, 65u);
  EXPECT_EQ(world().errors[0].timer, 240);
  EXPECT_EQ(Shown(65), 240);
  EXPECT_EQ(unit().Calls(unit::kWrite), 0);
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, AnotherUnitTakesTheSaveOnYes) {
  FillImage(40);
  const std::vector<uint8_t> image = Image();
  guest::Write32(kUnitStamp, 0x1234);
  world().pad = kPadYes | kPadConfirm;
  EXPECT_EQ(Save(0), 1u);
  EXPECT_TRUE(StoredIs(image));
  EXPECT_EQ(guest::Read32(kUnitStamp), 0x5EEDu);
  EXPECT_EQ(Shown(31), 60);
  for (const ShownMessage& m : world().shown)
    ASSERT_EQ(m.dialog_flags & kTranslucentPanel, 0u) << m.id;  // the flow's panel is opaque
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, AUnitWithoutTheSaveGetsANewOne) {
  FillImage(77);
  const std::vector<uint8_t> image = Image();
  unit().fails = {{unit::kPrepare, 1, 16}};  // no save of the game: message 36
  world().pad = kPadYes | kPadConfirm;
  EXPECT_EQ(Save(0), 1u);
  EXPECT_EQ(Shown(37), 1);
  EXPECT_EQ(unit().Calls(unit::kCreateSave), 1);
  EXPECT_EQ(unit().Calls(unit::kDeleteSave), 0);
  EXPECT_TRUE(StoredIs(image));
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, TheSaveTaskRunsTheSameStepsBehindATranslucentPanel) {
  FillImage(9);
  const std::vector<uint8_t> image = Image();
  world().pad = kPadYes | kPadConfirm;
  const uint32_t data = CallCdecl(sub_000BEF90, {0});
  ASSERT_NE(data, 0u);
  // Cleared between creation and the first frame, so the panel bit found on the messages must have
  // been set while the task ran.
  guest::Write32(kDialogFlags, 0);
  RunTask(data);
  EXPECT_TRUE(StoredIs(image));
  EXPECT_EQ(Shown(31), 60);
  for (const ShownMessage& m : world().shown)
    ASSERT_EQ(m.dialog_flags & (kTranslucentPanel | kQuickNotices), kTranslucentPanel) << m.id;
  ExpectSettled(heap_);
}

TEST_F(SaveFlowTest, ATaskStartedDuringAnotherFlowDiesInItsSecondFrameUnseen) {
  guest::Write32(kDialogFlags, kFlowRunning);
  const uint32_t data = CallCdecl(sub_000BEF90, {0});
  EXPECT_EQ(RunTask(data), 2);
  EXPECT_TRUE(world().shown.empty());
  // The flag belongs to the other flow. A task that cleared it on its way out would let a further
  // flow start beside that one.
  EXPECT_EQ(guest::Read32(kDialogFlags), kFlowRunning);
  EXPECT_TRUE(Heap() == heap_);
}

TEST_F(SaveFlowTest, ARecordThatCannotBeAllocatedGivesTheWorkBlockBack) {
  // Room for the work block and nothing more.
  const uint32_t filler =
      CallCdecl(sub_00079FF0, {game::heap::kGameHeap, Heap().largest - kWorkBlockBytes});
  ASSERT_NE(filler, 0u);
  // Taken after the filler, which stays allocated, so the result is compared with this state and
  // not with heap_.
  const HeapState before = Heap();
  // The filler costs 32 bytes beyond its size: asking for the largest block less kWorkBlockBytes
  // leaves kWorkBlockBytes - 32.
  ASSERT_EQ(before.largest, kWorkBlockBytes - 32);
  EXPECT_EQ(Save(0), 0u);
  EXPECT_TRUE(Heap() == before);
  EXPECT_EQ(guest::Read32(kWorkBlock), 0u);
  EXPECT_EQ(world().frame, 0);
}

}  // namespace
}  // namespace save_dialogs_test
