// A match paused with its pause menu, steered by scripted pads. The route
// of the match runs into the round, whose program lets the pause menu in:
// the set-up mode is versus, so the match mode installed the standard pause
// menu (resume, the controller screen, quit), and the set-up's pause step
// hands it the combined pads every frame of the round.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/text_reading.h"
#include "tests/title/whole_run.h"

namespace {

// Into the round (near present 1070), then the pause menu. Start pauses at
// 1100 (the game stands still, the status line goes); down twice moves to
// the quit item, and start (a confirm, and no fighter's button) opens its
// confirmation, which starts on its second choice. Back cancels it (the
// menu comes back on the quit item) and up moves to the controller item.
constexpr char kPauseAndCancel[] = R"(1100 0 start
1103 0
1115 0 down
1118 0
1125 0 down
1128 0
1135 0 start
1138 0
1160 0 back
1163 0
1170 0 up
1173 0
)";
// Up to the resume item, and start resumes: ten frames later the round
// runs again.
constexpr char kResume[] = R"(1190 0 up
1193 0
1200 0 start
1203 0
)";
// Down to the quit item, start opens the confirmation, left moves to its
// first choice and start takes it: the screen fades for eleven frames and
// the handler ends the frame loop, which ends the set-up.
constexpr char kQuit[] = R"(1190 0 down
1193 0
1200 0 start
1203 0
1210 0 left
1213 0
1220 0 start
1223 0
)";

std::string Route(const char* after_cancel) {
  return std::string(title::kToTheFighter) + title::kConfirm + kPauseAndCancel + after_cancel;
}

wholerun::Result RunAlong(const fixtures::ScratchFolder& folder, const std::string& route,
                          int presents, int picture) {
  std::ofstream(folder / "pads.txt") << route;
  const wholerun::Result run =
      wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, presents);
  return run;
}

// Present 1180 shows the menu over the standing round after the cancelled
// confirmation: the heading, the three items with the controller item
// highlighted, and no status line (the pause word hides it). Then the quit
// is confirmed: the set-up ends and the main loop leaves the match (mode 3).
TEST(PauseMatchRun, TheMenuComesBackAfterACancelAndItsQuitEndsTheMatch) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = RunAlong(folder, Route(kQuit), 1300, 1180);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "pausemenu1180.png"));
  // Each line reads as the title's font writes it: 18 x 18 characters of
  // fixed spacing, centred, the heading at 96 in white and the items 18
  // apart from 118, the highlighted one orange and the others grey.
  constexpr float kSize = 18;
  constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xA0A0A0, kOrange = 0xFF8020;
  const struct {
    std::string text;
    float y;
    uint32_t rgb;
  } lines[] = {{"PAUSE", 96, kWhite},
               {"RESUME", 118, kGrey},
               {"CONTROLLER", 136, kOrange},
               {"QUIT", 154, kGrey}};
  for (const auto& l : lines) {
    wholerun::TextLine line{l.text, 0, l.y, kSize, kSize, l.rgb};
    line.x = wholerun::CentredX(wholerun::LineWidth(line));
    EXPECT_TRUE(wholerun::ReadsLine(run.picture, line));
  }
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
}

// Resumed, the menu is gone and the status line is back, and the match goes
// on in its round.
TEST(PauseMatchRun, TheResumeItemLetsTheRoundGoOn) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = RunAlong(folder, Route(kResume), 1232, 1230);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "pauseresumed1230.png"));
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
}

// Paused at 1100, the round stands still under the menu while right is
// held (1140..1250): the fighters and the stage below the menu are as they
// were at 1130. Down and start then open the controller page over the
// round; right is held on its first row (1320..1400), then left
// (1410..1490): they step the row's value, and the round below the page's
// rows stays as it was when the page came up.
constexpr char kHoldOnBothPages[] = R"(1100 0 start
1103 0
1140 0 right
1250 0
1260 0 down
1263 0
1270 0 start
1273 0
1320 0 right
1400 0
1410 0 left
1490 0
)";

TEST(PauseMatchRun, AHeldDirectionLeavesThePausedRoundStandingOnTheMenuAndTheControllerPage) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirm + kHoldOnBothPages;
  wholerun::Options options;
  options.presents = 1500;
  options.capture = 1130;
  options.more_captures = {1245, 1310, 1395, 1485};
  options.pad_script = (folder / "pads.txt").string();
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, options.presents);
  ASSERT_EQ(run.more_pictures.size(), 4u);
  // Below the pause menu's last item: the fighters from the head down and
  // the stage.
  EXPECT_EQ(wholerun::DifferingPixels(run.picture, run.more_pictures[0], 0, 390, 1280, 1024), 0u);
  // Between the page's button rows and its help lines: the fighters' legs
  // and the stage, under the page's dimmed rows.
  for (size_t held : {2u, 3u})
    EXPECT_EQ(
        wholerun::DifferingPixels(run.more_pictures[1], run.more_pictures[held], 0, 560, 1280, 760),
        0u)
        << "present " << options.more_captures[held];
}

}  // namespace
