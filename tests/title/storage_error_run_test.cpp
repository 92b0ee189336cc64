// A save to a hard disk that cannot be written: the save game's folder on
// the hard disk is a plain file (which no user, root included, can write
// into), so the start-up load flow finds no save, the player asks for one
// and it cannot be made. The game goes on to the main menu, with no save
// anywhere. (The title's folder itself stays a folder: a plain file there
// is no volume at all, whose size cannot be asked.)
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/text_reading.h"
#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

// The folder the title's save game is made in, below the title's own
// folder of the hard disk's user data.
constexpr char kSaveFolder[] = "hdd/E/UDATA/54570080/25B81B514974";

// The start-up route answers the flow's question yes at 800 and 810; the
// save fails, the error screen is up at 980 (written in the page font), A at
// 1000 goes past what the flow shows, and the main menu is up by 1090.
const std::string kPads = std::string(title::kThroughTheStartUp) + R"(1000 0 a
1003 0
)";
constexpr int kErrorPicture = 980, kMenuPicture = 1090, kPresents = 1100;

TEST(StorageErrorRun, ASaveToAnUnwritableDiskFailsAndTheGameGoesOn) {
  fixtures::ScratchFolder folder;
  fs::create_directories(folder / fs::path(kSaveFolder).parent_path());
  std::ofstream(folder / kSaveFolder) << "not a folder";
  std::ofstream(folder / "pads.txt") << kPads;
  const wholerun::Result run = wholerun::Run(folder, {.presents = kPresents,
                                                      .capture = kMenuPicture,
                                                      .pad_script = (folder / "pads.txt").string(),
                                                      .more_captures = {kErrorPicture}});
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(fs::is_regular_file(folder / kSaveFolder));
  for (const auto& entry : fs::recursive_directory_iterator(folder / "hdd"))
    EXPECT_NE(entry.path().filename(), "tarnwick_save00.dat") << entry.path();
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "storage_error_menu.png"));
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "storage_error_screen.png"));
  // The screen's three messages read in the page font, one below the other:
  // 20 x 20 characters of proportional spacing (a space a quarter of the
  // width), each line centred, white on the opaque panel.
  constexpr float kSize = 20, kSpace = 5;
  const char* const lines[] = {"The disk could not be used.", "Cannot use disk.",
                               "The game goes on without saving."};
  for (int i = 0; i < 3; ++i) {
    wholerun::TextLine line{lines[i], 0, 180 + kSize * i, kSize, kSize, 0xFFFFFF, true, kSpace};
    line.x = wholerun::CentredX(wholerun::LineWidth(line));
    EXPECT_TRUE(wholerun::ReadsLine(run.more_pictures[0], line));
  }
}

}  // namespace
