// The game-state reset, the option records' defaults and their application,
// and the run-time library's precision control the main starts with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/files/loader_flags.h"
#include "game/main/game_main.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/guest_test.h"

// Calls the routines directly on guest memory, without running the main. The reset and defaults
// tests first fill their target with 0xAA, so a field that still reads 0xAA was not written, and
// the gaps are checked as well as the values. Routines called from the ones under test are fakes
// that append their name and arguments to g_trace, which SetUp empties for each test.
GUEST_DECLARE(000E3FA7);

using modes_test::g_trace;
using namespace game::main;

RECORDING_FAKE(0007B5C0, "vibration", 2, 0)
RECORDING_FAKE(00052F40, "options extra", 1, 0)
RECORDING_FAKE(000C1A30, "stream volume", 1, 0)
RECORDING_FAKE(000C1AB0, "effects volume", 1, 0)
RECORDING_FAKE(0003FB60, "apply to set-up", 1, 0)
RECORDING_FAKE(0005A6E0, "ranking tables", 1, 0)

namespace {

class GameStateTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_trace.clear();
  }
};

TEST_F(GameStateTest, TheResetClearsBothBlocksAndSetsTheirStartValues) {
  // The fill starts 16 bytes before the first block at 0x9BFAA0 and runs past 0x9C0EB4, so a clear
  // that goes too far on either side loses its 0xAA and is noticed.
  guest::Fill(0x9BFA90, 0xAA, 0x9C0EC0 - 0x9BFA90);
  CallCdecl(sub_0007C0E0);
  EXPECT_EQ(guest::Read32(0x9BFA9C), 0xAAAAAAAAu);  // before the first block
  EXPECT_EQ(guest::Read32(0x9BFAE0), 0xAAAAAAAAu);  // the options between the blocks
  EXPECT_EQ(guest::Read32(0x9BFB3C), 0xAAAAAAAAu);
  EXPECT_EQ(guest::Read32(0x9C0EB4), 0xAAAAAAAAu);  // after the second block
  const std::vector<std::pair<uint32_t, uint32_t>> words = {
      {0x9BFAA0, 4}, {0x9BFAA4, 1}, {0x9BFAA8, 0}, {0x9BFAAC, 0},
      {0x9BFADC, 0}, {0x9BFB84, 0}, {0x9BFB8C, 0}, {0x9C0EA0, 0},
      {0x9C0EA4, 1}, {0x9C0EA8, 1}, {0x9C0EAC, 0}, {game::files::kLoaderFlags, 0},
      {0x9C0E9C, 0}};
  for (auto [address, value] : words)
    EXPECT_EQ(guest::Read32(address), value) << std::hex << address;
  // Twelve floats as three rows of four: i % 5 == 0 holds for 0, 5 and 10, the diagonal, so this
  // is an identity matrix with a zero last column.
  for (uint32_t i = 0; i < 12; ++i)
    EXPECT_EQ(guest::ReadF32(0x9BFB40 + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(GameStateTest, TheOptionDefaultsFillTheirFieldsAndLeaveTheRest) {
  const uint32_t b = Scratch(), a = Scratch() + 0x100;
  guest::Fill(b, 0xAA, 0x60);
  guest::Fill(a, 0xAA, 0x40);
  CallCdecl(sub_0007C150, {b});
  CallCdecl(sub_0007C2E0, {a});
  EXPECT_EQ(g_trace, (std::vector<std::string>{"options extra 0", "ranking tables 0"}));
  const int16_t b16[] = {3, 0, 100, 100, 100, 1, 1, 1, 1, 1, 1, 1, 0};  // +4..+28
  for (uint32_t i = 0; i < 13; ++i)
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(b + 4 + 2 * i)), b16[i]) << i;
  EXPECT_EQ(guest::Read32(b), 0u);
  // +30 lies between the halfwords ending at +28 and the word at +32. It keeps its fill, so the
  // routine sets single fields and does not clear the whole record.
  EXPECT_EQ(guest::Read16(b + 30), 0xAAAAu);
  for (uint32_t offset : {32u, 36u, 40u, 44u, 84u}) EXPECT_EQ(guest::Read32(b + offset), 0u);
  const int16_t from_48[] = {3, 2, 3, 2, 3, 1, 128, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 18; ++i)
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(b + 48 + 2 * i)), from_48[i]) << 48 + 2 * i;
  EXPECT_EQ(guest::Read16(b + 88), 0u);
  EXPECT_EQ(guest::Read16(b + 90), 0u);
  EXPECT_EQ(guest::Read32(b + 92), 0xAAAAAAAAu);

  EXPECT_EQ(guest::Read16(a), 2u);
  EXPECT_EQ(guest::Read8(a + 2), 9u);
  EXPECT_EQ(guest::Read8(a + 3), 0u);
  EXPECT_EQ(guest::Read32(a + 4), 508u);
  EXPECT_EQ(guest::Read16(a + 8), 0u);
  EXPECT_EQ(guest::Read16(a + 10), 10u);
  for (uint32_t offset = 12; offset < 20; offset += 2)
    EXPECT_EQ(guest::Read16(a + offset), 0xAAAAu);
  for (uint32_t offset = 20; offset < 28; offset += 2) EXPECT_EQ(guest::Read16(a + offset), 1u);
  for (uint32_t offset = 28; offset < 44; offset += 2) EXPECT_EQ(guest::Read16(a + offset), 0u);
  EXPECT_EQ(guest::Read16(a + 44), 0xAAAAu);
  EXPECT_EQ(guest::Read16(a + 46), 1u);
}

TEST_F(GameStateTest, ApplyingOptionsPassesVibrationAndVolumesOn) {
  const uint32_t b = Scratch();
  guest::Write16(b + 6, 9);
  guest::Write16(b + 10, 80);
  // The 16-bit volume is sign-extended on its way out: 0xFFFF arrives as FFFFFFFF. The 80 at +10
  // shows as 50 because the trace is hexadecimal.
  guest::Write16(b + 12, 0xFFFF);
  guest::Write16(b + 72, 1);
  guest::Write16(b + 74, 0);
  CallCdecl(sub_0007C260, {b});
  EXPECT_EQ(g_trace, (std::vector<std::string>{"apply to set-up " + modes_test::Hex(b),
                                               "vibration 0 1", "vibration 1 0",
                                               "stream volume FFFFFFFF", "effects volume 50"}));
  // The 9 stored at +6 is gone: applying the options also writes to the caller's record.
  EXPECT_EQ(guest::Read16(b + 6), 0u);
}

TEST_F(GameStateTest, ThePrecisionControlSetsOnlyThePrecisionField) {
  // bits and mask use the run-time library's encoding: under 0x30000, 0 means extended, 0x10000
  // double and 0x20000 single, which the x87 word holds in bits 8 and 9 as 3, 2 and 0. So 0x07F
  // with bits 0 and mask 0x30000 becomes 0x37F.
  struct Case {
    uint16_t before;
    uint32_t bits, mask;
    uint16_t after;
  } cases[] = {
      {0x27F, 0x30000, 0x20000, 0x07F},  // the game's own call: single precision
      {0xE7F, 0x30000, 0x20000, 0xC7F},  // rounding and masks are kept
      {0x07F, 0x10000, 0x30000, 0x27F}, {0x07F, 0, 0x30000, 0x37F},
      {0x37F, 0x20000, 0x10000, 0x37F},  // the mask decides what changes
      {0x27F, 0x20000, 0x0FFFF, 0x27F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    ctx().fpu_control = c.before;
    CallCdecl(sub_000E3FA7, {c.bits, c.mask});
    EXPECT_EQ(ctx().fpu_control, c.after);
  }
}

}  // namespace
