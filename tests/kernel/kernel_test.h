// What the kernel tests share: guest routines registered at code addresses of
// their own, and waiting for something another thread does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/guest_test.h"

namespace kerneltest {

// Registers `fn` as a guest routine and returns its guest address; each call
// takes the next free slot of the code range.
inline uint32_t Routine(X86Function fn) {
  static uint32_t s_next = X86CodeBase + 0x100;
  const uint32_t address = s_next;
  s_next += 0x10;
  harness::EnsureGuestSpace();
  cpu::RegisterFunction(address, fn);
  dispatch::Init();
  return address;
}

// Polls `done` for up to `limit`; whether it became true.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// 100 ns units for a relative console time-out of `ms` milliseconds.
constexpr int64_t RelativeMs(int64_t ms) {
  return -ms * 10000;
}

}  // namespace kerneltest
