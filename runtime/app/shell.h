// Process-wide services of the application shell that the rest of the
// runtime reaches: the program folder, the instance number, the game window,
// the user-interface lock and the hand-over between a relaunching process
// and its successor.
#pragma once

#include <filesystem>
#include <mutex>

struct SDL_Window;

namespace app {

// The folder of the running program; every file the runtime keeps beside the
// program lives below it.
std::filesystem::path ExeDir();
// The instance number from "--instance N" on the command line, 0 to 8.
int Instance();
// The game window; null before it exists.
SDL_Window* Window();
// Shared by the window loop (input to the user-interface library) and the
// renderers' user-interface frame.
std::recursive_mutex& UiLock();

// The successor's side of a relaunch: true when a predecessor waits for this
// process's first frames.
bool StartHandover();
bool HandingOver();
// Shows the game window and releases the waiting predecessor, once.
void FinishHandover();

// Asks the main thread to close the splash, optionally apply the display
// settings, and show the game window; returns when that is done.
void OpenGameWindow(bool apply);
// Queues one request to apply the display settings on the main thread.
void ApplyDisplay();

// The frame limiter: blocks until the next frame deadline.
void Pace();
// Called before every present: on the first one, holds the splash up for its
// minimum time and then shows the game window.
void SplashFirstFrame();

}  // namespace app
