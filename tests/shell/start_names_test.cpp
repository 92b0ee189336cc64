// The switches and the names that follow from them.
#include <gmock/gmock.h>

#include "runtime/app/start/switches.h"

namespace {

TEST(Switches, ReadAnywhereInTheJoinedArguments) {
  struct Case {
    const char* line;
    bool relaunched;
    int instance;
  };
  // The parser matches text, not whole words, so "x--relaunchedy" still counts as a relaunch and
  // "--instance3" needs no space. Numbers are clamped to 0 through 8: 12 gives 8, -2 gives 0, and
  // so does the non-number "x".
  const Case cases[] = {
      {"", false, 0},
      {"--instance 3", false, 3},
      {"--instance3", false, 3},
      {"--relaunched --instance 12", true, 8},
      {"--instance -2", false, 0},
      {"--instance x", false, 0},
      {"x--relaunchedy", true, 0},
  };
  for (const Case& c : cases) {
    const app::Switches s = app::ParseSwitches(c.line);
    EXPECT_EQ(s.relaunched, c.relaunched) << c.line;
    EXPECT_EQ(s.instance, c.instance) << c.line;
  }
}

// Instances 0 and 1 share a log name, and only the caption tells them apart; from 2 on the number
// joins the log name.
TEST(Switches, NamesByInstance) {
  EXPECT_EQ(app::LogName(0), "tarnwick");
  EXPECT_EQ(app::LogName(1), "tarnwick");
  EXPECT_EQ(app::LogName(2), "tarnwick-2");
  EXPECT_EQ(app::HddFolder(1), "hdd");
  EXPECT_EQ(app::HddFolder(8), "hdd8");
  EXPECT_EQ(app::Caption(0), "Tarnwick");
  EXPECT_EQ(app::Caption(1), "Tarnwick [1]");
  // Writable arrays, since argv holds char* and a string literal is const. The program name in
  // argv[0] is left out of the joined text.
  char a0[] = "tarnwick", a1[] = "--instance", a2[] = "2";
  char* argv[] = {a0, a1, a2};
  EXPECT_EQ(app::JoinArguments(3, argv), "--instance 2");
}

}  // namespace
