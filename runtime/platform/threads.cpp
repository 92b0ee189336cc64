#include "runtime/platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "runtime/platform/alt_stack.h"

namespace platform {

namespace {

void* Trampoline(void* arg) {
  // Owned by this frame so that it is freed whether the body returns or the
  // thread is ended from inside it.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  // A crash on this thread must be reportable even when its stack is gone.
  EnsureAltStack();
  (*body)();
  return nullptr;
}

}  // namespace

bool StartThread(size_t stack_size, std::function<void()> body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, stack_size);
  auto* heap_body = new std::function<void()>(std::move(body));
  pthread_t thread;
  const int error = pthread_create(&thread, &attr, &Trampoline, heap_body);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    delete heap_body;
    return false;
  }
  return true;
}

void SetThreadName(const char* name) {
  char shortened[16];
  std::strncpy(shortened, name, sizeof shortened - 1);
  shortened[sizeof shortened - 1] = 0;
  pthread_setname_np(pthread_self(), shortened);
}

void ExitThread() {
  pthread_exit(nullptr);
}

void YieldThread() {
  sched_yield();
}

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t deadline_ns) {
  if (deadline_ns <= 0) return;
  timespec ts;
  ts.tv_sec = deadline_ns / 1000000000;
  ts.tv_nsec = deadline_ns % 1000000000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace platform
