// How far a periodic kernel timer drifts from its schedule: a 16 ms timer
// queues a DPC on every expiry, and the DPC notes the time. The drift is how
// much later than start + n x period the last expiry ran; the worst lateness
// is that of the latest single expiry (host scheduling, not accumulated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/support/guest_space.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/dpc/dpc.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace {

std::vector<std::chrono::steady_clock::time_point> g_expiries;
std::atomic<int> g_count{0};

void NoteExpiry(X86Context& ctx, uint8_t*) {
  g_expiries[g_count.load()] = std::chrono::steady_clock::now();
  ++g_count;
  guest::Return(ctx, 16);
}

void BM_PeriodicTimerDrift(benchmark::State& state) {
  benchsupport::EnsureGuestSpace();
  const uint32_t routine = X86CodeBase + 0x100;
  cpu::RegisterFunction(routine, NoteExpiry);
  dispatch::Init();
  const uint32_t dpc = benchsupport::Scratch();
  guest::Fill(dpc, 0, 28);
  guest::Write32(dpc + kernel::kDpcRoutine, routine);
  const int periods = static_cast<int>(state.range(0));
  constexpr int64_t kPeriodMs = 16;
  for (auto _ : state) {
    g_expiries.assign(periods + 1, {});
    g_count = 0;
    auto timer = std::make_shared<kernel::Object>(kernel::kTimer);
    const auto start = std::chrono::steady_clock::now();
    kernel::SetTimer(timer, -kPeriodMs * 10000, kPeriodMs, dpc, nullptr, 0, 0);
    while (g_count.load() < periods) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kernel::CancelTimer(*timer);
    double worst_us = 0;
    for (int n = 0; n < periods; ++n) {
      const auto due = start + std::chrono::milliseconds(kPeriodMs * (n + 1));
      worst_us = std::max(worst_us,
                          std::chrono::duration<double, std::micro>(g_expiries[n] - due).count());
    }
    const auto last_due = start + std::chrono::milliseconds(kPeriodMs * periods);
    const double drift_us =
        std::chrono::duration<double, std::micro>(g_expiries[periods - 1] - last_due).count();
    state.counters["drift_us"] = drift_us;
    state.counters["worst_late_us"] = worst_us;
    state.counters["mean_period_ms"] =
        std::chrono::duration<double, std::milli>(g_expiries[periods - 1] - g_expiries[0]).count() /
        (periods - 1);
  }
}
BENCHMARK(BM_PeriodicTimerDrift)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
