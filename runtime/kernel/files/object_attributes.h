// The console's object attributes record as the file exports read it:
// +0 root directory handle (0 for none), +4 address of the object name (an
// ANSI string record), +8 attributes (not read).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/guest_strings.h"

namespace kernel {

struct ObjectName {
  uint32_t root = 0;
  std::string name;
};

inline ObjectName ReadObjectName(uint32_t attributes) {
  if (attributes == 0) return {};
  return {guest::Read32(attributes), ReadAnsiString(guest::Read32(attributes + 4))};
}

}  // namespace kernel
