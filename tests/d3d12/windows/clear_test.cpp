// Clears on the device: parts of a colour target, the viewport's area when
// no rectangles are given, and depth or stencil alone; read back through
// locks of the colour surface and of the depth surface (depth above,
// stencil in the low byte).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "tests/d3d12/windows/device_fixture.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kBefore = 0xFF102030, kAfter = 0x80C0B0A0;
constexpr uint32_t kLinD24S8 = 0x2E;

struct Rect {
  int32_t left, top, right, bottom;
  bool Holds(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

class Clears : public DeviceTest {
 protected:
  void SetUp() override {
    target_ = vulkan_test::LinearSurface(Heap(), 64, 64);
    depth_ = vulkan_test::LinearSurface(Heap(), 64, 64, kLinD24S8);
  }
  gpu::Surface target_, depth_;
};

// The rectangles as the guest gives them, and where the target changes.
TEST_F(Clears, AColourClearChangesOnlyItsRectangles) {
  const struct {
    const char* name;
    std::vector<Rect> rects;  // none: the viewport's area
    std::vector<Rect> cleared;
  } cases[] = {
      {"two rectangles", {{2, 3, 10, 7}, {40, 40, 41, 64}}, {{2, 3, 10, 7}, {40, 40, 41, 64}}},
      {"reaching outside the target",
       {{-10, -10, 50, 50}, {60, 60, 100, 100}},
       {{0, 0, 50, 50}, {60, 60, 64, 64}}},
      {"none: the viewport", {}, {{8, 16, 40, 48}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearColor(target_, kBefore);
    gpu::State s = DrawState(target_);
    s.viewport = {8, 16, 32, 32, 0.0f, 1.0f};
    const uint32_t count = static_cast<uint32_t>(c.rects.size());
    // Flags 0x10 alone clear all four channels.
    Renderer().Clear(s, count, count ? c.rects.data() : nullptr, 0x10, kAfter, 1.0f, 0);
    const std::vector<uint32_t> got = Lock(target_);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        bool in = false;
        for (const Rect& r : c.cleared) in = in || r.Holds(x, y);
        ASSERT_EQ(got[y * 64 + x], in ? kAfter : kBefore) << std::hex << x << "," << y;
      }
  }
}

// Depth (flag 1) and stencil (flag 2) each alone, both, and values out of
// 0..1 clamped; the colour target is untouched by a depth clear.
TEST_F(Clears, DepthAndStencilClearApartAndClampTheDepth) {
  const struct {
    const char* name;
    uint32_t flags;
    float depth;
    uint32_t stencil;
    uint32_t want_depth, want_stencil;
  } cases[] = {
      {"depth alone", 0x01, 0.25f, 0x77, 0x400000, 0x5A},
      {"stencil alone", 0x02, 0.25f, 0x177, 0x800000, 0x77},
      {"both", 0x03, 0.0f, 0x01, 0x000000, 0x01},
      {"depth above 1", 0x01, 1.5f, 0, 0xFFFFFF, 0x5A},
      {"depth below 0", 0x01, -0.5f, 0, 0x000000, 0x5A},
      {"colour, depth and stencil", 0xF3, 0.75f, 0x33, 0xBFFFFF, 0x33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearColor(target_, kBefore);
    const gpu::State s = DrawState(target_, depth_);
    Renderer().Clear(s, 0, nullptr, 3, 0, 0.5f, 0x5A);
    const Rect part{4, 4, 20, 12};
    Renderer().Clear(s, 1, &part, c.flags, kAfter, c.depth, c.stencil);
    const std::vector<uint32_t> words = Lock(depth_);
    const std::vector<uint32_t> colors = Lock(target_);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool in = part.Holds(x, y);
        const uint32_t word = words[y * 64 + x];
        const uint32_t depth = in && (c.flags & 1) ? c.want_depth : 0x800000;
        const uint32_t stencil = in && (c.flags & 2) ? c.want_stencil : 0x5A;
        ASSERT_LE(std::abs(static_cast<int32_t>(word >> 8) - static_cast<int32_t>(depth)), 1)
            << std::hex << x << "," << y << ": " << word;
        ASSERT_EQ(word & 0xFF, stencil) << std::hex << x << "," << y << ": " << word;
        ASSERT_EQ(colors[y * 64 + x], in && (c.flags & 0xF0) ? kAfter : kBefore)
            << std::hex << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace d3d12_device_test
