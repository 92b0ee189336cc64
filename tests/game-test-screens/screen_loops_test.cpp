// The two test screens' frame loops and the movie test's step and menu.
#include "runtime/cpu/guest_call.h"
#include "tests/game-test-screens/screens_fixture.h"

namespace {

using namespace game::test_screens;
using namespace screens_test;

constexpr uint32_t kExtraPassByte = 0x9C3FA3;

class ScreenLoops : public ScreensTest {
 protected:
  // The updates between two drawn frames, one count per drawn frame.
  std::vector<uint32_t> PadUpdatesPerFrame() {
    std::vector<uint32_t> out{0};
    for (const Call& c : W().calls) {
      if (c.routine == 0x7B7E0) ++out.back();
      if (c.routine == 0x79220) out.push_back(0);
    }
    out.pop_back();
    return out;
  }
  size_t Count(uint32_t routine) { return CallsOf(routine).size(); }
};

TEST_F(ScreenLoops, TheMovieTestLeavesTheFrameAfterTheBackButton) {
  guest::Write8(kExtraPassByte, 0);
  W().pressed = {0, 0, kBackButton, 0};
  EXPECT_EQ(CallCdecl(sub_000C4950, {0}), 0xFFFFFFFFu);
  // Set-up, running, back pressed (state 240), then the leaving frame.
  EXPECT_EQ(Count(0x79220), 4u);
  EXPECT_EQ(CallsOf(0xC2CF0), (std::vector<std::vector<uint32_t>>{{0x300, 6, 0x7F00, 0}}));
  EXPECT_EQ(guest::Read32(kPageWord), 0u);
  EXPECT_EQ(Count(0x79480), 1u);
  EXPECT_EQ(Count(0xB5AF0), 1u);
  EXPECT_EQ(Count(0xBA2B0), 1u);
}

TEST_F(ScreenLoops, ExtraPassesComeBeforeEveryDrawnMovieTestFrame) {
  guest::Write8(kExtraPassByte, 3);
  // Pressed on the second frame's screen pass: the extra passes' own pad
  // words are overwritten before the screen looks.
  W().pressed = {0, 0, 0, 0, 0, 0, 0, kBackButton, 0};
  CallCdecl(sub_000C4950, {0});
  EXPECT_EQ(PadUpdatesPerFrame(), (std::vector<uint32_t>{4, 4, 4}));
  // The loader step once per drawn frame, after the extra passes.
  EXPECT_EQ(Count(0x78D70), 3u);
}

TEST_F(ScreenLoops, TheSoundTestRunsOneUpdatePassPerDrawnFrame) {
  guest::Write8(kExtraPassByte, 3);
  W().pressed = {0, kBackButton, 0};
  EXPECT_EQ(CallCdecl(sub_000C3D80, {0}), 0xFFFFFFFFu);
  EXPECT_EQ(PadUpdatesPerFrame(), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(guest::Read32(kExtraUpdates), 0u);
  EXPECT_EQ(Count(0xC1880), 1u);  // the screen's leaving steps ran
}

TEST_F(ScreenLoops, MovieTestMenu) {
  CallCdecl(sub_000C48A0, {record(), 0});  // set-up
  EXPECT_EQ(guest::Read32(record() + 8), 0xC47C0u);
  EXPECT_EQ(guest::Read8(record() + 6), 1u);
  W().calls.clear();
  W().step = 120;
  guest::Write32(kPadPressed, 0x110 | 0x400 | 0x800);
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 1}), 0u);
  EXPECT_EQ(CallsOf(0x7A610)[0], (std::vector<uint32_t>{record() + kMovieNumber, 0, 99, 1}));
  EXPECT_EQ(CallsOf(0xC3E40), (std::vector<std::vector<uint32_t>>{{99, 0, 1}}));
  EXPECT_EQ(CallsOf(0xC2CF0),
            (std::vector<std::vector<uint32_t>>{{515, 99, 0, 0}, {512, 99, 0, 0}}));
  EXPECT_EQ(Count(0xC20B0), 1u);

  W().calls.clear();
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 257}), 0u);
  EXPECT_EQ(CallsOf(0x75ED0)[0][0], 0x14A164u);
  EXPECT_EQ(CallsOf(0x75ED0)[0][1], 99u);
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 256}), 0u);
  EXPECT_EQ(CallsOf(0x75ED0)[1][0], 0x14A16Cu);
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 511}), 0u);
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 2}), 1u);
  EXPECT_EQ(CallCdecl(sub_000C47C0, {record(), 0x10001}), 0u);  // a 16-bit code
  EXPECT_EQ(CallCdecl(sub_000C48A0, {record(), 4}), 0u);        // other messages: nothing
}

}  // namespace
