// From the main menu's entry 10 through the options menu, the general page
// and the sound page and out again, every frame through the routines the
// script calls: the main menu step, then the options dispatcher. Everything
// of the options is real; sound, the save-data flow and the pad count are
// recorders.
#include <functional>

#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/screens.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

namespace menu_test {
namespace {

namespace screen = frontend::screen;

constexpr uint32_t kOptionsB = 0x9BFAE0;
constexpr uint32_t kGeneralHome = kOptionsB + 4;  // the general page's first item
constexpr uint32_t kSaveOnLeaveB = 0x9BFAFC, kDirty = 0x9C1FC0;

class EndToEndTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Table(0x888C4, {0x8866A, 0x88675, 0x88684, 0x88693, 0x8869E, 0x886AD, 0x886B9, 0x886C5, 0x886D1,
                    0x88785, 0x887B6});
    Bounds(0x1461BC, 1, 0, 7);
  }
  uint32_t MainMenu(uint32_t record) { return CallCdecl(sub_000883B0, {record, 0}); }
  // Options frames without pads until `done`; how many ran.
  int FramesUntil(uint32_t record, const std::function<bool()>& done, int most = 100) {
    int frames = 0;
    Pads(0, 0);
    while (!done() && frames < most) {
      EXPECT_EQ(Frame(record), 1u);
      ++frames;
    }
    EXPECT_TRUE(done()) << "not within " << most << " frames";
    return frames;
  }
  // One options frame on these pads.
  uint32_t Press(uint32_t record, uint32_t steps, uint32_t pressed) {
    Pads(steps, pressed);
    const uint32_t result = Frame(record);
    Pads(0, 0);
    return result;
  }
  static uint32_t SubState(uint32_t record) { return At(record, page::kPage); }
  static uint32_t Cursor(uint32_t record) { return At(record, page::kCursorRow); }
  static bool Idle(uint32_t record) {
    return At(record, page::kCountdown) == 0 && At(record, page::kInputDelay) == 0;
  }
  // From the main menu's entry 10 to the options menu, ready for input.
  uint32_t OpenOptions() {
    const uint32_t s = OptionsScreen();
    guest::Write32(s + screen::kCursor, 10);
    guest::Write32(s + screen::kChosenTrack, 0x5200);
    Pads(0, frontend::kPadConfirm);
    EXPECT_EQ(MainMenu(s), 5u);
    Pads(0, 0);
    for (int f = 0; f < 40; ++f) EXPECT_EQ(MainMenu(s), 5u) << f;
    EXPECT_EQ(MainMenu(s), 1u);  // the options opened
    EXPECT_EQ(SubState(s), 0u);
    EXPECT_EQ(Cursor(s), 1u);
    EXPECT_EQ(FramesUntil(s, [&] { return Idle(s); }), 20);
    return s;
  }
  // Confirm on the menu's cursor entry and wait out its delay.
  void Choose(uint32_t s, uint32_t sub_state) {
    EXPECT_EQ(Press(s, 0, frontend::kPadConfirm), 1u);
    FramesUntil(
        s, [&] { return SubState(s) == sub_state; }, 30);
  }
};

TEST_F(EndToEndTest, AGeneralValueSteppedIsStoredAndSavedOnLeaving) {
  guest::Write16(kGeneralHome, 2);
  guest::Write16(kSaveOnLeaveB, 1);
  const uint32_t s = OpenOptions();

  Choose(s, 1);
  EXPECT_EQ(Cursor(s), 1u);
  FramesUntil(s, [&] { return Idle(s); });
  EXPECT_EQ(Press(s, 0x80008, 0), 1u);
  EXPECT_EQ(Word16(work::kGeneral), 3);
  EXPECT_EQ(guest::Read16(kGeneralHome), 2);  // stored only when the page closes

  FramesUntil(s, [&] { return Idle(s); });
  EXPECT_EQ(Press(s, 0, frontend::kPadCancel), 1u);
  FramesUntil(
      s, [&] { return SubState(s) == 0; }, 30);
  EXPECT_EQ(Cursor(s), 1u);
  EXPECT_EQ(guest::Read16(kGeneralHome), 3);
  EXPECT_TRUE(Heard().save_flows.empty());

  FramesUntil(s, [&] { return Idle(s); });
  EXPECT_EQ(Press(s, 0, frontend::kPadCancel), 1u);
  EXPECT_EQ(Cursor(s), 6u);
  Pads(0, 0);
  int frames = 0;
  uint32_t result;
  while ((result = Frame(s)) == 1 && frames < 40) ++frames;
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(frames, 24);
  EXPECT_EQ(guest::Read16(kGeneralHome), 3);
  EXPECT_EQ(guest::Read32(kDirty), 1u);
  EXPECT_EQ(Heard().save_flows, (std::vector<uint32_t>{1}));
  EXPECT_EQ(At(s, page::kFlags) & 8, 8u);
  // The drum came back.
  EXPECT_EQ(At(s, screen::kDelay), 20u);
}

TEST_F(EndToEndTest, TheSoundPageClosesOnCancelWhenItsBankContainerWillNotOpen) {
  Recorded().open_result = -1;
  guest::Write16(kSaveOnLeaveB, 0);
  const uint32_t s = OpenOptions();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Press(s, frontend::kPadDown, 0), 1u);
  EXPECT_EQ(Cursor(s), 3u);
  Choose(s, 3);
  FramesUntil(s, [&] { return Idle(s); });

  // Down to the group item (passing over item 4), another group chosen,
  // then down onto the effect test, which schedules the group's banks.
  while (Cursor(s) != 5) {
    ASSERT_EQ(Press(s, frontend::kPadDown, 0), 1u);
    FramesUntil(s, [&] { return Idle(s); });
    ASSERT_NE(Cursor(s), 4u);
  }
  SetWord16(work::kSoundBank, 3);
  EXPECT_EQ(Press(s, frontend::kPadDown, 0), 1u);
  EXPECT_EQ(Cursor(s), 6u);
  EXPECT_EQ(At(s, page::kFlags) & 1, 1u);
  FramesUntil(
      s, [&] { return (At(s, page::kFlags) & 1) == 0; }, 10);
  EXPECT_NE(harness::LogText().find("could not be opened"), std::string::npos);
  EXPECT_TRUE(Recorded().bank_loads.empty());

  FramesUntil(s, [&] { return Idle(s); });
  EXPECT_EQ(Press(s, 0, frontend::kPadCancel), 1u);
  FramesUntil(
      s, [&] { return SubState(s) == 0; }, 30);
  EXPECT_EQ(Cursor(s), 3u);
  EXPECT_EQ(Word16(work::kBankCount), 0);
}

}  // namespace
}  // namespace menu_test
