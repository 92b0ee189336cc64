// A fault on guest memory names itself: the guest address, the guest routine
// that was running and the guest stack, in the log and in the crash report.
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "runtime/app/crash/crash.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_fault.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(000DCE50);  // the game's vertex-shader creation at start-up
GUEST_DECLARE(000EC050);  // CreateVertexShader, a runtime replacement

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr uint64_t kGuestWindow = 0x100000000ull;
// Where a routine of this test is recorded: inside the code range, where no
// routine of the game starts.
constexpr uint32_t kTestRoutine = 0x000DCE51;

std::string Routines(const void* at) {
  char text[256];
  cpu::DescribeGuestRoutines(at, text, sizeof text);
  return text;
}

std::string Access(const void* host, bool write) {
  char text[160];
  cpu::DescribeGuestAccess(host, write, text, sizeof text);
  return text;
}

std::string Hex(const void* host) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host)));
  return text;
}

// A byte inside a function, as a faulting instruction would be.
const void* Inside(X86Function fn) {
  return reinterpret_cast<const char*>(fn) + 1;
}

void HostOnly(X86Context& ctx, uint8_t*) {
  ctx.eax = 1;
  guest::Return(ctx);
}
void RecordedUnderItsOwnName(X86Context& ctx, uint8_t*) {
  ctx.eax = 2;
  guest::Return(ctx);
}

// The crash report the log names, read and then removed: it is written
// beside the test program.
std::string TakeReport(const std::string& log) {
  std::smatch found;
  if (!std::regex_search(log, found, std::regex("crash report: (\\S+)"))) return "";
  const std::filesystem::path path = found[1].str();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  std::filesystem::remove(path);
  std::error_code ec;
  std::filesystem::remove(path.parent_path(), ec);  // only when no other report is there
  return ss.str();
}

TEST(GuestFault, TheGuestWindowAndTheAddressesInIt) {
  harness::EnsureGuestSpace();
  const uint8_t* base = kernel::g_base;
  const struct {
    const void* host;
    bool inside;
  } cases[] = {
      {base, true},
      {base + 0x99E980, true},
      {base + (kGuestWindow - 1), true},
      {base + kGuestWindow, false},  // the guard after the window
      {base - 1, false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(cpu::InGuestWindow(c.host), c.inside) << c.host;

  EXPECT_EQ(Access(base, false), "  read " + Hex(base) + ", guest 00000000");
  EXPECT_EQ(Access(base + 0x99E980, true), "  write " + Hex(base + 0x99E980) + ", guest 0099E980");
  EXPECT_EQ(Access(base + kGuestWindow + 2, false),
            "  read " + Hex(base + kGuestWindow + 2) + ", guest 100000002");
}

TEST(GuestFault, RoutinesAreKnownByTheProgramsSymbolsAndTheFunctionMap) {
  harness::EnsureGuestSpace();
  cpu::RegisterFunction(kTestRoutine, RecordedUnderItsOwnName);
  dispatch::Init();
  const struct {
    const void* at;
    const char* text;
  } cases[] = {
      {Inside(__imp__sub_000DCE50), "  routine sub_000DCE50"},  // a translated body
      {Inside(sub_000EC050), "  routine sub_000EC050"},         // a replacement
      {Inside(RecordedUnderItsOwnName), "  routine sub_000DCE51"},
      {Inside(HostOnly), "  routine unknown"},
      {nullptr, "  routine unknown"},  // and no guest routine on this stack
  };
  for (const auto& c : cases) EXPECT_EQ(Routines(c.at), c.text) << c.at;
}

using GuestFaultDeathTest = harness::GuestTest;

// The source table at 0x99E980 left empty: the shader creation reads a
// declaration through its first, empty pointer.
TEST_F(GuestFaultDeathTest, AnEmptyShaderTableEndsInAReportNamingAddressRoutineAndStack) {
  MapImage();
  guest::Push(ctx(), X86CodeBase + 0x10);  // a return address further up
  guest::Push(ctx(), 0x00000004);          // not code: not listed
  auto thread = std::make_shared<kernel::Thread>();
  thread->id = 0x10;
  thread->ctx = &ctx();
  const size_t before = harness::LogText().size();
  EXPECT_EXIT(
      {
        kernel::SetCurrent(thread);
        app::InstallCrashReports();
        CallCdecl(sub_000DCE50);
      },
      ::testing::KilledBySignal(SIGSEGV), "  read [0-9A-F]+, guest 00000000");

  const std::string log = harness::LogText().substr(before);
  EXPECT_THAT(log, testing::ContainsRegex("exception C0000005 at 0x[0-9a-f]+ on guest thread 10"));
  EXPECT_THAT(log, HasSubstr("] error:   read " + Hex(kernel::g_base) + ", guest 00000000\n"));
  EXPECT_THAT(log, HasSubstr("] error:   routine sub_000DCE50\n"));
  EXPECT_THAT(log, HasSubstr("] error:   eax "));
  EXPECT_THAT(log, HasSubstr("] error:   [esp+008] 00011010\n"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("[esp+004]")));

  const std::string report = TakeReport(log);
  EXPECT_THAT(report, StartsWith("reason: exception C0000005 at 0x"));
  EXPECT_THAT(report, HasSubstr("] error:   read " + Hex(kernel::g_base) + ", guest 00000000\n"));
  EXPECT_THAT(report, HasSubstr("] error:   routine sub_000DCE50\n"));
  EXPECT_THAT(report, HasSubstr("] error:   eax "));
  EXPECT_THAT(report, HasSubstr("] error:   [esp+008] 00011010\n"));
  // The top of the stack as it is, the word that is not code too.
  EXPECT_THAT(report, testing::ContainsRegex(
                          "] error:   stack [0-9A-F]{8}: [0-9A-F]{8} 00000004 00011010"));
  EXPECT_THAT(report, HasSubstr("host stack:"));
}

// A runtime thread that carries no guest context reads through an empty
// guest pointer: the report still names the guest address.
TEST_F(GuestFaultDeathTest, AFaultOnGuestMemoryOffTheGuestThreadsNamesItsAddress) {
  const size_t before = harness::LogText().size();
  EXPECT_EXIT(
      {
        kernel::SetCurrent(nullptr);
        app::InstallCrashReports();
        std::printf("%u\n", guest::Read32(0x10));
      },
      ::testing::KilledBySignal(SIGSEGV), "  read [0-9A-F]+, guest 00000010");

  const std::string log = harness::LogText().substr(before);
  EXPECT_THAT(log, testing::ContainsRegex("fatal signal 11 at 0x[0-9a-f]+\n"));
  EXPECT_THAT(log,
              HasSubstr("] error:   read " + Hex(kernel::g_base + 0x10) + ", guest 00000010\n"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("routine")));
  const std::string report = TakeReport(log);
  EXPECT_THAT(report, StartsWith("reason: fatal signal 11 at 0x"));
  EXPECT_THAT(report,
              HasSubstr("] error:   read " + Hex(kernel::g_base + 0x10) + ", guest 00000010\n"));
}

}  // namespace
