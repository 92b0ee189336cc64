// The fatal trap: every line reaches the log file before the process ends.
#include <gmock/gmock.h>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "tests/harness/guest_test.h"

namespace {

using ::testing::HasSubstr;

using TrapDeathTest = harness::GuestTest;

// Ends a child process through x86_trap and then reads the log it left behind. The code address is
// pushed last, so it is listed at esp+000, while the word at esp+004 lies outside the code range
// and must not appear.
TEST_F(TrapDeathTest, WritesReasonRegistersAndReturnAddressesThenStops) {
  ctx().eax = 0xAAAA0001;
  ctx().edi = 0xAAAA0008;
  guest::Push(ctx(), 0x00000004);  // not code: skipped
  guest::Push(ctx(), X86CodeBase + 0x10);
  EXPECT_DEATH(x86_trap(ctx(), 0x00011234, "int3"), "guest trap at 00011234: int3");
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("] error: guest trap at 00011234: int3\n"));
  EXPECT_THAT(log, HasSubstr("error:   eax AAAA0001 ecx 00000000"));
  EXPECT_THAT(log, HasSubstr("edi AAAA0008\n"));
  EXPECT_THAT(log, HasSubstr("error:   [esp+000] 00011010\n"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("[esp+004]")));
}

}  // namespace
