/*
 * Reads a pad script line by line into ordered steps and stops at the first line that breaks a
 * rule, with its number in the reason. Checks that need only the lines so far are made at once;
 * the ports are held against the pad count after the last line, because the count may be given
 * anywhere. After a failure the script may be partly filled.
 */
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

// The words that stand alone after the port: what the port does then.
struct Alone {
  const char* word;
  PadChange change;
};
constexpr Alone kAlone[] = {
    {"none", PadChange::kHold}, {"plug", PadChange::kPlug}, {"unplug", PadChange::kUnplug}};

const Alone* AloneWord(const std::string& name) {
  for (const Alone& alone : kAlone) {
    if (name == alone.word) return &alone;
  }
  return nullptr;
}

}  // namespace

bool ParsePadScript(std::istream& in, PadScript& script, std::string& why) {
  script = PadScript{};
  std::string line;
  uint32_t last = 0;
  bool out[kScriptedPadsMost] = {};  // unplugged by an earlier line
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fail = [&](const std::string& reason) {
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
    // strtoul accepts a minus sign and wraps the value, so the sign is refused here; the end test
    // refuses text such as "12a".
    if (first[0] == '-' || *end != '\0' || present > 0xFFFFFFFFul)
      return fail("a line starts with a present number");
    // Equal numbers pass, so several ports can change at one present.
    if (present < last) return fail("lines come in order of present");
    last = static_cast<uint32_t>(present);
    PadStep step{last, -1, 0};
    if (!(words >> step.port) || step.port < 0 || step.port >= kScriptedPadsMost)
      return fail("the port is 0 to 3");
    // Together the two flags refuse a mixture in either order, "a none" as well as "none a". A
    // line with only a port leaves both false and holds nothing, the same as "none".
    bool buttons = false, alone = false;
    for (std::string name; words >> name;) {
      if (const Alone* word = AloneWord(name)) {
        if (buttons || alone) return fail(std::string(word->word) + " stands alone after the port");
        step.change = word->change;
        alone = true;
        continue;
      }
      const int control = ControlIndex(name);
      if (control < 0) return fail("unknown button \"" + name + "\"");
      if (alone) return fail("a button follows a word that stands alone");
      // "a start" sets bits 0 and 5, so held is 0x21; a repeated name changes nothing.
      step.held |= 1u << control;
      buttons = true;
    }
    // Every port counts as plugged in at first, so a plug is valid only after an unplug of the
    // same port.
    bool& gone = out[step.port];
    if (step.change == PadChange::kPlug && !gone) return fail("plug names a port already in");
    if (step.change == PadChange::kUnplug && gone) return fail("unplug names a port already out");
    if (step.change == PadChange::kHold && gone) return fail("holds buttons on an unplugged port");
    gone = step.change == PadChange::kUnplug;
    script.steps.push_back(step);
  }
  // Without a pads line the count is 0 and the first step fails here.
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
