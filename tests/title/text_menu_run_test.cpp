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
// change through the user-interface family; the match goes on. Both programs then register an
// effect bank of an unknown template format, which the loader reports; the figures' heads are
// models of the pass type the draw list reports, and A's punch starts the node trail's sparks,
// drawn in a blend mode the particle drawer reports.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 1174;
// The pages draw through the text list, over the scene as the round left
// it before the combatant camera took it (the fighters not yet placed);
// the title's stroke font draws digits and letters (signs other than the
// point and the dash draw nothing) and its page texts frame the pages with
// points. Present 1085: the part page
// with its mark, the node and, selected, the radius raised by one from the
// shown start value. 1098: the timings page over the command's two inline
// values (0 and -1), never the register that holds the actor. 1109: the watch page's grid of the 32
// bits, the one a row below the first selected. At 1166 the punch's effects and the node trail's
// sparks are out; the heads, drawn in the reported pass, are not.
constexpr int kPartPicture = 1085, kTimingsPicture = 1098, kWatchPicture = 1109,
              kReportsPicture = 1166;

// The part page opens near present 1079: right selects the second value,
// A held with right raises it by one, Y restores it; B at 1090 closes the
// page. B at 1104 closes the timings page once its delay is over. On the
// watch page, down selects the bit a row below, A toggles it and Y
// restores the operand; B at 1118 closes the page. A at 1154 punches.
constexpr char kPagesAndPunch[] = R"(1081 0 right
1082 0
1083 0 a
1084 0 a right
1085 0 a
1086 0 y
1087 0
1090 0 b
1093 0
1104 0 b
1107 0
1108 0 down
1109 0
1110 0 a
1111 0
1112 0 y
1113 0
1118 0 b
1121 0
1154 0 a
1157 0
)";
std::string PagesAndPunch() {
  return std::string(title::kToTheFighter) + title::kConfirm + kPagesAndPunch;
}

TEST(TextMenuRun, ThePagesHoldTheRoundUntilClosedAndTheDataTripsTheDebugReports) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << PagesAndPunch();
  wholerun::Options options{kPresents, kPartPicture, (folder / "pads.txt").string()};
  options.title_options = "--text-menus --debug-reports";
  options.more_captures = {kTimingsPicture, kWatchPicture, kReportsPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
  for (const char* report : {"debug output: effect banks(116)", "debug output: (319)",
                             "debug output: particle blend mode unknown"})
    EXPECT_NE(run.log.find(report), std::string::npos) << report << "\n" << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "textmenupart1085.png"));
  ASSERT_EQ(run.more_pictures.size(), 3u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "textmenutimings1098.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "textmenuwatch1109.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[2], "debugreports1166.png"));
}

}  // namespace
