// The statistics panels and the prompt line, read back from the sprite
// layers and the command stream.
#include <gmock/gmock.h>

#include "game/overlay/overlay.h"
#include "tests/game-match-display/match_fixture.h"

namespace match_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Each test fills two blocks of figures in one record, calls a drawing routine directly and
// compares what it added. NewFrame comes last in SetUp, so the sprites and the stream start out
// empty.
class Panels : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    record_ = Record();
    // Ten label pointers, five for each column. The stream names a text by its address, so no
    // strings are needed behind them.
    for (uint32_t i = 0; i < 10; ++i) guest::Write32(0x14D3E0 + 4 * i, 0x150000 + i);
    NewFrame();
  }
  // Needs exactly five values, in the order of the fields below: the loop takes one for each field
  // without looking for the end of the list.
  void SetFigures(uint32_t block, std::initializer_list<uint32_t> v) {
    const uint32_t fields[] = {combo::kLastDamage, combo::kComboDamage, combo::kBestComboDamage,
                               combo::kTotalDamage, combo::kBestHits};
    auto it = v.begin();
    for (uint32_t f : fields) SetWord(record_ + block + f, *it++);
  }
  uint32_t record_ = 0;
};

// One piece of text is four stream records in this order: position, size, colour, then the text or
// number itself.
std::vector<std::string> TextRecords(int x, int y, int w, int h, const std::string& last,
                                     const char* colour = "FFFFFFFF") {
  return {"pos " + std::to_string(x) + "," + std::to_string(y),
          "size " + std::to_string(w) + "," + std::to_string(h) + ",0",
          std::string("colour ") + colour, last};
}

TEST_F(Panels, FiguresAreLimitedAndLaidOutUnderTheirLabels) {
  // The damages stop at 99999 and the hits at 99: 123456 and 100000 both show as 99999, and 150
  // hits as 99, while 99999 and 99 pass unchanged.
  SetFigures(kComboA, {123456, 12, 345, 123456, 150});
  SetFigures(kComboB, {7, 100000, 99999, 0, 99});
  CallCdecl(sub_00049320, {record_});
  EXPECT_THAT(Sprites(4), ElementsAre(Sprite{0, 0, 0, 0, 10, 127, 168, 176, 0x80},
                                      Sprite{0, 0, 0, 0, 462, 127, 168, 176, 0x80}));
  std::vector<std::string> expected;
  auto add = [&](const std::vector<std::string>& t) {
    expected.insert(expected.end(), t.begin(), t.end());
  };
  const int rows[] = {135, 167, 199, 231, 263};
  // The labels of both columns are drawn before any figure, then the figures of the first block,
  // then those of the second. Each figure sits 16 below its label.
  for (int col = 0; col < 2; ++col)
    for (int row = 0; row < 5; ++row) {
      char text[32];
      // The second column goes on from the first in the pointer table: column 1, row 2 is entry 7,
      // text 150007.
      std::snprintf(text, sizeof text, "text %X", 0x150000 + 5 * col + row);
      add(TextRecords(col ? 468 : 16, rows[row], 12, 16, text));
    }
  // Five digits, space-filled, nines beyond.
  const char* a[] = {"99999", "   12", "  345", "99999", "   99"};
  const char* b[] = {"    7", "99999", "99999", "    0", "   99"};
  for (int row = 0; row < 5; ++row)
    add(TextRecords(48, rows[row] + 16, 16, 16, std::string("number ") + a[row]));
  for (int row = 0; row < 5; ++row)
    add(TextRecords(512, rows[row] + 16, 16, 16, std::string("number ") + b[row]));
  EXPECT_THAT(Stream(), ElementsAreArray(expected));
}

TEST_F(Panels, TheSecondEntryRunsTheFigureLoop) {
  SetFigures(kComboA, {1, 2, 3, 4, 5});
  // This address enters past the backdrops and the labels, so only the ten figures remain, at four
  // records each: 40. The fourth record is the first figure, padded to five places.
  CallCdecl(sub_000493EA, {record_});
  EXPECT_TRUE(Sprites(4).empty());
  const auto stream = Stream();
  ASSERT_EQ(stream.size(), 40u);
  EXPECT_EQ(stream[0], "pos 48,151");
  EXPECT_EQ(stream[3], "number     1");
}

TEST_F(Panels, SuppressedOrNullAddsNothing) {
  // The null record is tried while display is still allowed; once it is suppressed, a valid record
  // is used, so each check is tested by itself.
  CallCdecl(sub_00049320, {0});
  EXPECT_TRUE(Stream().empty());
  EXPECT_TRUE(Sprites(4).empty());
  guest::Write32(game::overlay::kDisplaySuppress, 1);
  CallCdecl(sub_00049320, {record_});
  CallCdecl(sub_00047080, {0, 0});
  EXPECT_TRUE(Stream().empty());
  EXPECT_TRUE(Sprites(4).empty());
}

TEST_F(Panels, ThePromptLineRecordsInOrder) {
  // Neither argument turns up in the expected records; the values are there to show that they have
  // no effect on the line.
  CallCdecl(sub_00047080, {0x1234, 0x5678});
  std::vector<std::string> expected;
  struct P {
    int x, y, s;
    const char *colour, *text;
  };
  // The two small texts start 4 lower than the others, so that all end level: 414 + 12 = 410 + 16
  // = 426.
  const P prompts[] = {
      {96, 410, 16, "FFFF80FF", "text 14293C"},  {200, 410, 16, "40FF40FF", "text 142938"},
      {224, 414, 12, "40FF40FF", "text 1414B0"}, {328, 410, 16, "FFFF80FF", "text 142930"},
      {448, 410, 16, "FF4040FF", "text 141398"}, {472, 414, 12, "FF4040FF", "text 1414B0"}};
  for (const P& p : prompts) {
    const auto t = TextRecords(p.x, p.y, p.s, p.s, p.text, p.colour);
    expected.insert(expected.end(), t.begin(), t.end());
  }
  EXPECT_THAT(Stream(), ElementsAreArray(expected));
}

}  // namespace
}  // namespace match_test
