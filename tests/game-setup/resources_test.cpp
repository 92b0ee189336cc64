// The selection screens' pictures and program start.
#include "tests/game-setup/ring_fakes.h"
#include "tests/game-setup/screen_fixture.h"

using ring_fakes::g_trace;
using setup_screens_test::ScreenTest;

namespace {

class ResourcesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Reset empties the trace but keeps the values the fakes return, so each test sets g_program
    // itself.
    ring_fakes::Reset();
  }
};

TEST_F(ResourcesTest, ThreePicturesAreRegisteredAndTheProgramGetsTheValue) {
  ring_fakes::g_program = 0x9A7000;
  // The value travels through two pointers: word 24 of the started program leads to a record,
  // whose word at byte 104 receives it.
  guest::Write32(0x9A7000 + 24, 0x9A7100);
  CallCdecl(sub_0005E5B0, {0xABC});
  // The picture fake returns its first argument plus 0x1000, so "texture 1456BC" proves that the
  // picture from 1446BC was passed on. The 77 closed is the handle that open returned.
  EXPECT_EQ(g_trace,
            (std::vector<std::string>{
                "load option 2000", "open 1446CC 0", "picture 1446BC 800", "texture 1456BC 6A",
                "close 77", "load option 0", "load option 2000", "open 142B40 0",
                "picture 1446AC 800", "texture 1456AC 6B", "picture 14469C 800",
                "texture 14569C 69", "close 77", "load option 0", "program 14468C 3 0"}));
  EXPECT_EQ(guest::Read32(0x9A7100 + 104), 0xABCu);
}

TEST_F(ResourcesTest, AProgramThatDoesNotStartIsHandedNothing) {
  ring_fakes::g_program = 0;
  CallCdecl(sub_0005E5B0, {0xABC});
  EXPECT_EQ(g_trace.back(), "program 14468C 3 0");
}

}  // namespace
