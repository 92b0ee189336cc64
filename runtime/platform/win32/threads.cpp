#include "runtime/platform/threads.h"

#include <windows.h>

#include <memory>

#include "runtime/platform/win32/wide.h"

namespace platform {
namespace {

// Thrown by ExitThread and caught at the thread's root, so that every frame
// in between unwinds as it does on the other host.
struct ThreadExitUnwind {};

DWORD WINAPI Trampoline(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  try {
    (*body)();
  } catch (const ThreadExitUnwind&) {
  }
  return 0;
}

// Windows 10 1803's high-resolution timer flag (the cross compiler's headers
// predate it); older systems refuse it and get an ordinary timer.
constexpr DWORD kHighResolutionTimer = 0x2;

HANDLE MakeTimer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  return timer ? timer : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows 10 1607 and later; older systems simply keep their threads unnamed.
SetDescription FindSetDescription() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
}

double TicksPerNs() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart) / 1e9;
}

}  // namespace

bool StartThread(size_t stack_size, std::function<void()> body) {
  auto* heap_body = new std::function<void()>(std::move(body));
  // Only the reservation is stack_size; pages are committed as the stack grows.
  HANDLE thread = CreateThread(nullptr, stack_size, &Trampoline, heap_body,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) {
    delete heap_body;
    return false;
  }
  CloseHandle(thread);
  return true;
}

void SetThreadName(const char* name) {
  static const SetDescription s_set = FindSetDescription();
  if (s_set) s_set(GetCurrentThread(), Widen(name).c_str());
}

void ExitThread() {
  throw ThreadExitUnwind{};
}

void YieldThread() {
  SwitchToThread();
}

int64_t MonotonicNs() {
  static const double s_ticks_per_ns = TicksPerNs();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<int64_t>(static_cast<double>(now.QuadPart) / s_ticks_per_ns);
}

void SleepUntilNs(int64_t deadline_ns) {
  // A high-resolution waitable timer per thread; plain Sleep rounds to the
  // system tick.
  thread_local HANDLE s_timer = MakeTimer();
  for (;;) {
    const int64_t left = deadline_ns - MonotonicNs();
    if (left <= 0) return;
    if (!s_timer) {
      Sleep(static_cast<DWORD>((left + 999999) / 1000000));
      continue;
    }
    LARGE_INTEGER due;
    due.QuadPart = -(left + 99) / 100;  // relative, in 100 ns units
    if (!SetWaitableTimer(s_timer, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(1);
      continue;
    }
    WaitForSingleObject(s_timer, INFINITE);
  }
}

}  // namespace platform
