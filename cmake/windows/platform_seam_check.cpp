// Never run: links a call of every platform-layer function, so the Windows
// side of the layer is proven complete by the cross linker.
#include <cstdio>

#include "runtime/platform/desktop.h"
#include "runtime/platform/durable_files.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"
#include "runtime/platform/program_path.h"
#include "runtime/platform/read_only_file.h"
#include "runtime/platform/threads.h"
#include "runtime/platform/virtual_memory.h"

int main(int argc, char** argv) {
  using namespace platform;
  const auto desktop = DesktopSize(0);
  void* space = Reserve(nullptr, 0x100000);
  const Descriptor section = CreateSection(0x10000);
  bool ok = MapSection(section, space, 0x10000);
  ok = Commit(static_cast<char*>(space) + 0x10000, 0x1000) && ok;
  ok = Decommit(static_cast<char*>(space) + 0x10000, 0x1000) && ok;
  Release(space, 0x100000);

  ok = StartThread(kGuestHostStack,
                   [] {
                     SetThreadName("check");
                     YieldThread();
                     ExitThread();
                   }) &&
       ok;
  SleepUntilNs(MonotonicNs() + 1000000);

  ReadOnlyFile file;
  unsigned char buffer[16];
  if (file.Open(ProgramPath())) ok = file.ReadAt(0, buffer, sizeof buffer) == sizeof buffer && ok;
  file.Close();
  ok = SyncPath(ProgramPath()) && ok;

  auto waiter = HandoverWaiter::Create("Local\\TarnwickHandover-check");
  SuspendedChild child;
  if (SpawnSuspended(ProgramPath().string(), OwnArguments(), child)) {
    ok = Resume(child) && ok;
    if (waiter) ok = waiter->Wait(child.pid, 10) && ok;
  }
  SignalHandover(OpenHandover("Local\\TarnwickHandover-check"));
  std::printf("%s %d %s\n", ProgramDir().string().c_str(), desktop ? 1 : 0, ok ? "ok" : "failed");
  if (argc > 1) ExitNow(argv[1][0]);
  return ok ? 0 : 1;
}
