#include <algorithm>
#include <chrono>

#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

namespace {
// About three years: far enough to mean "never" for a wait, near enough that
// adding it to the steady clock cannot overflow.
constexpr int64_t kLongestInterval100ns = 1000000000000000;
}  // namespace

int64_t Now100ns() {
  using namespace std::chrono;
  const int64_t us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return us * 10 + kUnixEpoch100ns;
}

std::chrono::nanoseconds IntervalOf(int64_t time) {
  int64_t interval;
  if (time < 0) {
    interval = time == INT64_MIN ? kLongestInterval100ns : -time;
  } else {
    interval = std::max<int64_t>(time - Now100ns(), 0);
  }
  return std::chrono::nanoseconds(std::min(interval, kLongestInterval100ns) * 100);
}

std::chrono::steady_clock::time_point ToDeadline(int64_t time) {
  return std::chrono::steady_clock::now() + IntervalOf(time);
}

}  // namespace kernel
