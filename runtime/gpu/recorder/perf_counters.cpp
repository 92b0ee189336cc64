/*
 * Defines the process-wide atomic counters for guest-thread recording, waits and read-backs, every
 * one starting at zero.
 */
#include "runtime/gpu/recorder/perf_counters.h"

namespace gpu {

std::atomic<uint64_t> g_perf_capture_ns{0};
std::atomic<uint64_t> g_perf_wait_ns{0};
std::atomic<uint64_t> g_perf_wait_kind_ns[6]{};
std::atomic<uint64_t> g_perf_waits{0};
std::atomic<uint64_t> g_perf_sync_late{0};
std::atomic<uint64_t> g_perf_sync_block{0};

}  // namespace gpu
