// A round that ends under the pause menu while an effect still plays, on a
// title built with the continue offer and the set-up's paths. The pads
// (kept from a run that wandered at random) reach a round in which port
// 0's fighter makes the strand cloud, and pause it (start at 1889) while
// the cloud plays: a paused cloud does not end by itself. The computer's
// fighter knocks port 0's out under the pause menu, a round end with no
// end-of-round sequence, so nothing has told the round's effects to end
// when the round's program gives the round back and stops the object
// scripts, whose pools the cloud's records came from. The program ends
// every effect a frame before that, and the cloud gives its strands back
// to a pool that is still there.
#include <fstream>
#include <string>

#include "tests/title/whole_run.h"

namespace {

constexpr char kPausedRoundWithACloud[] = R"(pads 2
30 0 b righttrigger
35 0
43 1 a
75 1
107 0 back
129 0
180 1
195 1
251 0
265 0
273 0
302 0
325 0 y
337 0
362 0 a x
390 0
396 1 stickdown white
400 1
450 0 x
458 0
472 1 up
474 1
491 1 stickdown up
492 1
527 1
564 1
619 1
633 1
658 0 white
678 0
681 0 up
689 0
693 0 right
728 0
757 0
777 0
798 0 righttrigger
818 0
839 0 left
849 0
863 0 back
878 0
905 0 left
910 0
965 1 start
995 1
1033 0 left
1060 0
1097 0
1105 0
1162 0 b
1168 0
1174 0 a
1182 0
1222 0
1257 0
1294 0 a
1332 0
1376 0
1411 0
1471 0
1488 0
1523 0 stickleft
1561 0
1583 0 back
1591 0
1610 0 a
1632 0
1661 0 a stickleft
1694 0
1702 0 b stickdown
1716 0
1719 0
1726 0
1763 0 lefttrigger
1789 0
1831 0 b stickleft
1835 0
1889 0 start
1894 0
1936 0 stickdown x
1960 0
)";

// The round's end comes at present 1980; the run goes on into what
// follows it.
constexpr int kPresents = 2100;

TEST(RoundEndEffectsRun, ARoundEndedUnderThePauseMenuEndsItsEffectsBeforeStoppingTheObjectScripts) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kPausedRoundWithACloud;
  wholerun::Options options{kPresents, 0, (folder / "pads.txt").string()};
  options.title_options = "--music-unlocked --setup-paths --continue-offer --run-to-the-end";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
}

}  // namespace
