// The file browser over a listing the test supplies: rows, the cursor, the
// category, entering and leaving directories, choosing a file and the
// bounds of the browser's record.
#include "game/scene/viewer/browser.h"
#include "tests/game-viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

// Defines ListingStart, ListingNext and ListingEnd itself, so the browser reads rows held in host
// memory, and runs sub_0009FB60 one frame at a time. Entries fills the listing, Put and Enter set
// the browser's record directly, and Frame presses buttons and runs the routine. Lines and Calls
// are cleared before each frame, so checks see the output of the latest one only. The record b_
// keeps its state between frames, which lets a test follow a choice from one frame to the next.
struct Listing {
  bool starts = true;
  std::vector<uint32_t> entries;  // guest entry records
  size_t next = 0;
  std::vector<std::string> paths;  // the paths listed
  int ended = 0;
};
Listing& TheListing() {
  static Listing s_listing;
  return s_listing;
}

}  // namespace
}  // namespace viewer_test

namespace game::scene::viewer {
bool ListingStart(X86Context&, uint32_t path) {
  // Starting rewinds the rows, so each frame lists the same entries again whatever path is asked
  // for.
  viewer_test::TheListing().next = 0;
  viewer_test::TheListing().paths.push_back(kernel::ReadCString(path, 200));
  return viewer_test::TheListing().starts;
}
uint32_t ListingNext(X86Context&) {
  auto& l = viewer_test::TheListing();
  // A zero record address marks the end of the rows.
  return l.next < l.entries.size() ? l.entries[l.next++] : 0;
}
void ListingEnd(X86Context&) {
  ++viewer_test::TheListing().ended;
}
}  // namespace game::scene::viewer

namespace viewer_test {
namespace {

using testing::ElementsAre;

using namespace game::scene::viewer::buttons;

class Browser : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // The listing is a function static that outlives a test, so rows and counts from the previous
    // one are dropped here.
    TheListing() = Listing{};
    WriteString(0x148E50, "mode %s");
    // Category names sit 12 bytes apart, terminator included, so each may have at most 11
    // characters. The three take 36 bytes and end at 0x960848, where the action table begins.
    WriteString(0x960824, "notice");
    WriteString(0x960824 + 12, "open");
    WriteString(0x960824 + 24, "spawn");
    WriteString(0x148E2C, "path %s");
    WriteString(0x148E1C, "<root>");
    WriteString(0x148E24, "..");
    WriteString(0x148E14, "[%s]");
    WriteString(0x148E0C, "%s");
    WriteString(0x148E44, "/");
    guest::WriteF64(0x148E48, 1.0);
    guest::WriteF64(0x148A38, 2.0);
    b_ = Alloc(720);
  }
  // Rows are added to those already there, so a test that wants a new listing must clear the old
  // entries first. Kind 1 is a directory and kind 0 a file.
  void Entries(std::initializer_list<std::pair<uint32_t, std::string>> rows) {
    for (const auto& [kind, name] : rows) {
      const uint32_t e = Alloc(32);
      guest::Write32(e + kListingKind, kind);
      guest::Write32(e + kListingName, Text(name));
      TheListing().entries.push_back(e);
    }
  }
  void Frame(uint32_t pressed) {
    Pad(0, pressed);
    Lines().clear();
    Calls().clear();
    CallCdecl(sub_0009FB60, {b_});
  }
  int32_t Get(uint32_t offset) const { return static_cast<int32_t>(guest::Read32(b_ + offset)); }
  void Put(uint32_t offset, int32_t v) const {
    guest::Write32(b_ + offset, static_cast<uint32_t>(v));
  }
  // Writes the component without going through the browser, at 24 bytes per level from offset 24.
  // Nothing checks the length, so a name must stay within 23 characters.
  void Enter(const std::string& name) {
    const int32_t depth = Get(kBrowserDepth) + 1;
    WriteString(b_ + kComponentSize * static_cast<uint32_t>(depth), name);
    Put(kBrowserDepth, depth);
  }

  uint32_t b_ = 0;
};

TEST_F(Browser, PrintsTheCategoryThePathAndOneRowPerEntry) {
  Entries({{1, "models"}, {0, "a.bin"}});
  // Row 0 is the root or parent line and entries start at row 1, so 2 is the second entry, a.bin,
  // which is the one printed in the other colour.
  Put(kBrowserCursor, 2);
  Frame(0);
  EXPECT_THAT(Lines(), ElementsAre("[FFFF00FF]mode notice", "path ", "[FFFFFFFF]<root>",
                                   "[FFFFFFFF][models]", "[FF4040FF]a.bin"));
  EXPECT_EQ(Calls().front(), "cursor(140,30)");
  EXPECT_EQ(Get(kBrowserLastRow), 2);
  EXPECT_EQ(TheListing().ended, 1);

  Enter("models");
  Enter("cars");
  Frame(0);
  EXPECT_EQ(TheListing().paths.back(), "models/cars/");
  EXPECT_EQ(Lines()[1], "path models/cars/");
  EXPECT_EQ(Lines()[2], "[FFFFFFFF]..");
}

TEST_F(Browser, NothingBeyondThePathWhenTheListingDoesNotStart) {
  TheListing().starts = false;
  Put(kBrowserCategory, 2);
  Frame(kMore | kDown);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Get(kBrowserCategory), 2);
  EXPECT_EQ(Get(kBrowserCursor), 0);
  // A listing that did not start must not be ended either.
  EXPECT_EQ(TheListing().ended, 0);
}

TEST_F(Browser, CursorAndCategoryWrap) {
  Entries({{0, "a"}, {0, "b"}, {0, "c"}});
  struct Case {
    uint32_t offset;
    int32_t from;
    uint32_t pressed;
    int32_t to;
  };
  // Three entries and the parent line make rows 0 to 3, so up from 0 gives 3 and down from 3 gives
  // 0. The categories run from 0 to 2, and pressing both category buttons cancels out.
  const Case cases[] = {
      {kBrowserCategory, 0, kLess, 2},         {kBrowserCategory, 2, kMore, 0},
      {kBrowserCategory, 1, kLess | kMore, 1}, {kBrowserCursor, 0, kUp, 3},
      {kBrowserCursor, 3, kDown, 0},           {kBrowserCursor, 1, kDown, 2},
  };
  for (const Case& c : cases) {
    Put(c.offset, c.from);
    Frame(c.pressed);
    EXPECT_EQ(Get(c.offset), c.to) << c.offset << " " << c.from << " " << c.pressed;
  }
}

TEST_F(Browser, BackAndTheParentLineClimbButNeverAboveTheRoot) {
  Frame(kBack);
  EXPECT_EQ(Get(kBrowserDepth), 0);
  Enter("models");
  Put(kBrowserCursor, 0);
  Frame(kBack);
  EXPECT_EQ(Get(kBrowserDepth), 0);
  EXPECT_EQ(Get(kBrowserCursor), 0);

  Enter("models");
  Frame(kConfirm);  // confirm on the parent line
  EXPECT_EQ(Get(kBrowserDepth), 0);

  Enter("models");
  // Either button alone would climb here. Together in one frame they must still stop at depth 0.
  Frame(kConfirm | kBack);
  EXPECT_EQ(Get(kBrowserDepth), 0);
}

TEST_F(Browser, ConfirmEntersADirectoryThatFits) {
  // A component has 24 bytes, so 23 characters and the terminator just fit.
  Entries({{1, "models"}, {1, std::string(23, 'd')}, {1, std::string(24, 'e')}});
  Put(kBrowserCursor, 1);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserDepth), 1);
  EXPECT_EQ(Get(kBrowserCursor), 0);
  EXPECT_EQ(kernel::ReadCString(b_ + 24, 24), "models");

  Put(kBrowserCursor, 2);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserDepth), 2);
  EXPECT_EQ(kernel::ReadCString(b_ + 48, 24), std::string(23, 'd'));

  // A name of 24 characters does not fit a component: not entered.
  Put(kBrowserCursor, 3);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserDepth), 2);
  EXPECT_EQ(Get(kBrowserCursor), 3);
  // Offset 72 is where the third component would begin. It is still empty, so the name was refused
  // before any copying.
  EXPECT_EQ(guest::Read8(b_ + 72), 0);
}

TEST_F(Browser, NeitherTheDepthNorThePathGrowPastTheRecord) {
  Entries({{1, "x"}, {0, "f"}});
  // Component 23 fills bytes 552 to 575, and one more would start at 576, past the last level the
  // browser allows.
  for (int i = 0; i < 23; ++i) Enter("d");
  Put(kBrowserCursor, 1);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserDepth), 23);
  EXPECT_EQ(guest::Read32(b_ + kBrowserDepth), 23u) << "the depth word is not overwritten";

  // 23 levels of "d/" is 46 characters; a long file name that would pass 119 is not chosen.
  TheListing().entries.clear();
  // The first name has 74 characters and makes a path of 46 + 74 = 120, one too many. The second
  // has 73 and gives exactly 119.
  Entries({{0, std::string(119 - 46 + 1, 'f')}, {0, std::string(119 - 46, 'g')}});
  Put(kBrowserCursor, 1);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserBusy), 0);
  Put(kBrowserCursor, 2);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserBusy), 1);
  EXPECT_EQ(kernel::ReadCString(b_ + kBrowserChosen, 200).size(), 119u);
}

TEST_F(Browser, AChosenFileGoesToTheCategorysActionOnTheNextFrame) {
  Entries({{0, "a.bin"}});
  Enter("models");
  Put(kBrowserCursor, 1);
  Put(kBrowserCategory, 2);
  Frame(kConfirm);
  EXPECT_EQ(Get(kBrowserBusy), 1);
  EXPECT_EQ(kernel::ReadCString(b_ + kBrowserChosen, 120), "models/a.bin");

  const uint32_t action = Recorder("action");
  // The category is the index into this table, so only slot 2 needs a routine. It is filled before
  // the next frame, which is when the call is made.
  WriteTable(0x960848, {0, 0, action});
  Frame(0);
  EXPECT_THAT(Calls(), ElementsAre("action(" + Hex(b_) + ")"));
  // The frame that runs the action prints no rows.
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Browser, ScrollFollowsTheCurvedInputs) {
  guest::WriteF32(kPadDistanceUp, 0.5f);
  guest::WriteF32(kPadDistanceDown, 0.0f);
  guest::WriteF32(b_ + kBrowserScroll, 10.0f);
  Frame(0);
  // An input of 0.5 up against 0 down moves the scroll by 0.25 and not by 0.5. The print position
  // then takes the whole part of 10.25, shown as A in hex.
  EXPECT_EQ(guest::ReadF32(b_ + kBrowserScroll), 10.25f);
  EXPECT_EQ(Calls().at(1), "cursor(1E,A)");
}

TEST_F(Browser, StringJoinCopiesThenAppends) {
  const uint32_t dst = Alloc(64);
  EXPECT_EQ(CallCdecl(sub_0009DAF0, {dst, Text("ab/"), Text("cd")}), dst);
  EXPECT_EQ(kernel::ReadCString(dst, 64), "ab/cd");
  // The destination may also be the first source, which lets a path be extended in place.
  EXPECT_EQ(CallCdecl(sub_0009DAF0, {dst, dst, Text("!")}), dst);
  EXPECT_EQ(kernel::ReadCString(dst, 64), "ab/cd!");
}

}  // namespace
}  // namespace viewer_test
