#include "runtime/platform/stop_signals.h"

#include <signal.h>

#include <atomic>

#include "runtime/platform/message_box.h"

namespace platform {

namespace {

std::atomic<int> s_stop{0};

void OnStop(int signal) {
  // Recorded first: the thread waiting for the dialog sees the request as
  // soon as the dialog is gone, and ends the program there, with a line in
  // the log (which this handler cannot write safely).
  s_stop = signal;
  EndOpenDialog();
}

}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = &OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

int StopRequested() {
  return s_stop.load();
}

}  // namespace platform
