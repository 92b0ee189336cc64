// Calls every platform-layer function, so the Windows side of the layer is
// proven complete by the cross linker, and names each one that fails when
// run. It starts itself once more as its own successor (the argument
// "successor"), which signals the hand-over and ends; the successor starts
// nothing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/desktop.h"
#include "runtime/platform/durable_files.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"
#include "runtime/platform/program_path.h"
#include "runtime/platform/read_only_file.h"
#include "runtime/platform/threads.h"
#include "runtime/platform/virtual_memory.h"

namespace {

constexpr const char* kHandover = "Local\\TarnwickHandover-check";
constexpr const char* kSuccessor = "successor";

bool g_ok = true;

void Check(const char* what, bool passed) {
  if (!passed) std::printf("failed: %s\n", what);
  g_ok = g_ok && passed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform;
  if (argc > 1 && std::strcmp(argv[1], kSuccessor) == 0) {
    SignalHandover(OpenHandover(kHandover));
    ExitNow(0);
  }
  const auto desktop = DesktopSize(0);
  void* space = Reserve(nullptr, 0x100000);
  Check("Reserve", space != nullptr);
  const Descriptor section = CreateSection(0x10000);
  Check("MapSection", MapSection(section, space, 0x10000));
  Check("Commit", Commit(static_cast<char*>(space) + 0x10000, 0x1000));
  Check("Decommit", Decommit(static_cast<char*>(space) + 0x10000, 0x1000));
  Release(space, 0x100000);

  Check("StartThread", StartThread(kGuestHostStack, [] {
          SetThreadName("check");
          YieldThread();
          ExitThread();
        }));
  SleepUntilNs(MonotonicNs() + 1000000);

  ReadOnlyFile file;
  unsigned char buffer[16];
  Check("ReadOnlyFile::Open", file.Open(ProgramPath()));
  Check("ReadOnlyFile::ReadAt", file.ReadAt(0, buffer, sizeof buffer) == sizeof buffer);
  file.Close();
  // A file of its own: a running program's image cannot be opened for writing
  // on Windows, and a flush needs a handle that can write.
  const auto written = std::filesystem::temp_directory_path() / "tarnwick-seam-check.tmp";
  std::ofstream(written) << "check";
  Check("SyncPath of a file", SyncPath(written));
  Check("SyncPath of a folder", SyncPath(written.parent_path()));
  std::filesystem::remove(written);

  auto waiter = HandoverWaiter::Create(kHandover);
  Check("HandoverWaiter::Create", waiter != nullptr);
  std::vector<std::string> arguments = OwnArguments();
  arguments.push_back(kSuccessor);
  SuspendedChild child;
  Check("SpawnSuspended", SpawnSuspended(ProgramPath().string(), arguments, child));
  Check("Resume", Resume(child));
  // Generous: starting a process under a compatibility layer takes seconds.
  if (waiter) Check("HandoverWaiter::Wait", waiter->Wait(child.pid, 60000));
  std::printf("%s %d %s\n", ProgramDir().string().c_str(), desktop ? 1 : 0, g_ok ? "ok" : "failed");
  return g_ok ? 0 : 1;
}
