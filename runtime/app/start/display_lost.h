// A lost connection to the display, once the video layer has one.
#pragma once

namespace app {

// From now on a lost display ends the program through kernel::Shutdown:
// after a stop signal as the stop's normal end ("Stopped by signal N",
// "Exit (0)"), otherwise with an error line and status 1.
void EndOnLostDisplay();

}  // namespace app
