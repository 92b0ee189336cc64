// SDL2 virtual joysticks for tests: a controller with a rumble callback, or a
// joystick of unknown type that the pad layer reads as a generic joystick.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testpads {

struct Rumble {
  uint16_t low, high;
};

class VirtualPad {
 public:
  // A game controller: 15 buttons and 6 axes in SDL's controller order.
  static VirtualPad Controller(const std::string& name);
  // A joystick without a mapping.
  static VirtualPad Joystick(const std::string& name, int axes, int buttons, int hats);

  void Axis(int axis, int16_t value);
  void Button(int button, bool down);
  void Hat(uint8_t value);
  void Unplug();
  const std::vector<Rumble>& rumbles() const { return *rumbles_; }

  // Closes and detaches one attached joystick.
  static void Detach(SDL_Joystick* joystick);

 private:
  static VirtualPad Attach(SDL_VirtualJoystickDesc desc, const std::string& name);

  SDL_Joystick* joystick_ = nullptr;
  std::string* name_ = nullptr;
  std::vector<Rumble>* rumbles_ = nullptr;
};

// Unplugs every virtual pad still attached, so the next test finds no pads.
void UnplugAll();

// Lets the pad layer's next Poll pump again (it pumps at most once a ms).
void NextPump();

}  // namespace testpads
