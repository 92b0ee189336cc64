/*
 * Keeps the shared call log and the chosen answers, and does what a recorded routine does when
 * called. Log writes the address and stack arguments as one line, sets the result and returns to
 * the guest caller. Line builds the same text for the expected side, so both formats must change
 * together.
 */
#include "tests/game-actor-steps/call_recorder.h"

#include <cstdio>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace steps_test {

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
std::map<uint32_t, uint32_t>& Results() {
  static std::map<uint32_t, uint32_t> s_results;
  return s_results;
}
std::map<uint32_t, double>& FloatResults() {
  static std::map<uint32_t, double> s_results;
  return s_results;
}

// Arguments are cut to 32 bits and printed signed, as Log does, so an address above 0x7FFFFFFF
// matches its negative form.
std::string Line(uint32_t address, std::initializer_list<int64_t> args) {
  char text[24];
  std::snprintf(text, sizeof text, "%X(", address);
  std::string line = text;
  bool first = true;
  for (int64_t a : args) {
    std::snprintf(text, sizeof text, "%s%d", first ? "" : ",", static_cast<int32_t>(a));
    line += text;
    first = false;
  }
  return line + ")";
}

void Log(uint32_t address, int args, X86Context& ctx) {
  char text[24];
  std::snprintf(text, sizeof text, "%X(", address);
  std::string line = text;
  for (int i = 0; i < args; ++i) {
    std::snprintf(text, sizeof text, "%s%d", i ? "," : "",
                  static_cast<int32_t>(guest::Arg(ctx, i)));
    line += text;
  }
  Calls().push_back(line + ")");
  if (auto f = FloatResults().find(address); f != FloatResults().end()) {
    x87::Push(ctx, f->second);
  } else {
    auto r = Results().find(address);
    ctx.eax = r == Results().end() ? 0 : r->second;
  }
  guest::Return(ctx);
}

}  // namespace steps_test
