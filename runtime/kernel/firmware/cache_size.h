// The file-cache size the guest set and reads back; it changes nothing else.
#pragma once

#include <cstdint>

namespace kernel {
// In pages; 16 at start.
extern uint32_t g_cache_pages;
}  // namespace kernel
