#include "runtime/platform/process.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cerrno>

#include "runtime/platform/win32/wide.h"

namespace platform {
namespace {

// One argument quoted so that the C run-time's command-line parser gives it
// back unchanged: backslashes are doubled only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
      return ENOMEM;
    default:
      return EINVAL;
  }
}

}  // namespace

bool SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                    SuspendedChild& child) {
  std::wstring line;
  for (const std::string& a : argv) AppendQuoted(line, Widen(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets its own copy.
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');
  if (!CreateProcessW(LongPath(path).c_str(), writable.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &info)) {
    errno = ErrnoOf(GetLastError());
    return false;
  }
  CloseHandle(info.hProcess);
  child.pid = info.dwProcessId;
  child.resume_fd = reinterpret_cast<Descriptor>(info.hThread);
  child.exec_error_fd = kNoDescriptor;  // a program that cannot run fails in CreateProcessW
  // The successor may bring its window to the front once it has frames.
  AllowSetForegroundWindow(info.dwProcessId);
  return true;
}

bool Resume(SuspendedChild& child) {
  if (child.resume_fd == kNoDescriptor) return false;
  HANDLE thread = reinterpret_cast<HANDLE>(child.resume_fd);
  const bool resumed = ResumeThread(thread) != static_cast<DWORD>(-1);
  if (!resumed) errno = ErrnoOf(GetLastError());
  CloseHandle(thread);
  child.resume_fd = kNoDescriptor;
  return resumed;
}

std::vector<std::string> OwnArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(list[i]));
  LocalFree(list);
  return args;
}

Pid ProcessId() {
  return GetCurrentProcessId();
}

void ExitNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  // TerminateProcess of the own process does not return; this keeps the
  // promise for the compiler.
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
