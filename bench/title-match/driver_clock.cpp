#include "bench/title-match/driver_clock.h"

#include <chrono>
#include <cstring>

#include "bench/support/thread_clock.h"
#include "runtime/gpu/vulkan/vk.h"

namespace matchframes {
namespace {

thread_local bool t_timed = false;
thread_local DriverFigures t_figures;

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Calls that may wait for the device are timed on the thread's processor
// clock, so that waiting is not counted; every other call on the wall clock,
// which costs far less to read and equals processor time for a call that
// does not wait (unless the thread is preempted inside it).
bool MayWait(const char* name) {
  for (const char* waiting : {"vkWaitForFences", "vkQueueWaitIdle", "vkDeviceWaitIdle",
                              "vkQueueSubmit", "vkQueuePresentKHR", "vkAcquireNextImageKHR"})
    if (std::strcmp(name, waiting) == 0) return true;
  return false;
}

template <class Tag, class Fn>
struct Hook;

template <class Tag, class R, class... A>
struct Hook<Tag, R (*)(A...)> {
  static inline R (*real)(A...) = nullptr;
  static inline bool waits = false;
  static R Call(A... a) {
    if (!t_timed) return real(a...);
    const int64_t start = waits ? benchsupport::ThreadCpuNs() : WallNs();
    struct Account {
      int64_t start;
      ~Account() {
        t_figures.ns += (waits ? benchsupport::ThreadCpuNs() : WallNs()) - start;
        ++t_figures.calls;
      }
    } account{start};
    return real(a...);
  }
  static void Install(R (*&slot)(A...), const char* name) {
    if (!slot) return;
    real = slot;
    waits = MayWait(name);
    slot = &Call;
  }
};

}  // namespace

void TimeDriverCalls() {
#define TARNWICK_TIME_CALL(name)                              \
  {                                                           \
    struct Tag {};                                            \
    Hook<Tag, PFN_##name>::Install(gpu::vulkan::name, #name); \
  }
  TARNWICK_VK_DEVICE(TARNWICK_TIME_CALL)
#undef TARNWICK_TIME_CALL
}

void MarkTimedThread() {
  t_timed = true;
}

DriverFigures DriverSoFar() {
  return t_figures;
}

double TimerCostNs() {
  constexpr int kReads = 200'000;
  volatile int64_t sink = 0;
  const int64_t start = benchsupport::ThreadCpuNs();
  for (int i = 0; i < kReads; ++i) sink = sink + (WallNs() - WallNs());
  const int64_t spent = benchsupport::ThreadCpuNs() - start;
  return static_cast<double>(spent) / kReads;
}

}  // namespace matchframes
