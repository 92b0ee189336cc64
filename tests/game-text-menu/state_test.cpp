// The shared state: arming, the start delay, collect lines and the visited
// list with its edit marks.
#include <gmock/gmock.h>

#include "runtime/cpu/guest_call.h"
#include "tests/game-text-menu/text_menu_fixture.h"

namespace {

using namespace text_menu;
using ::testing::ElementsAre;
using text_menu_test::g_frames;
using TextMenuState = text_menu_test::TextMenuTest;

// The keys in stored order, as many as the count says, four bytes each.
std::vector<uint32_t> Visited() {
  std::vector<uint32_t> keys;
  for (int32_t i = 0; i < static_cast<int32_t>(guest::Read32(kVisitedCount)); ++i)
    keys.push_back(guest::Read32(kVisited + 4 * i));
  return keys;
}

// Insert returns the key's index, whether it was added or already there. 0x100 starts at 0, is
// pushed to 1 by 0x80 and to 2 by 0x90. Its whole mark byte moves along, while the new keys start
// with bit 0 clear.
TEST_F(TextMenuState, InsertKeepsKeysAscendingWithTheirMarks) {
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x100}), 0u);
  guest::Write8(kEditMarks + 0, 0x81);  // 0x100 is being edited; bit 7 is someone else's
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x80}), 0u);
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x90}), 1u);
  EXPECT_THAT(Visited(), ElementsAre(0x80u, 0x90u, 0x100u));
  EXPECT_EQ(guest::Read8(kEditMarks + 2), 0x81) << "the mark moved with its key";
  EXPECT_EQ(guest::Read8(kEditMarks + 0) & 1, 0);
  EXPECT_EQ(guest::Read8(kEditMarks + 1) & 1, 0);
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x90}), 1u) << "a duplicate";
  // Taken as signed, this key would be -16 and would go to the front with index 0.
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0xFFFFFFF0}), 3u) << "unsigned order";
  EXPECT_THAT(Visited(), ElementsAre(0x80u, 0x90u, 0x100u, 0xFFFFFFF0u));
}

TEST_F(TextMenuState, AFullListTakesNoMoreKeysAndLeavesWhatFollowsIt) {
  // 256 ascending keys in steps of two, 0x1000 to 0x11FE, so that an odd key such as 0x1001 is
  // missing but belongs between two listed ones.
  for (uint32_t i = 0; i < 256; ++i) guest::Write32(kVisited + 4 * i, 0x1000 + 2 * i);
  guest::Write32(kVisitedCount, 256);
  guest::Write8(kEditMarks, 1);
  // No start delay, so insert has no frames to wait out.
  guest::Write32(kDelay, 0);
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x1002}), 1u) << "a listed key is still found";
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x1001}), 0xFFFFFFFFu);
  // The smallest key would go in front and shift every other one. The list must refuse it before
  // moving anything, so the first key and its mark are checked below.
  EXPECT_EQ(CallCdecl(sub_00041CD0, {0x0}), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(kVisitedCount), 256u);
  EXPECT_EQ(guest::Read32(kVisited), 0x1000u);
  EXPECT_EQ(guest::Read8(kEditMarks), 1);
  EXPECT_EQ(guest::Read32(kDelay), 0u);
  const std::string log = harness::LogText();
  EXPECT_NE(log.find("visited list is full"), std::string::npos);
  // The first and the last match are at the same place, so two refused inserts left a single
  // message.
  EXPECT_EQ(log.find("visited list is full"), log.rfind("visited list is full")) << "once";
}

// The result is the index plus one, so 0x80 at index 0 gives 1 and 0x90 gives 2. That keeps 0 free
// for "not looked up", while -1 means looked up but not listed. A list switch of -1 is off; 0 and
// 5 are both on.
TEST_F(TextMenuState, LookupAnswersOnlyInListModeWithTheSwitchOn) {
  guest::Write32(kVisited, 0x80);
  guest::Write32(kVisited + 4, 0x90);
  guest::Write32(kVisitedCount, 2);
  struct Case {
    uint32_t mode;
    int32_t list_switch;
    uint32_t key, result;
    bool looked_up;
  };
  for (const Case& c : {Case{kValuePages, 0, 0x90, 0, false}, Case{kListMode, -1, 0x90, 0, false},
                        Case{kListMode, 0, 0x90, 2, true}, Case{kListMode, 5, 0x80, 1, true},
                        Case{kListMode, 0, 0x85, 0xFFFFFFFF, true}}) {
    // Written anew for each case, which also drops the looked-up bit that the case before may have
    // set.
    guest::Write32(kMode, c.mode);
    guest::Write32(kListSwitch, static_cast<uint32_t>(c.list_switch));
    EXPECT_EQ(CallCdecl(sub_00041C80, {c.key}), c.result);
    EXPECT_EQ((guest::Read32(kMode) & kLookedUp) != 0, c.looked_up);
  }
  guest::Write32(kVisitedCount, 0);
  guest::Write32(kMode, kListMode);
  EXPECT_EQ(CallCdecl(sub_00041C80, {0x80}), 0xFFFFFFFFu) << "empty list";
}

// Arming sets the armed bit, sets the delay to -10 and caches the actor's +540 word. A second call
// on armed state leaves the delay alone unless +560 is followed and has changed.
TEST_F(TextMenuState, ArmingDelaysTheFirstPageByTenFrames) {
  guest::Write32(actor_ + kActor560, 7);
  guest::Write32(actor_ + kActor540, 9);
  guest::Write32(kCached560, 3);
  guest::Write32(kMode, kValuePages);
  CallCdecl(sub_00041B80);
  EXPECT_EQ(guest::Read32(kMode), kValuePages | kArmed);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(kDelay)), -10);
  EXPECT_EQ(guest::Read32(kCached540), 9u);
  EXPECT_EQ(guest::Read32(kCached560), 3u) << "only followed +560 is cached";
  // Insert is what waits out the start delay: one frame for each step from -10 up to 0.
  CallCdecl(sub_00041CD0, {0x40});
  EXPECT_EQ(g_frames, 10);
  EXPECT_EQ(guest::Read32(kDelay), 0u);

  // Armed again without following +560: nothing, even though +560 changed.
  guest::Write32(actor_ + kActor560, 8);
  CallCdecl(sub_00041B80);
  EXPECT_EQ(guest::Read32(kDelay), 0u);

  // Neither page switch: arming does nothing at all.
  guest::Write32(kMode, kCollect);
  // The mode comes back unchanged in eax.
  EXPECT_EQ(CallCdecl(sub_00041B80), kCollect);
  EXPECT_EQ(guest::Read32(kMode), kCollect);
}

// The first line after arming replaces whatever the buffer held; later lines are appended. When
// +560 goes from 7 to 8, arming starts over, so "three;" stands alone, while arming with +560
// unchanged keeps the text.
TEST_F(TextMenuState, FollowingPlus560RestartsTheCollectedText) {
  const uint32_t one = Text("one;"), two = Text("two;"), three = Text("three;");
  guest::Write32(actor_ + kActor560, 7);
  guest::Write32(kMode, kValuePages | kFollow560);
  WriteString(buffer_, "old text");
  CallCdecl(sub_00041B80);
  EXPECT_EQ(guest::Read32(kCached560), 7u);
  CallCdecl(sub_00041C20, {one});
  CallCdecl(sub_00041C20, {two});
  EXPECT_EQ(Collected(), "one;two;");
  CallCdecl(sub_00041B80);  // +560 unchanged: still armed
  CallCdecl(sub_00041C20, {three});
  EXPECT_EQ(Collected(), "one;two;three;");
  guest::Write32(actor_ + kActor560, 8);
  CallCdecl(sub_00041B80);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(kDelay)), -10);
  EXPECT_EQ(guest::Read32(kCached560), 8u);
  CallCdecl(sub_00041C20, {three});
  EXPECT_EQ(Collected(), "three;");
}

TEST_F(TextMenuState, CollectAppendsStopAtTheBufferSizeAndNeedACursor) {
  const std::string chunk(1000, 'x');
  const uint32_t text = Text(chunk);
  guest::Write32(kDelay, 0);
  WriteString(buffer_, "");
  // 5000 characters are more than the buffer takes, so the last append is cut and the NUL still
  // fits inside the capacity.
  for (int i = 0; i < 5; ++i) CallCdecl(sub_00041C20, {text});
  EXPECT_EQ(Collected().size(), kCollectCapacity - 1);
  EXPECT_EQ(guest::Read8(buffer_ + kCollectCapacity - 1), 0);
  // The fixture allocates 64 zeroed bytes beyond the capacity, so a character written too far
  // would show here.
  EXPECT_EQ(guest::Read8(buffer_ + kCollectCapacity), 0) << "nothing written past it";

  // Without a buffer the line has nowhere to go, but the delay must still end.
  guest::Write32(kTextCursor, 0);
  guest::Write32(kDelay, static_cast<uint32_t>(-10));
  CallCdecl(sub_00041C20, {text});  // must not write at guest 0
  EXPECT_EQ(guest::Read32(kDelay), 0u) << "the line still ends the start delay";
}

}  // namespace
