// The connection to the X display that the video layer opened. The X
// library's own ending for a lost connection prints a line and calls exit():
// that runs the exit handlers and static destructors (the renderer among
// them) while the game, render and sound threads still use what they
// destroy. A stop sent to a whole process group takes a virtual X server
// with it, so the display can go just as the program is asked to end.
#pragma once

namespace platform {

// Called on the thread that found the display gone; must not return.
using DisplayLost = void (*)();

// From now on a lost connection to the X display calls `lost` in place of
// the X library's ending. Does nothing where the X library is not loaded
// (another video driver; Windows, whose windows need no such connection).
void OnDisplayLost(DisplayLost lost);

}  // namespace platform
