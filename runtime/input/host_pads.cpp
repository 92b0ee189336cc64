// Host controllers in and out of the four slots, and the event pump that
// notices them.
#include "runtime/input/host_pads.h"

#include <algorithm>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/app/shell.h"

namespace input {

Slot g_pads[4];
std::mutex g_lock;
bool g_sdl = false;

namespace {

// The controllers AddPad has taken, opened or not, while SDL still lists
// them (SDL never hands an instance id out twice).
std::vector<SDL_JoystickID> g_taken;

bool Contains(const std::vector<SDL_JoystickID>& ids, SDL_JoystickID id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The device index that holds `id` now, or -1.
int DeviceIndex(SDL_JoystickID id) {
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  }
  return -1;
}

const char* OrEmpty(const char* s) {
  return s ? s : "";
}

// An added event names its controller by its place in SDL's device list,
// which every later change moves: by the time the event is taken, the place
// may hold another controller or none. So the slots follow the list itself:
// controllers it no longer holds leave first (their ports free), then those
// not yet taken come in, in the order they came (SDL hands instance ids out
// in that order), each to the lowest free port.
void FollowDeviceList() {
  std::vector<SDL_JoystickID> listed;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id != kNoDevice) listed.push_back(id);
  }
  for (const Slot& slot : g_pads) {
    if (!slot.Free() && !Contains(listed, slot.id)) RemovePad(slot.id);
  }
  std::erase_if(g_taken, [&](SDL_JoystickID id) { return !Contains(listed, id); });
  std::sort(listed.begin(), listed.end());
  for (const SDL_JoystickID id : listed) {
    if (!Contains(g_taken, id)) AddPad(id);
  }
}

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
      FollowDeviceList();
      break;
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMOVED:
      RemovePad(e.jdevice.which);
      FollowDeviceList();  // a fifth controller takes the port freed
      break;
    default:
      break;
  }
}

}  // namespace

void AddPad(SDL_JoystickID id) {
  if (id == kNoDevice) return;
  for (const Slot& s : g_pads) {
    if (s.id == id) return;
  }
  int port = 0;
  while (port < 4 && !g_pads[port].Free()) ++port;
  if (port == 4) return;  // a fifth controller waits for a free port
  if (!Contains(g_taken, id)) g_taken.push_back(id);
  Slot& slot = g_pads[port];
  slot.id = id;
  const int index = DeviceIndex(id);
  if (index >= 0 && SDL_IsGameController(index)) {
    slot.controller = SDL_GameControllerOpen(index);
    logx::Write(logx::kInfo, "input: controller %d (gamepad) %s: %s", port + 1,
                slot.controller ? "plugged in" : "failed to open",
                slot.controller ? OrEmpty(SDL_GameControllerName(slot.controller))
                                : OrEmpty(SDL_GetError()));
  } else {
    slot.joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    logx::Write(logx::kInfo, "input: controller %d (generic joystick) %s: %s", port + 1,
                slot.joystick ? "plugged in" : "failed to open",
                slot.joystick ? OrEmpty(SDL_JoystickName(slot.joystick)) : OrEmpty(SDL_GetError()));
  }
}

void RemovePad(SDL_JoystickID id) {
  for (int port = 0; port < 4; ++port) {
    Slot& slot = g_pads[port];
    if (slot.id != id) continue;
    if (slot.controller) SDL_GameControllerClose(slot.controller);
    if (slot.joystick) SDL_JoystickClose(slot.joystick);
    slot = Slot{};
    logx::Write(logx::kInfo, "input: controller %d unplugged", port + 1);
  }
}

void UpdatePads() {
  static uint64_t s_last_pump = ~uint64_t{0};
  if (!g_sdl) return;
  const uint64_t now = SDL_GetTicks64();
  if (now == s_last_pump) return;
  s_last_pump = now;
  // With a window, its loop waits on the queue and hands the hot-plug
  // events over (TakeDeviceEvent); without one this layer is the queue's
  // only consumer.
  if (app::Window() != nullptr) return;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
}

void TakeDeviceEvent(const SDL_Event& e) {
  std::lock_guard lock(g_lock);
  if (g_sdl) HandleEvent(e);
}

}  // namespace input
