// Guest texture levels decoded to host texels.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/gpu/texture/swizzle.h"
#include "runtime/gpu/texture/wide.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using gpu_test::FormatWord;
using gpu_test::Shape;
using gpu_test::SizeWord;

class DecodeTest : public gpu_test::ResourceTest {
 protected:
  // Describes `resource` and decodes one level of one face.
  Bytes Decode(uint32_t resource, unsigned level = 0, unsigned face = 0,
               const unsigned* palette = nullptr) {
    gpu::TextureDesc desc;
    EXPECT_TRUE(gpu::Describe(resource, desc));
    Bytes out;
    EXPECT_TRUE(gpu::DecodeLevel(desc, level, face, guest::Host(desc.data), palette, out, pitch_));
    return out;
  }
  // One texel of format `code` holding `in`, as a 1x1 texture.
  Bytes DecodeTexel(unsigned code, std::initializer_list<uint8_t> in) {
    const uint32_t data = Alloc(4);
    uint32_t a = data;
    for (uint8_t b : in) guest::Write8(a++, b);
    return Decode(Header(data, FormatWord({code, 0, 0})));
  }
  static float FloatAt(const Bytes& out, size_t i) {
    float f;
    std::memcpy(&f, out.data() + 4 * i, 4);
    return f;
  }
  unsigned pitch_ = 0;
};

TEST_F(DecodeTest, EveryColorFormatBecomesBlueGreenRedAlpha) {
  struct Case {
    unsigned code;
    std::initializer_list<uint8_t> in;
    Bytes out;
  };
  // 16-bit inputs: 0xFE01 = 1 11111 10000 00001; 0xFC00 = 11111 100000 00000;
  // 0x1234 = nibbles 1 2 3 4; 0xFC03 = 11111 10000 00001 1.
  const Case cases[] = {
      {0x00, {0x40}, {0x40, 0x40, 0x40, 0xFF}},           // L8
      {0x13, {0x40}, {0x40, 0x40, 0x40, 0xFF}},           // LIN_L8
      {0x01, {0x40}, {0x40, 0x40, 0x40, 0x40}},           // AL8
      {0x1B, {0x40}, {0x40, 0x40, 0x40, 0x40}},           // LIN_AL8
      {0x02, {0x01, 0xFE}, {0x08, 0x84, 0xFF, 0xFF}},     // A1R5G5B5
      {0x10, {0x01, 0x7E}, {0x08, 0x84, 0xFF, 0x00}},     // LIN_A1R5G5B5, alpha clear
      {0x03, {0x01, 0x7E}, {0x08, 0x84, 0xFF, 0xFF}},     // X1R5G5B5
      {0x1C, {0x01, 0xFE}, {0x08, 0x84, 0xFF, 0xFF}},     // LIN_X1R5G5B5
      {0x04, {0x34, 0x12}, {0x44, 0x33, 0x22, 0x11}},     // A4R4G4B4
      {0x1D, {0x34, 0x12}, {0x44, 0x33, 0x22, 0x11}},     // LIN_A4R4G4B4
      {0x05, {0x00, 0xFC}, {0x00, 0x82, 0xFF, 0xFF}},     // R5G6B5
      {0x11, {0x00, 0xFC}, {0x00, 0x82, 0xFF, 0xFF}},     // LIN_R5G6B5
      {0x06, {1, 2, 3, 4}, {1, 2, 3, 4}},                 // A8R8G8B8
      {0x12, {1, 2, 3, 4}, {1, 2, 3, 4}},                 // LIN_A8R8G8B8
      {0x07, {1, 2, 3, 4}, {1, 2, 3, 0xFF}},              // X8R8G8B8
      {0x1E, {1, 2, 3, 4}, {1, 2, 3, 0xFF}},              // LIN_X8R8G8B8
      {0x0B, {0x40}, {0x40, 0x40, 0x40, 0xFF}},           // P8 without a palette
      {0x16, {1, 2}, {1, 1, 2, 2}},                       // LIN_R8B8
      {0x29, {1, 2}, {1, 1, 2, 2}},                       // R8B8
      {0x17, {1, 2}, {1, 2, 1, 2}},                       // LIN_G8B8
      {0x28, {1, 2}, {1, 2, 1, 2}},                       // V8U8
      {0x19, {0x40}, {0xFF, 0xFF, 0xFF, 0x40}},           // A8
      {0x1F, {0x40}, {0xFF, 0xFF, 0xFF, 0x40}},           // LIN_A8
      {0x1A, {1, 2}, {1, 1, 1, 2}},                       // A8L8
      {0x20, {1, 2}, {1, 1, 1, 2}},                       // LIN_A8L8
      {0x27, {0x01, 0xFE}, {0xFF, 0x84, 0x08, 0xFF}},     // L6V5U5
      {0x37, {0x01, 0xFE}, {0xFF, 0x84, 0x08, 0xFF}},     // LIN_L6V5U5
      {0x32, {0x11, 0x22}, {0x22, 0x22, 0x22, 0xFF}},     // L16
      {0x35, {0x11, 0x22}, {0x22, 0x22, 0x22, 0xFF}},     // LIN_L16
      {0x33, {1, 2, 3, 4}, {0, 4, 2, 0xFF}},              // V16U16
      {0x36, {1, 2, 3, 4}, {0, 4, 2, 0xFF}},              // LIN_V16U16
      {0x38, {0x03, 0xFC}, {0x08, 0x84, 0xFF, 0xFF}},     // R5G5B5A1
      {0x3D, {0x02, 0xFC}, {0x08, 0x84, 0xFF, 0x00}},     // LIN_R5G5B5A1, alpha clear
      {0x39, {0x34, 0x12}, {0x33, 0x22, 0x11, 0x44}},     // R4G4B4A4
      {0x3E, {0x34, 0x12}, {0x33, 0x22, 0x11, 0x44}},     // LIN_R4G4B4A4
      {0x3A, {1, 2, 3, 4}, {3, 2, 1, 4}},                 // A8B8G8R8
      {0x3F, {1, 2, 3, 4}, {3, 2, 1, 4}},                 // LIN_A8B8G8R8
      {0x3B, {1, 2, 3, 4}, {4, 3, 2, 1}},                 // B8G8R8A8
      {0x40, {1, 2, 3, 4}, {4, 3, 2, 1}},                 // LIN_B8G8R8A8
      {0x3C, {1, 2, 3, 4}, {2, 3, 4, 1}},                 // R8G8B8A8
      {0x41, {1, 2, 3, 4}, {2, 3, 4, 1}},                 // LIN_R8G8B8A8
      {0x08, {0x40, 1, 2, 3}, {0x40, 0x40, 0x40, 0xFF}},  // no record: read as L8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTexel(c.code, c.in), c.out) << "code 0x" << std::hex << c.code;
    EXPECT_EQ(pitch_, 4u);
  }
}

TEST_F(DecodeTest, DepthFormatsBecomeFloats) {
  struct Case {
    unsigned code;
    uint32_t value;
    float depth;
  };
  const Case cases[] = {
      {gpu::kFormatD24S8, 0xFFFFFF55, 1.0f},
      {gpu::kFormatLinD24S8, 0x80000000, static_cast<float>(0x800000 / 16777215.0)},
      {gpu::kFormatF24S8, 0x7F0000AB, 1.0f},  // 1.0f's upper 24 bits, stencil ignored
      {gpu::kFormatLinF24S8, 0x7E000000, 0.5f},
      {gpu::kFormatD16, 0xFFFF, 1.0f},
      {gpu::kFormatLinD16, 0x8000, static_cast<float>(32768 / 65535.0)},
      {gpu::kFormatF16, 0xFFFF, 1.0f},
      {gpu::kFormatLinF16, 0, std::ldexp(1.0f, -7) / 511.9375f},  // not 0
  };
  for (const Case& c : cases) {
    const uint32_t data = Alloc(4);
    guest::Write32(data, c.value);
    const Bytes out = Decode(Header(data, FormatWord({c.code, 0, 0})));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(FloatAt(out, 0), c.depth) << "code 0x" << std::hex << c.code;
  }
}

TEST_F(DecodeTest, DepthTexelsAreFoundInTheirLayout) {
  // 4x2 D16, swizzled: x owns index bits 0 and 2, y bit 1; (3, 1) is index 7.
  const uint32_t data = Alloc(16);
  guest::Write16(data + 14, 0xFFFF);
  Bytes out = Decode(Header(data, FormatWord({gpu::kFormatD16, 2, 1})));
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(pitch_, 16u);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(FloatAt(out, i), i == 7 ? 1.0f : 0.0f) << i;

  // 2x2 LIN_D24S8 at pitch 64: (1, 1) lies at 64 + 4.
  const uint32_t rows = Alloc(128);
  guest::Write32(rows + 68, 0xFFFFFF00);
  out = Decode(Header(rows, FormatWord({gpu::kFormatLinD24S8, 0, 0}), SizeWord(2, 2, 64)));
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(FloatAt(out, 3), 1.0f);
  EXPECT_EQ(FloatAt(out, 1), 0.0f);
}

TEST_F(DecodeTest, SwizzledLevelIsReadInSwizzledOrder) {
  // Texel (x, y) of a 64x4 A8R8G8B8 level holds x | y << 8 | 0xA5 << 16.
  const uint32_t data = Alloc(64 * 4 * 4);
  guest::Write32(data + 108, 5 | 3 << 8 | 0xA5 << 16);  // (5, 3) at index 27
  guest::Write32(data + 4, 1 | 0 << 8 | 0xA5 << 16);    // (1, 0) at index 1
  guest::Write32(data + 8, 0 | 1 << 8 | 0xA5 << 16);    // (0, 1) at index 2
  guest::Write32(data + 64, 4 | 0 << 8 | 0xA5 << 16);   // (4, 0) at index 16
  const Bytes out = Decode(Header(data, FormatWord({gpu::kFormatA8R8G8B8, 6, 2})));
  ASSERT_EQ(out.size(), 64u * 4 * 4);
  EXPECT_EQ(pitch_, 256u);
  auto at = [&](unsigned x, unsigned y) {
    uint32_t v;
    std::memcpy(&v, out.data() + (y * 64 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(at(5, 3), 5u | 3 << 8 | 0xA5 << 16);
  EXPECT_EQ(at(1, 0), 1u | 0xA5 << 16);
  EXPECT_EQ(at(0, 1), 1u << 8 | 0xA5 << 16);
  EXPECT_EQ(at(4, 0), 4u | 0xA5 << 16);
}

TEST_F(DecodeTest, EveryTexelOfASwizzledLevelLandsInItsPlace) {
  // Texel i of the source holds 0xAB000000 | i. 6x6 is no level a header can
  // describe (its order is that of 8x8) but a hand-made description may be.
  const uint32_t data = Alloc(128 * 64 * 4);
  for (uint32_t i = 0; i < 128 * 64; ++i) guest::Write32(data + 4 * i, 0xAB000000 | i);
  for (auto [w, h] : {std::pair{6u, 6u}, {64u, 64u}, {128u, 32u}, {8u, 64u}, {2u, 16u}}) {
    gpu::TextureDesc desc;
    desc.data = data;
    desc.format = gpu::kFormatA8R8G8B8;
    desc.width = w;
    desc.height = h;
    desc.depth = desc.levels = 1;
    Bytes out;
    ASSERT_TRUE(gpu::DecodeLevel(desc, 0, 0, guest::Host(data), nullptr, out, pitch_));
    ASSERT_EQ(out.size(), w * h * 4);
    const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(w, h, 1);
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, out.data() + (y * w + x) * 4, 4);
        wrong += v != (0xAB000000 | gpu::SwizzleIndex(m, x, y));
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h;
  }
}

// The texel table and the swizzled order written out once more, plainly, to
// check whole levels of every colour format against.
namespace reference {

uint8_t E5(uint32_t v) {
  v &= 31;
  return static_cast<uint8_t>(v << 3 | v >> 2);
}
uint8_t E6(uint32_t v) {
  v &= 63;
  return static_cast<uint8_t>(v << 2 | v >> 4);
}
uint8_t E4(uint32_t v) {
  return static_cast<uint8_t>((v & 15) * 17);
}

// Blue, green, red, alpha of one texel whose bytes are b.
std::array<uint8_t, 4> Texel(unsigned code, const uint8_t* b) {
  const uint32_t v = b[0] | b[1] << 8;
  switch (code) {
    case 0x01:
    case 0x1B:
      return {b[0], b[0], b[0], b[0]};
    case 0x02:
    case 0x10:
      return {E5(v), E5(v >> 5), E5(v >> 10), uint8_t(v & 0x8000 ? 255 : 0)};
    case 0x03:
    case 0x1C:
      return {E5(v), E5(v >> 5), E5(v >> 10), 255};
    case 0x04:
    case 0x1D:
      return {E4(v), E4(v >> 4), E4(v >> 8), E4(v >> 12)};
    case 0x05:
    case 0x11:
      return {E5(v), E6(v >> 5), E5(v >> 11), 255};
    case 0x06:
    case 0x12:
      return {b[0], b[1], b[2], b[3]};
    case 0x07:
    case 0x1E:
      return {b[0], b[1], b[2], 255};
    case 0x16:
    case 0x29:
      return {b[0], b[0], b[1], b[1]};
    case 0x17:
    case 0x28:
      return {b[0], b[1], b[0], b[1]};
    case 0x19:
    case 0x1F:
      return {255, 255, 255, b[0]};
    case 0x1A:
    case 0x20:
      return {b[0], b[0], b[0], b[1]};
    case 0x27:
    case 0x37:
      return {E6(v >> 10), E5(v >> 5), E5(v), 255};
    case 0x32:
    case 0x35:
      return {b[1], b[1], b[1], 255};
    case 0x33:
    case 0x36:
      return {0, b[3], b[1], 255};
    case 0x38:
    case 0x3D:
      return {E5(v >> 1), E5(v >> 6), E5(v >> 11), uint8_t(v & 1 ? 255 : 0)};
    case 0x39:
    case 0x3E:
      return {E4(v >> 4), E4(v >> 8), E4(v >> 12), E4(v)};
    case 0x3A:
    case 0x3F:
      return {b[2], b[1], b[0], b[3]};
    case 0x3B:
    case 0x40:
      return {b[3], b[2], b[1], b[0]};
    case 0x3C:
    case 0x41:
      return {b[1], b[2], b[3], b[0]};
    default:
      return {b[0], b[0], b[0], 255};
  }
}

unsigned BytesPerTexel(unsigned code) {
  switch (code) {
    case 0x00:
    case 0x01:
    case 0x0B:
    case 0x13:
    case 0x19:
    case 0x1B:
    case 0x1F:
      return 1;
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x12:
    case 0x1E:
    case 0x33:
    case 0x36:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3F:
    case 0x40:
    case 0x41:
      return 4;
    default:
      return 2;
  }
}

// Index bits handed out in steps: one to x, one to y, one to z, each while
// its dimension still has bits.
uint32_t Index(uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t h, uint32_t d) {
  auto bits = [](uint32_t n) {
    uint32_t b = 0;
    while ((1u << b) < n) ++b;
    return b;
  };
  const uint32_t lw = bits(w), lh = bits(h), ld = bits(d);
  uint32_t index = 0, bit = 0;
  for (uint32_t s = 0; s < lw || s < lh || s < ld; ++s) {
    if (s < lw) index |= ((x >> s) & 1) << bit++;
    if (s < lh) index |= ((y >> s) & 1) << bit++;
    if (s < ld) index |= ((z >> s) & 1) << bit++;
  }
  return index;
}

}  // namespace reference

// The AVX2 forms where the processor has them, or SSE2 alone.
struct WideForms {
  explicit WideForms(bool allow) : available(gpu::texel::AllowWide(allow)) {}
  ~WideForms() { gpu::texel::AllowWide(true); }
  const bool available;
};

class WholeLevelTest : public DecodeTest {
 protected:
  void MatchTheTexelTable() {
    // Noise in every byte, so each field of each texel is exercised.
    constexpr uint32_t kBytes = 64 * 64 * 4 * 4;
    const uint32_t data = Alloc(kBytes);
    uint32_t seed = 0x2545F491;
    for (uint32_t i = 0; i < kBytes; ++i) {
      seed = seed * 1103515245 + 12345;
      guest::Write8(data + i, static_cast<uint8_t>(seed >> 16));
    }
    const unsigned codes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x10,
                              0x11, 0x12, 0x13, 0x16, 0x17, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
                              0x1F, 0x20, 0x27, 0x28, 0x29, 0x32, 0x33, 0x35, 0x36, 0x37, 0x38,
                              0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41};
    struct Layout {
      uint32_t w, h, d;
      bool linear;
    };
    // Swizzled: whole tiles, tiles with a wide or tall remainder of x or y
    // bits, levels narrower than a tile, a volume, hand-made sizes of no power
    // of two; linear: rows of odd lengths at a wider pitch.
    const Layout layouts[] = {{1, 1, 1, false},   {2, 2, 1, false},   {4, 4, 1, false},
                              {64, 64, 1, false}, {128, 8, 1, false}, {4, 128, 1, false},
                              {2, 64, 1, false},  {64, 2, 1, false},  {8, 8, 4, false},
                              {12, 20, 1, false}, {6, 6, 1, false},   {33, 7, 1, true},
                              {64, 16, 1, true}};
    for (unsigned code : codes) {
      const unsigned bpp = reference::BytesPerTexel(code);
      for (const Layout& l : layouts) {
        gpu::TextureDesc desc;
        desc.data = data;
        desc.format = code;
        desc.width = l.w;
        desc.height = l.h;
        desc.depth = l.d;
        desc.levels = 1;
        desc.linear = l.linear;
        desc.pitch = l.linear ? (l.w * bpp + 63) / 64 * 64 + 64 : l.w * bpp;
        Bytes out;
        ASSERT_TRUE(gpu::DecodeLevel(desc, 0, 0, guest::Host(data), nullptr, out, pitch_));
        ASSERT_EQ(out.size(), size_t{l.w} * l.h * l.d * 4);
        int wrong = 0;
        for (uint32_t z = 0; z < l.d; ++z)
          for (uint32_t y = 0; y < l.h; ++y)
            for (uint32_t x = 0; x < l.w; ++x) {
              const uint32_t at = l.linear ? y * desc.pitch + x * bpp
                                           : reference::Index(x, y, z, l.w, l.h, l.d) * bpp;
              const auto want = reference::Texel(code, guest::Host(data + at));
              const size_t o = ((size_t{z} * l.h + y) * l.w + x) * 4;
              wrong += !std::equal(want.begin(), want.end(), out.begin() + o);
            }
        EXPECT_EQ(wrong, 0) << "code 0x" << std::hex << code << std::dec << " " << l.w << "x" << l.h
                            << "x" << l.d << (l.linear ? " linear" : " swizzled");
      }
    }
  }
};

TEST_F(WholeLevelTest, EveryColorFormatMatchesTheTexelTable) {
  WideForms sse2_only(false);
  MatchTheTexelTable();
}

TEST_F(WholeLevelTest, EveryColorFormatMatchesTheTexelTableInWideRegisters) {
  WideForms wide(true);
  if (!wide.available) GTEST_SKIP() << "no AVX2 here";
  MatchTheTexelTable();
}

TEST_F(DecodeTest, LowerLevelsAndCubeFacesComeFromTheirOffsets) {
  // 4x4 A8R8G8B8 cube, 3 levels: 64 + 16 + 4 bytes, so faces lie 128 apart.
  const uint32_t data = Alloc(6 * 128);
  guest::Write32(data + 2 * 128 + 64, 0x11223344);       // face 2, level 1, (0, 0)
  guest::Write32(data + 2 * 128 + 64 + 12, 0x55667788);  // face 2, level 1, (1, 1)
  guest::Write32(data + 5 * 128 + 80, 0x99AABBCC);       // face 5, level 2
  const uint32_t resource = Header(data, FormatWord({gpu::kFormatA8R8G8B8, 2, 2, 0, 3, true}));
  Bytes out = Decode(resource, 1, 2);
  EXPECT_EQ(pitch_, 8u);
  EXPECT_EQ(out, (Bytes{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x77, 0x66, 0x55}));
  out = Decode(resource, 2, 5);
  EXPECT_EQ(out, (Bytes{0xCC, 0xBB, 0xAA, 0x99}));
}

TEST_F(DecodeTest, TwoByTwoDxt1LevelIsOneBlock) {
  // 8x8 DXT1 with 4 levels: blocks of 32, 8, 8 and 8 bytes.
  const uint32_t data = Alloc(56);
  for (uint32_t i = 0; i < 56; ++i) guest::Write8(data + i, static_cast<uint8_t>(i));
  const uint32_t resource = Header(data, FormatWord({gpu::kFormatDxt1, 3, 3, 0, 4}));
  Bytes out = Decode(resource, 2);
  EXPECT_EQ(pitch_, 8u);
  EXPECT_EQ(out, (Bytes{40, 41, 42, 43, 44, 45, 46, 47}));
  out = Decode(resource, 0);
  EXPECT_EQ(pitch_, 16u);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[31], 31);

  // DXT3/DXT5 blocks are 16 bytes; a 1x1 level still takes one.
  Decode(Header(data, FormatWord({gpu::kFormatDxt5, 0, 0})));
  EXPECT_EQ(pitch_, 16u);
}

TEST_F(DecodeTest, PaletteSelectsWordsAsStored) {
  unsigned palette[256] = {};
  palette[1] = 0x80FF0000;  // A8R8G8B8 red, half alpha
  palette[2] = 0xFF00FF00;
  palette[255] = 0x01020304;
  // 2x2 P8, swizzled: indices in order (0,0) (1,0) (0,1) (1,1).
  const uint32_t data = Alloc(4);
  guest::WriteBytes(data, "\x01\x02\xFF\x00", 4);
  const uint32_t resource = Header(data, FormatWord({gpu::kFormatP8, 1, 1}));
  EXPECT_EQ(Decode(resource, 0, 0, palette),
            (Bytes{0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(resource),
            (Bytes{1, 1, 1, 0xFF, 2, 2, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF}))
      << "grey from the index without a palette";
  // A P8 surface with an explicit size still takes its palette.
  const uint32_t linear = Header(data, FormatWord({gpu::kFormatP8, 0, 0}), SizeWord(2, 1, 64));
  EXPECT_EQ(Decode(linear, 0, 0, palette), (Bytes{0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF}));
}

TEST_F(DecodeTest, YuvGroupsShareTheirChroma) {
  // 3x2 YUY2 (odd width): group 0 = white and black, group 1 = red and unused.
  const uint32_t data = Alloc(2 * 64);
  const uint8_t row0[] = {235, 128, 16, 128, 81, 90, 200, 240};  // Y0 U Y1 V
  guest::WriteBytes(data, row0, 8);
  guest::WriteBytes(data + 64, row0, 8);
  const Bytes white = {255, 255, 255, 255}, black = {0, 0, 0, 255}, red = {0, 0, 255, 255};
  Bytes expected;
  for (int row = 0; row < 2; ++row)
    for (const Bytes* px : {&white, &black, &red})
      expected.insert(expected.end(), px->begin(), px->end());

  Bytes out = Decode(Header(data, FormatWord({gpu::kFormatYuy2, 0, 0}), SizeWord(3, 2, 64)));
  EXPECT_EQ(pitch_, 12u);
  EXPECT_EQ(out, expected) << "3 pixels a row, the last from Y0 of the second group";

  const uint8_t uyvy[] = {128, 235, 128, 16, 90, 81, 240, 200};  // U Y0 V Y1
  guest::WriteBytes(data, uyvy, 8);
  guest::WriteBytes(data + 64, uyvy, 8);
  out = Decode(Header(data, FormatWord({gpu::kFormatUyvy, 0, 0}), SizeWord(3, 2, 64)));
  EXPECT_EQ(out, expected);
}

TEST_F(DecodeTest, ReusedBufferIsResizedExactly) {
  const uint32_t data = Alloc(64 * 64 * 4);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(Header(data, FormatWord({gpu::kFormatA8R8G8B8, 6, 6, 0, 7})), desc));
  Bytes out(1 << 20, 0xEE);
  unsigned pitch = 0;
  for (unsigned level = 0; level < 7; ++level) {
    ASSERT_TRUE(gpu::DecodeLevel(desc, level, 0, guest::Host(data), nullptr, out, pitch));
    EXPECT_EQ(out.size(), (64u >> level) * (64u >> level) * 4);
    EXPECT_EQ(pitch, (64u >> level) * 4);
  }
}

TEST_F(DecodeTest, LevelRunningPast4GbIsRefusedBeforeReading) {
  gpu::TextureDesc desc;
  desc.data = 0xFFFFFF00;  // in the last page of the window, never committed
  desc.format = gpu::kFormatA8R8G8B8;
  desc.width = desc.height = 64;
  desc.depth = desc.levels = 1;
  Bytes out(16, 1);
  unsigned pitch = 99;
  EXPECT_FALSE(gpu::DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, out, pitch));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pitch, 0u);
  desc.format = gpu::kFormatDxt1;
  EXPECT_FALSE(gpu::DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, out, pitch));
  EXPECT_EQ(gpu_test::LogCount("gpu: texture decode: guest range"), 1);
}

}  // namespace
