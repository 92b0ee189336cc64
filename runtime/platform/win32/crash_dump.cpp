#include "runtime/platform/crash_dump.h"

#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include "runtime/platform/win32/wide.h"

namespace platform {

namespace {

// Data segments, handle data, unloaded modules, memory the stacks point
// at, and thread information.
constexpr MINIDUMP_TYPE kDumpType = static_cast<MINIDUMP_TYPE>(
    MiniDumpWithDataSegs | MiniDumpWithHandleData | MiniDumpWithUnloadedModules |
    MiniDumpWithIndirectlyReferencedMemory | MiniDumpWithThreadInfo);

using WriteDumpFunction = decltype(&MiniDumpWriteDump);
using SymbolsFunction = decltype(&SymInitializeW);
WriteDumpFunction s_write_dump = nullptr;

struct DumpJob {
  HANDLE file;
  DWORD thread;
  EXCEPTION_POINTERS* pointers;
  BOOL written = FALSE;
};

DWORD WINAPI WriteDump(void* raw) {
  auto* job = static_cast<DumpJob*>(raw);
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  exception.ThreadId = job->thread;
  exception.ExceptionPointers = job->pointers;
  exception.ClientPointers = FALSE;
  job->written = s_write_dump(GetCurrentProcess(), GetCurrentProcessId(), job->file, kDumpType,
                              job->pointers ? &exception : nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace

void PrepareCrashDumps() {
  // Loaded now: a crashed process may not manage to load a library.
  HMODULE library = LoadLibraryW(L"dbghelp.dll");
  if (!library) return;
  s_write_dump = reinterpret_cast<WriteDumpFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump")));
  // A dump of a process whose symbol handler nobody has started starts it
  // with every module loaded (wine's does), debug information and all,
  // through small reads of the process's own memory that each go through
  // wine's server: half a minute at a crash. Started here without loading
  // a module, the dump lists the modules and reads only what it writes.
  if (auto start_symbols = reinterpret_cast<SymbolsFunction>(
          reinterpret_cast<void*>(GetProcAddress(library, "SymInitializeW")))) {
    start_symbols(GetCurrentProcess(), nullptr, FALSE);
  }
}

bool WriteCrashDump(const std::filesystem::path& path, const Crash& crash) {
  if (!s_write_dump) return false;
  const HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DumpJob job{file, GetCurrentThreadId(),
              static_cast<EXCEPTION_POINTERS*>(const_cast<void*>(crash.system))};
  // A thread of its own: the crashed thread's stack may be all but gone,
  // and the library reads a thread's state best from another thread.
  if (HANDLE writer = CreateThread(nullptr, 0, &WriteDump, &job, 0, nullptr)) {
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(writer);
  }
  CloseHandle(file);
  if (!job.written) DeleteFileW(LongPath(path).c_str());
  return job.written != FALSE;
}

}  // namespace platform
