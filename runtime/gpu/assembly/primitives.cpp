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
  // Sixteen lanes at a time, kept in vector registers across the whole pass.
  // The indices are biased by 0x8000 so that signed minimum and maximum (one
  // instruction each on every x86-64) order them as unsigned numbers.
  constexpr unsigned kLanes = 16;
  constexpr int16_t kBias = INT16_MIN;
  using Lanes = int16_t __attribute__((vector_size(2 * kLanes)));
  constexpr int16_t kMax = INT16_MAX, kMin = INT16_MIN;
  Lanes lane_lo = Lanes{} + kMax, lane_hi = Lanes{} + kMin;
  unsigned i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Lanes block;
    std::memcpy(&block, indices + 2 * i, sizeof(block));
    block ^= kBias;
    lane_lo = block < lane_lo ? block : lane_lo;
    lane_hi = block > lane_hi ? block : lane_hi;
  }
  int16_t min = INT16_MAX, max = INT16_MIN;
  for (unsigned l = 0; l < kLanes; ++l) {
    min = std::min<int16_t>(min, lane_lo[l]);
    max = std::max<int16_t>(max, lane_hi[l]);
  }
  uint32_t low = static_cast<uint16_t>(min ^ kBias), high = static_cast<uint16_t>(max ^ kBias);
  for (; i < count; ++i) {
    const uint32_t v = IndexAt(indices, i);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  lo = low;
  hi = high;
}

}  // namespace gpu
