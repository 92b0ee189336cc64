/*
 * Attaches SDL virtual joysticks, drives their inputs and takes them away again. Both public
 * factories fill in a device description and hand it to Attach, which adds the name and rumble
 * callback, registers the device and opens it. Rumble calls land in a heap vector that SDL and the
 * pad both point to, while open handles sit in one shared list that Detach shrinks. Inputs belong
 * between attaching and Unplug, which clears the handle.
 */
#include "tests/input/virtual_pad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testpads {

namespace {
int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
  static_cast<std::vector<Rumble>*>(userdata)->push_back({low, high});
  return 0;
}
// SDL keeps each pad's name and calls back with its rumble list until the
// process ends: both are kept here, reachable, for as long.
std::vector<void*>& Kept() {
  static auto* s_kept = new std::vector<void*>;
  return *s_kept;
}
// Pads attached and not unplugged yet.
std::vector<SDL_Joystick*>& Attached() {
  static auto* s_attached = new std::vector<SDL_Joystick*>;
  return *s_attached;
}
}  // namespace

VirtualPad VirtualPad::Attach(SDL_VirtualJoystickDesc desc, const std::string& name) {
  VirtualPad pad;
  pad.name_ = new std::string(name);
  pad.rumbles_ = new std::vector<Rumble>;
  Kept().push_back(pad.name_);
  Kept().push_back(pad.rumbles_);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.name = pad.name_->c_str();
  desc.userdata = pad.rumbles_;
  desc.Rumble = RecordRumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(index, 0) << SDL_GetError();
  pad.joystick_ = SDL_JoystickOpen(index);
  EXPECT_NE(pad.joystick_, nullptr) << SDL_GetError();
  if (pad.joystick_ != nullptr) Attached().push_back(pad.joystick_);
  return pad;
}

VirtualPad VirtualPad::Controller(const std::string& name) {
  SDL_VirtualJoystickDesc d{};
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = 15;
  // Bits 0 to 14 set, 0x7FFF: one for each of the 15 buttons declared above.
  d.button_mask = (1u << 15) - 1;
  d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  return Attach(d, name);
}

VirtualPad VirtualPad::Joystick(const std::string& name, int axes, int buttons, int hats) {
  SDL_VirtualJoystickDesc d{};
  d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<Uint16>(axes);
  d.nbuttons = static_cast<Uint16>(buttons);
  d.nhats = static_cast<Uint16>(hats);
  return Attach(d, name);
}

void VirtualPad::Axis(int axis, int16_t value) {
  SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}
void VirtualPad::Button(int button, bool down) {
  SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}
void VirtualPad::Hat(uint8_t value) {
  SDL_JoystickSetVirtualHat(joystick_, 0, value);
}

void VirtualPad::Unplug() {
  Detach(joystick_);
  joystick_ = nullptr;
}

void VirtualPad::Detach(SDL_Joystick* joystick) {
  auto& attached = Attached();
  // The handle leaves the list before anything can fail, so the loop in UnplugAll ends even when
  // the device is not found.
  std::erase(attached, joystick);
  // Read before the close, which invalidates the handle. SDL detaches by device index, and indexes
  // shift as pads come and go, so the id is what finds the device again.
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  SDL_JoystickClose(joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      return;
    }
  }
  ADD_FAILURE() << "virtual joystick " << id << " not found";
}

void UnplugAll() {
  while (!Attached().empty()) VirtualPad::Detach(Attached().back());
}

void NextPump() {
  // Three milliseconds leave a margin over the one-millisecond limit on pumping.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

}  // namespace testpads
