// Main-loop mode nine, on a title whose front end sets the debug level (the
// game starts it at 0, and the main menu's held-button route needs it).
// From the main menu's options entry, both triggers held with A start the
// mode-nine dispatch; with both triggers and neither X nor Y it runs the
// scene viewer. Start pauses the viewer and start with white held quits
// it: the main loop goes back to the front end, whose title screen comes
// up again. From the main menu once more, the right trigger alone runs the
// sound test (a volume stepped, a bank loaded, an entry played) and then
// the movie test, whose movie cannot be decoded and is skipped; leaving it
// goes back to the front end. No picture is kept: the screens print
// through the text list, which draws nothing visible on this title.
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Up at 930 wraps the main menu's cursor to the options entry; the
// triggers are held from 945 and A at 960 chooses with them held.
const std::string kToTheViewer = std::string(title::kThroughTheStartUp) + R"(930 0 up
933 0
945 0 lefttrigger righttrigger
960 0 a lefttrigger righttrigger
963 0 lefttrigger righttrigger
975 0
)";
// Start at 1100 pauses the viewer; white is held from 1130 and start
// pressed with it at 1140 quits.
constexpr char kQuitTheViewer[] = R"(1100 0 start
1103 0
1130 0 white
1140 0 white start
1143 0 white
1150 0
)";
// Back on the title screen, start at 1200 cuts its intro short and start
// at 1240 runs the save flow, which loads the save the start-up made; the
// main menu comes up with its cursor on the options entry it left from.
// The right trigger alone with A at 1680 runs the sound test.
constexpr char kToTheSoundTest[] = R"(1200 0 start
1203 0
1240 0 start
1243 0
1665 0 righttrigger
1680 0 a righttrigger
1683 0 righttrigger
1690 0
)";
// In the sound test: left at 1720 steps the music volume (the first row)
// down; down six times reaches the bank row, right chooses the first bank
// and A at 1830 loads it; down and A play its first entry. Start at 1920
// leaves for the movie test, where A at 1960 plays movie 0 (which cannot
// be decoded, so it is skipped), right steps the number and start at 2030
// leaves: the main loop goes back to the front end.
constexpr char kSoundAndMovieTests[] = R"(1720 0 left
1723 0
1740 0 down
1743 0
1750 0 down
1753 0
1760 0 down
1763 0
1770 0 down
1773 0
1780 0 down
1783 0
1790 0 down
1793 0
1810 0 right
1813 0
1830 0 a
1833 0
1850 0 down
1853 0
1870 0 a
1873 0
1920 0 start
1923 0
1960 0 a
1963 0
2000 0 right
2003 0
2030 0 start
2033 0
)";
constexpr int kPresents = 2150;

// The offset of each line in `log`, in order, each after the one before;
// npos from the first missing on.
std::vector<size_t> InOrder(const std::string& log, std::initializer_list<const char*> lines) {
  std::vector<size_t> found;
  size_t at = 0;
  for (const char* line : lines) {
    at = at == std::string::npos ? at : log.find(line, at);
    found.push_back(at);
  }
  return found;
}

TEST(ModeNineRun, TheSceneViewerAndTheTestScreensRunAndGoBackToTheFrontEnd) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << kToTheViewer << kQuitTheViewer << kToTheSoundTest << kSoundAndMovieTests;
  wholerun::Options options{kPresents, 0, (folder / "pads.txt").string()};
  options.title_options = "--debug-level 1";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  const std::vector<size_t> found = InOrder(
      run.log, {"game: main-loop mode 9", "game: main-loop mode 0", "game: main-loop mode 2",
                "game: main-loop mode 9", "media: no decoder for movies; the movie is skipped",
                "game: main-loop mode 0", "game: main-loop mode 2"});
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_NE(found[i], std::string::npos) << "line " << i << "\n" << run.log;
}

}  // namespace
