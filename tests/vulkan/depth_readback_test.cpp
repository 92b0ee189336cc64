// The depth buffer read back into guest memory when the guest locks it: the
// game reads depth values from its own D24S8 (or D16) layout.
#include <cmath>
#include <memory>

#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/vulkan/depth_words.h"
#include "tests/vulkan/renderer_fixture.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

constexpr uint32_t kMDepthTest = 0x30C, kMDepthFunction = 0x354, kMDepthWrite = 0x35C;
constexpr uint32_t kAlways = 0x207;
constexpr uint32_t kFill = 0xDEADBEEF;
constexpr uint32_t kFar = 0xFFFFFF;  // a 24-bit depth

uint32_t Depth24Of(float d) {
  return static_cast<uint32_t>(std::lround(d * 16777215.0));
}

// A word of the guest depth buffer at (x, y).
uint32_t Word(const gpu::Surface& depth, uint32_t x, uint32_t y) {
  return guest::Read32(depth.data + y * 2560 + 4 * x);
}

// Clears the depth to 1 and stencil to 0x5A, then draws a quad writing
// depth 0.25 over x 100..299, y 50..149.
void ClearAndDraw(VulkanBackend& r, GuestHeap& heap, const gpu::Surface& target,
                  const gpu::Surface& depth) {
  gpu::State s = BaseState(target, depth);
  r.Clear(s, 0, nullptr, 0xF3, 0xFF000000, 1.0f, 0x5A);
  s.Method(kMDepthTest) = 1;
  s.Method(kMDepthWrite) = 1;
  s.Method(kMDepthFunction) = kAlways;
  ScreenQuad(s, heap, 100, 50, 200, 100, 0xFFFFFFFF);
  const float z = 0.25f;
  const uint32_t vertices = guest::Read32(s.streams[0].buffer + 4);
  for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(vertices + i * 28 + 8, z);
  r.Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
}

class DepthReadBack : public RendererTest, public ::testing::WithParamInterface<float> {};

// At render scale 1 and 2, what the clear and the draw left reaches guest
// memory as depth << 8 | stencil; before the read-back the guest's words
// are untouched.
TEST_P(DepthReadBack, ALockedDepthBufferHoldsWhatTheGpuDrew) {
  app::Get().render_scale = GetParam();
  auto r = Make(Offscreen());
  const gpu::Surface target = LinearSurface(*heap_, 640, 480);
  const gpu::Surface depth = LinearSurface(*heap_, 640, 480, gpu::kFormatLinD24S8);
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) guest::Write32(depth.data + y * 2560 + 4 * x, kFill);
  r->Present(target);  // a scale change is taken up at a present
  ASSERT_FLOAT_EQ(r->render_scale(), GetParam());

  ClearAndDraw(*r, *heap_, target, depth);
  EXPECT_EQ(Word(depth, 150, 100), kFill);
  r->Sync(depth.data, 0);
  const uint32_t quad = Depth24Of(0.25f);
  for (auto [x, y] : {std::pair{100u, 50u}, {299u, 149u}, {200u, 100u}}) {
    const uint32_t w = Word(depth, x, y);
    EXPECT_NEAR(static_cast<double>(w >> 8), quad, 2.0) << x << "," << y;
    EXPECT_EQ(w & 0xFF, 0x5Au) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{0u, 0u}, {99u, 50u}, {300u, 100u}, {200u, 150u}, {639u, 479u}})
    EXPECT_EQ(Word(depth, x, y), kFar << 8 | 0x5A) << x << "," << y;

  // The frame goes on after the read-back: another draw, then a present.
  ClearAndDraw(*r, *heap_, target, depth);
  r->Present(target);
}

INSTANTIATE_TEST_SUITE_P(Scales, DepthReadBack, ::testing::Values(1.0f, 2.0f));

// A colour target at the same address is not a depth buffer: a Sync of it
// writes nothing.
using ColourReadBack = RendererTest;

TEST_F(ColourReadBack, AColourTargetIsNotReadBack) {
  auto r = Make(Offscreen());
  const gpu::Surface target = LinearSurface(*heap_, 640, 480);
  gpu::State s = BaseState(target, gpu::Surface{});
  guest::Write32(target.data, kFill);
  r->Clear(s, 0, nullptr, 0xF0, 0xFF00FF00, 1.0f, 0);
  r->Sync(target.data, 0);
  EXPECT_EQ(guest::Read32(target.data), kFill);
  r->Present(target);
}

// Each host depth format gives the guest's 24-bit depth; D16 guests get it
// scaled to 16 bits.
TEST(DepthWords, HostTexelsBecomeGuestWords) {
  const float quarter = 0.25f;
  const uint8_t d24[4] = {0x40, 0x00, 0x40, 0xAB};  // top byte undefined
  const uint8_t d16[2] = {0xFF, 0xFF};
  EXPECT_EQ(Depth24(VK_FORMAT_D24_UNORM_S8_UINT, d24), 0x400040u);
  EXPECT_EQ(Depth24(VK_FORMAT_D16_UNORM_S8_UINT, d16), 0xFFFFFFu);
  EXPECT_EQ(Depth24(VK_FORMAT_D32_SFLOAT_S8_UINT, reinterpret_cast<const uint8_t*>(&quarter)),
            Depth24Of(0.25f));
  const float beyond = 2.0f, below = -1.0f;
  EXPECT_EQ(Depth24(VK_FORMAT_D32_SFLOAT_S8_UINT, reinterpret_cast<const uint8_t*>(&beyond)), kFar);
  EXPECT_EQ(Depth24(VK_FORMAT_D32_SFLOAT_S8_UINT, reinterpret_cast<const uint8_t*>(&below)), 0u);

  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD24S8, 0x123456, 0x78), 0x12345678u);
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD16, kFar, 0x78), 0xFFFFu);
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD16, 0, 0x78), 0u);
  EXPECT_EQ(GuestDepthBytes(gpu::kFormatLinD24S8), 4u);
  EXPECT_EQ(GuestDepthBytes(gpu::kFormatLinD16), 2u);
  EXPECT_EQ(GuestDepthBytes(gpu::kFormatLinF24S8), 0u);
  EXPECT_EQ(GuestDepthBytes(gpu::kFormatD24S8), 0u);  // swizzled
}

}  // namespace
}  // namespace vulkan_test
