#include "runtime/gpu/texture/surface_copy.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/swizzle.h"

namespace gpu {

namespace {

// Signed division rounding up (C++ division truncates toward zero, which is
// already the ceiling for negative quotients).
int64_t CeilDiv(int64_t a, int64_t unit) {
  return a > 0 ? (a + unit - 1) / unit : a / unit;
}

// Where the elements of one surface lie. An element is a texel, or a 4x4
// block for block-compressed formats, which store blocks row after row.
struct Layout {
  enum Kind { kBlocks, kLinear, kSwizzled } kind;
  uint32_t data;
  int64_t cols, rows;  // in elements
  uint32_t element;    // bytes
  uint32_t pitch;
  SwizzleMasks masks;

  uint64_t Offset(int64_t x, int64_t y) const {
    const auto ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    switch (kind) {
      case kBlocks:
        return element * (ux + static_cast<uint64_t>(cols) * uy);
      case kLinear:
        return pitch * uy + element * ux;
      default:
        return uint64_t{element} *
               SwizzleIndex(masks, static_cast<uint32_t>(ux), static_cast<uint32_t>(uy));
    }
  }
  // Bytes from `data` up to the end of the last element; offsets grow with
  // both coordinates in every layout.
  uint64_t Extent() const { return Offset(cols - 1, rows - 1) + element; }
};

Layout MakeLayout(const TextureDesc& desc, bool compressed, uint32_t element, uint32_t unit) {
  Layout l{};
  l.kind = compressed ? Layout::kBlocks : desc.linear ? Layout::kLinear : Layout::kSwizzled;
  l.data = desc.data;
  l.cols = CeilDiv(desc.width, unit);
  l.rows = CeilDiv(desc.height, unit);
  l.element = element;
  l.pitch = desc.pitch;
  if (l.kind == Layout::kSwizzled) l.masks = MakeSwizzleMasks(desc.width, desc.height, 1);
  return l;
}

struct Rect {
  int32_t left, top, right, bottom;
};

void CopyRect(const Layout& src, const Layout& dst, const Rect& r, int32_t px, int32_t py,
              int64_t unit) {
  const int64_t dx = static_cast<int64_t>(px) / unit - r.left / unit;
  const int64_t dy = static_cast<int64_t>(py) / unit - r.top / unit;
  const int64_t y0 = std::max<int64_t>(0, r.top / unit);
  const int64_t y1 = std::min(CeilDiv(r.bottom, unit), src.rows);
  const int64_t x0 = std::max<int64_t>(0, r.left / unit);
  const int64_t x1 = std::min(CeilDiv(r.right, unit), src.cols);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t ty = y + dy;
    if (ty < 0 || ty >= dst.rows) continue;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t tx = x + dx;
      if (tx < 0 || tx >= dst.cols) continue;
      // Source and destination may be one surface.
      std::memmove(guest::Host(dst.data) + dst.Offset(tx, ty),
                   guest::Host(src.data) + src.Offset(x, y), src.element);
    }
  }
}

}  // namespace

bool CopySurfaceMemory(const Surface& source, const Surface& destination, unsigned count,
                       unsigned rects, unsigned points) {
  TextureDesc s, d;
  if (!Describe(source.resource, s) || !Describe(destination.resource, d)) return false;
  const FormatInfo& fs = Format(s.format);
  const FormatInfo& fd = Format(d.format);
  if (fs.compressed != fd.compressed) return false;
  uint32_t element = 0, unit = 1;
  if (fs.compressed) {
    if (s.format != d.format) return false;
    element = fs.bits;
    unit = 4;
  } else {
    // Equal texel sizes are enough: A8R8G8B8 may be copied into X8R8G8B8.
    if (fs.bits != fd.bits || fs.bits < 8) return false;
    element = fs.bits / 8;
  }

  const unsigned n = rects ? std::max(1u, count) : 1;
  const bool listed = rects != 0 && count != 0;
  if (listed && !guest::CheckRange(rects, 16ull * n, "gpu: surface copy rectangles")) return false;
  if (points && !guest::CheckRange(points, 8ull * n, "gpu: surface copy points")) return false;
  const Layout src = MakeLayout(s, fs.compressed, element, unit);
  const Layout dst = MakeLayout(d, fd.compressed, element, unit);
  if (!guest::CheckRange(src.data, src.Extent(), "gpu: surface copy source") ||
      !guest::CheckRange(dst.data, dst.Extent(), "gpu: surface copy destination")) {
    return false;
  }

  for (unsigned i = 0; i < n; ++i) {
    Rect r{0, 0, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
    if (listed) guest::ReadBytes(rects + 16 * i, &r, sizeof(r));
    int32_t px = r.left, py = r.top;
    if (points) {
      px = static_cast<int32_t>(guest::Read32(points + 8 * i));
      py = static_cast<int32_t>(guest::Read32(points + 8 * i + 4));
    }
    CopyRect(src, dst, r, px, py, unit);
  }
  MarkDirty(destination.resource);
  return true;
}

}  // namespace gpu
