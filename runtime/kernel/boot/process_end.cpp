#include "runtime/kernel/boot/process_end.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/platform/crash_signals.h"
#include "runtime/platform/folder_lock.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"
#include "runtime/platform/program_path.h"

namespace kernel {

namespace {
constexpr int kHandoverTimeoutMs = 15000;
constexpr const char* kRelaunched = "--relaunched";

// A relaunch that cannot start its successor must not look like an orderly
// exit: the process ends with a failure status.
[[noreturn]] void CannotStart(const char* exe) {
  logx::Write(logx::kError, "relaunch: cannot start %s (%d)", exe, errno);
  logx::Flush();
  platform::ExitNow(1);
}
}  // namespace

void Shutdown(int status) {
  // A crash being reported on another thread ends the process itself, with
  // its box and its status: an orderly end meanwhile must not cut it short.
  platform::AwaitCrashReport();
  logx::WriteEndReports();
  logx::Write(logx::kInfo, "Exit (%d)", status);
  logx::Flush();
  platform::ExitNow(status);
}

const char* ImageExe(std::string path) {
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const app::ImageEntry& entry : app::kGame.images) {
    const size_t n = std::strlen(entry.guest);
    if (path.size() < n || path.compare(path.size() - n, n, entry.guest) != 0) continue;
    if (path.size() == n) return entry.host;
    const char before = path[path.size() - n - 1];
    if (before == '\\' || before == ';') return entry.host;
  }
  return nullptr;
}

std::string HandoverEvent(unsigned long pid) {
  return std::string("Local\\") + app::kGame.class_name + "Handover-" + std::to_string(pid);
}

std::vector<std::string> SuccessorArguments(std::vector<std::string> own) {
  if (std::find(own.begin(), own.end(), kRelaunched) == own.end()) own.push_back(kRelaunched);
  return own;
}

void Relaunch(const char* exe) {
  platform::AwaitCrashReport();
  logx::WriteEndReports();
  logx::Flush();
  // Every image of this title runs in this same program, so the successor is
  // a fresh copy of it, started with this process's own switches.
  const std::string path = platform::ProgramPath().string();
  std::vector<std::string> args = SuccessorArguments(platform::OwnArguments());
  if (args.empty()) args.push_back(path);

  xnet::CloseSockets();

  // The successor writes this process's log and hard disk from here on.
  platform::ReleaseFolderLock();
  platform::SuspendedChild child;
  if (!platform::SpawnSuspended(path, args, child)) CannotStart(exe);
  auto waiter =
      platform::HandoverWaiter::Create(HandoverEvent(static_cast<unsigned long>(child.pid)));
  g_relaunching.exchange(true);
  if (!platform::Resume(child)) CannotStart(exe);
  if (waiter) waiter->Wait(child.pid, kHandoverTimeoutMs);
  logx::Flush();
  platform::ExitNow(0);
}

}  // namespace kernel
