// Fakes of the GameHeap and FreeListPool routines for the tests of the code
// that uses them: a bump arena that records what it is asked and freed.
#pragma once

#include <cstdint>
#include <vector>

namespace fake_heap {

struct Request {
  uint32_t heap, size;
};

// Starts a fresh arena of `size` bytes at guest `base`.
void Reset(uint32_t base, uint32_t size);

extern std::vector<Request> g_allocs;
extern std::vector<uint32_t> g_freed;  // blocks given back
extern std::vector<Request> g_pools;   // (count, element size) of each pool made
extern bool g_full;                    // every allocation fails while set

}  // namespace fake_heap
