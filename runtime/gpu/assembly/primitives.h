// Index lists for guest primitive types, and the index range of a draw.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace gpu {

// The i-th of a draw's 16-bit guest indices (host memory, any alignment).
inline uint16_t IndexAt(const unsigned char* indices, unsigned i) {
  uint16_t v;
  std::memcpy(&v, indices + 2 * i, 2);
  return v;
}

// Vertex position x(i) of the i-th vertex of a draw: i itself, or the i-th
// 16-bit guest index minus `lo` (the smallest index).
struct VertexPositions {
  const unsigned char* indices = nullptr;
  uint32_t lo = 0;
};

// Appends the index list of `count` vertices of primitive `type` to `out`
// (incomplete trailing primitives are dropped) and returns the host topology.
uint8_t RebuildIndices(unsigned type, unsigned count, VertexPositions x,
                       std::vector<uint32_t>& out);

// The smallest and largest of `count` (at least 1) 16-bit indices.
void IndexRange(const unsigned char* indices, unsigned count, uint32_t& lo, uint32_t& hi);

}  // namespace gpu
