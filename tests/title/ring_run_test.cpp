// The ring selection screen, steered by a scripted pad. The training entry
// of the main menu sets the title's ring mode, in which every port picks
// several fighters (three, the set-up's pick limit) on the ring menu: the
// player picks the fighter under the cursor, is refused the same fighter
// again, picks the next one, passes the random entry and the ring's last
// entry (which flashes), and takes the third pick from the random entry.
// Then the option page comes up: the page, the balance, the set-up value and
// the pick limit are changed, and its confirmation ends the screen; the
// set-up goes on into the round with what was picked.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// One pad: the ring screen of a single player asks the pad layer for a
// partner, and the alert panel for that request comes up; a second pad that
// sat unjoined would keep it up. The start-up as every route takes it; the
// main menu is up near present 910 on its first entry; down four times
// reaches the training entry and start joins, which begins the ring mode's
// set-up: the ring comes up at once, with the cursor on the remembered
// fighter, and the panel with it. Start at 1030 answers the panel.
std::string ToTheRing() {
  std::string route = title::kThroughTheStartUp;
  route.replace(route.find("pads 2"), 6, "pads 1");
  return route + R"(930 0 down
933 0
945 0 down
948 0
960 0 down
963 0
975 0 down
978 0
1000 0 start
1003 0
1030 0 start
1033 0
)";
}

// A at 1060 picks the fighter under the cursor; the ring stays on it, which
// the player now holds, so A at 1090 is refused. Down at 1120 moves to the
// second fighter and A at 1150 picks it. Up three times passes the first
// fighter, the random entry (whose display draws a candidate each frame)
// and wraps to the last entry, which flashes; down at 1260 comes back to
// the random entry and A at 1290 picks at random among the fighters not
// held. The three picks made, the ring settles and moves to its
// confirmation places.
constexpr char kPicks[] = R"(1060 0 a
1063 0
1090 0 a
1093 0
1120 0 down
1123 0
1150 0 a
1153 0
1180 0 up
1183 0
1200 0 up
1203 0
1220 0 up
1223 0
1260 0 down
1263 0
1290 0 a
1293 0
)";
constexpr int kPicksPresents = 1340, kPicksPicture = 1335;

// The option page is up from about present 1380: down and right, line by
// line, turn the page (the only other page is the random one), raise the
// balance and the set-up value; on the last line left lowers the pick
// limit. A at 1550 accepts the page and the screen ends; the set-up starts
// the round, whose fighters and bars present 1850 shows.
constexpr char kOptionPage[] = R"(1400 0 down
1403 0
1415 0 right
1418 0
1450 0 down
1453 0
1465 0 right
1468 0
1480 0 down
1483 0
1495 0 right
1498 0
1510 0 down
1513 0
1525 0 left
1528 0
1550 0 a
1553 0
)";
constexpr int kRoundPresents = 1900, kRoundPicture = 1850;

wholerun::Result RunAlong(const fixtures::ScratchFolder& folder, const std::string& pads,
                          int presents, int picture) {
  std::ofstream(folder / "pads.txt") << pads;
  return wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
}

// The ring with the three picks made: the pick row holds them, and the ring
// has moved to its confirmation places.
TEST(RingRun, ThreePicksOnTheRingOneRefusedOneAtRandom) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunAlong(folder, ToTheRing() + kPicks, kPicksPresents, kPicksPicture);
  wholerun::ExpectClean(folder, run, kPicksPresents);
  EXPECT_NE(run.log.find("pads: controller alert (kind 5, value 1)"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "ring1335.png"));
}

// The option page confirmed, the screen tells every task it is gone (its
// items, its task and the objects it showed end) and the round begins.
TEST(RingRun, TheOptionPageEndsTheScreenAndTheRoundBegins) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run =
      RunAlong(folder, ToTheRing() + kPicks + kOptionPage, kRoundPresents, kRoundPicture);
  wholerun::ExpectClean(folder, run, kRoundPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "ring_round1850.png"));
}

}  // namespace
