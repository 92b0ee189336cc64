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

// The second start: the save is loaded without a question, so the main
// menu is up by present 600; up and A open the options (their cursor on
// the general entry), down three times and A at 760 open the records page
// on its first view, the best times, pictured once its lines are in place.
// Right steps to the wins and at 900 to the usage; right at 960 shows the
// breakdown of subject 1, the won match's fighter, and right at 1020 its
// matchups, each pictured 40 frames after its step.
constexpr char kToTheRecords[] = R"(pads 2
250 0 start
253 0
600 0 up
603 0
630 0 a
633 0
700 0 down
703 0
715 0 down
718 0
730 0 down
733 0
760 0 a
763 0
860 0 right
863 0
900 0 right
903 0
960 0 right
963 0
1020 0 right
1023 0
)";
constexpr int kRecordsPicture = 840, kCountedUsage = 940, kCountedBreakdown = 1000,
              kCountedMatchups = 1060, kSecondPresents = 1080;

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
  EXPECT_EQ(static_cast<uint8_t>(block[kRoundsToLose]) |
                static_cast<uint8_t>(block[kRoundsToLose + 1]) << 8,
            1);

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

  std::ofstream(folder / "pads2.txt") << kToTheRecords;
  wholerun::Options second_run{kSecondPresents, kRecordsPicture, (folder / "pads2.txt").string()};
  second_run.more_captures = {kCountedUsage, kCountedBreakdown, kCountedMatchups};
  const wholerun::Result second = wholerun::Run(folder, second_run);
  wholerun::ExpectClean(folder, second, kSecondPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(second.picture, "records_best_times.png"));
  ASSERT_EQ(second.more_pictures.size(), 3u);
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[0], "records_counted_usage.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[1], "records_counted_breakdown.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(second.more_pictures[2], "records_counted_matchups.png"));
}
