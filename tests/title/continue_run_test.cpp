// A match against the computer that the player loses, steered by scripted
// pads, on a title built with the continue offer. The main menu's first
// entry is set-up mode 2, a match of rounds against the computer whose lost
// match offers a continue. The computer's fighter takes its input from the
// computer's control program, which in this title walks its fighter
// forward and punches until port 0's fighter is knocked out, and the
// title's matches are of one round, so the knock-out decides the match
// and the loss puts port 0 in its continue countdown. The round's program
// ends the round's aftermath, so the offer counts down on the port's status
// line, and waits while it does; port 0's start takes the offer, and the
// set-up moves on to the next stage's round with the picks it remembers.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Start at 960 joins mode 2 on the main menu's first entry; the fighter and
// the stage are confirmed as the match route does. In the round (near
// present 1070) the computer's fighter walks up and knocks port 0's out
// near 1180; the end-of-round sequence follows, and the decision.
constexpr char kLosingRoute[] = R"(960 0 start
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
1450 0 start
1453 0
)";

// Present 1440 shows the offer counting down: port 0's fighter lies
// knocked out, the stage is released and port 0's status line shows the
// count's number where its bars were. Start at 1450 takes the offer; the set-up moves on, and
// present 1500 shows the next stage's round with the new pair. Had the offer not been taken, the
// program would still wait at 1500 (the count runs about ten seconds), and at its end the set-up
// would end (main-loop mode 3).
constexpr int kPresents = 1510, kOfferPicture = 1440, kNextRoundPicture = 1500;

TEST(ContinueRun, TheLostMatchsContinueOfferIsTakenAndTheNextStagePlays) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kThroughTheStartUp) + kLosingRoute;
  wholerun::Options options{kPresents, kOfferPicture, (folder / "pads.txt").string()};
  options.title_options = "--continue-offer";
  options.more_captures = {kNextRoundPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "continueoffer1440.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "continued1500.png"));
}

// The same loss with the offer left to run out (its ten numbers, 1140
// frames): the port leaves near present 2510 and the set-up's game is over;
// the round's program, still waiting, has the round's results find every
// player lost, so the set-up waits after the lost match (its phase 1), and
// once the program moves it on the phase machine's ending check finds no
// player to end a game for and starts a new round: present 2560 shows it,
// the computer on both sides, and no status on port 0's side.
constexpr int kRunOutPresents = 2570, kNoPlayerPicture = 2560;

TEST(ContinueRun, AnOfferLeftToRunOutEndsTheGameAndTheEndingCheckStartsARoundOfNoPlayer) {
  fixtures::ScratchFolder folder;
  std::string route(kLosingRoute);
  route = route.substr(0, route.find("1450 0 start"));
  std::ofstream(folder / "pads.txt") << std::string(title::kThroughTheStartUp) + route;
  wholerun::Options options{kRunOutPresents, kNoPlayerPicture, (folder / "pads.txt").string()};
  options.title_options = "--continue-offer";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kRunOutPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "noplayer2560.png"));
}

}  // namespace
