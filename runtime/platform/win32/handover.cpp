// The hand-over is a named manual-reset event in the session's namespace:
// the predecessor creates it before resuming the successor, the successor
// sets it once it has shown its first frames.
#include "runtime/platform/handover.h"

#include <windows.h>

#include "runtime/platform/win32/wide.h"

namespace platform {

std::unique_ptr<HandoverWaiter> HandoverWaiter::Create(const std::string& name) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Widen(name).c_str());
  if (!event) return nullptr;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Someone else's event of that name: waiting on it would be meaningless.
    CloseHandle(event);
    return nullptr;
  }
  return std::unique_ptr<HandoverWaiter>(new HandoverWaiter(reinterpret_cast<Descriptor>(event)));
}

HandoverWaiter::~HandoverWaiter() {
  CloseHandle(reinterpret_cast<HANDLE>(listen_fd_));
}

bool HandoverWaiter::Wait(Pid successor, int timeout_ms) {
  HANDLE event = reinterpret_cast<HANDLE>(listen_fd_);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, successor);
  HANDLE handles[2] = {event, process};
  const DWORD r = WaitForMultipleObjects(process ? 2 : 1, handles, FALSE,
                                         timeout_ms < 0 ? 0 : static_cast<DWORD>(timeout_ms));
  if (process) CloseHandle(process);
  return r == WAIT_OBJECT_0;
}

Descriptor OpenHandover(const std::string& name) {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, Widen(name).c_str());
  return event ? reinterpret_cast<Descriptor>(event) : kNoDescriptor;
}

void SignalHandover(Descriptor handle) {
  if (handle == kNoDescriptor) return;
  SetEvent(reinterpret_cast<HANDLE>(handle));
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace platform
