// The text-column selection screen as display-list bytes: the real
// formatter, text writers and list over a GameHeap.
#include <string>

#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
namespace rs = ring_menu::state;
namespace ts = match_setup::text_screen;
using setup_screens_test::ScreenTest;

namespace {

constexpr uint32_t kScreen = 0x9A0000;

class DrawingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The screen record and its lists sit at fixed places: an earlier test's
    // words (a cancel shown, cursors, picks) must not remain.
    guest::Fill(kScreen, 0, 0x9A2200 - kScreen);
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, Scratch(), 0x80000});
    list_ = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, game::overlay::kStreamBytes});
    CallCdecl(sub_000B3950, {0x4000}, {.esi = list_});
    const std::pair<uint32_t, const char*> texts[] = {
        {0x144160, "B|"},   {0x14419C, "A|"},  {0x1441B4, "cancel|"}, {0x143E64, "%s;"},
        {0x144154, "R%d;"}, {0x14415C, "H%d"}, {0x144190, "c%d"},     {0x144198, "k%d"},
        {0x144184, "m"},    {0x14418C, "M"},   {0x14417C, "x%d"},     {0x144174, "p%d.%d"},
        {0x1441AC, "L%d"},  {0x141AF0, "/"},   {0x9A1000, "one"},     {0x9A1010, "three"},
        {0x9A1020, "tw"}};
    for (const auto& [at, text] : texts) WriteString(at, text);
    guest::Write32(ts::kNamesB + 4, 0x9A1000);
    guest::Write32(ts::kNamesB + 12, 0x9A1010);
    guest::Write32(ts::kNamesA + 4 * 21, 0x9A1020);
    // List B: random slot, one, hidden 2, three; list A: random slot, 21.
    WriteTable(0x9A2000, {0, 1, 0x1002, 3});
    WriteTable(0x9A2100, {0, 21});
    guest::Write32(kScreen + rs::kEntryArray, 0x9A2000);
    guest::Write32(kScreen + rs::kEntryCount, 4);
    guest::Write32(kScreen + rs::kPages, 0x9A2100);
    guest::Write32(kScreen + rs::kPageCount, 2);
    SetWord(kScreen + rs::kDrivingPort, 0);
  }
  void Port(uint32_t p, int32_t kind, int32_t choice, int32_t cursor) {
    SetScreenWord(kScreen, rs::kParticipation, p, kind);
    SetScreenWord(kScreen, rs::kHold, p, choice);
    SetScreenWord(kScreen, rs::kCursor, p, cursor);
  }
  // The list read back: positions as "@x,y", texts as they stand; every
  // text must come framed as the screen frames it.
  std::string Draw() {
    return Written([&] { EXPECT_EQ(CallCdecl(sub_0005E4E0, {kScreen, 7}), 1u); });
  }
  template <typename Writer>
  std::string Written(Writer write) {
    const uint32_t begin = guest::Read32(list_ + game::overlay::stream::kCursor);
    write();
    const uint32_t end = guest::Read32(list_ + game::overlay::stream::kCursor);
    std::string out;
    uint32_t at = begin;
    const auto be32 = [](uint32_t a) {
      return (uint32_t{guest::Read8(a)} << 24) | (uint32_t{guest::Read8(a + 1)} << 16) |
             (uint32_t{guest::Read8(a + 2)} << 8) | guest::Read8(a + 3);
    };
    while (at < end) {
      const uint8_t op = guest::Read8(at);
      if (op == 139) {
        out += "@" + std::to_string((guest::Read8(at + 1) << 8) | guest::Read8(at + 2)) + "," +
               std::to_string((guest::Read8(at + 3) << 8) | guest::Read8(at + 4));
        at += 5;
        continue;
      }
      // colour, size 12 x 12, bits 1, the copied text and its draw, -2.
      EXPECT_EQ(op, 135);
      EXPECT_EQ(be32(at + 1), 0xFFFFFFFFu);
      EXPECT_EQ(guest::Read8(at + 5), 132);
      EXPECT_EQ(guest::Read8(at + 6), 12);
      EXPECT_EQ(guest::Read8(at + 7), 12);
      EXPECT_EQ(guest::Read8(at + 8), 145);
      EXPECT_EQ(be32(at + 9), 1u);
      EXPECT_EQ(guest::Read8(at + 13), 157);
      at += 14;
      std::string text;
      while (guest::Read8(at) != 0) text += static_cast<char>(guest::Read8(at++));
      out += text;
      EXPECT_EQ(guest::Read8(at + 1), 129);
      EXPECT_EQ(guest::Read8(at + 6), 144);
      EXPECT_EQ(be32(at + 7), 0xFFFFFFFEu);
      at += 11;
      if (op != 135) break;
    }
    return out;
  }

 private:
  uint32_t list_ = 0;
};

TEST_F(DrawingTest, ThePortColumnsMarkTheCursorRowsByKindAndState) {
  SetWord(kPortCount, 3);
  guest::Write32(kScreen, screen_flag::kCancelAllowed);
  Port(0, 1, kPicking, 1);
  Port(1, 2, kConfirmed, 3);
  Port(2, 0, kPicking, 0);
  EXPECT_EQ(Draw(), "@400,400cancel|@50,100B|@50,150R0;one;H2three;@150,150/c1///@200,150///M/");
}

TEST_F(DrawingTest, PickNumbersMarkTheRowsOfAMultiPickPort) {
  SetWord(kPortCount, 1);
  SetWord(kPicksPerPort, 2);
  Port(0, 16, kPicking, 2);
  SetWord(kScreen + rs::kPickEntries, 1);
  SetWord(kScreen + rs::kPickEntries + 4, 3);
  EXPECT_EQ(Draw(), "@50,100B|@50,150R0;one;H2three;@150,150/p1.1/x1/p1.2/");
  Port(0, 8, kConfirmed, 0);
  EXPECT_EQ(Draw(), "@50,100B|@50,150R0;one;H2three;@150,150k1/p1.1//p1.2/");
}

TEST_F(DrawingTest, PickNumbersStopAtTheNinePicksOfARow) {
  // A saved picks per port above nine: the marks read the port's own row
  // only, not the next port's first pick as a tenth.
  SetWord(kPortCount, 1);
  SetWord(kPicksPerPort, 12);
  Port(0, 16, kPicking, 2);
  for (uint32_t k = 0; k < 9; ++k) SetWord(kScreen + rs::kPickEntries + 4 * k, -1);
  SetWord(kScreen + rs::kPickEntries + rs::kPickRow, 1);
  EXPECT_EQ(Draw(), "@50,100B|@50,150R0;one;H2three;@150,150//x1//");
}

TEST_F(DrawingTest, NoPickNumbersUnlessThePicksPerPortArePositive) {
  // Every pick entry names row 0; none of them marks it.
  SetWord(kPortCount, 1);
  Port(0, 16, kPicking, 2);
  for (int32_t picks : {0, -1, -9}) {
    SetWord(kPicksPerPort, picks);
    EXPECT_EQ(Draw(), "@50,100B|@50,150R0;one;H2three;@150,150//x1//") << picks;
  }
}

TEST_F(DrawingTest, ListAIsDrawnOnceTheLeaderChoosesUnlessAPortIsStillOut) {
  SetWord(kPortCount, 1);
  Port(0, 4, kPicking, 0);
  const std::string columns = "@50,100B|@50,150R0;one;H2three;@150,150m////";
  EXPECT_EQ(Draw(), columns);

  SetWord(kScreen + rs::kStep, 1);
  SetWord(kScreen + rs::kCurrentPage, 1);
  EXPECT_EQ(Draw(), columns + "@400,100A|@400,150R0;tw;@500,150/L1/");
  SetWord(kScreen + rs::kAcceptedPages, 1);
  EXPECT_EQ(Draw(), columns + "@400,100A|@400,150R0;tw;@500,150/k1/");

  SetWord(kMode, 5);
  guest::Write16(PortRecord(0) + port::kFlags, port_flag::kActive);  // active and out
  EXPECT_EQ(Draw(), columns);
  SetHalf(PortRecord(0) + port::kState, kPlaying);
  EXPECT_EQ(Draw(), columns + "@400,100A|@400,150R0;tw;@500,150/k1/");
}

TEST_F(DrawingTest, TheListAItemLoopEntryDrawsFromTheGivenItem) {
  EXPECT_EQ(Written([&] { CallCdecl(sub_0005E41A, {}, {.esi = 1, .edi = kScreen}); }), "tw;");
}

}  // namespace
