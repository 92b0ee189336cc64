// The title played from the keyboard, with the settings menu and the window's
// focus in the way, in one run of the real program: key presses, clicks and
// focus changes go through the X server to the program's window, as a
// player's would. The settings menu (F1) opens over the title screen and a
// setting is saved; the keyboard's Return and arrows then lead from the
// title screen through the start-up load flow and the main menu into the
// match mode's selection screen, where the window loses the focus and gets
// it back. Neither the menu nor the focus change takes a controller away in
// the game's eyes: no re-deal of the players, no controller alert. A second
// run has the scripted pads take the title into a round, where the window
// loses the focus and gets it back, with the same outcome.
#include <fstream>
#include <string>

#include "tests/title/live_run.h"
#include "tests/title/match_route.h"

namespace {

// The window's focus and the settings menu hold back input, never presence:
// a port that went away in the game's eyes would have it deal its players
// anew and ask for the missing controller.
void ExpectNoControllerTakenAway(const wholerun::Result& run) {
  for (const char* alarm : {"pads: controllers changed", "pads: controller alert"})
    EXPECT_EQ(run.log.find(alarm), std::string::npos) << alarm << "\n" << run.log;
}

// The match mode had started before the present the window lost the focus.
void ExpectMatchModeBefore(const wholerun::Result& run, int focus_lost) {
  const size_t match = run.log.find("game: main-loop mode 6");
  const size_t lost = run.log.find("scripted run: present " + std::to_string(focus_lost) + " made");
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(match, lost) << run.log;
}

// The menu is drawn at the centre of the 1280x1024 window. Its language
// buttons and Save, where the menu in Spanish (the default) shows them, and
// Save once the unsaved-changes line has grown the menu by one line.
constexpr int kEnglishX = 844, kEnglishY = 264;
constexpr int kSaveX = 422, kSaveY = 767;

constexpr int kMenuOpen = 150, kMenuPicture = 300;
// After the menu, the keyboard's route: Return on the title screen at
// present 400, then the presents after it at which each key goes down (the
// scripted pads' route in match_route.h, counted from its first Start).
constexpr int kReturn = 400;
struct Step {
  int after;
  const char* key;
  bool tap;  // down and up between two presents, else held for three
};
// clang-format off
constexpr Step kRoute[] = {
    {550, "Left", false},    // yes, make a save
    {560, "Return", true},
    {680, "Down", true},     // the main menu's versus entry
    {710, "Return", false},  // joins: the match mode's selection screen comes up
};
// clang-format on
constexpr int kFocusLost = 760, kFocusBack = 790;
constexpr int kPresents = kReturn + 850;

TEST(KeyboardMenuRun, TheMenuAndTheFocusHoldBackInputButTakeNoControllerAway) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = kPresents;
  options.capture = kMenuPicture;
  wholerun::LiveRun live(folder, options);

  // F1 over the title screen; the picture shows the menu over the game,
  // drawn and laid out (it sizes itself over its first frames).
  ASSERT_TRUE(live.WaitForPresent(kMenuOpen));
  live.Tap("F1");
  ASSERT_TRUE(live.WaitForMenuFrames(3));
  EXPECT_LT(live.Present(), kMenuPicture) << "the menu came up too late for its picture";
  ASSERT_TRUE(live.WaitForPresent(kMenuPicture + 2));
  // The menu in English, saved; F1 closes it once the file is written.
  ASSERT_TRUE(live.Click(kEnglishX, kEnglishY));
  ASSERT_TRUE(live.Click(kSaveX, kSaveY));
  ASSERT_TRUE(live.WaitForText(folder / "settings.toml", "menu_language = 'en'"));
  live.Tap("F1");

  // The keyboard's Return, tapped (down and up between two presents),
  // leaves the title screen, and the route goes on, held and tapped.
  ASSERT_TRUE(live.WaitForPresent(kReturn));
  live.Tap("Return");
  for (const Step& step : kRoute) {
    ASSERT_TRUE(live.WaitForPresent(kReturn + step.after));
    if (step.tap)
      live.Tap(step.key);
    else
      ASSERT_TRUE(live.Hold(step.key));
  }
  // In the match mode, the window loses the focus and gets it back.
  ASSERT_TRUE(live.WaitForPresent(kReturn + kFocusLost));
  live.Focus(false);
  ASSERT_TRUE(live.WaitForPresent(kReturn + kFocusBack));
  live.Focus(true);

  const wholerun::Result run = live.Finish();
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(fixtures::ReadFile(folder / "settings.toml").find("menu_language = 'en'"),
            std::string::npos);
  // The keyboard took the title screen into the match mode before the
  // window lost the focus.
  ExpectMatchModeBefore(run, kReturn + kFocusLost);
  ExpectNoControllerTakenAway(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "menu300.png"));
}

// A demo ended from the keyboard, then the title screen from the keyboard
// alone. The title screen left alone idles into its first demo (main-loop
// mode 4, from present 488); Return at 820 ends it (a demo takes no button
// in its first second) and the front end comes back with mode 1. Its title
// screen runs its intro again, which a press of Start only cuts short; 250
// presents after the front end's start the intro is over, as on the route
// from power-on, and one Return there opens the start-up load flow: the
// keyboard's route then goes on through the question and the main menu into
// the match mode.
constexpr int kDemoEnd = 820, kTitleWait = 250;
constexpr int kDemoPresents = 2100;

TEST(KeyboardDemoRun, OneReturnOnTheTitleAfterADemoEndedByReturnLeavesTheTitleScreen) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = kDemoPresents;
  wholerun::LiveRun live(folder, options);

  ASSERT_TRUE(live.WaitForPresent(kDemoEnd));
  live.Tap("Return");
  ASSERT_TRUE(live.WaitForText(folder / "logs" / "tarnwick.log", "game: main-loop mode 1"));
  const int front_end = live.Present();
  const int press = front_end + kTitleWait;
  ASSERT_TRUE(live.WaitForPresent(press));
  live.Tap("Return");
  for (const Step& step : kRoute) {
    ASSERT_TRUE(live.WaitForPresent(press + step.after));
    if (step.tap)
      live.Tap(step.key);
    else
      ASSERT_TRUE(live.Hold(step.key));
  }

  const wholerun::Result run = live.Finish();
  wholerun::ExpectClean(folder, run, kDemoPresents);
  // The demo ran and ended (mode 3, then the front end's mode 1), and the
  // one Return after it took the title screen on to the match mode (6).
  size_t at = run.log.find("game: main-loop mode 4");
  for (const char* mode :
       {"game: main-loop mode 3", "game: main-loop mode 1", "game: main-loop mode 6"}) {
    at = at == std::string::npos ? at : run.log.find(mode, at + 1);
    EXPECT_NE(at, std::string::npos) << mode << "\n" << run.log;
  }
  ExpectNoControllerTakenAway(run);
}

// The scripted pads' route into the first round (as the match runs play
// it), which presses nothing once the stage is confirmed. Present 1090 shows
// the round's first frames as the match run's golden has them; the window
// loses the focus just after it, in the round, and gets it back 30 presents
// later; the run ends soon after.
constexpr int kRoundPicture = 1090;
constexpr int kRoundFocusLost = 1095, kRoundFocusBack = 1125;
constexpr int kRoundPresents = 1150;

TEST(FocusInARoundRun, TheFocusLostInARoundTakesNoControllerAway) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter << title::kConfirm;
  wholerun::Options options;
  options.presents = kRoundPresents;
  options.capture = kRoundPicture;
  options.pad_script = (folder / "pads.txt").string();
  wholerun::LiveRun live(folder, options);

  ASSERT_TRUE(live.WaitForPresent(kRoundFocusLost));
  live.Focus(false);
  ASSERT_TRUE(live.WaitForPresent(kRoundFocusBack));
  live.Focus(true);

  const wholerun::Result run = live.Finish();
  wholerun::ExpectClean(folder, run, kRoundPresents);
  // The round had started before the window lost the focus.
  ExpectMatchModeBefore(run, kRoundFocusLost);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "round1090.png"));
  ExpectNoControllerTakenAway(run);
}

}  // namespace
