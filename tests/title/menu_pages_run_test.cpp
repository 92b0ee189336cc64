// Every page a player opens from a menu, reached on purpose: the controller
// settings from a paused round (with two pads, and with two players in the
// round), and the options' pages from the front end with one pad, each item
// stepped both ways and each page left again, with the clean-run checks.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/text_reading.h"
#include "tests/title/whole_run.h"

namespace {

// A route written as taps: each press is held for three presents.
class Taps {
 public:
  explicit Taps(std::string start) : text_(std::move(start)) {}
  // `button` on `pad` at `present`, then `gap` presents on for the next.
  Taps& At(int present, const char* button, int pad = 0) {
    text_ += std::to_string(present) + " " + std::to_string(pad) + " " + button + "\n" +
             std::to_string(present + 3) + " " + std::to_string(pad) + "\n";
    next_ = present + kGap;
    return *this;
  }
  Taps& Then(const char* button, int pad = 0) { return At(next_, button, pad); }
  // The same tap on both pads at once.
  Taps& Both(const char* button) {
    const int at = next_;
    text_ += std::to_string(at) + " 0 " + button + "\n" + std::to_string(at) + " 1 " + button +
             "\n" + std::to_string(at + 3) + " 0\n" + std::to_string(at + 3) + " 1\n";
    next_ = at + kGap;
    return *this;
  }
  Taps& Wait(int presents) {
    next_ += presents;
    return *this;
  }
  int Next() const { return next_; }
  const std::string& Text() const { return text_; }

 private:
  static constexpr int kGap = 12;
  std::string text_;
  int next_ = 0;
};

// The controller page's cursor starts on the first button row: right and
// left step each of the seven button rows and the vibration switch (down
// from the last button row passes the unused row), then A on the defaults
// row restores the port's defaults, and A on the leave row closes the page.
// `tap` steps one pad or both; the result is the present of the right that
// switches the vibration on.
template <typename Tap>
int EveryControllerItem(Taps& taps, Tap tap) {
  int vibration = 0;
  for (int row = 0; row < 8; ++row) {
    if (row == 7) vibration = taps.Next();
    tap("right");
    tap("left");
    tap("down");
  }
  tap("a");
  taps.Wait(12);
  tap("down");
  tap("a");
  return vibration;
}

// Every item of a single-column page both ways, down after each, from the
// page's first row; B then closes the page.
void EveryPageItem(Taps& taps, int items) {
  for (int i = 0; i < items; ++i) taps.Then("right").Then("left").Then("down");
  taps.Then("b").Wait(60);
}

// The watch entry's round with two players in play from near present 1600
// on: the entry, its two picks and its stage (as title.PhaseFourRun takes
// them), the first player's join and the second's; between rounds the
// second player picks and the first the stage.
void ToTwoPlayersInARound(Taps& taps) {
  for (int i = 0; i < 6; ++i) taps.At(930 + 10 * i, "down");
  taps.At(1010, "start").At(1050, "down").At(1056, "down").At(1062, "a");
  for (int i = 0; i < 9; ++i) taps.At(1072 + 8 * i, "up");
  taps.At(1144, "a").At(1154, "down").At(1162, "a");
  taps.At(1300, "start").At(1330, "x", 1).At(1360, "start", 1);
  taps.At(1500, "up", 1).At(1510, "a", 1).At(1530, "down").At(1540, "a");
}

// The first column's unlit rows under the vibration switch and its help
// lines, read back over whatever the page stands on: the port's panel
// behind the column keeps the round's floor and fighters from showing
// through between the letters.
void ExpectFirstColumnFoot(const std::filesystem::path& picture) {
  const wholerun::TextLine lines[] = {{"DEFAULTS", 34, 48 + 24 * 11, 16, 18, 0x808080},
                                      {"EXIT", 34, 48 + 24 * 12, 16, 18, 0x808080},
                                      {"VIBRATION", 34, 366, 24, 24, 0xFFFFFF},
                                      {"LEFT RIGHT", 34, 390, 24, 24, 0xFFFFFF}};
  for (const wholerun::TextLine& line : lines) EXPECT_TRUE(wholerun::ReadsLine(picture, line));
}

struct PageRun {
  fixtures::ScratchFolder folder;
  wholerun::Result result;
};

void RunAlong(PageRun& run, const std::string& route, wholerun::Options options) {
  std::ofstream(run.folder / "pads.txt") << route;
  options.pad_script = (run.folder / "pads.txt").string();
  run.result = wholerun::Run(run.folder, options);
  wholerun::ExpectClean(run.folder, run.result, options.presents);
}

// A versus round with both pads attached (the second one never joins the
// match): start pauses, down moves to the controller item and start opens
// the page over the standing round. Every item of the first column is
// stepped both ways, the vibration switch among them (whose preview queues
// a vibration), and the page is left: the menu comes back on its item, up
// and start resume the round. Pictured: the page over the paused round
// with the vibration switched on, and the round going on again with nothing
// of the page left.
TEST(MenuPagesRun, TheControllerPageOfAPausedVersusRound) {
  Taps taps(std::string(title::kToTheFighter) + title::kConfirm);
  taps.At(1100, "start").Then("down").Then("start").Wait(30);
  const int vibration = EveryControllerItem(taps, [&](const char* b) { taps.Then(b); });
  taps.Wait(80).Then("up").Then("start").Wait(30);
  wholerun::Options options;
  options.presents = taps.Next();
  options.capture = vibration + 8;
  options.more_captures = {options.presents - 2};
  PageRun run;
  RunAlong(run, taps.Text(), options);
  ASSERT_EQ(run.result.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.picture, "pausedcontroller.png"));
  ExpectFirstColumnFoot(run.result.picture);
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.more_pictures[0], "pausedcontrollerleft.png"));
  const size_t match = run.result.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.result.log;
  EXPECT_EQ(run.result.log.find("game: main-loop mode 3", match), std::string::npos)
      << run.result.log;
}

// A versus round with one pad attached: start pauses and every entry of the
// menu is visited. The controller item opens its page (the round's player
// needs no alert), whose every item is stepped both ways before it is left;
// the quit item opens its confirmation, whose choice steps both ways
// (right to the first, left back to the second) and which back cancels, so
// the menu comes back on the quit item; up twice and start resume the
// round, which goes on without leaving the match. Pictured: the page with
// the vibration switched on, the confirmation on its first choice, and the
// round going on again.
TEST(MenuPagesRun, EveryPauseMenuEntryOfAVersusRoundWithOnePad) {
  std::string start = std::string(title::kToTheFighter) + title::kConfirm;
  start.replace(start.find("pads 2"), 6, "pads 1");
  Taps taps(start);
  taps.At(1100, "start").Then("down").Then("start").Wait(30);
  const int vibration = EveryControllerItem(taps, [&](const char* b) { taps.Then(b); });
  taps.Wait(80).Then("down").Then("start").Wait(20).Then("right");
  const int first_choice = taps.Next();
  taps.Then("left").Then("back").Wait(30);
  taps.Then("up").Then("up").Then("start").Wait(60);
  wholerun::Options options;
  options.presents = taps.Next();
  options.capture = vibration + 8;
  options.more_captures = {first_choice, options.presents - 2};
  PageRun run;
  RunAlong(run, taps.Text(), options);
  ASSERT_EQ(run.result.more_pictures.size(), 2u);
  // The same page as with the second pad attached and never joined.
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.picture, "pausedcontroller.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.more_pictures[0], "onepadquitconfirmation.png"));
  // On the first choice the second is grey and stands on its own, right of
  // the first on the centred line of choices (whose blanks put them apart).
  wholerun::TextLine no{"NO", 0, 118, 18, 18, 0xA0A0A0};
  no.x = wholerun::CentredX(7 * 18) + 5 * 18;
  EXPECT_TRUE(wholerun::ReadsLine(run.result.more_pictures[0], no));
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.more_pictures[1], "onepadpauseresumed.png"));
  const size_t match = run.result.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.result.log;
  EXPECT_EQ(run.result.log.find("game: main-loop mode 3", match), std::string::npos)
      << run.result.log;
}

// Two players in a round: the watch entry's round, which port 0 joins when
// the settings menu asks for it and port 1 by X and start, goes between
// rounds; both players pick and the next round (set-up mode 4) has both
// ports in play. Start pauses with the settings menu, thirteen downs reach
// its controller item and A opens the page: both columns serve a player,
// and every item is stepped both ways on both pads at once, then both
// leave. Pictured: both columns with the vibration switched on.
TEST(MenuPagesRun, TheControllerPageWithTwoPlayersInARound) {
  Taps taps(std::string(title::kThroughTheStartUp));
  ToTwoPlayersInARound(taps);
  // The next round: pause, the controller item, the page.
  taps.At(1650, "start");
  for (int i = 0; i < 13; ++i) taps.At(1660 + 10 * i, "down");
  taps.At(1800, "a").Wait(40);
  const int vibration = EveryControllerItem(taps, [&](const char* b) { taps.Both(b); });
  taps.Wait(80);
  wholerun::Options options;
  options.presents = taps.Next();
  options.capture = vibration + 8;
  options.title_options = "--setup-paths";
  PageRun run;
  RunAlong(run, taps.Text(), options);
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.picture, "twoplayercontroller.png"));
  ExpectFirstColumnFoot(run.result.picture);
}

// The settings pause menu of the two players' round, steered by port 0,
// whose start paused it: down to each of the eleven settings (the selection
// first) and right and left step it both ways, back to where it was. Down
// past the reset reaches the controller item, whose page both pads step
// through and leave; the menu comes back on its item. Down to quit, whose
// confirmation steps both ways and B cancels, and B on the menu resumes the
// round (the settings are broadcast). Paused again, twelve downs reach the
// reset, whose A fades the screen out, resets the settings and lets the
// round run (nothing in the title answers the reset's broadcast, so the
// screen stays faded). Pictured: the menu back on the controller item after
// the page, and the confirmation on its first choice; the match is never
// left.
TEST(MenuPagesRun, EverySettingsPausePageWithTwoPlayersInARound) {
  Taps taps(std::string(title::kThroughTheStartUp));
  ToTwoPlayersInARound(taps);
  taps.At(1650, "start");
  for (int setting = 0; setting < 11; ++setting) taps.Then("down").Then("right").Then("left");
  taps.Then("down").Then("down").Then("a").Wait(40);
  EveryControllerItem(taps, [&](const char* b) { taps.Both(b); });
  taps.Wait(80);
  const int menu_again = taps.Next();
  taps.Then("down").Then("a").Wait(20).Then("right");
  const int first_choice = taps.Next();
  taps.Then("left").Then("b").Wait(30).Then("b").Wait(60);
  taps.Then("start");
  for (int i = 0; i < 12; ++i) taps.Then("down");
  taps.Then("a").Wait(100);
  wholerun::Options options;
  options.presents = taps.Next();
  options.capture = menu_again;
  options.more_captures = {first_choice};
  options.title_options = "--setup-paths";
  PageRun run;
  RunAlong(run, taps.Text(), options);
  ASSERT_EQ(run.result.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.picture, "settingspausecontrollerleft.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.more_pictures[0], "settingspausequit.png"));
  EXPECT_EQ(run.result.log.find("game: main-loop mode 3"), std::string::npos) << run.result.log;
}

// The front end's options with one pad: the controller settings (whose
// player the alert panel asks for first; every
// item both ways, the defaults, the leave item), then the general, sound,
// records and save pages, each item both ways and the page closed with B;
// the exit entry is chosen. Pictured: the controller page with its
// vibration switched on.
TEST(MenuPagesRun, EveryOptionsPageFromTheFrontEndWithOnePad) {
  std::string start = title::kThroughTheStartUp;
  start.replace(start.find("pads 2"), 6, "pads 1");
  Taps taps(start);
  // The page asks the pad layer for its player, whose alert start answers.
  taps.At(930, "up").At(960, "a").At(1050, "down").At(1070, "a").Wait(40).Then("start").Wait(30);
  const int vibration = EveryControllerItem(taps, [&](const char* b) { taps.Then(b); });
  taps.Wait(90);
  taps.Then("up").Then("a").Wait(50);  // the general page
  EveryPageItem(taps, 5);
  taps.Then("down").Then("down").Then("a").Wait(50);  // the sound page
  EveryPageItem(taps, 6);
  taps.Then("down").Then("a").Wait(50);  // the records page
  EveryPageItem(taps, 2);
  taps.Then("down").Then("a").Wait(50);  // the save page
  EveryPageItem(taps, 1);
  taps.Then("down").Wait(30).Then("a").Wait(100);  // the exit entry
  wholerun::Options options;
  options.presents = taps.Next();
  options.capture = vibration + 8;
  PageRun run;
  RunAlong(run, taps.Text(), options);
  EXPECT_TRUE(wholerun::MatchesGolden(run.result.picture, "optionscontroller.png"));
}

}  // namespace
