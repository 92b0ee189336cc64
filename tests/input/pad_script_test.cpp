// The pad script's reader: what each line holds, and the lines it refuses
// with the reason a tester reads in the log.
#include "runtime/app/scripted_run/pad_script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A control's bit is its index in kPadControlNames, so the expected masks follow the table's
// order. An unknown name fails the test but still returns 0, and the caller runs on.
uint32_t Bit(const char* name) {
  for (int i = 0; i < app::kPadControlCount; ++i)
    if (std::string(name) == app::kPadControlNames[i]) return 1u << i;
  ADD_FAILURE() << name;
  return 0;
}

TEST(PadScript, ReadsHoldsReleasesAndPlugs) {
  // Two lines share present 10, one per port: equal presents are in order, only a smaller one is
  // refused. "10 0 none" and the bare "10 1" both read as a hold of no buttons.
  std::istringstream in(
      "# two pads\n"
      "pads 2\n"
      "0 0 a stickup   # from the start\n"
      "10 0 none\n"
      "10 1\n"
      "12 1 unplug\n"
      "20 1 plug\n"
      "21 1 start\n");
  app::PadScript script;
  std::string why;
  ASSERT_TRUE(app::ParsePadScript(in, script, why)) << why;
  EXPECT_EQ(script.pads, 2);
  using C = app::PadChange;
  const app::PadStep want[] = {{0, 0, Bit("a") | Bit("stickup"), C::kHold},
                               {10, 0, 0, C::kHold},
                               {10, 1, 0, C::kHold},
                               {12, 1, 0, C::kUnplug},
                               {20, 1, 0, C::kPlug},
                               {21, 1, Bit("start"), C::kHold}};
  // This must stop the test on a mismatch, since the loop below indexes steps by the length of
  // want.
  ASSERT_EQ(script.steps.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(script.steps[i].present, want[i].present) << i;
    EXPECT_EQ(script.steps[i].port, want[i].port) << i;
    EXPECT_EQ(script.steps[i].held, want[i].held) << i;
    EXPECT_EQ(script.steps[i].change, want[i].change) << i;
  }
}

TEST(PadScript, RefusesWhatItCannotHoldWithTheLineAndReason) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case kCases[] = {
      {"pads 1\n5 0 jump\n", "line 2: unknown button \"jump\""},
      {"pads 5\n", "line 1: pads takes a count of 1 to 4"},
      {"pads 1\n5 0 a\n4 0\n", "line 3: lines come in order of present"},
      {"pads 1\nx 0 a\n", "line 2: a line starts with a present number"},
      {"pads 1\n5 4 a\n", "line 2: the port is 0 to 3"},
      {"pads 1\n5 1 a\n", "names port 1 of 1 pads"},
      {"pads 1\n5 0 none a\n", "line 2: a button follows a word that stands alone"},
      {"pads 1\n5 0 a none\n", "line 2: none stands alone after the port"},
      {"pads 1\n5 0 unplug a\n", "line 2: a button follows a word that stands alone"},
      {"pads 1\n5 0 plug\n", "line 2: plug names a port already in"},
      {"pads 1\n5 0 unplug\n6 0 unplug\n", "line 3: unplug names a port already out"},
      {"pads 1\n5 0 unplug\n6 0 a\n", "line 3: holds buttons on an unplugged port"},
      {"pads 1\n5 0 unplug\n6 0 none\n", "line 3: holds buttons on an unplugged port"},
  };
  for (const Case& c : kCases) {
    // Stream, script and reason are new for each case, so no plugged state or text carries over
    // from the one before.
    std::istringstream in(c.text);
    app::PadScript script;
    std::string why;
    EXPECT_FALSE(app::ParsePadScript(in, script, why)) << c.text;
    // The whole reason is compared, so a change of wording or line number in the parser has to be
    // made here too.
    EXPECT_EQ(why, c.why) << c.text;
  }
}

}  // namespace
