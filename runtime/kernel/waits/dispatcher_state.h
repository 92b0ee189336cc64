// The dispatch lock and its condition variable, for the wait loop and the
// signalling operations only; everyone else goes through DispatchLock() and
// SignalChanged().
#pragma once

#include <condition_variable>
#include <mutex>

namespace kernel {
extern std::mutex& g_dispatch;
extern std::condition_variable& g_cv;
}  // namespace kernel
