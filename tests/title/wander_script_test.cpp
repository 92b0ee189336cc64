// The wandering scripts read as pad scripts (both pads, plugs in pairs, in
// order of present), press what a player's pads press, and repeat by seed.
#include "tests/title/wander_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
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

// The sets of switches the runs wander on hold every switch the title
// builder lists but those left out, none twice in a set, and each set makes
// a title.
TEST(WanderScript, TheSetsHoldEverySwitchOfTheTitleBuilder) {
  std::set<std::string> listed;
  FILE* help = popen(TITLE_BUILDER " --help 2>&1", "r");
  ASSERT_NE(help, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, help)) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first.rfind("--", 0) == 0) listed.insert(first);
  }
  pclose(help);
  ASSERT_GT(listed.size(), 10u) << "the builder's switches were not listed";
  for (size_t i = 0; i < title::kWanderLeftOutCount; ++i)
    EXPECT_EQ(listed.erase(title::kWanderLeftOut[i]), 1u) << title::kWanderLeftOut[i];

  std::set<std::string> covered;
  ASSERT_NE(title::FindWanderSet("plain"), nullptr);
  for (size_t i = 0; i < title::kWanderSetCount; ++i) {
    const title::WanderSet& set = title::kWanderSets[i];
    SCOPED_TRACE(set.name);
    EXPECT_EQ(title::FindWanderSet(set.name), &set) << "one set a name";
    EXPECT_EQ(std::string(set.name).find_first_of(" :"), std::string::npos);
    std::istringstream words(set.switches);
    std::set<std::string> own;
    for (std::string word; words >> word;) {
      if (word == "--debug-level") {
        EXPECT_TRUE(words >> word) << "a level after --debug-level";
        continue;
      }
      EXPECT_TRUE(listed.count(word)) << word << " is not a switch of the builder";
      EXPECT_TRUE(own.insert(word).second) << word << " twice";
      covered.insert(word);
    }
    const std::string folder = ::testing::TempDir() + "wander-set-" + set.name;
    EXPECT_EQ(std::system((TITLE_BUILDER " " + folder + " " + set.switches + " 2>&1").c_str()), 0)
        << "the set's title was not made";
  }
  for (const std::string& name : listed) EXPECT_TRUE(covered.count(name)) << name << " in no set";
}

}  // namespace
