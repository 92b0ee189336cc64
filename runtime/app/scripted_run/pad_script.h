// The pad script's text (the format is in scripted_pads.h), read into the
// steps that hold the scripted controllers' buttons.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace app {

constexpr int kScriptedPadsMost = 4;

// The controls a script names; bit i of a step's held word is control i.
constexpr const char* kPadControlNames[] = {"a",       "b",         "x",           "y",
                                            "back",    "start",     "leftstick",   "rightstick",
                                            "white",   "black",     "up",          "down",
                                            "left",    "right",     "lefttrigger", "righttrigger",
                                            "stickup", "stickdown", "stickleft",   "stickright"};
constexpr int kPadControlCount = sizeof(kPadControlNames) / sizeof(kPadControlNames[0]);

// What a step does to its port's controller.
enum class PadChange { kHold, kPlug, kUnplug };

struct PadStep {
  uint32_t present;  // from the frame after this present on
  int port;          // 0 .. pads - 1
  uint32_t held;     // exactly these controls held (kHold)
  PadChange change = PadChange::kHold;
};

struct PadScript {
  int pads = 0;                // 1 .. kScriptedPadsMost once read
  std::vector<PadStep> steps;  // in order of present
};

// Reads a script; false, with the reason in `why`, when it does not read.
bool ParsePadScript(std::istream& in, PadScript& script, std::string& why);

}  // namespace app
