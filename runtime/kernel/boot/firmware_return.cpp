// Leaving the title: a return to the console's firmware with launch data
// naming another image relaunches the program into it; every other return,
// and a shutdown, ends the process.
#include <cstdio>

#include "runtime/app/log.h"
#include "runtime/cpu/support.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/guest_strings.h"

namespace kernel {

namespace {

constexpr uint32_t kRoutineRelaunch = 2;
constexpr uint32_t kLaunchPathOffset = 8;
constexpr uint32_t kLaunchPathMax = 520;

void WriteLaunchFile(uint32_t page) {
  if (FILE* f = std::fopen(g_launch_file.c_str(), "wb")) {
    std::fwrite(guest::Host(page), 1, kLaunchPageSize, f);
    std::fclose(f);
  }
}

}  // namespace

KERNEL_EXPORT(49, HalReturnToFirmware) {
  const uint32_t routine = Args(ctx)[0];
  logx::Write(logx::kTrace, "HalReturnToFirmware(%u): the title asked to leave", routine);
  const uint32_t page = LaunchDataPage();
  if (page != 0 && routine == kRoutineRelaunch) {
    const std::string path = ReadCString(page + kLaunchPathOffset, kLaunchPathMax);
    if (const char* exe = ImageExe(path)) {
      WriteLaunchFile(page);
      logx::Write(logx::kTrace, "relaunching into %s", path.c_str());
      Relaunch(exe);
    }
    logx::Write(logx::kWarning, "HalReturnToFirmware: %s is no recompiled image", path.c_str());
  }
  LogGuestStack(ctx, 256);
  Shutdown(0);
}

KERNEL_EXPORT(360, HalInitiateShutdown) {
  Shutdown(0);
}

}  // namespace kernel
