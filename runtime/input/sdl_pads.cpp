// The pad layer's entry points: starting SDL's controller subsystems,
// reading a slot into the console's gamepad layout, and the motors. The
// per-title hooks see every reading and every rumble request, outside
// g_lock, so they may call back into the layer for another port.
#include <filesystem>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/input/host_pads.h"
#include "runtime/input/pad.h"

namespace input {

namespace {

// Sticks of a controller without a mapping ignore this much drift.
constexpr int kJoystickDeadZone = 4000;

// Buttons are only switched on here, so this relies on the zeroed pad that Poll passes in. The
// numbers in the tables are SDL's own button values.
void ReadController(SDL_GameController* c, Pad& pad) {
  auto button = [c](int b) { return SDL_GameControllerGetButton(c, SDL_GameControllerButton(b)); };
  auto axis = [c](int a) { return SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(a)); };
  constexpr struct {
    int sdl;
    uint16_t bit;
  } kButtons[] = {{11, kUp},   {12, kDown}, {13, kLeft},     {14, kRight},
                  {6, kStart}, {4, kBack},  {7, kLeftThumb}, {8, kRightThumb}};
  for (const auto& b : kButtons) {
    if (button(b.sdl)) pad.buttons |= b.bit;
  }
  // SDL's 10 is the right shoulder and 9 the left, so the right one presses black and the left one
  // white.
  constexpr struct {
    int sdl;
    int analog;
  } kAnalog[] = {{0, kA}, {1, kB}, {2, kX}, {3, kY}, {10, kBlack}, {9, kWhite}};
  for (const auto& a : kAnalog) {
    if (button(a.sdl)) pad.analog[a.analog] = 255;
  }
  // Scales SDL's trigger range of 0..32767 to 0..255 by dropping seven bits: 16384 becomes 128 and
  // 32767 becomes 255. A negative reading counts as released.
  auto trigger = [](int16_t v) { return static_cast<uint8_t>(v > 0 ? v >> 7 : 0); };
  pad.analog[kLeftTrigger] = trigger(axis(4));
  pad.analog[kRightTrigger] = trigger(axis(5));
  pad.left_x = axis(0);
  // SDL's Y grows downwards, the pad's upwards. The complement equals -v - 1, which stays in range
  // where negating -32768 would not: it gives 32767. A centred stick therefore reads -1.
  pad.left_y = static_cast<int16_t>(~axis(1));
  pad.right_x = axis(2);
  pad.right_y = static_cast<int16_t>(~axis(3));
  pad.connected = 1;
}

// With no mapping to consult, buttons go by number: 0..7 fill analog entries, 8..11 set button
// bits, and those from 12 on are ignored.
void ReadJoystick(SDL_Joystick* j, Pad& pad) {
  pad.connected = 1;
  constexpr int kAnalogOf[8] = {kA, kB, kX, kY, kWhite, kBlack, kLeftTrigger, kRightTrigger};
  constexpr uint16_t kButtonOf[4] = {kBack, kStart, kLeftThumb, kRightThumb};
  const int buttons = SDL_JoystickNumButtons(j);
  for (int b = 0; b < buttons && b < 12; ++b) {
    if (!SDL_JoystickGetButton(j, b)) continue;
    if (b < 8) {
      pad.analog[kAnalogOf[b]] = 255;
    } else {
      pad.buttons |= kButtonOf[b - 8];
    }
  }
  // The first hat drives the direction bits and the left stick together. It is read before the
  // axes, so a stick pushed past the dead zone overrides it.
  if (SDL_JoystickNumHats(j) > 0) {
    const uint8_t hat = SDL_JoystickGetHat(j, 0);
    if (hat & SDL_HAT_UP) pad.buttons |= kUp, pad.left_y = 32767;
    if (hat & SDL_HAT_DOWN) pad.buttons |= kDown, pad.left_y = -32767;
    if (hat & SDL_HAT_LEFT) pad.buttons |= kLeft, pad.left_x = -32767;
    if (hat & SDL_HAT_RIGHT) pad.buttons |= kRight, pad.left_x = 32767;
  }
  auto outside = [](int16_t v) { return v > kJoystickDeadZone || v < -kJoystickDeadZone; };
  const int axes = SDL_JoystickNumAxes(j);
  // Writes an axis only outside the dead zone, so a resting stick leaves the hat's deflection in
  // place. Nothing is rescaled: 4000 is ignored, 4001 passes as it is.
  auto stick = [&](int ax, int ay, int16_t& x, int16_t& y) {
    const int16_t vx = SDL_JoystickGetAxis(j, ax), vy = SDL_JoystickGetAxis(j, ay);
    if (outside(vx)) x = vx;
    if (outside(vy)) y = static_cast<int16_t>(~vy);
  };
  if (axes >= 2) stick(0, 1, pad.left_x, pad.left_y);
  if (axes >= 4) stick(2, 3, pad.right_x, pad.right_y);
}

}  // namespace

void Init() {
  // The hints go in before SDL_Init, because the joystick drivers read them while starting.
  for (const char* hint :
       {"SDL_JOYSTICK_THREAD", "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "SDL_JOYSTICK_RAWINPUT",
        "SDL_XINPUT_ENABLED", "SDL_DIRECTINPUT_ENABLED", "SDL_JOYSTICK_HIDAPI"}) {
    SDL_SetHint(hint, "1");
  }
  // Button numbers mean positions (south, east, ...), never printed labels.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    logx::Write(logx::kError, "input: SDL failed to start, no controllers: %s", SDL_GetError());
    return;
  }
  SDL_version v;
  SDL_GetVersion(&v);
  logx::Write(logx::kInfo, "input: SDL %d.%d.%d initialized", v.major, v.minor, v.patch);
  std::error_code ec;
  // This has to precede AddPad below: whether a controller opens as a gamepad or a plain joystick
  // depends on the mappings known by then.
  if (std::filesystem::exists("gamecontrollerdb.txt", ec)) {
    const int n = SDL_GameControllerAddMappingsFromFile("gamecontrollerdb.txt");
    logx::Write(logx::kInfo, "input: loaded %d mappings from gamecontrollerdb.txt", n);
  }
  std::lock_guard lock(g_lock);
  g_sdl = true;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) AddPad(SDL_JoystickGetDeviceInstanceID(i));
}

Pad Poll(int port) {
  Pad pad;
  {
    // The lock ends with this block, before the hook runs: g_lock is not recursive, so a hook
    // polling another port under it would deadlock.
    std::lock_guard lock(g_lock);
    UpdatePads();
    if (port >= 0 && port < 4) {
      const Slot& slot = g_pads[port];
      if (slot.controller) {
        ReadController(slot.controller, pad);
      } else if (slot.joystick) {
        ReadJoystick(slot.joystick, pad);
      }
    }
  }
  if (app::kGame.on_pad) app::kGame.on_pad(port, pad);
  return pad;
}

void Rumble(int port, uint16_t low, uint16_t high) {
  if (app::kGame.on_rumble) app::kGame.on_rumble(port, low, high);
  std::lock_guard lock(g_lock);
  if (port < 0 || port >= 4) return;
  const Slot& slot = g_pads[port];
  if (slot.controller) {
    SDL_GameControllerRumble(slot.controller, low, high, 0);
  } else if (slot.joystick) {
    SDL_JoystickRumble(slot.joystick, low, high, 0);
  }
}

}  // namespace input
