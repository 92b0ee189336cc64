// The start-up load flow from its call to its return, over the scripted unit
// with the real step groups, wrappers and error screens.
#include <algorithm>

#include "tests/game-save-dialogs/screen_flow_fixture.h"

namespace save_dialogs_test {
namespace {

using RunList = std::vector<std::pair<uint32_t, int>>;

class StartupLoadTest : public FlowTest {
 protected:
  uint32_t Start(uint32_t keep_layer = 1) {
    free_ = FreeHeap();
    return CallCdecl(sub_000BD5E0, {keep_layer});
  }
  void ExpectCleanEnd() {
    EXPECT_EQ(FreeHeap(), free_);
    EXPECT_EQ(guest::Read32(kWorkBlock), 0u);
    EXPECT_EQ(guest::Read32(kLoadBuffer) | guest::Read32(kNewSaveBuffer), 0u);
    EXPECT_EQ(guest::Read32(kLoaderFlags) & kLoaderSaving, 0u);
    EXPECT_EQ(guest::Read32(kModalBusy), 1u);
  }
  bool Showed(uint32_t id) {
    const auto all = AllShown();
    return std::find(all.begin(), all.end(), id) != all.end();
  }
  uint32_t free_ = 0;
};

TEST_F(StartupLoadTest, LoadsAValidSaveOncePerRun) {
  StoreSave(40);
  FillImage(1);
  // Status words of the check, free space, find, close and read start, then
  // a read still pending for three frames.
  unit().statuses = {0, 0, 0, 0, 0, 2, 2, 2};
  EXPECT_EQ(Start(0), 1u);

  // Nothing in the first frame (the table reset and the work block), 15
  // while the unit is checked and opened (its 10-frame pause included), 24
  // over 22 for 30 frames (the read starts in the last, answering pending)
  // and the three frames that continue it, 26 for 60 frames, and a last
  // frame that closes.
  EXPECT_EQ(Runs(), (RunList{{0, 1}, {15, 14}, {24, 30 + 3}, {26, 60}, {0, 1}}));
  EXPECT_EQ(Shown(20), (std::vector<uint32_t>{24, 22}));
  EXPECT_EQ(log().frames[20][0].second, 8u);
  EXPECT_EQ(log().frames[20][1].second, 0u);
  EXPECT_EQ(log().loader_steps, log().Frames());
  EXPECT_EQ(unit().Calls(unit::kReset), 1);

  StoreSave(40);
  const std::vector<uint8_t> saved(unit().stored.begin(), unit().stored.begin() + kSaveImageBytes);
  EXPECT_EQ(Image(), saved);
  EXPECT_EQ(guest::Read32(kUnitStamp), 0x5EEDu);
  EXPECT_EQ(log().layer_setups, 1);
  EXPECT_EQ(log().mode_starts, 1);
  EXPECT_EQ(log().layer_teardowns, 1);
  ExpectCleanEnd();

  // A second call draws nothing at all.
  ClearLog();
  EXPECT_EQ(Start(0), 0u);
  EXPECT_EQ(log().Frames(), 0);
  EXPECT_TRUE(AllShown().empty());
  EXPECT_EQ(log().layer_setups, 0);
}

TEST_F(StartupLoadTest, CallersLayerIsLeftAlone) {
  StoreSave(2);
  EXPECT_EQ(Start(1), 1u);
  EXPECT_EQ(log().layer_setups + log().mode_starts + log().layer_teardowns, 0);
  ExpectCleanEnd();
}

TEST_F(StartupLoadTest, PathsEndInTheirScreens) {
  enum Setup { kValid, kNoUnit, kWrongSum, kNoSave, kNoRoom, kNoSaveRecord, kUnitFailed };
  struct Case {
    const char* what;
    Setup setup;
    uint32_t pad;
    std::vector<uint32_t> must_show;
    int creates;
    bool loaded;
  };
  const uint32_t yes = kPadYes | kPadConfirm, no = kPadNo | kPadConfirm;
  const Case cases[] = {
      {"no unit", kNoUnit, kPadConfirm, {17, 56, 13}, 0, false},
      {"wrong sum", kWrongSum, kPadConfirm, {64, 54}, 0, false},
      {"unit holds no save record", kNoSaveRecord, kPadConfirm, {64, 54}, 0, false},
      {"no save, declined", kNoSave, no, {37, 3}, 0, false},
      {"no save, created", kNoSave, yes, {37, 36, 29, 31}, 1, false},
      {"no save and no room", kNoRoom, kPadConfirm, {59, 55, 6}, 0, false},
      // A failed check offers the unit operation; after it the flow starts
      // over and loads.
      {"repaired, then loaded", kUnitFailed, yes, {47, 52, 41, 43, 24, 26}, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    FillImage(1);
    const std::vector<uint8_t> before = Image();
    StoreSave(50);
    switch (c.setup) {
      case kNoUnit:
        RemoveUnit();
        break;
      case kWrongSum:
        unit().stored[100] ^= 1;
        break;
      case kNoSave:
        unit().statuses = {0, 0, 16};  // check, free space, find
        break;
      case kNoRoom:
        unit().statuses = {0, 0, 16, 18};  // and the free-space refresh
        break;
      case kNoSaveRecord:
        guest::Write32(unit().unit_record + 0x38, 0xFFFFFFFF);
        break;
      case kUnitFailed:
        unit().statuses = {13};  // the check
        break;
      case kValid:
        break;
    }
    log().pad = [p = c.pad](int) { return p; };
    EXPECT_EQ(Start(), 1u) << c.what;
    for (uint32_t id : c.must_show) EXPECT_TRUE(Showed(id)) << c.what << " " << id;
    EXPECT_EQ(unit().Calls(unit::kCreateSave), c.creates) << c.what;
    EXPECT_EQ(unit().Calls(unit::kDeleteSave), 0) << c.what;
    EXPECT_EQ(Image() != before, c.loaded) << c.what;
    ExpectCleanEnd();
  }
}

TEST_F(StartupLoadTest, NoWorkBlockShowsItsNoticeThenCloses) {
  InitHeap(0x8000);
  EXPECT_EQ(Start(), 1u);
  EXPECT_EQ(Runs(), (RunList{{0, 1}, {27, 60}, {0, 1}}));
  EXPECT_EQ(unit().Calls(unit::kCheck), 0);
  ExpectCleanEnd();
}

TEST_F(StartupLoadTest, NoRoomForTheRecordLetsALaterCallTry) {
  InitHeap(0x8000);
  while (CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 16}) != 0) {
  }
  EXPECT_EQ(CallCdecl(sub_000BD5E0, {1}), 0u);
  EXPECT_EQ(guest::Read32(kModalBusy), 0u);
  EXPECT_EQ(log().Frames(), 0);
}

}  // namespace
}  // namespace save_dialogs_test
