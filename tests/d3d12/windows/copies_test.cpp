// Copies between surfaces on the device: from a target the GPU drew, with
// rectangles and points and clipped at the destination's edges, and from
// memory only the processor wrote, which then reaches the destination's
// target. Each destination starts cleared to its own colour.
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/dirty/dirty.h"
#include "tests/d3d12/windows/device_fixture.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kSource = 0xFF2080C0, kMark = 0xFFE0E020, kDestination = 0xFF101010;

struct Rect {
  int32_t left, top, right, bottom;
};
struct Point {
  int32_t x, y;
};

class Copies : public DeviceTest {
 protected:
  // Guest memory holding the records, as the guest passes them.
  template <class T>
  static uint32_t Records(const std::vector<T>& records) {
    if (records.empty()) return 0;
    const uint32_t at = Heap().Alloc(static_cast<uint32_t>(records.size() * sizeof(T)), 16);
    for (size_t i = 0; i < records.size(); ++i)
      for (size_t w = 0; w < sizeof(T) / 4; ++w) {
        int32_t word;
        std::memcpy(&word, reinterpret_cast<const char*>(&records[i]) + 4 * w, 4);
        guest::Write32(at + static_cast<uint32_t>(i * sizeof(T) + 4 * w),
                       static_cast<uint32_t>(word));
      }
    return at;
  }
};

// A 32x32 source drawn on the GPU (cleared, with one marked pixel at
// (3, 2)) into a 16x16 destination.
TEST_F(Copies, ADrawnTargetCopiesItsRectanglesToTheirPoints) {
  const struct {
    const char* name;
    std::vector<Rect> rects;
    std::vector<Point> points;
    // Destination pixels that receive the source: the rectangles moved.
    std::vector<Rect> received;
    Point mark;  // where the source's (3, 2) lands; (-1, -1) nowhere
  } cases[] = {
      {"whole, from the top-left corner", {}, {}, {{0, 0, 16, 16}}, {3, 2}},
      {"a rectangle to its own place", {{2, 1, 6, 5}}, {}, {{2, 1, 6, 5}}, {3, 2}},
      {"a rectangle to a point", {{2, 1, 6, 5}}, {{10, 8}}, {{10, 8, 14, 12}}, {11, 9}},
      {"two rectangles",
       {{0, 0, 2, 2}, {3, 2, 4, 3}},
       {{14, 0}, {0, 15}},
       {{14, 0, 16, 2}, {0, 15, 1, 16}},
       {0, 15}},
      {"cut at the destination's edges", {{0, 0, 8, 8}}, {{12, 13}}, {{12, 13, 16, 16}}, {15, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const gpu::Surface source = vulkan_test::LinearSurface(Heap(), 32, 32);
    const gpu::Surface destination = vulkan_test::LinearSurface(Heap(), 16, 16);
    ClearColor(source, kSource);
    const Rect mark{3, 2, 4, 3};
    Renderer().Clear(vulkan_test::BaseState(source, {}), 1, &mark, 0xF0, kMark, 1.0f, 0);
    ClearColor(destination, kDestination);
    Renderer().Copy(source, destination, static_cast<uint32_t>(c.rects.size()), Records(c.rects),
                    Records(c.points));
    const std::vector<uint32_t> got = Lock(destination);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        bool in = false;
        for (const Rect& r : c.received)
          in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        const uint32_t want = x == c.mark.x && y == c.mark.y ? kMark : in ? kSource : kDestination;
        ASSERT_EQ(got[y * 16 + x], want) << std::hex << x << "," << y;
      }
  }
}

// A source only the processor wrote is copied in guest memory; the
// destination's target takes the copy in, so a later draw into it and a
// lock show the copied pixels beside the drawn ones. The destination's
// memory either agrees with its target (as after a lock) or is older than
// what the GPU drew there since: the drawn pixels outside the copied
// rectangle stay in both cases.
TEST_F(Copies, ASourceInMemoryReachesTheDestinationsTarget) {
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "destination locked before" : "destination drawn since its lock");
    const gpu::Surface source = vulkan_test::LinearSurface(Heap(), 16, 16);
    for (uint32_t i = 0; i < 16 * 16; ++i) guest::Write32(source.data + 4 * i, 0xFF000000 | i);
    gpu::MarkDirty(source.resource);
    const gpu::Surface destination = vulkan_test::LinearSurface(Heap(), 16, 16);
    ClearColor(destination, kDestination);
    if (locked) Lock(destination);
    const std::vector<Rect> rects = {{0, 0, 4, 4}};
    const std::vector<Point> points = {{8, 8}};
    Renderer().Copy(source, destination, 1, Records(rects), Records(points));
    // A pixel drawn at (0, 0) on the GPU, then the lock.
    const Rect corner{0, 0, 1, 1};
    Renderer().Clear(vulkan_test::BaseState(destination, {}), 1, &corner, 0xF0, kMark, 1.0f, 0);
    const std::vector<uint32_t> got = Lock(destination);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        uint32_t want = kDestination;
        if (x >= 8 && x < 12 && y >= 8 && y < 12) want = 0xFF000000 | ((y - 8) * 16 + (x - 8));
        if (x == 0 && y == 0) want = kMark;
        ASSERT_EQ(got[y * 16 + x], want) << std::hex << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace d3d12_device_test
