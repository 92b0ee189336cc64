// The successor's side of a relaunch: the predecessor keeps its picture on
// screen until this process has presented its first frames.
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"

namespace app {

namespace {
int g_ready = -1;
std::atomic<bool> g_handing{false};
}  // namespace

bool StartHandover() {
  g_ready = platform::OpenHandover(
      kernel::HandoverEvent(static_cast<unsigned long>(platform::ProcessId())));
  g_handing = g_ready >= 0;
  if (g_handing)
    logx::Write(logx::kTrace, "handover: the previous instance waits for the first frames");
  return g_handing;
}

bool HandingOver() {
  return g_handing;
}

void FinishHandover() {
  // Only one present may finish it.
  if (!g_handing.exchange(false)) return;
  OpenGameWindow(false);
  platform::SignalHandover(g_ready);
  g_ready = -1;
}

}  // namespace app
