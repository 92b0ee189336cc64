/*
 * Logs a description of the machine and the setup: the game's title with the local time, the
 * program's folder, the operating system, processor, memory, graphics adapters and desktop size,
 * then the settings. The values are fetched afresh on each call and nothing is kept here.
 */
#include <cstdio>

#include "runtime/app/crash/crash.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/platform/desktop.h"
#include "runtime/platform/host_system.h"

namespace app {

void LogSystem() {
  char when[32];
  const platform::LocalTime t = platform::Now();
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  logx::Write(logx::kInfo, "%s (%s), %s", kGame.title, "default.xbe", when);
  logx::Write(logx::kInfo, "Path: %s", ExeDir().string().c_str());
  logx::Write(logx::kInfo, "OS: %s", platform::OsName().c_str());
  logx::Write(logx::kInfo, "CPU: %s (%u threads)", platform::CpuBrand().c_str(),
              platform::LogicalProcessors());
  // Divides by 2^30 as a double to keep the fraction: 17179869184 bytes print as 16.0.
  logx::Write(logx::kInfo, "RAM: %.1f GB",
              static_cast<double>(platform::TotalMemoryBytes()) / (1ull << 30));
  // Numbers the adapters from 1; an empty list logs no GPU line.
  size_t n = 0;
  for (const platform::Gpu& gpu : platform::Gpus())
    logx::Write(logx::kInfo, "GPU %zu: %s%s", ++n, gpu.name.c_str(),
                gpu.primary ? " (primary)" : "");
  // No stand-in size here: the report says what the machine has.
  if (const auto desktop = platform::DesktopSize())
    logx::Write(logx::kInfo, "Desktop: %ux%u", desktop->first, desktop->second);
  else
    logx::Write(logx::kInfo, "Desktop: none (no display)");
  LogSettings();
}

}  // namespace app
