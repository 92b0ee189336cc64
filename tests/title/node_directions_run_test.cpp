// The node directions (title_builder --node-directions) along the match
// route into the first stage's round: the round's program makes the pivot
// between the fighters, switches its bar's controller off and on through
// the node-program commands, and gives it to an object-script group whose
// thread launches its root along directions drawn from angles and, every
// frame, turns the bar's bind matrix so that its y axis follows a direction
// halfway between up and right, marks the node changed and refreshes the
// pivot. Once the first fighter has its figure, the thread also puts a
// glow of a single colour, a lightning trail of short strides (which the
// arm's walk and punches outrun, so the strand grows) and a swept ribbon in
// the screen look at its right arm.

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/title/golden_compare.h"
#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/whole_run.h"

namespace {

// On through the walk, the guard and the knock-out to the next stage's
// selection screen (up at present 1430): the round's end lets the group go
// and destroys the pivot's entry.
constexpr int kPresents = 1432, kPicture = 1090, kNextSelection = 1430;

// The pixels of the rectangle [x0, x1) by [y0, y1) of the picture within a
// few steps of the bar's colour (red, green, blue).
size_t BarPixels(const std::filesystem::path& picture, int x0, int y0, int x1, int y1) {
  constexpr int kBar[3] = {0xF0, 0xE0, 0x40};
  return wholerun::MatchingPixels(picture, x0, y0, x1, y1, [&](int r, int g, int b) {
    const int c[3] = {r, g, b};
    int d = 0;
    for (int i = 0; i < 3; ++i) d += (c[i] - kBar[i]) * (c[i] - kBar[i]);
    return d < 40 * 40;
  });
}

// Present 1090 is the match run's round picture with the pivot between the
// fighters: its bar stands on the floor's middle and leans 45 degrees to
// the right, so it shows right of the picture's middle and above the
// floor, and none of it stands straight up from its foot.
TEST(NodeDirectionsRun, ThePivotsBarLeansAlongTheDirectionItsGroupTurnsItTo) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirm + title::kWalkAndPunches;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--node-directions";
  options.more_captures = {kNextSelection};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos);
  EXPECT_GT(BarPixels(run.picture, 660, 0, 1280, 1024), 200u);
  // A bar standing straight up would fill this strip above its foot.
  EXPECT_LT(BarPixels(run.picture, 620, 400, 660, 620), 20u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "nodedirections1090.png"));
  // The next stage's selection screen is the match run's first one: the
  // pivot went with the round. Compared, never stored: the match run keeps
  // that picture.
  ASSERT_EQ(run.more_pictures.size(), 1u);
  const wholerun::GoldenDifference next = wholerun::CompareWithGolden(
      run.more_pictures[0], std::filesystem::path(TITLE_GOLDEN) / "selection1010.png", 0);
  EXPECT_EQ(next.problem, "");
  EXPECT_EQ(next.differing, 0u);
}

}  // namespace
