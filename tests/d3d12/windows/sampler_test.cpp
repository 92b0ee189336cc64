// Sampler states on the device: a row of four texels (two levels) drawn
// across a 16-pixel row, with each address mode, filter and mip filter; the
// expected colours come from each mode's and filter's own rule.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "tests/d3d12/windows/device_fixture.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kBorder = 0x80FF00FF;

// Level 0: four texels; level 1: two.
uint32_t Level0(int t) {
  return 0xFF000040u | static_cast<uint32_t>(t * 80) << 16 |
         static_cast<uint32_t>(255 - t * 80) << 8;
}
constexpr uint32_t kLevel1[2] = {0xFF102030, 0xFFF0E0D0};

enum class Mode { kWrap, kMirror, kClamp, kBorder };

// The texel a mode reads for the texel coordinate t; -1 for the border.
int Address(Mode mode, int t) {
  switch (mode) {
    case Mode::kWrap:
      return ((t % 4) + 4) % 4;
    case Mode::kMirror: {
      const int m = ((t % 8) + 8) % 8;
      return m < 4 ? m : 7 - m;
    }
    case Mode::kClamp:
      return std::clamp(t, 0, 3);
    default:
      return t >= 0 && t < 4 ? t : -1;
  }
}

uint32_t Texel(Mode mode, int t) {
  const int at = Address(mode, t);
  return at < 0 ? kBorder : Level0(at);
}

uint32_t Mix(uint32_t a, uint32_t b, float f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float x = ((a >> shift) & 0xFF) * (1 - f) + ((b >> shift) & 0xFF) * f;
    out |= static_cast<uint32_t>(std::lround(x)) << shift;
  }
  return out;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
      return false;
  return true;
}

class Samplers : public DeviceTest {
 protected:
  void SetUp() override {
    target_ = vulkan_test::LinearSurface(Heap(), 16, 16);
    const uint32_t data = Heap().Alloc(32, 128);
    for (int t = 0; t < 4; ++t) guest::Write32(data + 4 * t, Level0(t));
    guest::Write32(data + 16, kLevel1[0]);
    guest::Write32(data + 20, kLevel1[1]);
    texture_ = vulkan_test::TextureHeader(Heap(), 0x06, 2, 0, data);
    guest::Write32(texture_ + 12, (guest::Read32(texture_ + 12) & ~0xF0000u) | 2u << 16);
  }
  // Row 1 of a `width`-pixel rectangle whose u runs from u0 to u1.
  std::vector<uint32_t> Row(const gpu::State& base, float width, float u0, float u1) {
    ClearColor(target_, 0);
    gpu::State s = base;
    Rectangle(s, 0, 0, width, 4, 0xFFFFFFFF, 0.5f, u0, 0, u1, 1);
    Draw(s);
    const std::vector<uint32_t> all = Lock(target_);
    return {all.begin() + 16, all.begin() + 16 + static_cast<int>(width)};
  }
  gpu::State Sampling(uint32_t address, uint32_t min, uint32_t mag, uint32_t mip) {
    gpu::State s = DrawState(target_, {}, texture_);
    auto& t = s.texture_states[0];
    t[kTsAddressU] = t[kTsAddressV] = address;
    t[kTsMinFilter] = min;
    t[kTsMagFilter] = mag;
    t[kTsMipFilter] = mip;
    t[kTsBorderColor] = kBorder;
    return s;
  }

  void ExpectModes(std::initializer_list<std::pair<uint32_t, Mode>> cases) {
    for (const auto& [code, mode] : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << "address mode " << code);
      const std::vector<uint32_t> row = Row(Sampling(code, 1, 1, 0), 16, -1, 3);
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(row[i], Texel(mode, i - 4)) << std::hex << "pixel " << i;
    }
  }

  gpu::Surface target_;
  uint32_t texture_ = 0;
};

// u from -1 to 3: pixel i reads texel coordinate i - 4 (point filtering).
TEST_F(Samplers, EachAddressModeReadsItsTexelOutsideTheTexture) {
  ExpectModes({{1, Mode::kWrap},
               {0, Mode::kWrap},
               {2, Mode::kMirror},
               {0x8370, Mode::kMirror},
               {3, Mode::kClamp},
               {5, Mode::kClamp},
               {0x812F, Mode::kClamp}});
}

TEST_F(Samplers, TheBorderModeReadsTheBorderColour) {
  GTEST_SKIP() << "wine 8's Direct3D 12 (its vkd3d) ignores a sampler's border colour "
                  "(\"Ignoring border color\") and reads transparent black outside the texture";
  ExpectModes({{4, Mode::kBorder}, {0x812D, Mode::kBorder}});
}

// Four texels over 16 pixels: pixel i is at texel coordinate (i + 0.5) / 4.
TEST_F(Samplers, MagnificationFiltersPointOrLinear) {
  for (const uint32_t mag : {1u, 2u}) {
    SCOPED_TRACE(mag == 1 ? "point" : "linear");
    // Coordinates past 1 keep the wrap mode: the left edge mixes in texel 3.
    const std::vector<uint32_t> row = Row(Sampling(1, 1, mag, 0), 16, 0, 1.0001f * 1.01f);
    for (int i = 0; i < 16; ++i) {
      const float c = (i + 0.5f) / 16 * 4 * 1.0001f * 1.01f;
      uint32_t want = Texel(Mode::kWrap, static_cast<int>(std::floor(c)));
      if (mag == 2) {
        const float f = c - 0.5f;
        const int t = static_cast<int>(std::floor(f));
        want = Mix(Texel(Mode::kWrap, t), Texel(Mode::kWrap, t + 1), f - t);
      }
      EXPECT_TRUE(Near(row[i], want))
          << std::hex << "pixel " << i << ": " << row[i] << " not " << want;
    }
  }
}

// A screen-space rectangle whose coordinates all lie in 0..1 samples a
// wrapping texture clamped: linear filtering at its edges does not reach
// round to the far side.
TEST_F(Samplers, CoordinatesInsideTheTextureClampAWrappingOne) {
  const std::vector<uint32_t> row = Row(Sampling(1, 2, 2, 0), 16, 0, 1);
  EXPECT_TRUE(Near(row[0], Level0(0))) << std::hex << row[0];
  EXPECT_TRUE(Near(row[15], Level0(3))) << std::hex << row[15];
}

// Four texels over two pixels: level 1 when a mip filter is set, level 0
// (its texels 1 and 3, point-filtered) without one.
TEST_F(Samplers, TheMipFilterChoosesTheLevel) {
  const struct {
    uint32_t mip;
    uint32_t want[2];
  } cases[] = {{1, {kLevel1[0], kLevel1[1]}}, {0, {Level0(1), Level0(3)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mip filter " << c.mip);
    const std::vector<uint32_t> row = Row(Sampling(1, 1, 1, c.mip), 2, 0, 1);
    EXPECT_EQ(row[0], c.want[0]) << std::hex << row[0];
    EXPECT_EQ(row[1], c.want[1]) << std::hex << row[1];
  }
}

}  // namespace
}  // namespace d3d12_device_test
