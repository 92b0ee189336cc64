#include "runtime/platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "runtime/platform/message_box.h"

namespace platform {

namespace {

std::atomic<int> s_stop{0};

// Console events arrive on a thread of their own. Returning TRUE keeps the
// process alive so the window loop ends it cleanly; a close of the console
// ends the process when the handler returns, whatever it answers.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (EndOpenDialog()) ExitProcess(1);
  s_stop = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  return TRUE;
}

}  // namespace

void InstallStopSignals() {
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

int StopRequested() {
  return s_stop.load();
}

}  // namespace platform
