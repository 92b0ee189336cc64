// From the title to three cursor moves on the drum, every frame running all
// thirty priorities through the real task ring: the drum's elements settle
// on their slots six frames after each move.
#include <gmock/gmock.h>

#include "tests/game-frontend/screen_fixture.h"

namespace frontend_test {
namespace {

namespace drum = frontend::drum;

class EndToEnd : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WriteEntryBodies();
  }
  // Every shown entry's text element rests on its slot's y and alpha.
  void ExpectSettled() {
    const uint32_t n = guest::Read32(drum::kCount);
    ASSERT_EQ(n, 11u);
    for (uint32_t s = 0; s < n; ++s) {
      const uint32_t entry = (Cursor() + s) % 11;
      const uint32_t text = Text(entry);
      EXPECT_EQ(Get(text, field::kY), drum::Slot(drum::kFirstY, s)) << "entry " << entry;
      EXPECT_EQ(Get(text, field::kColour) & 0xFF, drum::Slot(drum::kFirstAlpha, s))
          << "entry " << entry;
      EXPECT_EQ(Get(text, field::kHeight), drum::Slot(drum::kHeight, s)) << "entry " << entry;
      EXPECT_EQ(Get(text, field::kChannels), 0u) << "entry " << entry;
    }
  }
};

TEST_F(EndToEnd, TitleToThreeCursorMoves) {
  EXPECT_EQ(Priority(20).size(), 34u);
  EXPECT_EQ(Frame(sub_00085590), 0u);
  int intro_frames = 1;
  while (Frame(sub_00085660) == 1) {
    ++intro_frames;
    if (intro_frames == 10) Pads(frontend::kPadStart);
  }
  EXPECT_EQ(intro_frames, 10);
  EXPECT_EQ(Frame(sub_000856A0), 1u);  // an idle frame
  Pads(frontend::kPadStart);
  EXPECT_EQ(Frame(sub_000856A0), 0u);
  EXPECT_THAT(g_calls, testing::ElementsAre("save flow 1 after 2"));
  ExpectSettled();

  for (int i = 0; i < 12; ++i) ASSERT_EQ(Frame(sub_000883B0), 5u);
  for (uint32_t move = 1; move <= 3; ++move) {
    Pads(0, frontend::kPadDown);
    EXPECT_EQ(Frame(sub_000883B0), 5u);
    EXPECT_EQ(Cursor(), move);
    for (int f = 0; f < 5; ++f) Frame(sub_000883B0);
    ExpectSettled();
    Frame(sub_000883B0);  // the repeat delay's last frame
  }
  EXPECT_EQ(Priority(20).size(), 34u);
}

}  // namespace
}  // namespace frontend_test
