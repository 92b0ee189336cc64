// Every guest texture format, sampled on the device: a 4x4 texture whose
// texels hold one value but at two places, (3, 0) and (1, 2), drawn one
// texel a pixel with point filtering into an A8R8G8B8 target and read back.
// The two places tell the swizzled order and the row pitch apart from a
// plain one; the expected colours are the formats' own decoding rules, by
// hand. Then a cube texture's six faces and a volume's two slices.
#include "tests/d3d12/windows/device_fixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/cpu/guest_memory.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kBlack = 0xFF000000;

struct FormatCase {
  const char* name;
  unsigned codes[2];        // the swizzled and the linear code of one decoding (0: none)
  unsigned bytes;           // per texel
  uint32_t a, b;            // the two texel values, as the guest stores them
  uint32_t want_a, want_b;  // their colours, 0xAARRGGBB
};

const FormatCase kFormats[] = {
    {"L8", {0x00, 0x13}, 1, 0x00, 0x80, 0xFF000000, 0xFF808080},
    {"AL8", {0x01, 0x1B}, 1, 0x40, 0xC0, 0x40404040, 0xC0C0C0C0},
    {"A1R5G5B5", {0x02, 0x10}, 2, 0x7C00, 0x83E0, 0x00FF0000, 0xFF00FF00},
    // expand5(16) = 16 << 3 | 16 >> 2 = 0x84
    {"X1R5G5B5", {0x03, 0x1C}, 2, 0x001F, 0xC210, 0xFF0000FF, 0xFF848484},
    {"A4R4G4B4", {0x04, 0x1D}, 2, 0xF00F, 0x1234, 0xFF0000FF, 0x11223344},
    // expand6(32) = 32 << 2 | 32 >> 4 = 0x82
    {"R5G6B5", {0x05, 0x11}, 2, 0xF800, 0x8410, 0xFFFF0000, 0xFF848284},
    {"A8R8G8B8", {0x06, 0x12}, 4, 0x80112233, 0x01FEDCBA, 0x80112233, 0x01FEDCBA},
    {"X8R8G8B8", {0x07, 0x1E}, 4, 0x00112233, 0x7FABCDEF, 0xFF112233, 0xFFABCDEF},
    // Without a palette, an index reads as grey.
    {"P8", {0x0B, 0}, 1, 0x03, 0xC8, 0xFF030303, 0xFFC8C8C8},
    {"R8B8", {0x29, 0x16}, 2, 0x3412, 0x0FF0, 0x34341212, 0x0F0FF0F0},
    {"G8B8/V8U8", {0x28, 0x17}, 2, 0x3412, 0x0FF0, 0x34123412, 0x0FF00FF0},
    {"A8", {0x19, 0x1F}, 1, 0x40, 0xC0, 0x40FFFFFF, 0xC0FFFFFF},
    {"A8L8", {0x1A, 0x20}, 2, 0x8040, 0x10F0, 0x80404040, 0x10F0F0F0},
    {"L6V5U5", {0x27, 0x37}, 2, 0xFC00, 0x03FF, 0xFF0000FF, 0xFFFFFF00},
    {"L16", {0x32, 0x35}, 2, 0x80FF, 0x1234, 0xFF808080, 0xFF121212},
    {"V16U16", {0x33, 0x36}, 4, 0x11223344, 0xAABBCCDD, 0xFF331100, 0xFFCCAA00},
    {"R5G5B5A1", {0x38, 0x3D}, 2, 0xF801, 0x003E, 0xFFFF0000, 0x000000FF},
    {"R4G4B4A4", {0x39, 0x3E}, 2, 0x1234, 0xF00F, 0x44112233, 0xFFFF0000},
    {"A8B8G8R8", {0x3A, 0x3F}, 4, 0x80112233, 0x01FEDCBA, 0x80332211, 0x01BADCFE},
    {"B8G8R8A8", {0x3B, 0x40}, 4, 0x80112233, 0x01FEDCBA, 0x33221180, 0xBADCFE01},
    {"R8G8B8A8", {0x3C, 0x41}, 4, 0x80112233, 0x01FEDCBA, 0x33801122, 0xBA01FEDC},
};

bool IsB(uint32_t x, uint32_t y) {
  return (x == 3 && y == 0) || (x == 1 && y == 2);
}

// The console's order of a 4x4 level: x and y take the index bits in turn,
// x first.
uint32_t Swizzled4x4(uint32_t x, uint32_t y) {
  return (x & 1) | (y & 1) << 1 | (x & 2) << 1 | (y & 2) << 2;
}

class TextureFormats : public DeviceTest {
 protected:
  void SetUp() override { target_ = vulkan_test::LinearSurface(Heap(), 16, 16); }
  // Draws the 4x4 texture at (0, 0) one texel a pixel; the 16 colours read back.
  std::vector<uint32_t> Sampled(uint32_t texture, bool linear, uint32_t palette = 0) {
    ClearColor(target_, 0);
    gpu::State s = DrawState(target_, {}, texture, palette);
    // Linear textures are addressed in texels.
    const float extent = linear ? 4.0f : 1.0f;
    Rectangle(s, 0, 0, 4, 4, 0xFFFFFFFF, 0.5f, 0, 0, extent, extent);
    Draw(s);
    const std::vector<uint32_t> all = Lock(target_);
    std::vector<uint32_t> texels;
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x) texels.push_back(all[y * 16 + x]);
    return texels;
  }
  static uint32_t Texels(uint32_t bytes) { return Heap().Alloc(bytes, 256); }
  static void Put(uint32_t at, unsigned bytes, uint32_t value) {
    for (unsigned i = 0; i < bytes; ++i)
      guest::Write8(at + i, static_cast<uint8_t>(value >> 8 * i));
  }
  static void ExpectPattern(const std::vector<uint32_t>& got, uint32_t a, uint32_t b) {
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(got[y * 4 + x], IsB(x, y) ? b : a) << std::hex << "texel " << x << "," << y;
  }

  gpu::Surface target_;
};

TEST_F(TextureFormats, EachFormatDecodesItsTexelsInItsOwnOrder) {
  for (const FormatCase& c : kFormats) {
    for (const bool linear_code : {false, true}) {
      const unsigned code = c.codes[linear_code];
      if (code == 0) continue;
      SCOPED_TRACE(::testing::Message() << c.name << " code " << std::hex << code);
      const uint32_t data = Texels(16 * c.bytes);
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          const uint32_t index = linear_code ? y * 4 + x : Swizzled4x4(x, y);
          Put(data + index * c.bytes, c.bytes, IsB(x, y) ? c.b : c.a);
        }
      ExpectPattern(Sampled(vulkan_test::TextureHeader(Heap(), code, 2, 2, data), linear_code),
                    c.want_a, c.want_b);
    }
  }
}

TEST_F(TextureFormats, APaletteTextureTakesItsEntriesAsStored) {
  const uint32_t data = Texels(16);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) guest::Write8(data + Swizzled4x4(x, y), IsB(x, y) ? 200 : 3);
  const uint32_t entries = Heap().Alloc(1024);
  guest::Write32(entries + 3 * 4, 0x80402010);
  guest::Write32(entries + 200 * 4, 0xFF00FFFF);
  const uint32_t palette = Heap().Alloc(16, 16);
  guest::Write32(palette, 0x30001);  // 256 entries
  guest::Write32(palette + 4, entries);
  ExpectPattern(Sampled(vulkan_test::TextureHeader(Heap(), 0x0B, 2, 2, data), false, palette),
                0x80402010, 0xFF00FFFF);
}

// One 4x4 block each; texels at the two places use index 1, all others 0.
TEST_F(TextureFormats, BlockCompressedFormatsDecodeTheirEndpoints) {
  uint32_t indices = 0;  // two bits a texel, row by row
  uint64_t alpha3 = 0;   // three bits a texel (DXT5)
  uint64_t alpha4 = 0;   // four bits a texel (DXT3): 0xF, or 0x8 at the places
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const uint32_t t = y * 4 + x;
      indices |= (IsB(x, y) ? 1u : 0u) << 2 * t;
      alpha3 |= static_cast<uint64_t>(IsB(x, y) ? 1 : 0) << 3 * t;
      alpha4 |= static_cast<uint64_t>(IsB(x, y) ? 0x8 : 0xF) << 4 * t;
    }
  struct BlockCase {
    const char* name;
    unsigned code;
    uint64_t alpha;  // the DXT3 or DXT5 alpha half
    uint16_t c0, c1;
    uint32_t want_a, want_b;
  };
  const BlockCase cases[] = {
      // c0 > c1: four opaque colours.
      {"DXT1 four colours", 0x0C, 0, 0xF800, 0x001F, 0xFFFF0000, 0xFF0000FF},
      // c0 <= c1: three colours and transparent black at index 3, so
      // index 1 is still c1.
      {"DXT1 three colours", 0x0C, 0, 0x001F, 0x07E0, 0xFF0000FF, 0xFF00FF00},
      {"DXT3", 0x0E, alpha4, 0x07E0, 0x0000, 0xFF00FF00, 0x88000000},
      {"DXT5", 0x0F, 0x20FF | alpha3 << 16, 0xFFFF, 0x0000, 0xFFFFFFFF, 0x20000000},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t data = Texels(16);
    uint32_t at = data;
    if (c.code != 0x0C) {
      guest::Write32(at, static_cast<uint32_t>(c.alpha));
      guest::Write32(at + 4, static_cast<uint32_t>(c.alpha >> 32));
      at += 8;
    }
    guest::Write16(at, c.c0);
    guest::Write16(at + 2, c.c1);
    guest::Write32(at + 4, indices);
    ExpectPattern(Sampled(vulkan_test::TextureHeader(Heap(), c.code, 2, 2, data), false), c.want_a,
                  c.want_b);
  }
  // Index 3 in the three-colour mode is transparent black.
  const uint32_t data = Texels(8);
  guest::Write16(data, 0x001F);
  guest::Write16(data + 2, 0x07E0);
  guest::Write32(data + 4, 0xFFFFFFFF);
  ExpectPattern(Sampled(vulkan_test::TextureHeader(Heap(), 0x0C, 2, 2, data), false), 0, 0);
}

// Two pixels a group, Y0 U Y1 V (YUY2) or U Y0 V Y1 (UYVY), with one U and V
// for the whole texture: R, G and B from the integer conversion.
TEST_F(TextureFormats, YuvGroupsShareTheirChroma) {
  const uint8_t u = 90, v = 240, ya = 81, yb = 145;
  // (298 (Y - 16) + 409 (V - 128) + 128) >> 8 and so on, clamped.
  const uint32_t want_a = 0xFFFF0000, want_b = 0xFFFF4A4A;
  for (const unsigned code : {0x24u, 0x25u}) {
    SCOPED_TRACE(code == 0x24 ? "YUY2" : "UYVY");
    const uint32_t data = Texels(32);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; x += 2) {
        const uint8_t y0 = IsB(x, y) ? yb : ya, y1 = IsB(x + 1, y) ? yb : ya;
        const uint8_t group[2][4] = {{y0, u, y1, v}, {u, y0, v, y1}};
        for (int i = 0; i < 4; ++i) guest::Write8(data + y * 8 + x * 2 + i, group[code - 0x24][i]);
      }
    ExpectPattern(Sampled(vulkan_test::TextureHeader(Heap(), code, 2, 2, data), true), want_a,
                  want_b);
  }
}

// Depth formats are compared, not read: the texture coordinate's z (in the
// format's depth units: 2^16 - 1 for the 16-bit integer ones, else 2^24 - 1)
// against each decoded texel, with the guest's comparison seen from the
// texel's side. Texels A decode to about 0.25 (F16: 2^-7 / 511.9375), B to
// 0.75 (F16: 1.0); z is 0.5.
TEST_F(TextureFormats, DepthTexturesCompareTheirDecodedTexels) {
  const struct {
    const char* name;
    unsigned codes[2];
    uint32_t a, b;
    float units;
  } cases[] = {
      {"D24S8", {0x2A, 0x2E}, 0x40000000, 0xC0000000, 16777215.0f},
      {"D16", {0x2C, 0x30}, 0x4000, 0xC000, 65535.0f},
      {"F24S8", {0x2B, 0x2F}, 0x7D000000, 0x7E800000, 16777215.0f},  // 0.25f and 0.75f, shifted
      {"F16", {0x2D, 0x31}, 0x0000, 0xFFFF, 16777215.0f},
  };
  const struct {
    uint32_t function;
    bool a_passes, b_passes;
  } functions[] = {{4, true, false}, {5, false, true}, {0x203, true, false}};
  for (const auto& c : cases) {
    const unsigned bytes = c.units == 65535.0f || c.codes[0] == 0x2D ? 2 : 4;
    for (const bool linear : {false, true}) {
      const uint32_t data = Texels(16 * bytes);
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
          Put(data + (linear ? y * 4 + x : Swizzled4x4(x, y)) * bytes, bytes,
              IsB(x, y) ? c.b : c.a);
      const uint32_t texture = vulkan_test::TextureHeader(Heap(), c.codes[linear], 2, 2, data);
      for (const auto& f : functions) {
        SCOPED_TRACE(::testing::Message() << c.name << (linear ? " linear" : " swizzled")
                                          << " function " << std::hex << f.function);
        ClearColor(target_, kBlack);
        gpu::State s = DrawState(target_, {}, texture);
        s.render_states[156] = f.function;
        const float extent = linear ? 4.0f : 1.0f;
        Rectangle(s, 0, 0, 4, 4, 0xFFFFFFFF, 0.5f, 0, 0, extent, extent, 0.5f * c.units);
        Draw(s);
        const std::vector<uint32_t> all = Lock(target_);
        for (uint32_t y = 0; y < 4; ++y)
          for (uint32_t x = 0; x < 4; ++x) {
            const bool lit = IsB(x, y) ? f.b_passes : f.a_passes;
            EXPECT_EQ(all[y * 16 + x], lit ? 0xFFFFFFFFu : 0u) << "texel " << x << "," << y;
          }
      }
    }
  }
}

// Six 1x1 faces, each on its own 128 bytes; a rectangle per face samples the
// direction at its centre (+x, -x, +y, -y, +z, -z in turn).
TEST_F(TextureFormats, ACubeTextureShowsEachFaceInItsDirection) {
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                               0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  const uint32_t data = Texels(6 * 128);
  for (uint32_t f = 0; f < 6; ++f) guest::Write32(data + f * 128, colours[f]);
  const uint32_t cube = vulkan_test::TextureHeader(Heap(), 0x06, 0, 0, data);
  guest::Write32(cube + 12, guest::Read32(cube + 12) | 4);  // six faces
  const float directions[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  ClearColor(target_, 0);
  for (uint32_t f = 0; f < 6; ++f) {
    gpu::State s = DrawState(target_, {}, cube);
    const float* d = directions[f];
    const float x = 2.0f * f;
    const Vertex v[4] = {{x, 0, 0.5f, 0xFFFFFFFF, d[0], d[1], d[2]},
                         {x + 2, 0, 0.5f, 0xFFFFFFFF, d[0], d[1], d[2]},
                         {x, 2, 0.5f, 0xFFFFFFFF, d[0], d[1], d[2]},
                         {x + 2, 2, 0.5f, 0xFFFFFFFF, d[0], d[1], d[2]}};
    Strip(s, v, true);
    Draw(s);
  }
  const std::vector<uint32_t> got = Lock(target_);
  for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(got[2 * f + 16], colours[f]) << "face " << f;
}

// A 4x4x2 volume: its texels interleave x, y and z bits (x0 y0 z x1 y1);
// each slice is drawn at its own w.
TEST_F(TextureFormats, AVolumeTextureKeepsItsSlicesApart) {
  const uint32_t data = Texels(4 * 32);
  auto colour = [](uint32_t x, uint32_t y, uint32_t z) {
    return 0xFF000000u | (x * 0x40 + 0x10) << 16 | (y * 0x40 + 0x10) << 8 | (z ? 0xF0u : 0x0Fu);
  };
  for (uint32_t z = 0; z < 2; ++z)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x) {
        const uint32_t index = (x & 1) | (y & 1) << 1 | z << 2 | (x & 2) << 2 | (y & 2) << 3;
        guest::Write32(data + 4 * index, colour(x, y, z));
      }
  const uint32_t volume = Heap().Alloc(20, 16);
  const uint32_t format = 3u << 4 | 0x06u << 8 | 1u << 16 | 2u << 20 | 2u << 24 | 1u << 28;
  guest::Write32(volume, 0x40000);
  guest::Write32(volume + 4, data);
  guest::Write32(volume + 8, 0);
  guest::Write32(volume + 12, format);
  guest::Write32(volume + 16, 0);
  ClearColor(target_, 0);
  for (uint32_t z = 0; z < 2; ++z) {
    gpu::State s = DrawState(target_, {}, volume);
    Rectangle(s, 4.0f * z, 0, 4, 4, 0xFFFFFFFF, 0.5f, 0, 0, 1, 1, z ? 0.75f : 0.25f);
    Draw(s);
  }
  const std::vector<uint32_t> got = Lock(target_);
  for (uint32_t z = 0; z < 2; ++z)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(got[y * 16 + 4 * z + x], colour(x, y, z)) << x << "," << y << "," << z;
}

}  // namespace
}  // namespace d3d12_device_test
