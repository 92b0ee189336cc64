// PrimBatchDraw's layout: producers in batch order, text in 60-column lines,
// bars and gauges on lines of their own, the boxes behind them.
#include <map>

#include "tests/game-primitives/primitives_fixture.h"

namespace drawing_test {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kBox = 0x28E40, kTextLine = 0x29250, kPieces = 0x29330, kRuler = 0x29440;
constexpr uint32_t kProducerA = 0x13F000, kProducerB = 0x13F010;

// What each producer returns, by producer address.
inline std::map<uint32_t, uint32_t>& Produced() {
  static std::map<uint32_t, uint32_t> s_items;
  return s_items;
}

class LayoutTest : public PrimitivesTest {
 protected:
  void SetUp() override {
    PrimitivesTest::SetUp();
    Produced().clear();
    // The box colour lives in the image for the process: a colour an earlier
    // test gave would turn this one's boxes on.
    guest::Write32(kBoxColour, 0);
    for (uint32_t p : {kProducerA, kProducerB}) {
      RegisterGuest(p, [](X86Context& ctx, uint8_t*) {
        Calls().push_back({0x13F0FF, {}, 0, 0});
        ctx.eax = 0;
        guest::Return(ctx);
      });
    }
    RegisterGuest(kProducerA, [](X86Context& ctx, uint8_t*) {
      Calls().push_back({kProducerA, {}, 0, 0});
      ctx.eax = Produced()[kProducerA];
      guest::Return(ctx);
    });
    RegisterGuest(kProducerB, [](X86Context& ctx, uint8_t*) {
      Calls().push_back({kProducerB, {}, 0, 0});
      ctx.eax = Produced()[kProducerB];
      guest::Return(ctx);
    });
  }
  uint32_t Item(int32_t type, uint32_t previous = 0) {
    const uint32_t item = Alloc(kItemBytes);
    guest::Write32(item + kItemType, static_cast<uint32_t>(type));
    if (previous != 0) guest::Write32(previous, item);
    return item;
  }
  uint32_t TextItem(const std::string& text, uint32_t previous = 0) {
    const uint32_t item = Item(kText, previous);
    WriteString(item + kItemPayload, text);
    return item;
  }
  // (x, y) of every text line drawn, in order.
  static std::vector<std::pair<float, float>> TextPositions() {
    std::vector<std::pair<float, float>> out;
    for (const Call& c : CallsTo(kTextLine)) {
      out.push_back({std::bit_cast<float>(c.args[1]), std::bit_cast<float>(c.args[2])});
    }
    return out;
  }
  void DrawBatch() { CallCdecl(sub_00028A10); }
};

TEST_F(LayoutTest, TextFillsSixtyColumnsAndWrapsPastThem) {
  // Line scale -20: line Y 1.0 draws at -20, Y 0.0 at 0, Y -1.0 at 20.
  const uint32_t a = TextItem("0123456789");
  const uint32_t b = TextItem(std::string(48, 'x'), a);
  const uint32_t c = TextItem(std::string(49, 'y'), b);
  TextItem("\\c00ff00AB", c);
  Produced()[kProducerA] = a;
  CallCdecl(sub_000289A0, {kProducerA});
  DrawBatch();
  // The first text starts a new line (the column starts at 60).
  EXPECT_THAT(TextPositions(), ElementsAre(std::pair{0.0f, 0.0f}, std::pair{120.0f, 0.0f},
                                           std::pair{0.0f, 20.0f}, std::pair{510.0f, 20.0f}));
  for (const Call& call : CallsTo(kTextLine)) EXPECT_EQ(call.args[3], 0xFFFFFFFFu);
  EXPECT_TRUE(CallsTo(kBox).empty());  // boxes off
}

TEST_F(LayoutTest, ProducersInBatchOrderWithBoxesBehindEveryLine) {
  WriteTable(kBoxColour, {0x40102030});  // alpha non-zero: boxes on
  Produced()[kProducerB] = TextItem("AB");
  CallCdecl(sub_00028930, {kProducerA, 200});
  CallCdecl(sub_00028930, {kProducerB, 100});  // producer A returns nothing
  DrawBatch();
  std::vector<uint32_t> order;
  for (const Call& c : Calls()) {
    if (c.address == kProducerA || c.address == kProducerB || c.address == kBox) {
      order.push_back(c.address);
    }
  }
  EXPECT_THAT(order, ElementsAre(kProducerB, kBox, kBox, kProducerA));
  const auto boxes = CallsTo(kBox);
  // The panel's first box, then the text's new line at Y 0: 0 x -20 - 2.
  EXPECT_THAT(boxes[0].args,
              ElementsAre(guest::F(-10), guest::F(5), guest::F(620), guest::F(10), 0x40102030u));
  EXPECT_EQ(std::bit_cast<float>(boxes[1].args[1]), -2.0f);
}

TEST_F(LayoutTest, BarsAndGaugesTakeLinesOfTheirOwn) {
  const uint32_t text = TextItem("A");
  const uint32_t bar = Item(kBar, text);
  guest::Write32(bar + 8, 3);
  guest::Write32(bar + 12, 0x33);
  guest::Write32(bar + 16, 2);
  guest::Write32(bar + 20, 0x22);
  guest::Write32(bar + 24, 0);
  const uint32_t empty_gauge = Item(kGauge, bar);
  WriteFloats(empty_gauge + 8, {-1.0f});
  const uint32_t skipped = Item(kBar, empty_gauge);  // first weight 0: skipped
  Item(7, skipped);                                  // unknown type: skipped
  Produced()[kProducerA] = text;
  CallCdecl(sub_000289A0, {kProducerA});
  DrawBatch();

  const auto rulers = CallsTo(kRuler);
  ASSERT_EQ(rulers.size(), 2u);
  const auto f = [](uint32_t w) { return std::bit_cast<float>(w); };
  // Y 0 after the text, minus 0.5 for the bar's line: y = -0.5 x -20 + 4.
  EXPECT_THAT((std::vector<float>{f(rulers[0].args[0]), f(rulers[0].args[1]), f(rulers[0].args[2]),
                                  f(rulers[0].args[4])}),
              ElementsAre(0.0f, 14.0f, 360.0f, 3.0f));
  EXPECT_THAT(
      (std::vector<float>{f(rulers[1].args[0]), f(rulers[1].args[2]), f(rulers[1].args[4])}),
      ElementsAre(360.0f, 600.0f, 2.0f));
  EXPECT_EQ(rulers[1].args[5], 0x22u);
  // The gauge after the bar starts no new line (the column is 0 only after a wrap):
  // it takes its own line 0.5 further down and hands over its pair list.
  const auto pieces = CallsTo(kPieces);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(f(pieces[0].args[1]), 24.0f);
  EXPECT_EQ(pieces[0].args[4], empty_gauge + 8);
  std::vector<uint32_t> states;
  for (const Call& c : CallsTo(0x29220)) states.push_back(c.args[2]);
  EXPECT_THAT(states, ElementsAre(6u, 12u, 24u));
}

}  // namespace
}  // namespace drawing_test
