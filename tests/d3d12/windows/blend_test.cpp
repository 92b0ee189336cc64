// Blend factors, equations and the colour write mask on the device: one
// rectangle of a known colour over a target cleared to another, in both the
// Direct3D and the graphics chip's numbering of the factors. The expected
// colours follow the blend formula of each case.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "tests/d3d12/windows/device_fixture.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kSource = 0x40C02010, kDestination = 0x80406080;

using Color = std::array<float, 4>;  // red, green, blue, alpha

Color Channels(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
          (argb >> 24) / 255.0f};
}

// The factor of channel c (3 = alpha) for a guest factor code.
float Factor(uint32_t code, int c, const Color& s, const Color& d, const Color& k) {
  const bool alpha = c == 3;
  switch (code) {
    case 0:
      return 0;
    case 3:
    case 0x300:
      return alpha ? s[3] : s[c];
    case 4:
    case 0x301:
      return alpha ? 1 - s[3] : 1 - s[c];
    case 5:
    case 0x302:
      return s[3];
    case 6:
    case 0x303:
      return 1 - s[3];
    case 7:
    case 0x304:
      return d[3];
    case 8:
    case 0x305:
      return 1 - d[3];
    case 9:
    case 0x306:
      return alpha ? d[3] : d[c];
    case 10:
    case 0x307:
      return alpha ? 1 - d[3] : 1 - d[c];
    case 11:
    case 0x308:
      return alpha ? 1 : std::min(s[3], 1 - d[3]);
    case 14:
    case 0x8001:
    case 0x8003:
      return k[c];
    case 15:
    case 0x8002:
    case 0x8004:
      return 1 - k[c];
    default:
      return 1;
  }
}

struct BlendCase {
  const char* name;
  uint32_t source, destination, equation;
  uint32_t blend_color = 0;
};

const BlendCase kCases[] = {
    {"one, zero", 1, 0, 0x8006},
    {"source alpha over (chip)", 0x302, 0x303, 0x8006},
    {"source alpha over (Direct3D)", 5, 6, 1},
    {"source colour, inverse source colour", 0x300, 0x301, 0x8006},
    {"destination colour, zero", 0x306, 0, 0x8006},
    {"inverse destination colour, destination alpha", 10, 7, 0x8006},
    {"one, inverse destination alpha", 2, 8, 0x8006},
    {"source alpha saturated", 0x308, 1, 0x8006},
    {"subtract", 1, 1, 0x800A},
    {"reverse subtract", 1, 1, 0x800B},
    {"minimum", 1, 1, 0x8007},
    {"maximum (Direct3D numbering)", 1, 1, 5},
    // A blend factor's red, green and blue take its alpha.
    {"blend factor", 0x8001, 0, 0x8006, 0x80FF0000},
    {"inverse blend factor", 1, 15, 0x8006, 0x40000000},
};

class Blending : public DeviceTest {
 protected:
  void SetUp() override { target_ = vulkan_test::LinearSurface(Heap(), 16, 16); }
  uint32_t Drawn(const gpu::State& s) {
    ClearColor(target_, kDestination);
    gpu::State draw = s;
    Rectangle(draw, 0, 0, 4, 4, kSource);
    Draw(draw);
    return Lock(target_)[16 + 1];
  }
  gpu::Surface target_;
};

TEST_F(Blending, EachFactorAndEquationGivesItsFormulasColour) {
  for (const BlendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gpu::State s = DrawState(target_);
    s.Method(0x304) = 1;
    s.Method(0x344) = c.source;
    s.Method(0x348) = c.destination;
    s.Method(0x350) = c.equation;
    s.Method(0x34C) = c.blend_color;
    const Color src = Channels(kSource), dst = Channels(kDestination);
    Color k = Channels(c.blend_color);
    k[0] = k[1] = k[2] = k[3];
    const uint32_t got = Drawn(s);
    for (int ch = 0; ch < 4; ++ch) {
      const float a = src[ch] * Factor(c.source, ch, src, dst, k);
      const float b = dst[ch] * Factor(c.destination, ch, src, dst, k);
      float v = a + b;
      if (c.equation == 0x800A || c.equation == 2) v = a - b;
      if (c.equation == 0x800B || c.equation == 3) v = b - a;
      if (c.equation == 0x8007 || c.equation == 4) v = std::min(src[ch], dst[ch]);
      if (c.equation == 0x8008 || c.equation == 5) v = std::max(src[ch], dst[ch]);
      const int want = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      const int shift = ch == 3 ? 24 : 16 - 8 * ch;
      EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - want), 1)
          << "channel "
          << "RGBA"[ch] << " of " << std::hex << got;
    }
  }
}

// A mask below 16 is the host's own (red 1, green 2, blue 4, alpha 8); above,
// one byte a channel: alpha, red, green, blue from the top.
TEST_F(Blending, TheWriteMaskKeepsTheChannelsItLeavesOut) {
  const struct {
    uint32_t mask, want;
  } cases[] = {
      {0x0F, kSource},
      {0x00010001, (kDestination & 0xFF00FF00) | (kSource & 0x00FF00FF)},
      {0x01000100, (kDestination & 0x00FF00FF) | (kSource & 0xFF00FF00)},
      {0x08 | 0x02, (kDestination & 0x00FF00FF) | (kSource & 0xFF00FF00)},
      {0, kDestination},
  };
  for (const auto& c : cases) {
    gpu::State s = DrawState(target_);
    s.Method(0x358) = c.mask;
    EXPECT_EQ(Drawn(s), c.want) << std::hex << "mask " << c.mask;
  }
}

}  // namespace
}  // namespace d3d12_device_test
