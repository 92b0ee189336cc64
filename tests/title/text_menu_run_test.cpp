// The text menu's pages and the game's own debug reports, on a title built
// with --text-menus --debug-reports, along the match route into the round.
// Port 0's character program, once its fighter has taken its place,
// prints three lines through the text-list family's prints with leading
// words (one with a colour code), then runs the commands that open the
// text menu's pages three times over: collecting their lines into the
// title's buffer, in list mode, and interactively, where each page waits
// out the start delay and runs its own frames, the round held, until B
// closes it (the part page, the timings page, the bit-field watch; the
// three trace pages only enter their key in the visited list). It clears
// the mode bits, clears four words of a scratch record and asks for a mode
// change, which the match set-up's flags refuse or the round ignores: the
// match goes on. Both programs then register an effect bank of an unknown
// template format, which the loader reports; the figures' heads are models
// of the pass type the draw list reports, and A's punch starts the node
// trail's sparks, drawn in a blend mode the particle drawer reports.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 1160;
// The watch page is open at present 1096: the page's frames show the scene
// as the round left it before the combatant camera took it (the fighters
// not yet placed), and the page's text over it, of which only a point
// shows on this title. At 1152 the punch's effects and the node trail's
// sparks are out; the heads, drawn in the reported pass, are not shown.
constexpr int kPagePicture = 1096, kReportsPicture = 1152;

// On the part page (open before 1073): right selects the second value, A
// held with right raises it by one, Y restores it; B at 1080 closes the
// page. B at 1092 closes the timings page; on the watch page, down selects
// the bit a row below, A toggles it and Y restores the operand; B at 1104
// closes the page. B at 1116 and 1128 finds no page. A at 1140 punches.
constexpr char kPagesAndPunch[] = R"(1073 0 right
1074 0
1075 0 a
1076 0 a right
1077 0 a
1078 0 y
1079 0
1080 0 b
1083 0
1092 0 b
1095 0
1097 0 down
1098 0
1099 0 a
1100 0
1101 0 y
1102 0
1104 0 b
1107 0
1116 0 b
1119 0
1128 0 b
1131 0
1140 0 a
1143 0
)";
std::string PagesAndPunch() {
  return std::string(title::kToTheFighter) + title::kConfirm + kPagesAndPunch;
}

TEST(TextMenuRun, ThePagesHoldTheRoundUntilClosedAndTheDataTripsTheDebugReports) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << PagesAndPunch();
  wholerun::Options options{kPresents, kPagePicture, (folder / "pads.txt").string()};
  options.title_options = "--text-menus --debug-reports";
  options.more_captures = {kReportsPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
  for (const char* report : {"debug output: effect banks(116)", "debug output: (319)",
                             "debug output: particle blend mode unknown"})
    EXPECT_NE(run.log.find(report), std::string::npos) << report << "\n" << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "textmenupage1096.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "debugreports1152.png"));
}

}  // namespace
