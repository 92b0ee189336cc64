// Message screens, checked as the display-list bytes and sprites they leave:
// each expectation is the writer sequence the screen must produce, replayed
// into the same list so that inline string addresses match.
#include <vector>

#include "game/save_dialogs/save_dialogs.h"
#include "runtime/hle/crt/float_to_int.h"
#include "tests/game-overlay/overlay_fixture.h"

namespace save_dialogs_test {
namespace {

using namespace overlay_test;
namespace sd = game::save_dialogs;

constexpr uint32_t kGrey = 0x808080FF, kOrange = 0xFF8020FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kMark = 0x1417F0;

class MessageScreenTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    MakePool();
    list_ = MakeList(0x4000);
    start_ = Cursor(list_);
    // Text bodies in their order; ids 5 and 7 use the bodies at 0xBAB71 and
    // 0xBAA09, every other id the empty body at 0xBB1C9.
    WriteTable(0xBB52C, {0xBAA09, 0xBAA26, 0xBAA7C, 0xBAAD2, 0xBAB31, 0xBAB71, 0xBABD9, 0xBAC35,
                         0xBAC52, 0xBAC6F, 0xBACC5, 0xBACDB, 0xBAD31, 0xBAD53, 0xBAD6A, 0xBAD87,
                         0xBADA9, 0xBADC6, 0xBADE3, 0xBAE05, 0xBAE22, 0xBAE3F, 0xBAE61, 0xBAE7E,
                         0xBAE9B, 0xBAEBD, 0xBAEDA, 0xBAEF7, 0xBAF19, 0xBAF36, 0xBAF53, 0xBAF75,
                         0xBAF92, 0xBAFAF, 0xBB006, 0xBB01D, 0xBB04E, 0xBB070, 0xBB0D1, 0xBB0F3,
                         0xBB110, 0xBB127, 0xBB146, 0xBB15D, 0xBB174, 0xBB190, 0xBB1A7, 0xBB1C9});
    for (uint32_t i = 0; i < 72; ++i) guest::Write8(0xBB5EC + i, 47);
    guest::Write8(0xBB5EC + 4, 5);
    guest::Write8(0xBB5EC + 6, 0);
    WriteTable(0xBB634, {0xBB251, 0xBB258, 0xBB25F, 0xBB266});
    // Labels: id 5 blinks its first label, id 7 is a plain line.
    WriteTable(0xBB644, {0xBB2B2, 0xBB34F, 0xBB3BE, 0xBB45B, 0xBB4C7, 0xBB4F1});
    for (uint32_t i = 0; i < 53; ++i) guest::Write8(0xBB65C + i, 5);
    guest::Write8(0xBB65C + 3, 0);
    WriteFloats(0x148F6C, {300.0f});
    WriteFloats(0x148F70, {8.0f});
    WriteString(0x149AF8, "YES");
    WriteString(0x149AE0, "NO");
    WriteString(0x149CA0, "SAVING");
    WriteString(kMark, ">");
    guest::Write32(sd::kMessageVariant, 1);
  }

  uint32_t Screen(uint32_t id, uint32_t flags) { return CallCdecl(sub_000BA990, {0, id, flags}); }

  // The bytes written since the list was last rewound; rewinds it.
  Bytes Take() {
    Bytes b = ReadBytes(start_, Cursor(list_) - start_);
    guest::Write32(list_ + stream::kCursor, start_);
    return b;
  }

  void Open(uint32_t size, bool panel) {
    CallCdecl(sub_000B3D00, {1});
    CallCdecl(sub_000B4120, {20});
    if (panel) CallCdecl(sub_000B3FA0, {16, 180});
    CallCdecl(sub_000B3CA0, {size, size});
  }
  void Close() {
    CallCdecl(sub_000B41D0, {0xFFFFFFEC});
    CallCdecl(sub_000B4120, {22});
    CallCdecl(sub_000B3D00, {0});
  }
  // The label pair of id 5 with its line 1 ending at the fixed column.
  void Pair(uint32_t colour1, uint32_t colour2, int32_t offset) {
    const uint32_t yes = Text("YES"), no = Text("NO");
    const uint32_t width = Scratch() + 0xF0000;
    CallFloat(sub_000B5950, {yes, 20, 20, 1, width});
    const double measured = guest::ReadF32(width);
    const int32_t x1 = static_cast<int32_t>(300.0 - (measured + 8.0) + offset);
    CallCdecl(sub_000B4230, {0x11});
    CallCdecl(sub_000B3DE0, {colour1});
    CallCdecl(sub_000B3AB0, {kMark});
    CallCdecl(sub_000B4020, {static_cast<uint32_t>(x1)});
    CallCdecl(sub_000B3AB0, {yes});
    CallCdecl(sub_000B3DE0, {colour2});
    CallCdecl(sub_000B4020, {static_cast<uint32_t>(332 + offset)});
    CallCdecl(sub_000B3AB0, {no});
  }

  uint32_t Panels() {
    uint32_t n = 0;
    for (uint32_t item = guest::Read32(kLayerHeads + 4 * 5); item != 0;
         item = guest::Read32(item + sprite::kNext))
      ++n;
    return n;
  }

  uint32_t list_ = 0, start_ = 0;
};

TEST_F(MessageScreenTest, FirstAndSecondMessageShareOnePanel) {
  for (uint32_t translucent : {0u, 1u}) {
    guest::Write32(sd::kDialogFlags, translucent);
    guest::Write32(kLayerHeads + 4 * 5, 0);
    guest::Write32(kLayerTails + 4 * 5, 0);
    Screen(7, 8);
    Screen(7, 0);
    const Bytes got = Take();
    Open(20, true);
    CallCdecl(sub_000B4230, {0x13});
    CallCdecl(sub_000B3DE0, {kWhite});
    CallCdecl(sub_000B3AB0, {Text("SAVING")});
    Close();
    Open(20, false);
    CallCdecl(sub_000B4230, {0x13});
    CallCdecl(sub_000B3DE0, {kWhite});
    CallCdecl(sub_000B3AB0, {Text("SAVING")});
    Close();
    EXPECT_GT(got.size(), 20u);
    EXPECT_EQ(got, Take());

    ASSERT_EQ(Panels(), 1u);
    const uint32_t panel = guest::Read32(kLayerHeads + 4 * 5);
    EXPECT_EQ(guest::Read16(panel + sprite::kTextureId), 0u);
    EXPECT_EQ(guest::Read16(panel + sprite::kWidth), 640u);
    EXPECT_EQ(guest::Read16(panel + sprite::kHeight), 480u);
    EXPECT_EQ(guest::Read32(panel + sprite::kColour), translucent ? 0x80u : 0xFFu);
  }
}

TEST_F(MessageScreenTest, SizeBitZeroIsForced) {
  // The size comes from entry flags & 3 with bit 0 set: 1 for flags 0 and
  // 8, 3 for flags with bit 1.
  struct Case {
    uint32_t flags, size;
  };
  for (const Case& c : {Case{0, 20}, Case{8, 20}, Case{2, 32}, Case{10, 32}}) {
    CallCdecl(sub_000BA990, {0, 7, c.flags});
    const Bytes got = Take();
    Open(c.size, c.flags & 8);
    CallCdecl(sub_000B4230, {0x13});
    CallCdecl(sub_000B3DE0, {kWhite});
    CallCdecl(sub_000B3AB0, {Text("SAVING")});
    Close();
    EXPECT_EQ(got, Take()) << c.flags;
  }
}

TEST_F(MessageScreenTest, BlinkStartsAtZeroAndHighlightsOrangeInTheSecondHalf) {
  guest::Write32(sd::kMessageBlink, 0xFFFFFFFF);
  for (uint32_t count = 0; count < 10; ++count) {
    Screen(5, 0);
    const Bytes got = Take();
    Open(20, false);
    Pair(count % 8 < 4 ? kGrey : kOrange, kGrey, -90);
    Close();
    EXPECT_EQ(got, Take()) << count;
  }
  EXPECT_EQ(guest::Read32(sd::kMessageBlink), 10u);
}

TEST_F(MessageScreenTest, OffsetMovesBothLabelsAndIdZeroWritesNothing) {
  // Variant 0 of the same body sets -40 instead of -90: both columns move.
  guest::Write32(sd::kMessageBlink, 4);
  guest::Write32(sd::kMessageVariant, 0);
  WriteString(0x149B24, "YES");
  WriteString(0x149B10, "NO");
  Screen(5, 0);
  Bytes got = Take();
  Open(20, false);
  Pair(kOrange, kGrey, -40);
  Close();
  EXPECT_EQ(got, Take());

  guest::Write32(sd::kMessageBlink, 0xFFFFFFFF);
  Screen(0, 8);
  EXPECT_EQ(Cursor(list_), start_);
  EXPECT_EQ(Panels(), 0u);
  EXPECT_EQ(guest::Read32(sd::kMessageBlink), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace save_dialogs_test
