// The wandering scripts read as pad scripts (both pads, plugs in pairs, in
// order of present), press what a player's pads press, and repeat by seed.
#include "tests/title/wander_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/app/scripted_run/pad_script.h"

namespace {

TEST(WanderScript, EverySeedReadsAndRepeats) {
  using app::PadChange;
  int unplugs = 0, holds = 0;
  uint32_t seen = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    const std::string text = title::WanderScript(seed, 4000);
    EXPECT_EQ(text, title::WanderScript(seed, 4000)) << seed;
    std::istringstream in(text);
    app::PadScript script;
    std::string why;
    ASSERT_TRUE(app::ParsePadScript(in, script, why)) << seed << ": " << why << "\n" << text;
    EXPECT_EQ(script.pads, 2);
    ASSERT_FALSE(script.steps.empty());
    EXPECT_LT(script.steps.back().present, 4000u) << seed;
    for (const app::PadStep& step : script.steps) {
      unplugs += step.change == PadChange::kUnplug;
      holds += step.change == PadChange::kHold && step.held != 0;
      seen |= step.held;
    }
  }
  EXPECT_NE(title::WanderScript(1, 4000), title::WanderScript(2, 4000));
  EXPECT_GT(unplugs, 0);
  EXPECT_GT(holds, 200 * 20);
  // Every control comes up somewhere.
  EXPECT_EQ(seen, (1u << app::kPadControlCount) - 1);
}

}  // namespace
