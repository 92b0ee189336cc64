/*
 * Turns the platform's pending stop signal into a log line and, through EndStopped, the end of the
 * process.
 */
#include "runtime/app/start/stopped.h"

#include <atomic>

#include "runtime/app/log.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/stop_signals.h"

namespace app {

namespace {

std::atomic<bool> s_logged{false};

}  // namespace

bool Stopped() {
  const int signal = platform::StopRequested();
  // The exchange lets one caller log, even if several threads see the stop together.
  if (signal != 0 && !s_logged.exchange(true))
    logx::Write(logx::kInfo, "Stopped by signal %d", signal);
  return signal != 0;
}

void EndStopped() {
  Stopped();
  kernel::Shutdown(1);
}

}  // namespace app
