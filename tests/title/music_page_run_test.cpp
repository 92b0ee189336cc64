// The main menu's music panel and the sound page's bank loader, on a title
// whose front end shows the music entry: up twice from the first entry
// reaches entry 8 (the unlocks entry is hidden) and A opens the two-row
// panel; right steps the track, which the unlock test keeps at the first;
// B closes the panel and the drum comes back. Then the options' sound page:
// a new group on the effect row loads its bank through the sound test's
// loader, and the defaults are restored. Two more starts on the same hard
// disk take the held-button route into the front end's own viewer loop.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

constexpr char kMusicPanel[] = R"(930 0 up
933 0
945 0 up
948 0
960 0 a
963 0
1040 0 right
1043 0
1100 0 b
1103 0
)";
constexpr int kPanelPicture = 1070;

// Down passes the hidden unlocks entry to the options entry; A opens the
// options, down twice and A the sound page. Down three times passes the
// spacer to the group row, right steps the group, down onto the effect row
// loads the group's bank; down and A restore the defaults.
constexpr char kSoundPage[] = R"(1160 0 down
1163 0
1190 0 a
1193 0
1270 0 down
1273 0
1285 0 down
1288 0
1310 0 a
1313 0
1380 0 down
1383 0
1395 0 down
1398 0
1410 0 down
1413 0
1430 0 right
1433 0
1450 0 down
1453 0
1490 0 down
1493 0
1510 0 a
1513 0
)";
constexpr int kSoundPresents = 1560, kDefaultsPicture = 1550;

// Later starts on the same hard disk load the save at once: the main menu
// is up by present 600 on its first entry. Up wraps to the options entry,
// and both triggers held with A run the held-button route's sub-mode 1,
// which this title gives the front end's viewer loop: the list viewer comes
// up on its first name; A steps it to the second.
constexpr char kListViewer[] = R"(pads 2
250 0 start
253 0
600 0 up
603 0
615 0 lefttrigger righttrigger
630 0 a lefttrigger righttrigger
633 0 lefttrigger righttrigger
645 0
720 0 a
723 0
)";
constexpr int kListPresents = 760, kListPicture = 750;
// The left trigger alone chooses sub-mode 0, the same loop; X held with it
// as the loop starts makes its root the message-screen viewer, whose first
// screen (message 0) shows nothing: A steps it to the second, message 1 in
// the other variant.
constexpr char kMessageViewer[] = R"(pads 2
250 0 start
253 0
600 0 up
603 0
615 0 lefttrigger x
630 0 a lefttrigger x
633 0 lefttrigger x
645 0 x
680 0
690 0 a
693 0
)";
constexpr int kMessagePresents = 720;

TEST(MusicPageRun, TheMusicPanelOpensAndTheSoundPageLoadsAGroupsBank) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kThroughTheStartUp) + kMusicPanel + kSoundPage;
  wholerun::Options options{kSoundPresents, kPanelPicture, (folder / "pads.txt").string()};
  options.title_options = "--music-unlocked --front-end-viewers --debug-level 1";
  options.more_captures = {kDefaultsPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kSoundPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "musicpanel1070.png"));
  // The defaults took the group back to the first.
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "sounddefaults1550.png"));

  std::ofstream(folder / "pads2.txt") << kListViewer;
  wholerun::Options second{kListPresents, kListPicture, (folder / "pads2.txt").string()};
  const wholerun::Result list = wholerun::Run(folder, second);
  wholerun::ExpectClean(folder, list, kListPresents);
  EXPECT_NE(list.log.find("game: main-loop mode 9"), std::string::npos) << list.log;
  EXPECT_TRUE(wholerun::MatchesGolden(list.picture, "listviewer750.png"));

  std::ofstream(folder / "pads3.txt") << kMessageViewer;
  wholerun::Options third{kMessagePresents, 0, (folder / "pads3.txt").string()};
  const wholerun::Result message = wholerun::Run(folder, third);
  wholerun::ExpectClean(folder, message, kMessagePresents);
  // Messages 0 and 1 draw nothing in the title: there is no picture to keep.
  EXPECT_NE(message.log.find("game: main-loop mode 9"), std::string::npos) << message.log;
}

}  // namespace
