// The depth buffer read back into guest memory when the guest locks it: the
// game reads depth values from its own D24S8 (or D16) layout.
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/backend/guest_depth.h"
#include "runtime/gpu/formats/format_table.h"
#include "tests/vulkan/renderer_fixture.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

constexpr uint32_t kMDepthTest = 0x30C, kMDepthFunction = 0x354, kMDepthWrite = 0x35C;
constexpr uint32_t kAlways = 0x207;
constexpr uint32_t kFill = 0xDEADBEEF;
constexpr uint32_t kFar = 0xFFFFFF;  // a 24-bit depth

// The rules the device's reduction must meet, as plain arithmetic.
// The host texel column (or row) a guest pixel's column (or row) takes: the
// one under the pixel's top-left corner at the render scale.
uint32_t ScaledTexel(uint32_t guest, uint32_t guest_size, uint32_t scaled_size) {
  return static_cast<uint32_t>(uint64_t{guest} * scaled_size / guest_size);
}
// The guest word for a 24-bit depth and a stencil value: depth in the top
// 24 bits and stencil in the low 8 for D24S8; depth alone, scaled to 16 bits
// and rounded, for D16.
uint32_t GuestDepthWord(uint32_t guest_format, uint32_t depth24, uint8_t stencil) {
  if (gpu::GuestDepthBytes(guest_format) == 2)
    return static_cast<uint32_t>((uint64_t{depth24} * 0xFFFF + kFar / 2) / kFar);
  return depth24 << 8 | stencil;
}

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

INSTANTIATE_TEST_SUITE_P(Scales, DepthReadBack, ::testing::Values(1.0f, 2.0f, 4.0f));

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

// A scene drawn at guest-exact coordinates (a clear, then quads of constant
// depth whose edges lie on guest pixel edges) into a w x h depth buffer of `guest_format`, on a
// renderer at render scale `scale` with depth images of `host`; the guest's words after the lock,
// every byte of the surface from its first row to its last.
struct Drawn {
  std::vector<uint8_t> bytes;
  VkFormat host = VK_FORMAT_UNDEFINED;  // the depth format the renderer used
};

class DepthWords : public RendererTest {
 protected:
  Drawn DrawAndLock(uint32_t scale, VkFormat host, uint32_t guest_format, uint32_t w, uint32_t h) {
    app::Get().render_scale = scale;
    Options o = Offscreen();
    o.depth_format = host;
    auto r = Make(o);
    const gpu::Surface target = LinearSurface(*heap_, w, h);
    const gpu::Surface depth = LinearSurface(*heap_, w, h, guest_format);
    const uint32_t pitch = (w * 4 + 63) / 64 * 64;
    for (uint32_t i = 0; i < pitch * h; i += 4) guest::Write32(depth.data + i, kFill);
    r->Present(target);
    EXPECT_EQ(r->render_scale(), static_cast<float>(scale));
    gpu::State s = BaseState(target, depth);
    r->Clear(s, 0, nullptr, 0xF3, 0xFF000000, 1.0f, 0x5A);
    s.Method(kMDepthTest) = 1;
    s.Method(kMDepthWrite) = 1;
    s.Method(kMDepthFunction) = kAlways;
    // One column of its own depth every third pixel, then a block over them,
    // a first and a last pixel.
    struct Quad {
      float x, y, w, h, z;
    };
    std::vector<Quad> quads;
    for (uint32_t x = 0; x < w; x += 3)
      quads.push_back({static_cast<float>(x), 0, 1, static_cast<float>(h),
                       static_cast<float>(x) / static_cast<float>(w)});
    quads.push_back({static_cast<float>(w / 4), static_cast<float>(h / 4),
                     static_cast<float>(w / 2), static_cast<float>(h / 2), 0.3f});
    quads.push_back({0, 0, 1, 1, 0.125f});
    quads.push_back({static_cast<float>(w - 1), static_cast<float>(h - 1), 1, 1, 0.9f});
    for (const Quad& q : quads) {
      gpu::State d = s;
      ScreenQuad(d, *heap_, q.x, q.y, q.w, q.h, 0xFFFFFFFF);
      const uint32_t vertices = guest::Read32(d.streams[0].buffer + 4);
      for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(vertices + i * 28 + 8, q.z);
      r->Draw(d, gpu::kTriangleStrip, 0, 4, nullptr);
    }
    r->Sync(depth.data, 0);
    Drawn out;
    out.host = r->depth_format();
    out.bytes.assign(guest::Host(depth.data), guest::Host(depth.data) + pitch * h);
    r->Present(target);
    return out;
  }
};

class DepthWordsAtScale : public DepthWords,
                          public ::testing::WithParamInterface<std::tuple<VkFormat, uint32_t>> {};

// At render scales 2 and 4 each guest pixel reads the texel under its
// top-left corner, which lies in the same quad as at scale 1, so the
// guest's words are those of scale 1 exactly, for every host depth format
// and both guest layouts.
TEST_P(DepthWordsAtScale, EqualThoseAtScaleOne) {
  const auto [host, guest_format] = GetParam();
  const Drawn one = DrawAndLock(1, host, guest_format, 640, 480);
  if (host != VK_FORMAT_UNDEFINED && one.host != host) GTEST_SKIP() << "the device cannot draw it";
  // The scene itself, at scale 1: far depth and the cleared stencil away from
  // the quads, a column's depth and the block's.
  const auto word = [&](const Drawn& d, uint32_t x, uint32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, d.bytes.data() + y * 2560 + x * gpu::GuestDepthBytes(guest_format),
                gpu::GuestDepthBytes(guest_format));
    return v;
  };
  const bool d16 = guest_format == gpu::kFormatLinD16;
  EXPECT_EQ(word(one, 1, 479), d16 ? 0xFFFFu : (kFar << 8 | 0x5A));
  EXPECT_EQ(word(one, 250, 400), GuestDepthWord(guest_format, kFar, 0x5A));
  EXPECT_NEAR(d16 ? word(one, 300, 400) : word(one, 300, 400) >> 8,
              d16 ? std::lround(300.0 / 640 * 65535) : Depth24Of(300.0f / 640), d16 ? 1.0 : 2.0);
  const uint32_t block = word(one, 200, 200);
  EXPECT_NEAR(d16 ? block : block >> 8, d16 ? std::lround(0.3 * 65535) : Depth24Of(0.3f),
              d16 ? 1.0 : 2.0);
  for (uint32_t scale : {2u, 4u}) {
    const Drawn scaled = DrawAndLock(scale, host, guest_format, 640, 480);
    size_t differ = 0;
    for (size_t i = 0; i < one.bytes.size(); ++i) differ += one.bytes[i] != scaled.bytes[i];
    EXPECT_EQ(differ, 0u) << "at scale " << scale;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DepthWordsAtScale,
    ::testing::Combine(::testing::Values(VK_FORMAT_UNDEFINED, VK_FORMAT_D32_SFLOAT_S8_UINT,
                                         VK_FORMAT_D16_UNORM_S8_UINT),
                       ::testing::Values(gpu::kFormatLinD24S8, gpu::kFormatLinD16)));

// A D24 image's depth comes back as the depth a D32 float image of the same
// scene gives: the sampled D24 value is turned back into the stored depth
// exactly, also in the far quarter, where the float the device samples is
// not the one nearest depth / 0xFFFFFF. The scene's depths lie in the far
// half, where both images hold the nearest 24-bit depth: 640 columns from
// 0.75 to 1 in steps that are not whole 24-bit steps.
TEST_F(DepthWords, D24AndD32ImagesGiveTheSameWords) {
  std::vector<uint32_t> words[2];
  const VkFormat hosts[2] = {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT};
  for (int k = 0; k < 2; ++k) {
    Options o = Offscreen();
    o.depth_format = hosts[k];
    auto r = Make(o);
    if (r->depth_format() != hosts[k]) GTEST_SKIP() << "the device cannot draw both";
    const gpu::Surface target = LinearSurface(*heap_, 640, 4);
    const gpu::Surface depth = LinearSurface(*heap_, 640, 4, gpu::kFormatLinD24S8);
    gpu::State s = BaseState(target, depth);
    r->Clear(s, 0, nullptr, 0xF3, 0xFF000000, 1.0f, 0x5A);
    s.Method(kMDepthTest) = 1;
    s.Method(kMDepthWrite) = 1;
    s.Method(kMDepthFunction) = kAlways;
    for (uint32_t x = 0; x < 640; ++x) {
      gpu::State d = s;
      ScreenQuad(d, *heap_, static_cast<float>(x), 0, 1, 4, 0xFFFFFFFF);
      const uint32_t vertices = guest::Read32(d.streams[0].buffer + 4);
      const float z =
          0.75f + 0.25f * static_cast<float>(x) / 640.0f + 1e-6f * static_cast<float>(x % 7);
      for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(vertices + i * 28 + 8, z);
      r->Draw(d, gpu::kTriangleStrip, 0, 4, nullptr);
    }
    r->Sync(depth.data, 0);
    for (uint32_t x = 0; x < 640; ++x) words[k].push_back(guest::Read32(depth.data + 4 * x));
    r->Present(target);
  }
  for (uint32_t x = 0; x < 640; ++x) ASSERT_EQ(words[0][x], words[1][x]) << x;
}

// A D16 guest buffer of odd width (two pixels a word, a word spanning two
// rows) at a pitch wider than its rows: each pixel is the D24S8 buffer's
// depth scaled to 16 bits, and the bytes between a row's end and the next
// row stay as the guest left them.
TEST_F(DepthWords, OddRowsAtAPitchHoldTheScaledDepth) {
  constexpr uint32_t kW = 101, kH = 7, kPitch = 448;
  const Drawn wide = DrawAndLock(2, VK_FORMAT_UNDEFINED, gpu::kFormatLinD24S8, kW, kH);
  const Drawn narrow = DrawAndLock(2, VK_FORMAT_UNDEFINED, gpu::kFormatLinD16, kW, kH);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      uint32_t w24 = 0;
      uint16_t w16 = 0;
      std::memcpy(&w24, wide.bytes.data() + y * kPitch + 4 * x, 4);
      std::memcpy(&w16, narrow.bytes.data() + y * kPitch + 2 * x, 2);
      ASSERT_EQ(w16, GuestDepthWord(gpu::kFormatLinD16, w24 >> 8, 0)) << x << "," << y;
    }
    for (uint32_t i = kW * 2; i < kPitch; ++i) {
      const uint32_t at = y * kPitch + i;
      ASSERT_EQ(narrow.bytes[at], (kFill >> (8 * (at % 4))) & 0xFF) << i << "," << y;
    }
  }
}

// The guest's D16 word is the 24-bit depth scaled and rounded; D24S8 keeps
// the stencil in its low byte. Only the linear layouts are read back.
TEST(GuestDepth, WordsAndFormats) {
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD24S8, 0x123456, 0x78), 0x12345678u);
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD16, kFar, 0x78), 0xFFFFu);
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD16, 0, 0x78), 0u);
  EXPECT_EQ(GuestDepthWord(gpu::kFormatLinD16, 0x800000, 0), 0x8000u);
  EXPECT_EQ(gpu::GuestDepthBytes(gpu::kFormatLinD24S8), 4u);
  EXPECT_EQ(gpu::GuestDepthBytes(gpu::kFormatLinD16), 2u);
  EXPECT_EQ(gpu::GuestDepthBytes(gpu::kFormatLinF24S8), 0u);
  EXPECT_EQ(gpu::GuestDepthBytes(gpu::kFormatD24S8), 0u);  // swizzled
  // 640 guest pixels at three times their size: pixel 1 takes texel 3.
  EXPECT_EQ(ScaledTexel(1, 640, 1920), 3u);
  EXPECT_EQ(ScaledTexel(639, 640, 641), 639u);
}

}  // namespace
}  // namespace vulkan_test
