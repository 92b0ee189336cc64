// The button page's second entries run the whole slide from their argument.
#include "game/frontend/options/option_pages.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

namespace menu_test {
namespace {

using SecondEntriesTest = MenuTest;

// Each entry must finish the slide from its argument alone. The 4 given to PortMenu makes slot 4
// of the words at offset 52 orange with target 48 + 24 * 4 = 144, while slot 1 is white.
TEST_F(SecondEntriesTest, TheSlideInsLoopHeadsSlideThePageIn) {
  for (X86Function entry : {sub_00084779, sub_0008478A}) {
    // Resetting per entry lets the whole-vector checks below prove one broadcast for each call.
    Seen() = PageCalls{};
    const uint32_t m = PortMenu(3, 4);
    EXPECT_EQ(CallCdecl(entry, {m}), 0u);
    EXPECT_EQ(F(At(m, 52 + 16), field::kTargetY), Fixed(48 + 24 * 4));
    EXPECT_EQ(F(At(m, 52 + 16), field::kColour), kOrange);
    EXPECT_EQ(F(At(m, 52 + 4), field::kColour), kWhite);
    EXPECT_EQ(At(m, 288), 20u);
    EXPECT_EQ(Seen().broadcasts, (std::vector<uint32_t>{0x200000}));
    EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{0}));
  }
}

TEST_F(SecondEntriesTest, TheSlideOutsLoopHeadSlidesThePageOut) {
  guest::Write32(0x9C18EC, 0);
  const uint32_t m = PortMenu();
  // The target lies four heights below 480, so a height of 18 gives 480 + 72 = 552.
  guest::Write32(At(m, 100) + field::kHeight, 18);
  EXPECT_EQ(CallCdecl(sub_00084C69, {m}), 0u);
  EXPECT_EQ(F(At(m, 100), field::kTargetY), Fixed(480 + 72));
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{1}));
  EXPECT_EQ(Seen().layer_modes, (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace menu_test
