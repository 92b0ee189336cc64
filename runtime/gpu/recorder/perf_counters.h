// Counters of the time the guest thread spent recording and waiting for the
// render thread, read by the renderers' performance report.
#pragma once

#include <atomic>
#include <cstdint>

namespace gpu {

extern std::atomic<uint64_t> g_perf_capture_ns;       // recording renderer calls
extern std::atomic<uint64_t> g_perf_wait_ns;          // every wait for the render thread
extern std::atomic<uint64_t> g_perf_wait_kind_ns[6];  // by recorder::WaitFor
extern std::atomic<uint64_t> g_perf_waits;            // named waits
extern std::atomic<uint64_t> g_perf_sync_late;        // read-backs for late locks
extern std::atomic<uint64_t> g_perf_sync_block;       // read-backs for locks and blocks

}  // namespace gpu
