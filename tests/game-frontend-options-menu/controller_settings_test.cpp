// The controller settings screen over guest memory: two ports on the
// button page, joining and leaving by the pads, cursors, defaults, closing
// and the pad layer mode.
#include "game/frontend/options/option_pages.h"
#include "game/pads/pad_words.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

namespace menu_test {
namespace {

// Runs the controller settings' reset and frame step on a menu record in guest memory and checks
// the words they leave there. A test sets the pads, player count, mode and phase, builds the
// record with Settings and calls Step once per frame. Input comes from two places: a port's own
// pad words, and the combined pad words, through which the cancel arrives. In the flags word 4
// means port 0 is in, 8 that port 1 is in and 2 that the screen is closing, so 0xC is both ports
// in and 0xE is both in while closing.
constexpr uint32_t kPlayers = 0x955200, kMode = 0x9C18F0, kPhase = 0x9C18EC;
constexpr uint32_t kFlags = 264, kPanels = 248, kDefaultsTrack = 256, kLeaveTrack = 260;
constexpr uint32_t kCursor = 272, kDelay = 288, kRepeat = 304;
constexpr uint32_t kNoPad = 0xFFFFFFFF;

// Byte offsets used from the port's repeat word: 0 cursor steps, 4 held buttons, 8 new presses, 24
// the pad itself, where all ones means no pad.
uint32_t PadWord(uint32_t port, uint32_t word) {
  return pads::PlayerState(port) + pads::word::kRepeat + word;
}

class ControllerSettingsTest : public MenuTest {
 protected:
  // The base SetUp zeroes the mode, phase and player count words, so it must run before the
  // one-player start is written here.
  void SetUp() override {
    MenuTest::SetUp();
    guest::Write32(kMode, 0);
    guest::Write32(kPhase, 0);
    Plug(0, true);
    Plug(1, false);
    guest::Write32(kPlayers, 1);
  }
  static void Plug(uint32_t port, bool pad) { guest::Write32(PadWord(port, 24), pad ? 0 : kNoPad); }
  // Port pad words: cursor steps and new presses.
  static void PortPads(uint32_t port, uint32_t steps, uint32_t pressed) {
    guest::Write32(PadWord(port, 0), steps);
    guest::Write32(PadWord(port, 8), pressed);
  }
  // Starts with no port in. The two tracks get different values so that a test can tell from an
  // item's track cursor whether leaving (0x6000) or defaults (0x6100) was started.
  uint32_t Settings(uint32_t row0 = 2, uint32_t row1 = 2) {
    const uint32_t m = PortMenu(row0, row1);
    guest::Write32(m + kFlags, 0);
    guest::Write32(m + kLeaveTrack, 0x6000);
    guest::Write32(m + kDefaultsTrack, 0x6100);
    return m;
  }
  uint32_t Step(uint32_t menu) { return CallCdecl(sub_000872D0, {menu, 0}); }
  static uint32_t Cursor(uint32_t m, uint32_t p) { return At(m, kCursor + 4 * p); }
  // Reads 4 for a port that is in and 5 for one that was taken out.
  static uint32_t Layer(uint32_t m, uint32_t p) { return F(At(m, kPanels + 4 * p), field::kLayer); }
};

TEST_F(ControllerSettingsTest, ResetPutsBothCursorsOnTheFirstItemForOnePlayer) {
  const uint32_t m = Settings(7, 9);
  guest::Write32(kPlayers, 2);
  // Fills every word from the flags up to the last repeat delay with a value the reset would not
  // leave, so each expected word must have been written by it.
  for (uint32_t o = kFlags; o < 320; o += 4) guest::Write32(m + o, 0x55);
  EXPECT_EQ(CallCdecl(sub_00087250, {m, 0}), 0u);
  EXPECT_EQ(guest::Read32(kPlayers), 1u);
  EXPECT_EQ(At(m, 268), 2u);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(Cursor(m, p), 2u);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(At(m, kRepeat + 4 * p), 0u);
  // The button page slid in: its delays and the port it found a pad on.
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(At(m, kDelay + 4 * p), 20u);
  EXPECT_EQ(At(m, kFlags), 4u);
  // Word 8 is item 2 of port 0, which lands at 48 + 24 * 2 = 96.
  EXPECT_EQ(F(At(m, 8), field::kTargetY), Fixed(48 + 24 * 2));
  EXPECT_EQ(F(At(m, 8), field::kColour), kOrange);
}

TEST_F(ControllerSettingsTest, ACursorNeverRestsOnItemNine) {
  struct Case {
    uint32_t from, steps, to;
  };
  // The steps 0x1 and 0x10000 go up, 0x2 and 0x20000 go down, and up wins when both are set, so
  // 0x30003 takes 5 to 4. Item 9 is jumped from either side (8 to 10, 10 to 8), and the ends wrap
  // between 2 and 12.
  for (const Case c : {Case{8, 0x20002, 10}, Case{10, 0x10001, 8}, Case{2, 0x10001, 12},
                       Case{12, 0x20002, 2}, Case{5, 0x20000, 6}, Case{5, 0x30003, 4}}) {
    const uint32_t m = Settings(c.from);
    PortPads(0, c.steps, 0);
    EXPECT_EQ(Step(m), 1u);
    EXPECT_EQ(Cursor(m, 0), c.to) << c.from << " " << c.steps;
    EXPECT_EQ(F(At(m, 4 * c.to), field::kColour), kOrange) << c.from;
  }
}

TEST_F(ControllerSettingsTest, TheRepeatDelayHoldsTheCursorButNotTheButtons) {
  const uint32_t m = Settings(5);
  // The delay drops from 2 to 1 and the down step is ignored in this frame. Without that the
  // cursor could move to 6 before the cancel sends it to 12.
  guest::Write32(m + kRepeat, 2);
  PortPads(0, 0x20002, 0);
  guest::Write32(pads::combined::kPressed, 0x200);
  EXPECT_EQ(Step(m), 1u);
  EXPECT_EQ(At(m, kRepeat), 1u);
  EXPECT_EQ(Cursor(m, 0), 12u);  // the cancel still ran
}

TEST_F(ControllerSettingsTest, StartHeldOnPortOneInPhaseZeroMakesTwoPlayers) {
  Plug(1, true);
  const uint32_t m = Settings();
  EXPECT_EQ(Step(m), 1u);
  EXPECT_EQ(At(m, kFlags), 4u);  // port 1 waits for a second player
  EXPECT_EQ(Layer(m, 0), 4u);

  // Start goes into the held word, not the new presses, so it still counts when the phase changes
  // between the two steps below.
  guest::Write32(PadWord(1, 4), 0x10);
  // With the same button held, phase 3 leaves the player count at 1; only the return to phase 0
  // lets port 1 join.
  guest::Write32(kPhase, 3);
  Step(m);
  EXPECT_EQ(guest::Read32(kPlayers), 1u);
  guest::Write32(kPhase, 0);
  Step(m);
  EXPECT_EQ(guest::Read32(kPlayers), 2u);
  EXPECT_EQ(At(m, kFlags), 0xCu);
  EXPECT_EQ(Layer(m, 1), 4u);
}

TEST_F(ControllerSettingsTest, UnpluggingPortOneTakesItOutAndLeavesPortZero) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  const uint32_t m = Settings();
  Step(m);
  EXPECT_EQ(At(m, kFlags), 0xCu);
  Plug(1, false);
  Step(m);
  EXPECT_EQ(At(m, kFlags), 4u);
  EXPECT_EQ(Layer(m, 1), 5u);
  EXPECT_EQ(Layer(m, 0), 4u);
  // Port 0 goes on being served.
  PortPads(0, 0x20002, 0);
  Step(m);
  EXPECT_EQ(Cursor(m, 0), 3u);
}

TEST_F(ControllerSettingsTest, InAMatchAPortOutOfPlayIsTakenOut) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  guest::Write32(kMode, 3);
  guest::Write32(kPhase, 2);
  // The play state is one byte per port, 368 bytes apart, and the object table has one word per
  // port.
  guest::Write8(0x9C1984, 2);        // port 0 plays
  guest::Write8(0x9C1984 + 368, 0);  // port 1 does not, and has no object
  guest::Write32(0x9C1F48 + 4, 0);
  const uint32_t m = Settings();
  // Both ports are marked as in beforehand, so the step has to remove port 1: 0xC becomes 4. Its
  // pad is still plugged in, so the match state alone decides.
  guest::Write32(m + kFlags, 0xC);
  Step(m);
  EXPECT_EQ(At(m, kFlags), 4u);
  EXPECT_EQ(Layer(m, 1), 5u);
}

TEST_F(ControllerSettingsTest, EitherPlayersCancelClosesBoth) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  const uint32_t m = Settings(4, 6);
  guest::Write32(pads::combined::kPressed, 0x20);
  EXPECT_EQ(Step(m), 1u);
  EXPECT_EQ(Cursor(m, 0), 12u);
  EXPECT_EQ(Cursor(m, 1), 6u);
  // Port 0 is served first and its cancel sets both delays to 24. Port 1's turn in the same frame
  // then counts its own down to 23.
  EXPECT_EQ(At(m, kFlags) & 2, 2u);
  EXPECT_EQ(At(m, kDelay), 24u);
  EXPECT_EQ(At(m, kDelay + 4), 23u);  // port 1 counted this frame already
  EXPECT_EQ(F(At(m, 48), field::kTrackCursor), 0x6000u);
  EXPECT_EQ(MenuSoundsOf().front(), 5);
  guest::Write32(pads::combined::kPressed, 0);
  int frames = 0;
  while (Step(m) == 1) ASSERT_LT(++frames, 100);
  // Port 1 counted its delay in the cancelling frame, so it ends the screen
  // one frame before port 0 would.
  EXPECT_EQ(frames, 23);
  EXPECT_EQ(At(m, kFlags) & 2, 0u);
  EXPECT_EQ(Seen().broadcasts.back(), 0x200000u);
  EXPECT_EQ(Seen().broadcast_parameters.back(), 1u);
  EXPECT_GE(static_cast<int32_t>(F(At(m, 4), field::kTargetY)), 480 << 16);

  // With port 0 busy, port 1 takes the cancel.
  const uint32_t n = Settings(4, 6);
  guest::Write32(n + kFlags, 0xC);
  // A running delay keeps port 0 from taking input, so its cursor stays on 4. Port 1's items start
  // 52 bytes after port 0's, which makes 52 + 48 its item 12.
  guest::Write32(n + kDelay, 5);
  guest::Write32(pads::combined::kPressed, 0x200);
  Step(n);
  EXPECT_EQ(Cursor(n, 0), 4u);
  EXPECT_EQ(Cursor(n, 1), 12u);
  EXPECT_EQ(F(At(n, 52 + 48), field::kTrackCursor), 0x6000u);
}

// Unlike the cancel, a confirm on item 12 returns before port 1 is served: its down step is not
// taken, its cursor stays on 3 and its delay is still the full 24.
TEST_F(ControllerSettingsTest, ConfirmOnTheLeaveItemEndsTheFramesWorkAtOnce) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  const uint32_t m = Settings(12, 3);
  guest::Write32(m + kFlags, 0xC);
  PortPads(0, 0, 0x400);
  PortPads(1, 0x20002, 0);
  EXPECT_EQ(Step(m), 1u);
  EXPECT_EQ(Cursor(m, 1), 3u);
  EXPECT_EQ(At(m, kDelay), 24u);
  EXPECT_EQ(At(m, kDelay + 4), 24u);
  EXPECT_EQ(At(m, kFlags), 0xEu);
  EXPECT_EQ(F(At(m, 48), field::kTrackCursor), 0x6000u);
  EXPECT_EQ(MenuSoundsOf(), (std::vector<int32_t>{6}));
}

TEST_F(ControllerSettingsTest, DefaultsResetOnlyThatPort) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  // Both ports start from the same values, so a reset that reached port 0 as well would show in
  // the comparison below.
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t w = 0; w < 9; ++w) SetWord16(work::Button(p, w), 6);
  const uint32_t m = Settings(11, 11);
  guest::Write32(m + kFlags, 0xC);
  PortPads(1, 0, 0x100);
  EXPECT_EQ(Step(m), 1u);
  const int32_t defaults[] = {1, 2, 0, 3, 4, 5, 6, 7, 0};
  for (uint32_t w = 0; w < 9; ++w) {
    EXPECT_EQ(Word16(work::Button(1, w)), defaults[w]) << w;
    EXPECT_EQ(Word16(work::Button(0, w)), 6) << w;
  }
  // Defaults give the pressing port a short delay of 6 and leave the closing flag clear, so the
  // screen stays open. The item whose track starts is port 1's item 11, at 52 + 44.
  EXPECT_EQ(At(m, kDelay + 4), 6u);
  EXPECT_EQ(At(m, kDelay), 0u);
  EXPECT_EQ(F(At(m, 52 + 44), field::kTrackCursor), 0x6100u);
  EXPECT_EQ(At(m, kFlags), 0xCu);
  EXPECT_EQ(MenuSoundsOf(), (std::vector<int32_t>{6}));
}

TEST_F(ControllerSettingsTest, LeftAndRightStepThePortsOwnItem) {
  Plug(1, true);
  guest::Write32(kPlayers, 2);
  // Item 10 steps the word 16 bytes into the port's button settings; both ports start at 0, so
  // only port 1 may become 1.
  SetWord16(work::Button(1, 0) + 16, 0);
  SetWord16(work::Button(0, 0) + 16, 0);
  const uint32_t m = Settings(10, 10);
  guest::Write32(m + kFlags, 0xC);
  PortPads(1, 0x80000, 0);
  EXPECT_EQ(Step(m), 1u);
  EXPECT_EQ(Word16(work::Button(1, 0) + 16), 1);
  EXPECT_EQ(Word16(work::Button(0, 0) + 16), 0);
  // Switching the value from 0 to 1 also starts one vibration.
  EXPECT_EQ(Seen().vibration_starts, (std::vector<std::vector<uint32_t>>{{1, 0, 60}}));
}

TEST_F(ControllerSettingsTest, PadLayerModeFollowsPadsAndPlayers) {
  struct Case {
    uint32_t pads, players, delay0, delay1, phase;
    bool closing;
    std::vector<uint32_t> modes;
  };
  // In phase 0 a delay of 1 runs out in this frame and sets the mode: 3 with two pads and two
  // players, otherwise 1. Longer delays set nothing. Closing adds a 0 after that, so delays of 1
  // and 5 while closing give 3, then 0. Phases 1 and 4 leave the mode alone.
  const Case cases[] = {{2, 2, 1, 0, 0, false, {3}},   {2, 1, 0, 1, 0, false, {1}},
                        {1, 2, 1, 0, 0, false, {1}},   {2, 2, 2, 3, 0, false, {}},
                        {2, 2, 1, 1, 4, false, {}},    {2, 2, 5, 5, 0, true, {0}},
                        {2, 2, 1, 5, 0, true, {3, 0}}, {2, 2, 5, 5, 1, true, {}}};
  for (const Case& c : cases) {
    Seen() = PageCalls{};
    // The pad count comes from the recorder and not from the port words, so two pads can be
    // reported although SetUp leaves port 1 unplugged.
    Heard().pads = c.pads;
    guest::Write32(kPlayers, c.players);
    guest::Write32(kPhase, c.phase);
    const uint32_t m = Settings();
    guest::Write32(m + kDelay, c.delay0);
    guest::Write32(m + kDelay + 4, c.delay1);
    if (c.closing) guest::Write32(m + kFlags, 2);
    Step(m);
    EXPECT_EQ(Seen().layer_modes, c.modes)
        << c.pads << c.players << c.delay0 << c.delay1 << c.phase << c.closing;
  }
}

}  // namespace
}  // namespace menu_test
