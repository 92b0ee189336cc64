#include "runtime/app/scripted_run/scripted_pads.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/app/game_info/title_hooks.h"
#include "runtime/app/log.h"

namespace app {

namespace {

constexpr int kMaxPads = 4;

// A control of the virtual controller: a button, or a trigger axis pulled
// fully.
struct Control {
  const char* name;
  int button;  // SDL game controller button, or -1
  int axis;    // SDL game controller axis, or -1
};

constexpr Control kControls[] = {
    {"a", SDL_CONTROLLER_BUTTON_A, -1},
    {"b", SDL_CONTROLLER_BUTTON_B, -1},
    {"x", SDL_CONTROLLER_BUTTON_X, -1},
    {"y", SDL_CONTROLLER_BUTTON_Y, -1},
    {"back", SDL_CONTROLLER_BUTTON_BACK, -1},
    {"start", SDL_CONTROLLER_BUTTON_START, -1},
    {"leftstick", SDL_CONTROLLER_BUTTON_LEFTSTICK, -1},
    {"rightstick", SDL_CONTROLLER_BUTTON_RIGHTSTICK, -1},
    {"white", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1},
    {"black", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1},
    {"lefttrigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {"righttrigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};
constexpr int kControlCount = sizeof(kControls) / sizeof(kControls[0]);

struct Step {
  uint32_t present;
  int port;
  uint32_t held;  // bit i: kControls[i]
};

struct Script {
  int pads = 0;
  std::vector<Step> steps;
  size_t next = 0;
  SDL_Joystick* joysticks[kMaxPads] = {};
};

std::mutex g_script_lock;
Script g_script;

int ControlIndex(const std::string& name) {
  for (int i = 0; i < kControlCount; ++i) {
    if (name == kControls[i].name) return i;
  }
  return -1;
}

bool Parse(const std::string& path, Script& script) {
  std::ifstream in(path);
  if (!in) {
    logx::Write(logx::kError, "scripted pads: %s cannot be read", path.c_str());
    return false;
  }
  std::string line;
  uint32_t last = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fail = [&](const char* why) {
      logx::Write(logx::kError, "scripted pads: %s line %d: %s", path.c_str(), number, why);
      return false;
    };
    if (first == "pads") {
      if (!(words >> script.pads) || script.pads < 1 || script.pads > kMaxPads)
        return fail("pads takes a count of 1 to 4");
      continue;
    }
    char* end = nullptr;
    const unsigned long present = std::strtoul(first.c_str(), &end, 10);
    if (*end != '\0' || present > 0xFFFFFFFFul) return fail("a line starts with a present number");
    if (present < last) return fail("lines come in order of present");
    last = static_cast<uint32_t>(present);
    Step step{last, -1, 0};
    if (!(words >> step.port) || step.port < 0 || step.port >= kMaxPads)
      return fail("the port is 0 to 3");
    for (std::string name; words >> name;) {
      const int control = ControlIndex(name);
      if (control < 0) return fail("unknown button");
      step.held |= 1u << control;
    }
    script.steps.push_back(step);
  }
  for (const Step& step : script.steps) {
    if (step.port >= script.pads) {
      logx::Write(logx::kError, "scripted pads: %s names port %d of %d pads", path.c_str(),
                  step.port, script.pads);
      return false;
    }
  }
  return true;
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
  for (int i = 0; i < kControlCount; ++i) {
    const bool on = (held >> i) & 1;
    if (kControls[i].button >= 0) {
      SDL_JoystickSetVirtualButton(joystick, kControls[i].button, on ? 1 : 0);
    } else {
      SDL_JoystickSetVirtualAxis(joystick, kControls[i].axis, on ? 32767 : -32768);
    }
  }
}

// With g_script_lock held: every step due by `present`.
void ApplyDue(uint32_t present) {
  while (g_script.next < g_script.steps.size() &&
         g_script.steps[g_script.next].present <= present) {
    const Step& step = g_script.steps[g_script.next++];
    if (SDL_Joystick* joystick = g_script.joysticks[step.port]) Hold(joystick, step.held);
  }
}

}  // namespace

void StartScriptedPads() {
  const char* path = std::getenv("TARNWICK_PAD_SCRIPT");
  if (!path || !*path) return;
  Script script;
  if (!Parse(path, script)) return;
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
}

void StepScriptedPads(uint32_t present) {
  std::lock_guard lock(g_script_lock);
  if (g_script.next < g_script.steps.size()) ApplyDue(present);
}

}  // namespace app
