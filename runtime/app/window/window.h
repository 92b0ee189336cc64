// The game window and the main thread's event loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace app {

// Starts SDL's video layer with the driver the game window needs.
void StartVideo();
// Creates the hidden, borderless 1280x720 game window (with SDL's Vulkan
// flag where the video driver has Vulkan). The calling thread becomes the
// main thread. False (with an error line) when no window could be made.
bool CreateGameWindow(const std::string& caption);
// Why the game window was made without Vulkan (the video layer's words);
// empty when Vulkan can draw in it.
const std::string& WindowWithoutVulkan();
// Shows the game window and brings it to the front.
void ShowGameWindow();
bool WindowVisible();
// Connects the user-interface library (its context made) to the game
// window: the window's input and size reach it from here.
void StartWindowUserInterface();

// Handles one event on the main thread; false when the program must end.
bool HandleEvent(const SDL_Event& event);
// Pumps events until the window closes.
void RunWindowLoop();

// The window-message code of a key (the keyboard's virtual-key numbering);
// 0 for keys the game does not know.
uint32_t VirtualKey(SDL_Keycode key);

// Events the main thread answers for other threads.
uint32_t ApplyDisplayEvent();
uint32_t OpenWindowEvent();
// The calling thread becomes the game window's (and the event types above
// are fixed).
void BecomeMainThread();
bool OnMainThread();
// Runs a pending OpenGameWindow request on the main thread and releases its
// caller.
void AnswerOpenRequest(void* request);

}  // namespace app
