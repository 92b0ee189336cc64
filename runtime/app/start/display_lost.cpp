#include "runtime/app/start/display_lost.h"

#include "runtime/app/log.h"
#include "runtime/app/start/stopped.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/display_connection.h"

namespace app {

namespace {

[[noreturn]] void DisplayLost() {
  // A stop sent to the whole process group takes a virtual X server with
  // it: the display goes as the program ends, before the window loop has
  // looked at the stop. Nothing is left to restore on a display that is gone.
  if (Stopped()) kernel::Shutdown(0);
  logx::Write(logx::kError, "window: the connection to the display was lost");
  kernel::Shutdown(1);
}

}  // namespace

void EndOnLostDisplay() {
  platform::OnDisplayLost(&DisplayLost);
}

}  // namespace app
