// Indirect calls by guest address, host thunks, the kernel gate and the
// export registry.
#include <gmock/gmock.h>

#include <algorithm>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/kernel/exports.h"
#include "tests/harness/guest_test.h"

namespace {

using ::testing::HasSubstr;

// Checks how a guest address or kernel ordinal finds the host function that runs it. Most tests
// install Counted, which counts its calls, leaves a known eax and pops its return address, then go
// through the function map, a kernel thunk, a host thunk or x86_kernel. The rest cover addresses
// given to data exports and the log text of calls that find no target. The counter is shared, so a
// test resets it before the calls it counts.
uint32_t s_calls = 0;
void Counted(X86Context& ctx, uint8_t*) {
  ++s_calls;
  ctx.eax = 0x77;
  guest::Return(ctx);
}

class Dispatch : public harness::GuestTest {};

TEST_F(Dispatch, IndirectCallReachesARegisteredRoutine) {
  RegisterGuest(0x30000, Counted);
  EXPECT_EQ(dispatch::Find(0x30000), &Counted);
  // Lookup matches exact start addresses only, and the end of the code range is answered with null
  // as well.
  EXPECT_EQ(dispatch::Find(0x30001), nullptr);
  EXPECT_EQ(dispatch::Find(X86CodeEnd), nullptr);
  s_calls = 0;
  guest::CallAddress(ctx(), 0x30000);
  EXPECT_EQ(s_calls, 1u);
  EXPECT_EQ(ctx().last_target, 0x30000u);
}

TEST_F(Dispatch, FunctionMapIsSortedAndEndsWithNull) {
  // The higher address goes in first, so the ascending order below has to come from the map and
  // not from the order of registration.
  RegisterGuest(0x30100, Counted);
  RegisterGuest(0x30080, Counted);
  uint32_t last = 0;
  const X86FuncMapping* m = X86FuncMappings();
  for (; m->host; ++m) {
    // Strictly greater also rules out duplicate guest addresses. The walk relies on the entry with
    // a null host to stop.
    EXPECT_GT(m->guest, last);
    last = m->guest;
  }
  EXPECT_EQ(m->guest, 0u);
}

TEST_F(Dispatch, KernelThunkAddressesRunTheirOrdinal) {
  kernel::RegisterExport(1, "Test", Counted);
  s_calls = 0;
  // Two bytes past ordinal 1's thunk: the low bits are shifted out.
  guest::CallAddress(ctx(), dispatch::KernelThunkAddress(1) + 2);
  guest::Push(ctx(), 0x00012345);  // x86_kernel's caller pushed the return address
  x86_kernel(ctx(), kernel::g_base, 1);
  EXPECT_EQ(s_calls, 2u);
  // Thunks lie four bytes apart, so ordinal 1 is at 0xFE000000 + 4, and an address two bytes
  // further still shifts down to 1.
  EXPECT_EQ(dispatch::KernelThunkAddress(1), 0xFE000004u);
}

TEST_F(Dispatch, HostThunksAreStablePerFunction) {
  const uint32_t a = dispatch::HostThunk(Counted);
  EXPECT_GE(a, 0xFD000000u);
  // Asking again for the same function gives back the first address instead of using up another
  // one.
  EXPECT_EQ(dispatch::HostThunk(Counted), a);
  s_calls = 0;
  EXPECT_EQ(guest::CallAddress(ctx(), a), 0x77u);
  EXPECT_EQ(s_calls, 1u);
}

TEST_F(Dispatch, DataExportsAreHandedOutInSixteenByteSteps) {
  // Data exports registered during static initialisation start at the
  // bottom of the kernel data area.
  uint32_t lowest = 0xFFFFFFFF;
  for (uint32_t i = 0; i < kernel::kExportCount; ++i)
    if (kernel::DataAddress(i)) lowest = std::min(lowest, kernel::DataAddress(i));
  // If no data export is registered yet, the loop leaves its start value in place and the next
  // free address is checked instead.
  if (lowest != 0xFFFFFFFF)
    EXPECT_EQ(lowest, 0x80001000u);
  else
    EXPECT_EQ(kernel::g_kdata_next, 0x80001000u);

  // Sizes are rounded up to 16: 1 byte takes 16, so the second starts at first + 16, and 17 bytes
  // take 32, so the third starts at second + 32.
  const uint32_t first = kernel::RegisterData(397, "A", 1);
  const uint32_t second = kernel::RegisterData(398, "B", 17);
  const uint32_t third = kernel::RegisterData(399, "C", 4);
  EXPECT_EQ(first % 16, 0u);
  EXPECT_EQ(second, first + 16);
  EXPECT_EQ(third, second + 32);
  const uint32_t next = kernel::g_kdata_next;
  EXPECT_EQ(kernel::RegisterData(398, "B", 17), second);  // idempotent
  EXPECT_EQ(kernel::g_kdata_next, next);
  EXPECT_EQ(kernel::DataAddress(398), second);
  EXPECT_EQ(kernel::DataAddress(400), 0u);
  EXPECT_TRUE(kernel::HasExport(398));
  EXPECT_FALSE(kernel::HasExport(400));
  EXPECT_STREQ(kernel::ExportName(400), "?");
}

using DispatchDeathTest = Dispatch;

TEST_F(DispatchDeathTest, CallIntoTheMiddleOfAFunctionTraps) {
  RegisterGuest(0x30200, Counted);
  // The statement dies in a child process, so the messages are checked through the log file and
  // the stderr pattern is left empty. The target is four bytes past a registered start, which the
  // exact lookup does not match.
  EXPECT_DEATH(guest::CallAddress(ctx(), 0x30204, {}, {}, guest::Convention::kCdecl, 0x00012345),
               "");
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("error: indirect call to 00030204 has no recompiled function "
                             "(return address 00012345, esp "));
  EXPECT_THAT(log, HasSubstr("error: add 0x30204 to [functions] in the image's config/*.toml and "
                             "rebuild"));
  EXPECT_THAT(log, HasSubstr("error: guest trap at 00012345: indirect call to unknown code"));
}

TEST_F(DispatchDeathTest, PastTheLastOrdinalIsAnUnknownHostThunk) {
  // 4 * 400 is 0x640, hence FE000640 in the message, which names the address and not an ordinal.
  EXPECT_DEATH(guest::CallAddress(ctx(), dispatch::KernelThunkAddress(400)), "");
  EXPECT_THAT(harness::LogText(),
              HasSubstr("indirect call to FE000640 has no recompiled function"));
}

TEST_F(DispatchDeathTest, MissingKernelExportsTrapWithTheirName) {
  for (uint32_t ordinal : {400u, 396u}) {
    // Registered outside the death statement, because the expected text below asks this process
    // for the export's name.
    if (ordinal == 396) kernel::RegisterData(ordinal, "DataOnly", 4);  // data, no handler
    EXPECT_DEATH(
        {
          guest::Push(ctx(), 0x00015555);
          x86_kernel(ctx(), kernel::g_base, ordinal);
        },
        "");
    const std::string expected = "kernel export " + std::to_string(ordinal) + " (" +
                                 kernel::ExportName(ordinal) +
                                 ") is not implemented, return address 00015555";
    EXPECT_THAT(harness::LogText(), HasSubstr(expected));
  }
  EXPECT_THAT(harness::LogText(), HasSubstr("guest trap at 00015555: unimplemented kernel export"));
}

}  // namespace
