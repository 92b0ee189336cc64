#include "runtime/platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "runtime/platform/message_box.h"

namespace platform {

namespace {

std::atomic<int> s_stop{0};

void OnStop(int signal) {
  // Nobody is waiting for the window loop while a dialog is up: the start
  // stops where it is. The log writes every line as it goes, so nothing is
  // lost by not flushing.
  if (EndOpenDialog()) ::_exit(1);
  s_stop = signal;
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
