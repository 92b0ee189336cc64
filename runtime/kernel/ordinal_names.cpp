#include "runtime/kernel/exports.h"

namespace kernel {

// The console kernel's export names by ordinal. The table of names is filled
// in with the kernel export conventions; until then every ordinal reads "?".
const char* OrdinalName(uint32_t ordinal) {
  return "?";
}

}  // namespace kernel
