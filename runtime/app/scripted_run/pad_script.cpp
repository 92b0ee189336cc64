#include "runtime/app/scripted_run/pad_script.h"

#include <cstdlib>
#include <sstream>

namespace app {

namespace {

int ControlIndex(const std::string& name) {
  for (int i = 0; i < kPadControlCount; ++i) {
    if (name == kPadControlNames[i]) return i;
  }
  return -1;
}

}  // namespace

bool ParsePadScript(std::istream& in, PadScript& script, std::string& why) {
  script = PadScript{};
  std::string line;
  uint32_t last = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fail = [&](const char* reason) {
      why = "line " + std::to_string(number) + ": " + reason;
      return false;
    };
    if (first == "pads") {
      if (!(words >> script.pads) || script.pads < 1 || script.pads > kScriptedPadsMost)
        return fail("pads takes a count of 1 to 4");
      continue;
    }
    char* end = nullptr;
    const unsigned long present = std::strtoul(first.c_str(), &end, 10);
    if (first[0] == '-' || *end != '\0' || present > 0xFFFFFFFFul)
      return fail("a line starts with a present number");
    if (present < last) return fail("lines come in order of present");
    last = static_cast<uint32_t>(present);
    PadStep step{last, -1, 0};
    if (!(words >> step.port) || step.port < 0 || step.port >= kScriptedPadsMost)
      return fail("the port is 0 to 3");
    for (std::string name; words >> name;) {
      const int control = ControlIndex(name);
      if (control < 0) return fail("unknown button");
      step.held |= 1u << control;
    }
    script.steps.push_back(step);
  }
  for (const PadStep& step : script.steps) {
    if (step.port >= script.pads) {
      why = "names port " + std::to_string(step.port) + " of " + std::to_string(script.pads) +
            " pads";
      return false;
    }
  }
  return true;
}

}  // namespace app
