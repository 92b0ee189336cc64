// The panel's routines drawn through the fakes: the batch order, boxes,
// characters and text with escapes, gauges and rulers, the meter and the
// serial counter.
#include "tests/game-primitives/primitives_fixture.h"
#include "tests/harness/stand_ins.h"

// Runs the panel's routines at their guest entry points and checks what they leave behind: links
// in guest memory, words in the push buffer, vertices kept in PrimDraws and return values. The
// fixture writes the constants and tables and clears the draws before each test, so expected
// numbers here rest on the values in its SetUp. Draws pile up within a test, so a test that draws
// in several steps clears PrimDraws between them. The addresses named here are the ones the
// fixture covers with fakes for the link nodes and the state flags.
STAND_IN_ROUTINE(000190F0)
STAND_IN_ROUTINE(00019130)
STAND_IN_ROUTINE(00019160)
STAND_IN_ROUTINE(0001FDF0)

namespace drawing_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;

// The helpers walk the batch list in guest memory: a node holds the next node at +0 and its
// entry's address at +4, and a zero next ends the list.
class PrimitivesRoutinesTest : public PrimitivesTest {
 protected:
  static std::vector<int32_t> Priorities() {
    std::vector<int32_t> out;
    for (uint32_t n = guest::Read32(kBatchHead); n != 0; n = guest::Read32(n)) {
      out.push_back(static_cast<int32_t>(guest::Read32(guest::Read32(n + 4) + kEntryPriority)));
    }
    return out;
  }
  static std::vector<uint32_t> Keys() {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(kBatchHead); n != 0; n = guest::Read32(n)) {
      out.push_back(guest::Read32(guest::Read32(n + 4) + kEntryKey));
    }
    return out;
  }
  // Coordinates travel as raw float bits in integer argument slots; the advance comes back as a
  // floating-point result.
  double Character(uint32_t code, float x, float y, uint32_t colour) {
    return CallFloat(sub_00028F40, {code, guest::F(x), guest::F(y), colour});
  }
};

TEST_F(PrimitivesRoutinesTest, BatchKeepsPriorityOrderAndOneEntryPerKey) {
  CallCdecl(sub_00028930, {0xA, 128});
  CallCdecl(sub_00028930, {0xB, 64});
  // B at 64 sorts ahead of A at 128, so the node after the head is A's.
  const uint32_t a = guest::Read32(guest::Read32(kBatchHead));
  // C takes priority 128 without being given one and goes behind A, which has the same priority.
  EXPECT_EQ(CallCdecl(sub_000289A0, {0xC}), a);  // the node it was inserted after
  EXPECT_THAT(Keys(), ElementsAre(0xBu, 0xAu, 0xCu));
  EXPECT_THAT(Priorities(), ElementsAre(64, 128, 128));
  const uint32_t c = guest::Read32(a);
  EXPECT_EQ(CallCdecl(sub_00028930, {0xC, 1}), c);  // the existing node; nothing added
  EXPECT_EQ(Keys().size(), 3u);

  // 0xD is not in the list, so removing it must leave all three entries.
  CallCdecl(sub_000289C0, {0xD});
  EXPECT_EQ(Keys().size(), 3u);
  // B is the head and C the tail, so both the head word and a node's next link have to be
  // rewritten.
  CallCdecl(sub_000289C0, {0xB});
  CallCdecl(sub_000289C0, {0xC});
  EXPECT_THAT(Keys(), ElementsAre(0xAu));
}

TEST_F(PrimitivesRoutinesTest, BoxIsTwentyOneWordsWithTheColourBytesExchanged) {
  CallCdecl(sub_00028E40,
            {guest::F(1.0f), guest::F(2.0f), guest::F(10.0f), guest::F(5.0f), 0x80112233});
  // 0x11 and 0x33 trade places; 0x80 and 0x22 stay where they are.
  const uint32_t c = 0x80332211;
  const auto f = [](float v) { return guest::F(v); };
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 21; ++i) words.push_back(guest::Read32(kPushArea + 4 * i));
  // Three leading words, four corners of four words and two closing words make 21. The corners run
  // (1,2), (11,2), (1,7), (11,7), since the third and fourth arguments are a width and a height.
  EXPECT_THAT(words,
              ElementsAreArray({0x000417FCu, 6u,    0x40401818u, f(1), f(2), f(0),        c,
                                f(11),       f(2),  f(0),        c,    f(1), f(7),        f(0),
                                c,           f(11), f(7),        f(0), c,    0x000417FCu, 0u}));
  EXPECT_EQ(CallsTo(kPushBegin)[0].args[0], 21u);
  // The end pointer lies just past the last word: 21 words of 4 bytes are 84.
  EXPECT_EQ(CallsTo(kPushEnd)[0].args[0], kPushArea + 84);
}

TEST_F(PrimitivesRoutinesTest, CharactersByGlyphPointOrNothing) {
  WriteFloats(kScaleX, {8.0f});
  WriteFloats(kScaleY, {4.0f});
  EXPECT_EQ(Character('a', 100, 50, 0xFF0000FF), 8.0);  // the advance is the scale
  ASSERT_EQ(PrimDraws().size(), 1u);
  EXPECT_EQ(PrimDraws()[0].primitive, kLineList);
  // (2, 4) cells of 0.5 scaled by 8 and 4.
  EXPECT_THAT(PrimDraws()[0].vertices, ElementsAre(testing::FieldsAre(100.0f, 50.0f, 0xFFFF0000u),
                                                   testing::FieldsAre(108.0f, 58.0f, 0xFFFF0000u)));
  PrimDraws().clear();
  // Each stroke is a draw of its own, and the fixture gives B two.
  Character('B', 0, 0, 0);
  EXPECT_EQ(PrimDraws().size(), 2u);
  PrimDraws().clear();
  Character('.', 10, 10, 0);
  ASSERT_EQ(PrimDraws().size(), 1u);
  EXPECT_EQ(PrimDraws()[0].primitive, kPointList);
  // The point sits at a share of the scale: 10 + 0.25 * 8 = 12 across and 10 + 0.75 * 4 = 13 down.
  EXPECT_EQ(PrimDraws()[0].vertices[0].x, 12.0f);
  EXPECT_EQ(PrimDraws()[0].vertices[0].y, 13.0f);
  PrimDraws().clear();
  Character('-', 0, 0, 0);
  EXPECT_EQ(PrimDraws().size(), 1u);  // glyph 37
  PrimDraws().clear();
  for (uint32_t code : {uint32_t{'#'}, 35u, 127u, 200u}) Character(code, 0, 0, 0);
  EXPECT_TRUE(PrimDraws().empty());
}

TEST_F(PrimitivesRoutinesTest, TextEscapesSetTheColourAndNeverReadPastTheEnd) {
  WriteFloats(kScaleX, {10.0f});
  WriteFloats(kScaleY, {10.0f});
  // Two drawn characters advance 5.5 to 25.5 and the fraction is dropped; the escape itself takes
  // no room.
  EXPECT_EQ(CallCdecl(sub_00029250, {Text("\\c0000ffAB"), guest::F(5.5f), guest::F(0), 0x11}), 25u);
  ASSERT_EQ(PrimDraws().size(), 3u);  // A, then B's two strokes
  // 00 00 FF FF, bytes 0 and 2 exchanged in the vertex.
  for (const PrimDraw& d : PrimDraws()) EXPECT_EQ(d.vertices[0].colour, 0xFF0000FFu);
  PrimDraws().clear();
  CallCdecl(sub_00029250, {Text("A\\qB\\"), 0, 0, 0x11});
  EXPECT_EQ(PrimDraws().size(), 3u);  // A and B: \q is dropped, a closing \ ends the text
  // An escape with fewer than six digits left ends the text: A alone is drawn, still in the
  // starting colour 0x11, which the vertex holds as 0x110000.
  for (const char* cut : {"A\\c00ff", "A\\c", "A\\C00ff0"}) {
    PrimDraws().clear();
    CallCdecl(sub_00029250, {Text(cut), 0, 0, 0x11});
    EXPECT_EQ(PrimDraws().size(), 1u) << cut;
    EXPECT_EQ(PrimDraws()[0].vertices[0].colour, 0x110000u) << cut;
  }
  PrimDraws().clear();
  // Null and empty text both return the starting x unchanged.
  EXPECT_EQ(CallCdecl(sub_00029250, {0, guest::F(3.0f), 0, 0}), 3u);
  EXPECT_EQ(CallCdecl(sub_00029250, {Text(""), guest::F(3.0f), 0, 0}), 3u);
  EXPECT_TRUE(PrimDraws().empty());
}

TEST_F(PrimitivesRoutinesTest, GaugePiecesFollowTheFractions) {
  // Each pair is a fraction and a colour, 8 bytes together; the list has no count and ends at a
  // fraction below the threshold, which the fixture sets to 0.
  const uint32_t pairs = Alloc(32);
  WriteFloats(pairs, {0.5f});
  guest::Write32(pairs + 4, 0x01);
  WriteFloats(pairs + 8, {std::nanf("")});  // a NaN fraction continues
  guest::Write32(pairs + 12, 0x02);
  WriteFloats(pairs + 16, {-1.0f});
  CallCdecl(sub_00029330, {guest::F(0), guest::F(10), guest::F(100), guest::F(10), pairs});
  ASSERT_EQ(PrimDraws().size(), 2u);
  // Half of the way from x 0 to x 100 ends the first piece at 50.
  EXPECT_THAT(PrimDraws()[0].vertices, ElementsAre(testing::FieldsAre(0.0f, 10.0f, 0x010000u),
                                                   testing::FieldsAre(50.0f, 10.0f, 0x010000u)));
  PrimDraws().clear();
  CallCdecl(sub_00029330, {0, 0, 0, 0, pairs + 16});  // first fraction below: nothing
  CallCdecl(sub_00029330, {0, 0, 0, 0, 0});
  EXPECT_TRUE(PrimDraws().empty());
}

TEST_F(PrimitivesRoutinesTest, RulerDrawsCountPlusOneTicksEveryFifthLong) {
  // Six intervals over 120 units put ticks 20 apart, with one at each end.
  CallCdecl(sub_00029440,
            {guest::F(0), guest::F(0), guest::F(120), guest::F(0), guest::F(6.0f), 7});
  ASSERT_EQ(PrimDraws().size(), 8u);  // the first draw, then ticks 0..6
  EXPECT_THAT(PrimDraws()[0].vertices, ElementsAre(testing::FieldsAre(0.0f, 0.0f, 0x070000u),
                                                   testing::FieldsAre(0.0f, 0.0f, 0x070000u)));
  std::vector<float> xs, lengths;
  for (size_t i = 1; i < PrimDraws().size(); ++i) {
    xs.push_back(PrimDraws()[i].vertices[0].x);
    lengths.push_back(PrimDraws()[i].vertices[0].y - PrimDraws()[i].vertices[1].y);
  }
  EXPECT_THAT(xs, ElementsAre(0, 20, 40, 60, 80, 100, 120));
  // Ticks 0 and 5 are long.
  EXPECT_THAT(lengths, ElementsAre(3, 1, 1, 1, 1, 3, 1));  // along (0, -1)
  PrimDraws().clear();
  // A negative count leaves only the first draw.
  CallCdecl(sub_00029440, {0, 0, guest::F(1), 0, guest::F(-1.0f), 7});
  EXPECT_EQ(PrimDraws().size(), 1u);
}

TEST_F(PrimitivesRoutinesTest, MeterHoldsAPeakForSixtyTwoStepsAndKeepsMaxima) {
  guest::WriteF32(kValues, 5.0f);
  CallCdecl(sub_00028560);
  guest::WriteF32(kValues, 3.0f);
  int steps = 0;
  // The count includes the step on which the peak drops, so 61 steps still show 5. The limit of
  // 100 ends the loop if the peak never falls.
  while (guest::ReadF32(kPeaks) == 5.0f && steps < 100) {
    CallCdecl(sub_00028560);
    ++steps;
  }
  EXPECT_EQ(steps, 62);
  EXPECT_EQ(guest::ReadF32(kMaxima), 5.0f);

  CallCdecl(sub_00028660, {2, 1, 0});
  EXPECT_EQ(guest::ReadF32(kMaxima), 5.0f);
  CallCdecl(sub_00028660, {2, 1, 1});  // 0 -> on: maxima cleared
  EXPECT_EQ(guest::ReadF32(kMaxima), 0.0f);
  guest::WriteF32(kMaxima, 4.0f);
  CallCdecl(sub_00028660, {2, 1, 1});
  EXPECT_EQ(guest::ReadF32(kMaxima), 4.0f);
}

TEST_F(PrimitivesRoutinesTest, MeterProducerBuildsBarGaugesAndCutLines) {
  for (uint32_t i = 0; i < 6; ++i) WriteTable(kMeterColours + 4 * i, {0xC0 + i});
  WriteFloats(kValues, {1.0f, 2.0f, 3.0f});
  WriteString(kValueFormat, "%0200.1f");  // 200 characters
  WriteString(kMaximaFormat, "%.1f %.1f %.1f");
  guest::Write32(kMaximaSwitch, 1);
  CallCdecl(sub_00028660, {7, 1, 1});
  // Written after the settings call, because that call can clear the maxima.
  WriteFloats(kMaxima, {1.0f, 2.0f, 3.0f});
  const uint32_t first = CallCdecl(sub_000286C0);
  std::vector<uint32_t> items;
  // Items are chained through their first word.
  for (uint32_t i = first; i != 0; i = guest::Read32(i)) items.push_back(i);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(guest::Read32(items[0] + kItemType), static_cast<uint32_t>(kBar));
  std::vector<uint32_t> bar;
  for (uint32_t o = 8; o < 40; o += 4) bar.push_back(guest::Read32(items[0] + o));
  // The last word is matched against itself, so its value is left open.
  EXPECT_THAT(bar, ElementsAre(1u, 0xC2u, 3u, 0xC5u, 3u, 0xC1u, 0xFFFFFFFFu, bar[7]));
  // C x 1/7, then round(C + 0.5) / 7 = 3 / 7.
  EXPECT_FLOAT_EQ(guest::ReadF32(items[1] + 8), 3.0f / 7);
  EXPECT_FLOAT_EQ(guest::ReadF32(items[1] + 16), 3.0f / 7);
  // The negative fraction ends the pair list for the gauge routine.
  EXPECT_EQ(guest::ReadF32(items[1] + 24), -1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(items[3] + 8), 1.0f / 7);
  EXPECT_EQ(guest::Read32(items[3] + 12), 0xC2u);
  const std::string line = ReadText(items[4] + kItemPayload, 200);
  // The padding zeros come first, so the 127 characters that fit are all zeros.
  EXPECT_EQ(line, std::string(127, '0'));  // cut to the item
  EXPECT_EQ(ReadText(items[5] + kItemPayload, 200), "1.0 2.0 3.0");

  CallCdecl(sub_00028660, {0, 0, 0});
  EXPECT_EQ(CallCdecl(sub_000286C0), 0u);
}

TEST_F(PrimitivesRoutinesTest, SerialCounterSkipsTheLowValues) {
  struct Case {
    uint16_t before, after;
  };
  // 0xFFFF wraps to 0 and 0 steps to 1, both below 256, so both give 256.
  for (const Case c : {Case{0xFFFF, 256}, Case{300, 301}, Case{0, 256}, Case{255, 256}}) {
    guest::Write16(kSerial, c.before);
    // The upper half of eax is seeded to show that only the low 16 bits are replaced.
    const uint32_t eax = CallCdecl(sub_000295F0, {}, {.eax = 0xABCD0000});
    EXPECT_EQ(eax, 0xABCD0000u | c.after) << c.before;
    EXPECT_EQ(guest::Read16(kSerial), c.after);
  }
}

}  // namespace
}  // namespace drawing_test
