// The overlay image commands and the message command with the file,
// resource, texture, display-record and task services recorded.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "game/actors/actor_steps.h"
#include "game/tasks/broadcast.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"

// Runs the image load, image draw and message commands against recorded services, so each test
// checks the exact calls, their arguments and their order. Canned results stand in for a handle
// and a data address, which makes it possible to follow each value from the call that returns it
// to the calls that take it. The load and draw commands share the word at 0x9A542C and the mode
// word at 0x9C18F0.
STEPS_RECORD(00078350, 1)
STEPS_RECORD(00077BF0, 2)
STEPS_RECORD(000759B0, 2)
STEPS_RECORD(000B2EA0, 2)
STEPS_RECORD(00077DE0, 1)
STEPS_RECORD(00075020, 2)
STEPS_RECORD(000B2F30, 1)
STEPS_RECORD(000C05F0, 4)
STEPS_RECORD(000C0530, 2)
STEPS_RECORD(0007BF50, 1)

namespace {

using steps_test::Calls;
using steps_test::Line;

// Gives the float's 32 bits as a signed integer, because float arguments are logged as raw words:
// 255.0f becomes 0x437F0000, not 255.
int64_t Bits(float f) {
  return static_cast<int32_t>(std::bit_cast<uint32_t>(f));
}

class SmallCommandsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Calls().clear();
    steps_test::Results()[0x77BF0] = 0x4400;  // the handle
    steps_test::Results()[0x759B0] = 0x5500;  // the image's data
    guest::Write32(0x9C18F0, 2);
  }
};

TEST_F(SmallCommandsTest, TheImageIsLoadedAsTexture110AndReleasedAgain) {
  EXPECT_EQ(CallCdecl(sub_0004FBF0), 0u);
  EXPECT_EQ(guest::Read32(0x9A542C), 0x5500u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         Line(0x78350, {0x2000}), Line(0x77BF0, {0x142B40, 0}),
                         Line(0x759B0, {0x142B30, 0x800}), Line(0xB2EA0, {0x5500, 110}),
                         Line(0x77DE0, {0x4400}), Line(0x78350, {0})}));
  Calls().clear();
  // Relies on the load above, since the draw is expected to pass on the same 0x5500 and texture
  // number 110.
  EXPECT_EQ(CallCdecl(sub_0004FC50), 0u);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{Line(0x75020, {0x5500, 8}), Line(0xB2F30, {110}),
                                      Line(0xC05F0, {0, Bits(255.0f), 0, Bits(60.0f)}),
                                      Line(0xC05F0, {1, 0, 0, 0}), Line(0xC0530, {0, 4})}));
}

TEST_F(SmallCommandsTest, InTheModeWithoutTheImageNothingIsCalled) {
  guest::Write32(0x9C18F0, 1);
  EXPECT_EQ(CallCdecl(sub_0004FBF0), 0u);
  EXPECT_EQ(CallCdecl(sub_0004FC50), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SmallCommandsTest, TheMessageCommandClearsItsRecordAndBroadcasts) {
  const uint32_t record = Scratch();
  // Twenty bytes of filler for a record of four words: the fifth word must keep 0xABABABAB, which
  // shows that the clearing stops at 16 bytes.
  guest::Fill(record, 0xAB, 20);
  guest::Write32(tasks::broadcast::kParameter, 7);
  EXPECT_EQ(CallCdecl(sub_0004FCA0, {record}), 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(guest::Read32(record + 4 * i), 0u);
  EXPECT_EQ(guest::Read32(record + 16), 0xABABABABu);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 0u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x7BF50, {0x20000})}));
}

}  // namespace
