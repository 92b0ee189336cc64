// The settings menu's resolution list and labels.
#include <gmock/gmock.h>

#include "runtime/app/menu/modes.h"

namespace {

using cfgmenu::Mode;

// Renders the list in the order BuildModes gave it, so the ElementsAre checks below test sorting
// as well as text.
std::vector<std::string> Labels(const std::vector<Mode>& modes, bool native_only) {
  std::vector<std::string> out;
  for (const Mode& m : modes)
    if (!native_only || m.native) out.push_back(cfgmenu::ModeLabel(m.width, m.height));
  return out;
}

TEST(BuildModes, MonitorSizesAreNativeAndTheBuiltInsFillTheRestLargestFirst) {
  // Height decides the order before width: 1600x1200 comes ahead of 1920x1080, and 1366x768 ahead
  // of 1024x768.
  const auto modes =
      cfgmenu::BuildModes({{1920, 1080}, {1280, 720}, {1920, 1080}, {320, 240}, {8000, 4000}});
  // The repeated 1920x1080 is expected once, and 320x240 and 8000x4000 in neither list.
  EXPECT_THAT(Labels(modes, true), testing::ElementsAre("1920x1080  16:9", "1280x720  16:9"));
  EXPECT_THAT(Labels(modes, false),
              testing::ElementsAre("3840x2160  16:9", "2560x1440  16:9", "1600x1200  4:3",
                                   "1920x1080  16:9", "1280x960  4:3", "1366x768", "1024x768  4:3",
                                   "1280x720  16:9", "800x600  4:3", "640x480  4:3"));
}

TEST(Labels, AspectAndScale) {
  EXPECT_EQ(cfgmenu::ModeLabel(1280, 800), "1280x800  16:10");
  // Close to 16:9 but not equal (1366 * 9 = 12294, 768 * 16 = 12288), so no suffix is expected.
  EXPECT_EQ(cfgmenu::ModeLabel(1366, 768), "1366x768");
  // A height of zero must give an empty suffix, not a division.
  EXPECT_STREQ(cfgmenu::AspectSuffix(640, 0), "");
  EXPECT_EQ(cfgmenu::ScaleLabel(1, true), "Native (x1)");
  EXPECT_EQ(cfgmenu::ScaleLabel(1, false), "Nativa (x1)");
  EXPECT_EQ(cfgmenu::ScaleLabel(4, false), "x4");
  EXPECT_EQ(cfgmenu::ScaleLabel(3, true), "3x (custom)");
  EXPECT_EQ(cfgmenu::ScaleLabel(3, false), "3x (personalizado)");
}

}  // namespace
