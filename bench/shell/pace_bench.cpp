// The frame limiter at 60 frames per second over 600 frames, beside a plain
// sleep_until loop on the same schedule: mean frame period, jitter (standard
// deviation of the period) and processor time per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "bench/support/thread_clock.h"
#include "runtime/app/pacing/pace.h"
#include "runtime/platform/threads.h"

namespace {

constexpr int kFrames = 600;
constexpr uint32_t kCap = 60;

double CpuSeconds() {
  return static_cast<double>(benchsupport::ThreadCpuNs()) / 1e9;
}

template <typename Wait>
void Measure(benchmark::State& state, Wait wait) {
  for (auto _ : state) {
    std::vector<int64_t> stamps;
    // Room for all 601 stamps up front, so that no push_back reallocates between frames.
    stamps.reserve(kFrames + 1);
    const double cpu0 = CpuSeconds();
    stamps.push_back(platform::MonotonicNs());
    for (int i = 0; i < kFrames; ++i) {
      wait();
      stamps.push_back(platform::MonotonicNs());
    }
    const double cpu = CpuSeconds() - cpu0;
    double sum = 0, sq = 0;
    for (int i = 1; i <= kFrames; ++i) {
      const double d = static_cast<double>(stamps[i] - stamps[i - 1]) / 1e6;
      sum += d;
      sq += d * d;
    }
    const double mean = sum / kFrames;
    state.counters["mean_ms"] = mean;
    // Mean of the squares less the square of the mean: periods of 16 and 18 ms give 290 - 289 = 1,
    // a jitter of 1 ms. Rounding can push the difference just below zero, where sqrt would return
    // NaN, hence the clamp.
    state.counters["jitter_ms"] = std::sqrt(std::max(0.0, sq / kFrames - mean * mean));
    state.counters["cpu_us_per_frame"] = cpu / kFrames * 1e6;
  }
}

void BM_Pace(benchmark::State& state) {
  app::PaceState pace;
  Measure(state, [&] { app::PaceFrame(app::HostClock(), kCap, pace); });
}

void BM_PlainSleepUntil(benchmark::State& state) {
  auto next = std::chrono::steady_clock::now();
  // Integer division gives 16,666,666 ns, which runs about 400 ns short over 600 frames.
  const auto period = std::chrono::nanoseconds(1'000'000'000 / kCap);
  Measure(state, [&] {
    // Steps from the previous deadline, not from the current time, so a late wake-up shortens the
    // next wait instead of shifting the schedule.
    next += period;
    std::this_thread::sleep_until(next);
  });
}

}  // namespace

// One iteration already spans 600 frames, about ten seconds.
BENCHMARK(BM_Pace)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSleepUntil)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
