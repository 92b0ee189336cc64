#include "runtime/cpu/guest_memory.h"

namespace kernel {
uint8_t* g_base = nullptr;
}  // namespace kernel
