// Text for call traces that tests compare: a word in upper-case hex, and
// "name(a,b,...)" with the running call's first stack arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"

namespace harness {

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// "name(a,b,...)" with the first `n` stack arguments in hex.
inline std::string Seen(X86Context& ctx, const std::string& name, int n) {
  std::string s = name + "(";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + Hex(guest::Arg(ctx, i));
  return s + ")";
}

}  // namespace harness
