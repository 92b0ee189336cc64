// A match that ends with a winner, steered by scripted pads. Before the
// match the route sets the rounds a side may lose to one on the options
// menu's general page (its fourth value, which goes back into the match
// options when the page closes, and into the save when the options are
// left). The match is the main menu's first entry, set-up mode 2, which
// the title's set-up tables make a match of rounds against the computer and
// which ranks its results. Port 0 joining the set-up copies the match
// options into it, so the match is decided by its first round: port 0's
// fighter knocks the computer's out, and the decision enters the winner's
// records and statistics for port 0 (the computer's side keeps none). The
// winner's time earns the best times' first place: the player enters
// initials on the name entry, and the end of the match saves them with the
// rankings. A second start of the program on the same hard disk loads that
// save and shows the best times on the records page, the new result first,
// then the usage, the breakdown and the matchups with the match counted.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The options as the options run takes them (the options menu at 960, the
// save page turns saving on leaving on and saves, answering the overwrite
// question), then up four times to the general entry and A at 1800 opens
// the general page: down three times reaches its fourth value, the rounds
// a side may lose, which left steps from 2 to 1. B closes the page, B at
// 1975 leaves the options, which saves the change (the overwrite question
// answered yes). The main menu comes back on the options entry: down wraps
// to the first entry and start at 2260 joins. The fighter and
// the stage are confirmed as the match route does (300 presents later), and
// the walk and the punches follow: the second punch knocks the computer's
// fighter out near present 2544.
constexpr char kOneRoundMatch[] = R"(930 0 up
933 0
960 0 a
963 0
1040 0 down
1043 0
1055 0 down
1058 0
1070 0 down
1073 0
1085 0 down
1088 0
1110 0 a
1113 0
1180 0 right
1183 0
1210 0 down
1213 0
1225 0 down
1228 0
1240 0 a
1243 0
1320 0 left
1323 0
1330 0 start
1333 0
1480 0 b
1483 0
1550 0 up
1553 0
1565 0 up
1568 0
1580 0 up
1583 0
1595 0 up
1598 0
1800 0 a
1803 0
1860 0 down
1863 0
1875 0 down
1878 0
1890 0 down
1893 0
1905 0 left
1908 0
1935 0 b
1938 0
2005 0 b
2008 0
2105 0 left
2108 0
2115 0 start
2118 0
2230 0 down
2233 0
2290 0 start
2293 0
2330 0 down
2333 0
2336 0 down
2339 0
2342 0 a
2345 0
2360 0 down
2363 0
2366 0 a
2369 0
2430 0 right
2530 0
2535 0 a
2538 0
2565 0 a
2568 0
)";

// The name entry comes up after the decision (its input waits until about
// present 2850); its wheel starts on A. A at 3000 places A, right and A at
// 3060 place B, right and A at 3120 place C: the wheel then turns by itself
// to the end mark, and A at 3180 enters the initials. The page closes 68
// frames later, the set-up ends, and with saving on leaving on the end of
// the match saves (near present 3280).
constexpr char kInitials[] = R"(3000 0 a
3003 0
3030 0 right
3033 0
3060 0 a
3063 0
3090 0 right
3093 0
3120 0 a
3123 0
3180 0 a
3183 0
)";

// GameOptions B as the save image keeps it, and its word of the rounds a
// side may lose; its first three bytes are the initials last entered. The
// rankings of best times and of wins, 28 bytes an entry, its name first.
constexpr size_t kOptionsCopy = 0x90, kRoundsToLose = kOptionsCopy + 50;
// An entry's time is its +12; the title's first default time is a minute.
constexpr size_t kBestTimes = 0xEC, kWins = kBestTimes + 280, kEntrySize = 28, kEntries = 10;
constexpr size_t kEntryTime = 12;
constexpr uint32_t kDefaultFirstTime = 3600;

// Present 2490 shows the round of the decided match, port 0's fighter
// walking up to the other; the run goes on past the knock-out (near 2574),
// through the end-of-round sequence and the decision, to the name entry:
// present 3100 shows it with A and B entered and the wheel on C. The run
// ends once the end of the match has saved.
constexpr int kPresents = 3350, kPicture = 2490, kNameEntryPicture = 3100;

// The second start loads the save without a question (the main menu is up
// by present 600, on its first entry) and plays a match of two players.
// The second pad stands in guest port 2 (the keyboard holds port 0), so the
// pad layer first deals it player 2, and while no player has joined there
// a button on it makes it player 0: it becomes player 1 only by a button
// pressed once player 0 has joined. The watch entry's match (six downs,
// start at 710; down twice and A pick the first fighter, nine ups and A
// the second for the other side, down and A the stage) installs the
// settings pause menu, which asks for the first player: start at 1000
// joins the first pad as player 0, and X on the second pad at 1030 makes it
// player 1. Start pauses at 1050, fourteen downs reach the quit item, A,
// left and A take its first choice: the set-up ends, and start at 1500
// answers the question after it.
constexpr char kPlayerOneJoins[] = R"(pads 2
250 0 start
253 0
630 0 down
633 0
640 0 down
643 0
650 0 down
653 0
660 0 down
663 0
670 0 down
673 0
680 0 down
683 0
710 0 start
713 0
750 0 down
753 0
756 0 down
759 0
762 0 a
765 0
772 0 up
775 0
780 0 up
783 0
788 0 up
791 0
796 0 up
799 0
804 0 up
807 0
812 0 up
815 0
820 0 up
823 0
828 0 up
831 0
836 0 up
839 0
844 0 a
847 0
854 0 down
857 0
862 0 a
865 0
1000 0 start
1003 0
1030 1 x
1033 1
1050 0 start
1053 0
1060 0 down
1063 0
1070 0 down
1073 0
1080 0 down
1083 0
1090 0 down
1093 0
1100 0 down
1103 0
1110 0 down
1113 0
1120 0 down
1123 0
1130 0 down
1133 0
1140 0 down
1143 0
1150 0 down
1153 0
1160 0 down
1163 0
1170 0 down
1173 0
1180 0 down
1183 0
1190 0 down
1193 0
1210 0 a
1213 0
1220 0 left
1223 0
1230 0 a
1233 0
1500 0 start
1503 0
)";
// Back on the title screen, start at 1660 brings the main menu up on the
// watch entry; four ups reach time attack, whose set-up takes the partner
// along when a port joins: start at 1760 joins both ports. The selection
// screen starts both cursors on the fighters the watch match picked, and A
// on both pads at 1800 confirms both (port 0 first, so it leads); A at
// 1820 confirms the stage. In the round (near present 1820) the first pad walks
// its fighter up to the other, whose pad stays still, and punches every 30
// frames: a punch knocks it out, the round counts against side 1 and the
// match is decided for port 0 with both ports recorded (near present
// 2100). The presses that follow enter the initials of the name entry,
// whose result ranks first; the end of the match asks to save, which left
// and start at 2430 answer yes.
constexpr char kTwoPlayerMatch[] = R"(1660 0 start
1663 0
1700 0 up
1703 0
1710 0 up
1713 0
1720 0 up
1723 0
1730 0 up
1733 0
1760 0 start
1763 0
1800 0 a
1800 1 a
1803 0
1803 1
1820 0 a
1823 0
1880 0 right
1980 0
1985 0 a
1988 0
2015 0 a
2018 0
2045 0 a
2048 0
2075 0 a
2078 0
2105 0 a
2108 0
2135 0 a
2138 0
2165 0 a
2168 0
2195 0 a
2198 0
2225 0 a
2228 0
2255 0 a
2258 0
2285 0 a
2288 0
2315 0 a
2318 0
2345 0 a
2348 0
2420 0 left
2423 0
2430 0 start
2433 0
)";
// The title screen again: start at 2650 brings the main menu up on time
// attack, three ups reach the options entry and A opens them (their cursor
// on the general entry); down three times and A at 2890 open the records
// page on its first view, the best times, pictured once its lines are in
// place. Right steps to the wins and at 3030 to the usage; right at 3090
// shows the breakdown of subject 1, the winner's fighter, and right at
// 3150 its matchups, each pictured 40 frames after its step.
constexpr char kToTheRecords[] = R"(2650 0 start
2653 0
2700 0 up
2703 0
2710 0 up
2713 0
2720 0 up
2723 0
2750 0 a
2753 0
2830 0 down
2833 0
2845 0 down
2848 0
2860 0 down
2863 0
2890 0 a
2893 0
2990 0 right
2993 0
3030 0 right
3033 0
3090 0 right
3093 0
3150 0 right
3153 0
)";
constexpr int kRecordsPicture = 2970, kCountedUsage = 3070, kCountedBreakdown = 3130,
              kCountedMatchups = 3190, kSecondPresents = 3210;

// A StatsRecord of the save image, by identity: 50 bytes of 16-bit
// counters. A round won against another player counts in +8 and +10 (the
// winner's records), a round lost to one in +10 only (the loser's).
constexpr size_t kStats = 0x54C, kStatsSize = 50, kIdentities = 18;
constexpr size_t kWonAgainstPlayer = 8, kPlayerRounds = 10;

uint16_t Word16(const std::string& block, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(block[at]) | static_cast<uint8_t>(block[at + 1])
                                                                     << 8);
}

// The ranking entry of a table at `index`, by its name.
std::string EntryName(const std::string& block, size_t table, size_t index) {
  return std::string(block.c_str() + table + kEntrySize * index);
}

uint32_t Word32(const std::string& block, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(block[at + i])} << (8 * i);
  return v;
}

}  // namespace

TEST(MatchWonRun, ARoundsOptionOfOneDecidesTheMatchByItsFirstRound) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kThroughTheStartUp) + kOneRoundMatch + kInitials;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.more_captures = {kNameEntryPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);

  const std::vector<std::filesystem::path> saves = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << run.log;
  const std::string block = fixtures::ReadFile(saves[0]);
  ASSERT_GT(block.size(), kRoundsToLose + 2);
  EXPECT_EQ(Word16(block, kRoundsToLose), 1);

  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "matchwon2490.png"));
  // The decided match ended the set-up once the name entry had closed.
  EXPECT_NE(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "nameentry3100.png"));

  // The initials are kept for next time, and the result under them is
  // first of the best times (the defaults begin at a minute); the old first
  // moves down. A count of no wins ranks below every default.
  ASSERT_GT(block.size(), kWins + kEntrySize * kEntries);
  EXPECT_EQ(block.substr(kOptionsCopy, 3), "ABC");
  EXPECT_EQ(EntryName(block, kBestTimes, 0), "ABC");
  EXPECT_LT(Word32(block, kBestTimes + kEntryTime), kDefaultFirstTime);
  EXPECT_EQ(Word32(block, kBestTimes + kEntrySize + kEntryTime), kDefaultFirstTime);
  for (size_t i = 0; i < kEntries; ++i) EXPECT_EQ(EntryName(block, kWins, i), "KOV") << i;

  std::ofstream(folder / "pads2.txt")
      << std::string(kPlayerOneJoins) + kTwoPlayerMatch + kToTheRecords;
  wholerun::Options second_run{kSecondPresents, kRecordsPicture, (folder / "pads2.txt").string()};
  second_run.more_captures = {kCountedUsage, kCountedBreakdown, kCountedMatchups};
  const wholerun::Result second = wholerun::Run(folder, second_run);
  wholerun::ExpectClean(folder, second, kSecondPresents);
  // The watch match's settings menu asked for the first player.
  EXPECT_NE(second.log.find("pads: controller alert (kind 5, value 1)"), std::string::npos)
      << second.log;
  // The two players' match counted for both: the winner's identity won a
  // round against a player, the other's identity lost one to it.
  const std::vector<std::filesystem::path> after = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(after.size(), 1u) << second.log;
  const std::string counted = fixtures::ReadFile(after[0]);
  ASSERT_GT(counted.size(), kStats + kStatsSize * kIdentities);
  size_t winner = kIdentities, loser = kIdentities;
  for (size_t id = 0; id < kIdentities; ++id) {
    const size_t record = kStats + kStatsSize * id;
    if (Word16(counted, record + kWonAgainstPlayer) == 1) winner = id;
    if (Word16(counted, record + kWonAgainstPlayer) == 0 &&
        Word16(counted, record + kPlayerRounds) == 1)
      loser = id;
  }
  ASSERT_LT(winner, kIdentities) << second.log;
  ASSERT_LT(loser, kIdentities) << second.log;
  EXPECT_NE(winner, loser);
  EXPECT_EQ(Word16(counted, kStats + kStatsSize * winner + kPlayerRounds), 1);
  EXPECT_TRUE(wholerun::MatchesGolden(second.picture, "records_best_times.png"));
  ASSERT_EQ(second.more_pictures.size(), 3u);
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[0], "records_counted_usage.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[1], "records_counted_breakdown.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[2], "records_counted_matchups.png"));
}

namespace {

// A title built to run to the end, with debug level 4: the set-up's run of
// stages against the computer is then two stages long, a won match moves
// the set-up on, and the fighters walk with the stick alone. The same
// options and the same first match as above (walking with the stick) and
// the same initials take the first stage; the second won match finishes the
// run: the set-up plays the ending's movies (none can be decoded, so each
// is skipped) and ends with the game completed, which earns the first
// further unlock. The announcement shows it (present 4000), the end of the
// match saves it with the rankings, and the main menu, back from the title
// screen, offers the unlocks page, which opens with the unlocked row (4450).
constexpr int kRunPresents = 4560, kAnnouncementPicture = 4000, kUnlocksPagePicture = 4450;

// What the completed game leaves in GameOptions B: the first further
// unlock's bit, the count of further unlocks, and the identities with which
// a game was completed (port 0's fighter, identity 1).
constexpr size_t kUnlocks = kOptionsCopy + 40, kUnlockCount = kOptionsCopy + 88,
                 kCompleted = kOptionsCopy + 32;

std::string WalkingWithTheStick(std::string pads) {
  const std::string walk = "2430 0 right\n";
  const size_t at = pads.find(walk);
  if (at != std::string::npos) pads.replace(at, walk.size(), "2430 0 stickright\n");
  return pads;
}

// The second stage's round starts once the name entry has closed (near
// present 3250), after the set-up has moved on: from 3300 the fighter walks
// right for 100 frames and punches twice, again and again, which knocks the
// computer's fighter out; the repeated presses enter the name entry's
// initials (AAA), and confirm the announcement's two messages (the empty
// one of no new fighter, then the further unlock's) before the title
// screen comes back near present 4050, which takes none of them.
std::string Fight(int from, int to) {
  std::string pads;
  for (int t = from; t + 140 <= to; t += 140)
    for (auto [at, buttons] :
         {std::pair{0, " stickright"}, {100, ""}, {105, " a"}, {108, ""}, {135, " a"}, {138, ""}})
      pads += std::to_string(t + at) + " 0" + buttons + "\n";
  return pads;
}

// Start at 4200 leaves the title screen for the main menu, back on its
// first entry: up twice passes the options to the unlocks entry, and A at
// 4350 opens the unlocks page. B at 4480 closes it.
constexpr char kToTheUnlocksPage[] = R"(4200 0 start
4203 0
4320 0 up
4323 0
4340 0 up
4343 0
4350 0 a
4353 0
4480 0 b
4483 0
)";

}  // namespace

TEST(MatchWonRun, ARunOfStagesWonToItsEndIsAnnouncedAndUnlocksAPage) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << WalkingWithTheStick(std::string(title::kThroughTheStartUp) + kOneRoundMatch) + kInitials +
             Fight(3300, 4140) + kToTheUnlocksPage;
  wholerun::Options options{kRunPresents, kAnnouncementPicture, (folder / "pads.txt").string()};
  options.title_options = "--debug-level 4 --run-to-the-end";
  options.more_captures = {kUnlocksPagePicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kRunPresents);

  // The finished run's ending movie was skipped, the set-up ended with the
  // game completed, and the announcement showed the further unlock.
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  const size_t ending = run.log.find("media: no decoder for movies; the movie is skipped", match);
  EXPECT_NE(ending, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "unlockannounced4000.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "unlockspage4450.png"));

  const std::vector<std::filesystem::path> saves = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << run.log;
  const std::string block = fixtures::ReadFile(saves[0]);
  // The initials last entered are kept for next time, and both results
  // under them lead the best times (the defaults begin at a minute); the
  // old first moves down two places.
  ASSERT_GT(block.size(), kWins + kEntrySize * kEntries);
  EXPECT_EQ(block.substr(kOptionsCopy, 3), "AAA");
  EXPECT_EQ(EntryName(block, kBestTimes, 0), "ABC");
  EXPECT_EQ(EntryName(block, kBestTimes, 1), "AAA");
  EXPECT_LT(Word32(block, kBestTimes + kEntrySize + kEntryTime), kDefaultFirstTime);
  EXPECT_EQ(Word32(block, kBestTimes + 2 * kEntrySize + kEntryTime), kDefaultFirstTime);

  // The completed game is saved: the first further unlock, one unlock
  // counted, and identity 1 among those that completed a game.
  EXPECT_EQ(Word32(block, kUnlocks), 0x1u);
  EXPECT_EQ(Word32(block, kUnlocks + 4), 0u);
  EXPECT_EQ(static_cast<uint8_t>(block[kUnlockCount]), 1);
  EXPECT_EQ(Word32(block, kCompleted), 1u << 1);
}
