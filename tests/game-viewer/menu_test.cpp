// The viewer's menu: adding, naming, selecting, the frame's print and update
// call, removal and the release.
#include "tests/game-viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

using testing::ElementsAre;

// Drives the menu through its own routines and checks its head, its items and what a frame prints
// and calls. The fixture starts the menu, looks up its entry and keeps the head, which holds the
// selected index, the count and the sentinel of a circular list of items. Items come from a fixed
// pool, and index 0 is the newest. Add links an item whose update is a recorder, Select writes the
// index straight into the head, and Frame runs the menu's frame handler once. Destroying the entry
// releases the menu.
class Menu : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    CallCdecl(sub_000A0390);
    entry_ = CallCdecl(sub_00028490, {kMenuEntryId, kMenuList});
    // Stops here if the menu was not started, because the next line reads the head through the
    // entry.
    ASSERT_NE(entry_, 0u);
    head_ = guest::Read32(entry_ + kEntryData);
  }
  uint32_t Add(const std::string& name, uint32_t flags = 0, uint32_t close = 0) {
    return CallCdecl(sub_000A0130,
                     {flags, Text(name), Alloc(4), Recorder("update " + name), close});
  }
  void Frame() {
    Calls().clear();
    Lines().clear();
    CallCdecl(sub_000A02A0, {entry_});
  }
  int32_t Selected() const { return static_cast<int32_t>(guest::Read32(head_ + kHeadSelected)); }
  uint32_t Count() const { return guest::Read32(head_ + kHeadCount); }
  void Select(int32_t i) { guest::Write32(head_ + kHeadSelected, static_cast<uint32_t>(i)); }

  // The set-up's three tools, oldest first.
  void Tools() {
    // Added first, so the camera has the highest index: camera 2, browser 1, picker 0.
    Add("camera", kHomeItem);
    Add("browser");
    Add("picker");
  }

  uint32_t entry_ = 0, head_ = 0;
};

TEST_F(Menu, StartMakesThePoolTheEntryAndAnEmptyHead) {
  const uint32_t pool = guest::Read32(kMenuPool);
  ASSERT_NE(pool, 0u);
  EXPECT_EQ(guest::Read32(pool + 8), 32u);
  EXPECT_EQ(guest::Read32(pool + 12), game::heap::PoolStride(kItemSize));
  const Entry e{entry_};
  EXPECT_EQ(e.cleanup_flag(), 5);
  EXPECT_EQ(e.cleanup_handler(), 0xA00D0u);
  EXPECT_EQ(guest::Read32(head_), 128u);
  EXPECT_EQ(guest::Read32(head_ + kHeadSentinel), 1u);
  // An empty list is a sentinel whose two links point at itself, so linking and unlinking need no
  // case for an empty list.
  EXPECT_EQ(guest::Read32(head_ + kHeadSentinel + kLinkNext), head_ + kHeadSentinel);
  EXPECT_EQ(guest::Read32(head_ + kHeadSentinel + kLinkPrevious), head_ + kHeadSentinel);
  EXPECT_EQ(Count(), 0u);
  // The frame handler is registered and a frame of an empty menu prints nothing.
  Frame();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Menu, NewestIsIndexZeroAndTheFrameRunsTheSelectedTool) {
  Tools();
  EXPECT_EQ(Count(), 3u);
  struct Case {
    int32_t selected;
    const char* name;
  };
  for (const Case c : {Case{0, "picker"}, Case{1, "browser"}, Case{2, "camera"}}) {
    Select(c.selected);
    Frame();
    EXPECT_THAT(Lines(), ElementsAre(c.name));
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "cursor(14,C)");
    // Only the start of the text is compared, because the recorder adds the argument it was called
    // with after the name.
    EXPECT_EQ(Calls()[1].rfind(std::string("update ") + c.name, 0), 0u) << Calls()[1];
  }
}

TEST_F(Menu, SelectorMovesTheSelectionAndFreezesTheTools) {
  Tools();
  struct Case {
    int32_t from;
    uint32_t pressed;
    int32_t to;
  };
  // Previous steps towards the newest item and next towards the oldest, and both wrap. Pressing
  // both cancels out even at the edge: from 0, previous wraps to 2 and next brings it back to 0.
  const Case cases[] = {
      {0, kPressedHome, 2},  // the oldest home item
      {1, kPressedPrevious, 0},
      {0, kPressedPrevious, 2},  // wraps to the oldest
      {1, kPressedNext, 2},
      {2, kPressedNext, 0},  // wraps to the newest
      {1, kPressedPrevious | kPressedNext, 1},
      {0, kPressedPrevious | kPressedNext, 0},
      {1, 0, 1},
  };
  for (const Case& c : cases) {
    Select(c.from);
    Pad(kHeldSelector, c.pressed);
    Frame();
    EXPECT_EQ(Selected(), c.to) << c.from << " " << c.pressed;
    // The one call left is the cursor for the menu's own line, which is still printed.
    EXPECT_EQ(Calls().size(), 1u) << "no tool runs while the selector is held";
    EXPECT_EQ(Lines().size(), 1u);
  }
  // Without the selector the same presses move nothing.
  Select(1);
  Pad(0, kPressedHome | kPressedNext);
  Frame();
  EXPECT_EQ(Selected(), 1);
}

TEST_F(Menu, HomePressTakesTheOldestHomeItemAndSelectRequestsTheOldestRequester) {
  const uint32_t first = Add("a", kHomeItem);
  const uint32_t second = Add("b", kHomeItem | kSelectMe);
  Add("c", kSelectMe);
  Pad(kHeldSelector, kPressedHome);
  Frame();
  // Indices here are a 2, b 1, c 0. Home first selects a, then the request of b, the older of the
  // two requesters, moves the selection to 1.
  EXPECT_EQ(Selected(), 1) << "the requests are taken after the selector";
  EXPECT_EQ(guest::Read32(second + kItemFlags), kHomeItem);
  EXPECT_EQ(guest::Read32(first + kItemFlags), kHomeItem);
  Pad(kHeldSelector, kPressedHome);
  Frame();
  // The request of c must have been dropped in the first frame too; otherwise this frame would end
  // at 0 and not at 2.
  EXPECT_EQ(Selected(), 2);
}

TEST_F(Menu, DuplicateNamesGetANumberedSuffix) {
  const uint32_t a = Add("model");
  const uint32_t b = Add("model");
  Add("other");
  // The item named "other" in between does not count, so the third "model" gets (3).
  const uint32_t c = Add("model");
  EXPECT_EQ(kernel::ReadCString(a + kItemSuffix, 8), "");
  EXPECT_EQ(kernel::ReadCString(b + kItemSuffix, 8), "(2)");
  EXPECT_EQ(kernel::ReadCString(c + kItemSuffix, 8), "(3)");
  Select(0);
  Frame();
  EXPECT_THAT(Lines(), ElementsAre("model(3)"));
}

TEST_F(Menu, AddFailsForALongNameAMissingEntryOrAFullPool) {
  // A name may have 31 characters at most; 32 are refused and no item is taken from the pool.
  EXPECT_EQ(Add(std::string(32, 'n')), 0u);
  const uint32_t longest = Add(std::string(31, 'n'));
  ASSERT_NE(longest, 0u);
  EXPECT_EQ(kernel::ReadCString(longest + kItemName, 40), std::string(31, 'n'));
  // Starts at 1 because the item with the longest name already holds one of the 32 places.
  for (int i = 1; i < 32; ++i) ASSERT_NE(Add("item"), 0u) << i;
  EXPECT_EQ(Add("one too many"), 0u);
  EXPECT_EQ(Count(), 32u);

  guest::Write32(entry_ + kEntryData, 0);  // keep the head out of the destroy
  CallCdecl(sub_00028000, {entry_});
  EXPECT_EQ(CallCdecl(sub_000A0130, {0, Text("x"), 0, game::kEmptyRoutine, 0}), 0u);
}

TEST_F(Menu, RemoveClosesAndReturnsTheItemAndKeepsTheSelectionInRange) {
  const uint32_t closer = Recorder("close");
  const uint32_t oldest = CallCdecl(sub_000A0130, {0, Text("old"), 0x55, Recorder("u"), closer});
  Add("mid");
  Add("new");
  // Index 2 is the oldest item, the one about to be removed. With two items left, 2 would be out
  // of range, so the selection drops to 1, which is now "mid".
  Select(2);
  CallCdecl(sub_000A0250, {oldest});
  // The close routine receives the item's data, here 0x55.
  EXPECT_THAT(Calls(), testing::Contains("close(55)"));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Selected(), 1);
  Frame();
  EXPECT_THAT(Lines(), ElementsAre("mid"));
  // The block went back to the pool: the next item takes it.
  EXPECT_EQ(Add("again"), oldest);
}

TEST_F(Menu, RemoveWithoutTheMenuEntryLeavesTheItemLinked) {
  const uint32_t item = Add("kept", 0, Recorder("close"));
  // Without its data the entry's destruction does not release the head, so the head can still be
  // read at the end of the test.
  guest::Write32(entry_ + kEntryData, 0);
  CallCdecl(sub_00028000, {entry_});
  Calls().clear();
  CallCdecl(sub_000A0250, {item});
  // The remove gives up before calling the item's close routine when it cannot find the menu
  // entry.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(guest::Read32(head_ + kHeadSentinel + kLinkNext), item + kItemLink);
}

TEST_F(Menu, ReleaseClosesEveryItemNewestFirstAndFreesPoolAndHead) {
  const uint32_t pool = guest::Read32(kMenuPool);
  for (uint32_t i = 0; i < 3; ++i) {
    // The data is the loop counter, so the recorded argument tells which item was closed, and in
    // what order.
    CallCdecl(sub_000A0130, {0, Text("t"), i, game::kEmptyRoutine, Recorder("close")});
  }
  const uint32_t used = Used();
  Calls().clear();
  CallCdecl(sub_00028000, {entry_});
  EXPECT_THAT(Calls(), ElementsAre("close(2)", "close(1)", "close(0)"));
  // The items lie inside the pool's block and are not counted one by one.
  EXPECT_EQ(Used(), used - 2) << "the pool block and the head";
  // The release leaves the old address in kMenuPool, so a word other than zero does not show that
  // a pool is still allocated.
  EXPECT_EQ(guest::Read32(kMenuPool), pool);
}

}  // namespace
}  // namespace viewer_test
