// The game's debug prints and assertion failures: the text reaches the log
// and the routine returns to its caller. Also the run-time library's sprintf and
// vsprintf that the game formats with.
#include <gmock/gmock.h>

#include "game/debug/debug_print.h"
#include "runtime/app/log.h"
#include "runtime/hle/crt/printf.h"
#include "runtime/hle/xapi/debug_output.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr uint32_t kHook = 0x13F100;

class DebugPrintTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // Every test's debug output counts against one allowance per run.
    xapi::RestartDebugOutputCount();
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    text_ = Scratch();
  }
  uint32_t Text(uint32_t offset, const std::string& s) {
    WriteString(text_ + offset, s);
    return text_ + offset;
  }
  uint32_t text_ = 0;
};

TEST_F(DebugPrintTest, AssertFailLogsFileAndLineAndReturns) {
  const uint32_t file = Text(0, "camera.c");
  const uint32_t message = Text(64, "view->kind <= 3");
  const uint32_t esp = ctx().esp;
  CallCdecl(sub_000147D0, {file, 831, message});  // checks the caller's stack is as it was
  EXPECT_EQ(ctx().esp, esp);
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("error: debug output: camera.c(831)\n"));
  EXPECT_THAT(log, Not(HasSubstr("view->kind")));
  EXPECT_THAT(log, Not(HasSubstr("trap")));
}

TEST_F(DebugPrintTest, AssertFailCallsTheHookFirst) {
  RegisterGuest(kHook, [](X86Context& ctx, uint8_t*) {
    logx::Write(logx::kError, "hook given %08X", guest::Arg(ctx, 0));
    guest::Return(ctx);
  });
  guest::Write32(game::debug::kAssertHook, kHook);
  CallCdecl(sub_000147D0, {Text(0, "x"), 5, 0});
  EXPECT_THAT(harness::LogText(),
              ContainsRegex("hook given 009A17F0(.|\n)*debug output: x\\(5\\)"));
}

// A caller's code after the report runs: a guest routine that asserts and
// then sets its result.
uint32_t g_file = 0;
void AssertingCaller(X86Context& ctx, uint8_t*) {
  guest::Call(ctx, sub_000147D0, {g_file, 12, 0});
  ctx.eax = 0x600D;
  guest::Return(ctx);
}

TEST_F(DebugPrintTest, CodeAfterAnAssertFailRuns) {
  g_file = Text(0, "units.c");
  EXPECT_EQ(CallCdecl(AssertingCaller), 0x600Du);
  EXPECT_THAT(harness::LogText(), HasSubstr("debug output: units.c(12)\n"));
}

TEST_F(DebugPrintTest, FormatsReachTheLog) {
  struct Case {
    X86Function fn;
    std::vector<uint32_t> args;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {sub_00033A00, {Text(0, "pool"), 77}, "debug output: pool(77)\n"},
      {sub_000339C0, {Text(64, "heap damaged at 100%%\n")}, "debug output: heap damaged at 100%\n"},
      {sub_000339C0,
       {Text(128, "line %d of %s"), 909, Text(192, "heap.c")},
       "debug output: line 909 of heap.c\n"},
  };
  for (const Case& c : cases) {
    const uint32_t esp = ctx().esp;
    switch (c.args.size()) {
      case 1:
        CallCdecl(c.fn, {c.args[0]});
        break;
      case 2:
        CallCdecl(c.fn, {c.args[0], c.args[1]});
        break;
      default:
        CallCdecl(c.fn, {c.args[0], c.args[1], c.args[2]});
        break;
    }
    EXPECT_EQ(ctx().esp, esp);
    EXPECT_THAT(harness::LogText(), HasSubstr(c.logged));
  }
}

TEST_F(DebugPrintTest, TextIsCutToTheBuffer) {
  const uint32_t chunk = Text(64, std::string(255, 'x'));
  CallCdecl(sub_000339C0, {Text(0, "%s%s%s%s%s"), chunk, chunk, chunk, chunk, chunk});
  EXPECT_THAT(harness::LogText(), HasSubstr("debug output: " + std::string(1023, 'x') + "\n"));
}

// The debug output itself: stdcall, one argument, trailing line breaks
// removed; a report repeated every frame cannot flood the log.
TEST_F(DebugPrintTest, DebugOutputIsBoundedPerRun) {
  // The bound and the end report count from the process's start.
  harness::InFreshProcess([this] {
    const uint32_t text = Text(0, "every frame\r\n");
    const uint32_t total = xapi::kLoggedDebugLines + 50;
    for (uint32_t i = 0; i < total; ++i) CallStdcall(sub_000DDAE0, {text});
    logx::WriteEndReports();
    logx::WriteEndReports();  // written once
    const std::string log = harness::LogText();
    size_t lines = 0;
    for (size_t at = log.find("debug output: every frame\n"); at != std::string::npos;
         at = log.find("debug output: every frame\n", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, xapi::kLoggedDebugLines);
    EXPECT_THAT(log, HasSubstr("debug output: further debug output is not logged\n"));
    const auto first = log.find("50 further lines were not logged");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("further lines were not logged", first + 40), std::string::npos);
  });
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
