#include "runtime/gpu/assembly/primitives.h"

#include <algorithm>
#include <cstring>

#include "runtime/gpu/assembly/assembly.h"

namespace gpu {

namespace {

// Number of indices the list of `n` vertices of `type` takes.
size_t ListSize(unsigned type, unsigned n) {
  const size_t m = n;
  switch (type) {
    case kPoints:
      return m;
    case kLines:
      return m / 2 * 2;
    case kLineStrip:
      return m >= 2 ? 2 * (m - 1) : 0;
    case kLineLoop:
      return m >= 2 ? 2 * (m - 1) + (m > 2 ? 2 : 0) : 0;
    case kTriangles:
      return m / 3 * 3;
    case kTriangleStrip:
    case kTriangleFan:
    case kPolygon:
      return m >= 3 ? 3 * (m - 2) : 0;
    case kQuads:
      return m / 4 * 6;
    case kQuadStrip:
      return m >= 4 ? (m - 2) / 2 * 6 : 0;
    default:
      return 0;
  }
}

template <class X>
uint8_t Rebuild(unsigned type, unsigned n, X x, std::vector<uint32_t>& out) {
  const size_t before = out.size();
  out.resize(before + ListSize(type, n));
  uint32_t* p = out.data() + before;
  // Written one by one: staging them in a list first costs a store-forwarding
  // stall per primitive.
  auto put = [&](auto... v) { ((*p++ = v), ...); };
  switch (type) {
    case kPoints:
      for (unsigned i = 0; i < n; ++i) put(x(i));
      return kTopologyPoints;
    case kLines:
      for (unsigned i = 0; i + 1 < n; i += 2) put(x(i), x(i + 1));
      return kTopologyLines;
    case kLineStrip:
    case kLineLoop:
      for (unsigned i = 0; i + 1 < n; ++i) put(x(i), x(i + 1));
      if (type == kLineLoop && n > 2) put(x(n - 1), x(0));
      return kTopologyLines;
    case kTriangles:
      for (unsigned i = 0; i + 2 < n; i += 3) put(x(i), x(i + 1), x(i + 2));
      return kTopologyTriangles;
    case kTriangleStrip:
      // Every other triangle swaps its first two vertices to keep the winding.
      for (unsigned i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          put(x(i), x(i + 1), x(i + 2));
        } else {
          put(x(i + 1), x(i), x(i + 2));
        }
      }
      return kTopologyTriangles;
    case kTriangleFan:
    case kPolygon:
      for (unsigned i = 1; i + 1 < n; ++i) put(x(0), x(i), x(i + 1));
      return kTopologyTriangles;
    case kQuads:
      for (unsigned i = 0; i + 3 < n; i += 4) {
        put(x(i), x(i + 1), x(i + 2), x(i), x(i + 2), x(i + 3));
      }
      return kTopologyTriangles;
    case kQuadStrip:
      for (unsigned i = 0; i + 3 < n; i += 2) {
        put(x(i), x(i + 1), x(i + 2), x(i + 1), x(i + 3), x(i + 2));
      }
      return kTopologyTriangles;
    default:
      return kTopologyTriangles;
  }
}

}  // namespace

uint8_t RebuildIndices(unsigned type, unsigned count, VertexPositions x,
                       std::vector<uint32_t>& out) {
  if (x.indices == nullptr) {
    return Rebuild(
        type, count, [](unsigned i) { return i; }, out);
  }
  return Rebuild(
      type, count, [&](unsigned i) { return uint32_t{IndexAt(x.indices, i)} - x.lo; }, out);
}

void IndexRange(const unsigned char* indices, unsigned count, uint32_t& lo, uint32_t& hi) {
  // Sixteen lanes at a time, so the compiler can keep them in vector registers.
  constexpr unsigned kLanes = 16;
  uint16_t lane_lo[kLanes], lane_hi[kLanes];
  std::fill(lane_lo, lane_lo + kLanes, uint16_t{0xFFFF});
  std::fill(lane_hi, lane_hi + kLanes, uint16_t{0});
  unsigned i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    uint16_t block[kLanes];
    std::memcpy(block, indices + 2 * i, sizeof(block));
    for (unsigned l = 0; l < kLanes; ++l) {
      lane_lo[l] = std::min(lane_lo[l], block[l]);
      lane_hi[l] = std::max(lane_hi[l], block[l]);
    }
  }
  uint16_t min = 0xFFFF, max = 0;
  for (unsigned l = 0; l < kLanes; ++l) {
    min = std::min(min, lane_lo[l]);
    max = std::max(max, lane_hi[l]);
  }
  for (; i < count; ++i) {
    const uint16_t v = IndexAt(indices, i);
    min = std::min(min, v);
    max = std::max(max, v);
  }
  lo = min;
  hi = max;
}

}  // namespace gpu
