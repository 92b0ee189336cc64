// The set-up's paths, on a title built with --setup-paths. The round's
// program ends the hold the round start puts on the ports, so each port's
// status line shows its full item during the round and a port may join a
// round, which takes the set-up's phase-4 step; at the round's end the
// program asks the set-up for the two-object scene in place of the next
// stage. A port may join set-up mode 8, whose selection takes several
// picks.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

wholerun::Result RunOnTheTitle(const fixtures::ScratchFolder& folder, const std::string& route,
                               int presents, int picture,
                               const std::string& title_options = "--setup-paths") {
  std::ofstream(folder / "pads.txt") << route;
  wholerun::Options options{presents, picture, (folder / "pads.txt").string()};
  options.title_options = title_options;
  wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, presents);
  return run;
}

// The match route into the first stage's round, the walk and the punches.
// The knock-out ends the round as in the match run, but its program then
// asks the set-up for the two-object scene: the set-up starts the round's
// program again and makes port 0's fighter and one of the cached identity
// for the other side, both marked as the scene's, and the new round begins
// on the same stage with the pad's fighter playing (present 1480, the
// fighters back in their places with their bars full), where the match run
// shows the next stage's selection screen.
constexpr int kScenePresents = 1482, kScenePicture = 1480;

TEST(SetupPathsRun, ARoundsEndStartsTheSetUpsTwoObjectScene) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = RunOnTheTitle(
      folder, std::string(title::kToTheFighter) + title::kConfirm + title::kWalkAndPunches,
      kScenePresents, kScenePicture);
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  // The set-up never ended: the scene is a round of the same match.
  EXPECT_EQ(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "twoobjectscene1480.png"));
}

// The main menu's watch entry (six downs, start), whose selection screen
// picks both sides with the one pad (down twice and A, nine ups and A, down
// and A the stage): a round of two computer fighters, whose settings pause
// menu asks for the first player. Start at 1300 answers it, and with
// nothing holding the ports back it also joins port 0 during the round:
// the set-up enters phase 4, the round's program ends the round, and the
// phase machine, finding a port in play, goes between rounds: the
// selection screen comes up again.
constexpr char kJoinDuringTheWatch[] = R"(930 0 down
933 0
940 0 down
943 0
950 0 down
953 0
960 0 down
963 0
970 0 down
973 0
980 0 down
983 0
1010 0 start
1013 0
1050 0 down
1053 0
1056 0 down
1059 0
1062 0 a
1065 0
1072 0 up
1075 0
1080 0 up
1083 0
1088 0 up
1091 0
1096 0 up
1099 0
1104 0 up
1107 0
1112 0 up
1115 0
1120 0 up
1123 0
1128 0 up
1131 0
1136 0 up
1139 0
1144 0 a
1147 0
1154 0 down
1157 0
1162 0 a
1165 0
1300 0 start
1303 0
1330 1 x
1333 1
1360 1 start
1363 1
)";
constexpr int kJoinPresents = 1500, kJoinPicture = 1490;

TEST(SetupPathsRun, APortJoiningARoundEndsItThroughPhaseFour) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunOnTheTitle(folder, std::string(title::kThroughTheStartUp) + kJoinDuringTheWatch,
                    kJoinPresents, kJoinPicture);
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "phasefour1490.png"));
}

// The main menu's sixth entry (five downs from the first), set-up mode 8,
// whose selection screen makes the deciding port pick several fighters:
// start joins port 0 alone, down twice and A pick the first fighter,
// which the screen first looks for among the port's picks.
constexpr char kSeveralPicks[] = R"(930 0 down
933 0
940 0 down
943 0
950 0 down
953 0
960 0 down
963 0
970 0 down
973 0
1000 0 start
1003 0
1040 0 down
1043 0
1046 0 down
1049 0
1052 0 a
1055 0
)";
constexpr int kPicksPresents = 1080, kPicksPicture = 1070;

TEST(SetupPathsRun, ASelectionOfSeveralPicksLooksForAPickAmongThePorts) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunOnTheTitle(folder, std::string(title::kThroughTheStartUp) + kSeveralPicks, kPicksPresents,
                    kPicksPicture);
  ASSERT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "severalpicks1070.png"));
}

}  // namespace

namespace {

// With the continue offer too: the match route into the round, where the
// computer's fighter knocks port 0's out (near present 1180). The round's
// end asks for the two-object scene while port 0 counts down its offer,
// and the scene pairs its fighter with the cached other side. Left to run
// out (1140 frames), the count takes port 0 out of the set-up during the
// scene; when the scene's round ends there is no side left to pair, and
// the round ends as any other: the set-up's game is over and the front end
// comes back (main-loop mode 3) in place of a scene of one fighter with no
// opponent.
constexpr char kLostAndLeftToRunOut[] = R"(960 0 start
963 0
1000 0 down
1003 0
1006 0 down
1009 0
1012 0 a
1015 0
1030 0 down
1033 0
1036 0 a
1039 0
)";
constexpr int kRunOutPresents = 6000;

TEST(SetupPathsRun, ASceneWhosePortRanOutOfItsOfferEndsTheGame) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunOnTheTitle(folder, std::string(title::kThroughTheStartUp) + kLostAndLeftToRunOut,
                    kRunOutPresents, 0, "--setup-paths --continue-offer");
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
}

}  // namespace
