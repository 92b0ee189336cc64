/*
 * Works out the numbers behind clears and copies without making any GPU call. HostRect scales a
 * guest rectangle and clamps it to a target, and ClearRects applies it to each rectangle of a
 * clear. SameFormatBox does its own scaling, since it takes coordinates as unsigned and must also
 * trim the box to the destination. The functions share no state and can be called in any order.
 */
#include "runtime/gpu/d3d12/logic/clear_copy.h"

#include <algorithm>
#include <cmath>

namespace gpu::d3d12 {
namespace {

// The upper bound is included, because a right or bottom edge may equal the target's size.
int32_t Fit(int64_t v, uint32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, high));
}

int64_t Times(int64_t v, double k) {
  return static_cast<int64_t>(static_cast<double>(v) * k);  // truncates towards zero
}

}  // namespace

IntRect HostRect(const IntRect& g, double k, uint32_t sw, uint32_t sh) {
  // At k = 1.5 on a 960 × 720 target, {-10, 5, 101, 50} becomes {0, 7, 151, 75}. A rectangle
  // wholly outside collapses to no width or height and is still returned.
  return {Fit(Times(g.left, k), sw), Fit(Times(g.top, k), sh), Fit(Times(g.right, k), sw),
          Fit(Times(g.bottom, k), sh)};
}

std::vector<IntRect> ClearRects(const State& state, uint32_t count, const IntRect* rects, double k,
                                uint32_t sw, uint32_t sh) {
  std::vector<IntRect> out;
  // A null list selects the viewport even when count is not zero.
  if (count == 0 || !rects) {
    const Viewport& v = state.viewport;
    const IntRect whole{static_cast<int32_t>(v.x), static_cast<int32_t>(v.y),
                        static_cast<int32_t>(static_cast<int64_t>(v.x) + v.width),
                        static_cast<int32_t>(static_cast<int64_t>(v.y) + v.height)};
    out.push_back(HostRect(whole, k, sw, sh));
    return out;
  }
  for (uint32_t i = 0; i < count; ++i) out.push_back(HostRect(rects[i], k, sw, sh));
  return out;
}

float ClearDepth(float depth) {
  // Written as depth < 0, the test would let NaN through, and std::min would turn it into 1.
  if (!(depth >= 0)) return 0.0f;  // negative, and NaN
  return std::min(1.0f, depth);
}

CopyPath ChooseCopy(bool source_target, bool drawn) {
  if (!source_target) return CopyPath::kMemory;
  return drawn ? CopyPath::kTarget : CopyPath::kIdleTarget;
}

const char* CopyPathName(CopyPath path) {
  switch (path) {
    case CopyPath::kTarget:
      return "target";
    case CopyPath::kIdleTarget:
      return "idle target";
    default:
      return "memory";
  }
}

uint32_t CopySamples(uint32_t ssw, uint32_t sw, uint32_t dsw, uint32_t dw) {
  const double src = sw ? static_cast<double>(ssw) / sw : 1.0;
  const double dst = dw ? static_cast<double>(dsw) / dw : 1.0;
  // A source at scale 3 and a destination at scale 1 need three samples. The small subtraction
  // keeps a rounded scale such as 2.0003 from asking for a third, and enlarging still gives one.
  return static_cast<uint32_t>(std::ceil(std::max(1.0, src / dst) - 0.001));
}

CopyBox SameFormatBox(const uint32_t rect[4], const uint32_t* point, double k, uint32_t ssw,
                      uint32_t ssh, uint32_t dsw, uint32_t dsh) {
  auto t = [k](uint32_t v) { return static_cast<uint64_t>(static_cast<double>(v) * k); };
  CopyBox box{false, 0, 0, 0, 0, 0, 0};
  uint64_t l = t(rect[0]), top = t(rect[1]), r = std::min<uint64_t>(t(rect[2]), ssw),
           b = std::min<uint64_t>(t(rect[3]), ssh);
  const uint64_t x = point ? t(point[0]) : l, y = point ? t(point[1]) : top;
  // These tests come before the subtractions below, which are unsigned and would wrap if x or y
  // lay past the destination.
  if (!(l < r && top < b) || x >= dsw || y >= dsh) return box;
  // Trims the source by what the destination lacks: a box from 0 to 100 placed at x = 600 on a
  // 640-wide target ends at 40.
  r = std::min(r, l + (dsw - x));
  b = std::min(b, top + (dsh - y));
  box = {true,
         static_cast<uint32_t>(l),
         static_cast<uint32_t>(top),
         static_cast<uint32_t>(r),
         static_cast<uint32_t>(b),
         static_cast<uint32_t>(x),
         static_cast<uint32_t>(y)};
  return box;
}

}  // namespace gpu::d3d12
