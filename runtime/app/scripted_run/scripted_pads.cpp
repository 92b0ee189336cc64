#include "runtime/app/scripted_run/scripted_pads.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "runtime/app/game_info/title_hooks.h"
#include "runtime/app/log.h"
#include "runtime/app/scripted_run/pad_script.h"

namespace app {

namespace {

constexpr int kMaxPads = kScriptedPadsMost;

// How each control of the script is held on the virtual controller: a
// button, a trigger axis pulled fully, or a stick axis pushed fully one way;
// in the order of kPadControlNames.
struct Control {
  int button;     // SDL game controller button, or -1
  int axis;       // SDL game controller axis, or -1
  int direction;  // for a stick axis: -1 or +1 (SDL's Y axes point down); 0 for a trigger
};

constexpr Control kControls[] = {
    {SDL_CONTROLLER_BUTTON_A, -1},
    {SDL_CONTROLLER_BUTTON_B, -1},
    {SDL_CONTROLLER_BUTTON_X, -1},
    {SDL_CONTROLLER_BUTTON_Y, -1},
    {SDL_CONTROLLER_BUTTON_BACK, -1},
    {SDL_CONTROLLER_BUTTON_START, -1},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, -1},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, -1},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1},   // white
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1},  // black
    {SDL_CONTROLLER_BUTTON_DPAD_UP, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1},
    {-1, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {-1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {-1, SDL_CONTROLLER_AXIS_LEFTY, -1},  // stick up
    {-1, SDL_CONTROLLER_AXIS_LEFTY, +1},  // stick down
    {-1, SDL_CONTROLLER_AXIS_LEFTX, -1},  // stick left
    {-1, SDL_CONTROLLER_AXIS_LEFTX, +1},  // stick right
};
static_assert(sizeof(kControls) / sizeof(kControls[0]) == kPadControlCount);

struct Script : PadScript {
  size_t next = 0;
  SDL_Joystick* joysticks[kMaxPads] = {};
};

std::mutex g_script_lock;
Script g_script;

bool Parse(const std::string& path, Script& script) {
  std::ifstream in(path);
  if (!in) {
    logx::Write(logx::kError, "scripted pads: %s cannot be read; the run ends", path.c_str());
    return false;
  }
  std::string why;
  if (ParsePadScript(in, script, why)) return true;
  logx::Write(logx::kError, "scripted pads: %s %s; the run ends", path.c_str(), why.c_str());
  return false;
}

SDL_Joystick* AttachController(int port) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
  desc.button_mask = (1u << desc.nbuttons) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  static const char* const kNames[kMaxPads] = {"scripted pad 1", "scripted pad 2", "scripted pad 3",
                                               "scripted pad 4"};
  desc.name = kNames[port];
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (!joystick)
    logx::Write(logx::kError, "scripted pads: pad %d could not be attached: %s", port + 1,
                SDL_GetError());
  return joystick;
}

void Hold(SDL_Joystick* joystick, uint32_t held) {
  // A stick axis rests at the centre and sums its held directions.
  int stick[SDL_CONTROLLER_AXIS_MAX] = {};
  for (int i = 0; i < kPadControlCount; ++i) {
    const bool on = (held >> i) & 1;
    const Control& c = kControls[i];
    if (c.button >= 0) {
      SDL_JoystickSetVirtualButton(joystick, c.button, on ? 1 : 0);
    } else if (c.direction == 0) {
      SDL_JoystickSetVirtualAxis(joystick, c.axis, on ? 32767 : -32768);
    } else if (on) {
      stick[c.axis] += c.direction;
    }
  }
  for (int axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY})
    SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<int16_t>(stick[axis] * 32767));
}

// The virtual controller taken out: the pad layer sees it go as a player's
// controller goes (SDL posts its removal).
void Detach(SDL_Joystick*& joystick) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      return;
    }
  }
}

// With g_script_lock held: every step due by `present`. A virtual
// controller's new state shows in SDL's readings only at the next joystick
// update, which the window's event loop makes on its own thread at its own
// time; updating here makes every reading after this present see it, so a
// press counts from the same frame in every run.
void ApplyDue(uint32_t present) {
  bool changed = false;
  while (g_script.next < g_script.steps.size() &&
         g_script.steps[g_script.next].present <= present) {
    const PadStep& step = g_script.steps[g_script.next++];
    SDL_Joystick*& joystick = g_script.joysticks[step.port];
    switch (step.change) {
      case PadChange::kHold:
        if (joystick) Hold(joystick, step.held);
        break;
      case PadChange::kUnplug:
        if (joystick) Detach(joystick);
        break;
      case PadChange::kPlug:
        if (!joystick && (joystick = AttachController(step.port))) Hold(joystick, 0);
        break;
    }
    changed = true;
  }
  if (changed) SDL_JoystickUpdate();
}

}  // namespace

bool StartScriptedPads() {
  const char* path = std::getenv("TARNWICK_PAD_SCRIPT");
  if (!path || !*path) return true;
  Script script;
  if (!Parse(path, script)) return false;
  std::lock_guard lock(g_script_lock);
  g_script = std::move(script);
  // The script's presses count by presents, not by the clock.
  EndStartUpWindow();
  for (int port = 0; port < g_script.pads; ++port) {
    g_script.joysticks[port] = AttachController(port);
    if (g_script.joysticks[port]) Hold(g_script.joysticks[port], 0);
  }
  logx::Write(logx::kInfo, "scripted pads: %d pads, %zu steps from %s", g_script.pads,
              g_script.steps.size(), path);
  ApplyDue(0);
  return true;
}

void StepScriptedPads(uint32_t present) {
  std::lock_guard lock(g_script_lock);
  if (g_script.next < g_script.steps.size()) ApplyDue(present);
}

}  // namespace app
