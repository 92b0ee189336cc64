// Calls every platform-layer function, so the Windows side of the layer is
// proven complete by the cross linker, and names each one that fails when
// run. It starts itself once more as its own successor (the argument
// "successor"), which signals the hand-over, once it has found the folder
// lock held by its parent, and ends; the successor starts nothing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/crash_dump.h"
#include "runtime/platform/crash_signals.h"
#include "runtime/platform/desktop.h"
#include "runtime/platform/durable_files.h"
#include "runtime/platform/folder_lock.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/host_stack.h"
#include "runtime/platform/host_system.h"
#include "runtime/platform/local_time.h"
#include "runtime/platform/new_file.h"
#include "runtime/platform/process.h"
#include "runtime/platform/program_path.h"
#include "runtime/platform/program_symbols.h"
#include "runtime/platform/read_only_file.h"
#include "runtime/platform/shared_library.h"
#include "runtime/platform/sockets.h"
#include "runtime/platform/threads.h"
#include "runtime/platform/virtual_memory.h"

int main(int argc, char** argv);

namespace {

constexpr const char* kHandover = "Local\\TarnwickHandover-check";
constexpr const char* kSuccessor = "successor";

bool g_ok = true;

// The lock both processes try: the parent holds it while the successor runs.
std::filesystem::path LockFile() {
  return std::filesystem::temp_directory_path() / "tarnwick-seam-check" / "check.lock";
}

void Check(const char* what, bool passed) {
  if (!passed) std::printf("failed: %s\n", what);
  g_ok = g_ok && passed;
}

// True when the program's own symbols name `main` at its address.
bool SymbolsNameMain() {
  struct Search {
    uintptr_t main;
    bool found = false;
  } search{reinterpret_cast<uintptr_t>(&main)};
  platform::ForEachProgramFunction(
      [](const platform::FunctionSymbol& symbol, void* raw) {
        auto& s = *static_cast<Search*>(raw);
        if (symbol.start == s.main && symbol.name_room > 4 &&
            std::strncmp(symbol.name, "main", 5) == 0)
          s.found = true;
      },
      &search);
  return search.found;
}

// A datagram to itself on the loopback address comes back with its sender.
bool DatagramComesBack() {
  using namespace platform;
  const int s = OpenSocket(true);
  if (s < 0) return false;
  Endpoint at{Ipv4(127, 0, 0, 1), 0};
  bool ok = Bind(s, at) == 0 && LocalEndpoint(s, at) == 0 && at.port != 0;
  const char sent[] = "check";
  ok = ok && SendTo(s, sent, sizeof sent, at) == sizeof sent && WaitReadable(s, 5000);
  char got[16] = {};
  Endpoint from;
  ok = ok && ReceiveFrom(s, got, sizeof got, from) == sizeof sent && from == at &&
       std::strcmp(got, sent) == 0;
  // Nothing more is waiting: a non-blocking receive says so at once.
  ok = ok && ReceiveFrom(s, got, sizeof got, from) < 0 && PendingBytes(s) == 0;
  CloseSocket(s);
  return ok;
}

// A minidump of the running process, without an exception.
bool DumpIsWritten() {
  platform::PrepareCrashDumps();
  const auto path = std::filesystem::temp_directory_path() / "tarnwick-seam-check.dmp";
  std::filesystem::remove(path);
  bool ok = platform::WriteCrashDump(path, platform::Crash{});
  char signature[4] = {};
  std::ifstream(path, std::ios::binary).read(signature, sizeof signature);
  ok = ok && std::memcmp(signature, "MDMP", 4) == 0;
  // Never over an earlier one.
  ok = ok && !platform::WriteCrashDump(path, platform::Crash{});
  std::filesystem::remove(path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform;
  if (argc > 1 && std::strcmp(argv[1], kSuccessor) == 0) {
    if (TakeFolderLock(LockFile()) == FolderLock::kHeld) SignalHandover(OpenHandover(kHandover));
    ExitNow(0);
  }
  const auto desktop = DesktopSize(0);
  // The virtual screen the checks run on is a display.
  Check("NoDisplay", NoDisplay().empty());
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

  Check("ForEachProgramFunction", SymbolsNameMain());
  void* frames[8];
  Check("CaptureHostStack", CaptureHostStack(frames, 8) > 1);
  Check("Now", Now().year >= 2024 && Now().month >= 1 && Now().month <= 12);
  Check("OsName", !OsName().empty() && OsName() != "unknown");
  Check("TotalMemoryBytes", TotalMemoryBytes() > 0);
  Check("Gpus", !Gpus().empty());
  void* kernel = LoadSharedLibrary("kernel32.dll");
  Check("LoadSharedLibrary", kernel != nullptr);
  Check("FindSymbol", FindSymbol(kernel, "GetTickCount") != nullptr);
  Check("InProgramCode",
        InProgramCode(reinterpret_cast<uintptr_t>(&main)) &&
            !InProgramCode(reinterpret_cast<uintptr_t>(FindSymbol(kernel, "GetTickCount"))));
  Check("LoadSharedLibrary of a missing one", LoadSharedLibrary("tarnwick-none.dll") == nullptr);
  Check("sockets", DatagramComesBack());
  Check("Resolve", !Resolve("127.0.0.1").empty() && Resolve("127.0.0.1")[0] == Ipv4(127, 0, 0, 1));
  Check("WriteCrashDump", DumpIsWritten());
  AwaitCrashReport(0);  // no report is being written: returns at once

  const auto fresh = std::filesystem::temp_directory_path() / "tarnwick-seam-check.new";
  std::filesystem::remove(fresh);
  const int fd = CreateNewFile(fresh);
  Check("CreateNewFile", fd >= 0);
  Check("CreateNewFile of an existing one", CreateNewFile(fresh) < 0);
  CloseFile(fd);
  std::filesystem::remove(fresh);

  // Held here while the successor runs, which finds it held.
  Check("TakeFolderLock", TakeFolderLock(LockFile()) == FolderLock::kTaken);

  auto waiter = HandoverWaiter::Create(kHandover);
  Check("HandoverWaiter::Create", waiter != nullptr);
  std::vector<std::string> arguments = OwnArguments();
  arguments.push_back(kSuccessor);
  SuspendedChild child;
  Check("SpawnSuspended", SpawnSuspended(ProgramPath().string(), arguments, child));
  Check("Resume", Resume(child));
  // Generous: starting a process under a compatibility layer takes seconds.
  if (waiter)
    Check("HandoverWaiter::Wait (the lock held for another process)",
          waiter->Wait(child.pid, 60000));
  ReleaseFolderLock();
  Check("TakeFolderLock once released", TakeFolderLock(LockFile()) == FolderLock::kTaken);
  ReleaseFolderLock();
  std::printf("%s %d %s\n", ProgramDir().string().c_str(), desktop ? 1 : 0, g_ok ? "ok" : "failed");
  return g_ok ? 0 : 1;
}
