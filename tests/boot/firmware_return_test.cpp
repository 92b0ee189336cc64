// Leaving the title through the firmware-return and shutdown exports.
#include <gmock/gmock.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"
#include "tests/harness/guest_test.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Leaves the title through export handlers called by ordinal and checks what survives the exit:
// the status code, the log and launch.bin. SetUp must run first, since it points g_launch_file
// into a folder named after the process id and registers the export slot that InstallPage fills
// with a page address. Leave runs inside EXPECT_EXIT, in a child process, so the parent can go on
// to inspect the files and its own copy of the page.
class FirmwareReturn : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("tarnwick-fw-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    kernel::g_launch_file = (dir_ / "launch.bin").string();
    slot_ = kernel::RegisterData(kernel::kLaunchDataPageOrdinal, "LaunchDataPage", 4);
  }
  // A launch-data page naming `path`, installed in the LaunchDataPage export.
  uint32_t InstallPage(const std::string& path) {
    const uint32_t page = mem::AllocContiguous(kernel::kLaunchPageSize, 0, 0xFFFFFFFF, 4096);
    guest::Write32(page, 1);
    WriteString(page + 8, path);
    // A marker near the end of the page, so the later byte comparison covers more than the path at
    // offset 8.
    guest::Write32(page + 4000, 0xFEEDC0DE);
    guest::Write32(slot_, page);
    return page;
  }
  // Calls an export that never returns.
  void Leave(uint32_t ordinal, std::initializer_list<uint32_t> args) {
    guest::Call(ctx(), kernel::g_exports[ordinal].handler, args, {}, guest::Convention::kStdcall);
  }
  fs::path dir_;
  uint32_t slot_ = 0;
};

using FirmwareReturnDeathTest = FirmwareReturn;

TEST_F(FirmwareReturnDeathTest, ShutdownEndsWithStatusZero) {
  EXPECT_EXIT(Leave(360, {}), ::testing::ExitedWithCode(0), "Exit \\(0\\)");
  EXPECT_THAT(harness::LogText(), HasSubstr("] Exit (0)\n"));
}

TEST_F(FirmwareReturnDeathTest, AnyOtherReturnLogsTheGuestAndEnds) {
  ctx().eax = 0xABCD0123;
  EXPECT_EXIT(Leave(49, {1}), ::testing::ExitedWithCode(0), "");
  const std::string log = harness::LogText();
  EXPECT_THAT(log, HasSubstr("eax ABCD0123"));
  EXPECT_THAT(log, HasSubstr("Exit (0)"));
  // A relaunch into an image this program does not run ends the same way.
  InstallPage("\\Device\\CdRom0\\other.xbe");
  EXPECT_EXIT(Leave(49, {2}), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(dir_ / "launch.bin"));
}

// A relaunch starts this same binary again with the extra switch, which is how the new process
// recognises itself.
bool IsSuccessor() {
  const auto args = platform::OwnArguments();
  return std::find(args.begin(), args.end(), "--relaunched") != args.end();
}

TEST_F(FirmwareReturnDeathTest, ARelaunchWritesTheLaunchPageForTheSuccessor) {
  // Without this branch the successor would run the test body itself and relaunch once more. The
  // event name comes from the successor's own process id.
  if (IsSuccessor()) {  // the successor this test started: release the predecessor
    platform::SignalHandover(platform::OpenHandover(kernel::HandoverEvent(::getpid())));
    ::_exit(0);
  }
  const uint32_t page = InstallPage("\\Device\\CdRom0\\default.xbe");
  EXPECT_EXIT(Leave(49, {2}), ::testing::ExitedWithCode(0), "");
  std::ifstream in(dir_ / "launch.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size must be settled first: memcmp compares bytes.size() bytes, so an empty file would
  // match.
  ASSERT_EQ(bytes.size(), kernel::kLaunchPageSize);
  EXPECT_EQ(std::memcmp(bytes.data(), guest::Host(page), bytes.size()), 0);
  fs::remove_all(dir_);
}

}  // namespace
