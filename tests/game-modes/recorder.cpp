/*
 * Turns faked calls into lines of one shared trace, with numbers as capital hex without prefix or
 * padding and single spaces between, so expected entries must be spelled the same way, 0x6F as
 * "6F".
 */
#include "tests/game-modes/recorder.h"

#include <cstdio>

namespace modes_test {

std::vector<std::string> g_trace;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

void Record(const X86Context& ctx, const char* name, int args) {
  std::string text = name;
  for (int i = 0; i < args; ++i) text += " " + Hex(guest::Arg(ctx, i));
  g_trace.push_back(text);
}

std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_trace)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

}  // namespace modes_test
