// FreeListPool: a fixed number of equal elements behind a 16-byte header, in
// one GameHeap block or any caller memory. Its users take and give back
// elements themselves: an element is a 4-byte link word followed by stride
// bytes; taking one moves its link into the head, giving one back stores the
// head into its link.
//
// Header: +0 free-list head (0 when none), +4 element 0 (header + 16), +8
// element count, +12 stride (element size rounded up to 32). Element k is at
// header + 16 + k * (stride + 4).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::heap {
constexpr uint32_t kPoolHeaderSize = 16;
inline uint32_t PoolStride(uint32_t size) {
  return (size + 31) & ~31u;
}
}  // namespace game::heap

GUEST_DECLARE(0007A260);  // FreeListPoolInit(memory, count, element size)
GUEST_DECLARE(0007A410);  // FreeListPoolCreate(count, element size) -> pool or 0
