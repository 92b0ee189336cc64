// The host pad layer's slots: up to four SDL controllers, each kept in the
// port it was first given until it is unplugged. Everything here runs under
// g_lock, which also covers every SDL call of the layer.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <mutex>

namespace input {

// SDL2 instance ids start at 0, so an empty slot has a marker of its own.
constexpr SDL_JoystickID kNoDevice = -1;

struct Slot {
  SDL_JoystickID id = kNoDevice;
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;

  // A slot whose open failed keeps the id but takes the next controller.
  bool Free() const { return controller == nullptr && joystick == nullptr; }
};

extern Slot g_pads[4];
extern std::mutex g_lock;
extern bool g_sdl;

// With g_lock held.
void AddPad(SDL_JoystickID id);
void RemovePad(SDL_JoystickID id);
// Takes the queued hot-plug events, at most once per millisecond, when no
// window loop consumes the queue.
void UpdatePads();
// A hot-plug event the window loop took from the queue; takes g_lock.
void TakeDeviceEvent(const SDL_Event& e);

}  // namespace input
