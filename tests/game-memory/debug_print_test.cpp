// The game's debug prints and assertion failures: the text reaches the log
// before the guest trap ends the run. Also the run-time library's sprintf and
// vsprintf that the game formats with.
#include <gmock/gmock.h>

#include "game/debug/debug_print.h"
#include "runtime/app/log.h"
#include "runtime/hle/crt/printf.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/harness/guest_test.h"

namespace {

using testing::HasSubstr;

constexpr uint32_t kHook = 0x13F100;

class DebugPrintTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    text_ = Scratch();
  }
  uint32_t Text(uint32_t offset, const std::string& s) {
    WriteString(text_ + offset, s);
    return text_ + offset;
  }
  uint32_t text_ = 0;
};

TEST_F(DebugPrintTest, AssertFailLogsTextAndLineThenTraps) {
  const uint32_t expression = Text(0, "view->kind <= 3");
  const uint32_t file = Text(64, "camera.c");
  EXPECT_DEATH(CallCdecl(sub_000147D0, {expression, 831, file}),
               "error: debug output: view->kind <= 3\\(831\\)");
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("debug output: view->kind <= 3(831)\n"));
  EXPECT_THAT(log, HasSubstr("guest trap at FFFFFFF0: breakpoint after debug output"));
  EXPECT_THAT(log, testing::Not(HasSubstr("camera.c")));
}

TEST_F(DebugPrintTest, AssertFailCallsTheHookFirst) {
  RegisterGuest(kHook, [](X86Context& ctx, uint8_t*) {
    logx::Write(logx::kError, "hook given %08X", guest::Arg(ctx, 0));
    guest::Return(ctx);
  });
  guest::Write32(game::debug::kAssertHook, kHook);
  EXPECT_DEATH(CallCdecl(sub_000147D0, {Text(0, "x"), 5, 0}),
               "hook given 009A17F0(.|\n)*debug output: x\\(5\\)");
}

TEST_F(DebugPrintTest, DebugPrint2UsesTheFixedFormat) {
  EXPECT_DEATH(CallCdecl(sub_00033A00, {Text(0, "pool"), 77}), "debug output: pool\\(77\\)");
}

TEST_F(DebugPrintTest, DebugPrintfWithNoValuesPrintsTheFormatAlone) {
  EXPECT_DEATH(CallCdecl(sub_000339C0, {Text(0, "heap damaged at 100%%\n")}),
               "debug output: heap damaged at 100%\n");
}

TEST_F(DebugPrintTest, DebugPrintfTakesItsValuesAfterTheFormat) {
  EXPECT_DEATH(CallCdecl(sub_000339C0, {Text(0, "line %d of %s"), 909, Text(64, "heap.c")}),
               "debug output: line 909 of heap.c\n");
}

TEST_F(DebugPrintTest, TextIsCutToTheBuffer) {
  const uint32_t chunk = Text(64, std::string(255, 'x'));
  EXPECT_DEATH(CallCdecl(sub_000339C0, {Text(0, "%s%s%s%s%s"), chunk, chunk, chunk, chunk, chunk}),
               "debug output");
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("debug output: " + std::string(1023, 'x') + "\n"));
}

TEST_F(DebugPrintTest, SprintfAndVsprintfWriteTheTextAndItsLength) {
  const uint32_t buffer = text_ + 0x1000;
  EXPECT_EQ(CallCdecl(sub_000E3B06, {buffer, Text(0, "%d-%s|%4x"), 42, Text(64, "ab"), 255}), 10u);
  EXPECT_EQ(kernel::ReadCString(buffer, 64), "42-ab|  ff");
  const uint32_t values = text_ + 0x2000;
  WriteTable(values, {7, 8});
  EXPECT_EQ(CallCdecl(sub_000E3B5E, {buffer, Text(0, "%u/%u"), values}), 3u);
  EXPECT_EQ(kernel::ReadCString(buffer, 64), "7/8");
}

}  // namespace
