// The Direct3D 12 renderer copies a drawn target into another surface on the
// GPU: run under wine on the test stack. The destination's pixels come back
// into guest memory on a lock.
#include "tests/d3d12/windows/device_fixture.h"

#include <cstdint>
#include <memory>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/state/state.h"

namespace {

constexpr uint8_t kPattern = 0xEE;
constexpr uint32_t kColor = 0xFF336699;

// The device tests' one renderer (device_fixture.h).
class TargetCopy : public d3d12_device_test::DeviceTest {
 protected:
  // A linear A8R8G8B8 surface of width x height whose pixels lie at `data`
  // (filled with the pattern), its header in a block of its own.
  static gpu::Surface Surface(uint32_t data, uint32_t width, uint32_t height) {
    const uint32_t pitch = width * 4;
    guest::Fill(data, kPattern, pitch * height);
    const uint32_t header = mem::AllocContiguous(0x1000, 0, 0x3FFFFFF, 0x1000);
    EXPECT_NE(header, 0u);
    const uint32_t format = 2u << 4 | gpu::kFormatLinA8R8G8B8 << 8 | 1u << 16;
    const uint32_t size = (width - 1) | (height - 1) << 12 | (pitch / 64 - 1) << 24;
    guest::Write32(header, 0x40001);
    guest::Write32(header + 4, mem::PhysicalFromVirtual(data));
    guest::Write32(header + 8, 0);
    guest::Write32(header + 12, format);
    guest::Write32(header + 16, size);
    return {header, guest::Read32(header + 4), format, size};
  }
};

// The back buffer is drawn (cleared) on the GPU, then copied whole into a
// smaller surface: one laid over the back buffer's own memory, whose target
// takes the back buffer's place, and one elsewhere. Either receives the
// back buffer's top-left corner.
TEST_F(TargetCopy, ASmallerSurfaceReceivesTheDrawnPictureAlsoOverTheSourcesMemory) {
  const uint32_t block = mem::AllocContiguous(2 * 640 * 480 * 4, 0, 0x3FFFFFF, 0x1000);
  ASSERT_NE(block, 0u);
  for (const uint32_t offset : {0u, 640u * 480 * 4}) {
    SCOPED_TRACE(offset == 0 ? "over the source's memory" : "elsewhere");
    const gpu::Surface back = Surface(block, 640, 480);
    auto state = std::make_unique<gpu::State>();
    state->render_target = back;
    Renderer().Clear(*state, 0, nullptr, 0xF0, kColor, 1.0f, 0);
    const gpu::Surface small = Surface(block + offset, 320, 240);
    Renderer().Copy(back, small, 0, 0, 0);
    Renderer().Sync(block + offset, 0);
    for (uint32_t y = 0; y < 240; ++y)
      for (uint32_t x = 0; x < 320; ++x)
        ASSERT_EQ(guest::Read32(block + offset + (y * 320 + x) * 4), kColor) << x << "," << y;
  }
}

}  // namespace
