#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/gpu/texture/swizzle.h"
#include "tests/vulkan/renderer_fixture.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

using Uvw = std::array<float, 3>;

constexpr uint32_t kFormatArgb = 0x06;  // swizzled A8R8G8B8

// A texel naming its face (or slice), column and row in its colour.
uint32_t Marked(uint32_t face, uint32_t x, uint32_t y) {
  return 0xFF000000u | (20 + 40 * face) << 16 | (20 + 60 * x) << 8 | (20 + 60 * y);
}

// The direction that samples cube face `face` at (s, t), both in 0..1, by
// the face selection Direct3D and Vulkan share: faces +X, -X, +Y, -Y, +Z,
// -Z, with s along sc / |ma| and t along tc / |ma|.
Uvw CubeDirection(unsigned face, float s, float t) {
  const float sc = 2 * s - 1, tc = 2 * t - 1;
  switch (face) {
    case 0:
      return {1, -tc, -sc};  // sc = -z, tc = -y
    case 1:
      return {-1, -tc, sc};  // sc = z, tc = -y
    case 2:
      return {sc, 1, tc};  // sc = x, tc = z
    case 3:
      return {sc, -1, -tc};  // sc = x, tc = -z
    case 4:
      return {sc, -tc, 1};  // sc = x, tc = -y
    default:
      return {-sc, -tc, -1};  // sc = -x, tc = -y
  }
}

// Texel (x, y) of one decoded face or slice (`slice` of `w` x `h`) as 0xAARRGGBB.
uint32_t DecodedTexel(const std::vector<unsigned char>& texels, uint32_t w, uint32_t h, uint32_t x,
                      uint32_t y, uint32_t slice = 0) {
  uint32_t v = 0;
  std::memcpy(&v, texels.data() + 4 * ((slice * h + y) * w + x), 4);
  return v;
}

class Textures : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    r_ = Make(Offscreen());
    target_ = LinearSurface(*heap_, 640, 480);
  }
  void TearDown() override {
    r_.reset();
    RendererTest::TearDown();
  }
  // A quad sampling `texture` (with `palette`) into the target.
  void DrawWith(uint32_t texture, uint32_t palette = 0, gpu::Surface target = {}) {
    gpu::State s = BaseState(target.resource ? target : target_, {});
    ScreenQuad(s, *heap_, 10, 10, 100, 100, 0xFFFFFFFF);
    ModulateStage0(s, texture, palette);
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  }
  // A quad sampling `texture` at the corners' coordinates.
  void DrawUvw(uint32_t texture, float x, float y, const std::array<Uvw, 4>& uvw) {
    gpu::State s = BaseState(target_, {});
    ScreenQuadUvw(s, *heap_, x, y, 32, 32, 0xFFFFFFFF, uvw);
    ModulateStage0(s, texture);
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
  }
  // The window as large as the target, so that each window pixel is one
  // target pixel.
  void ShowTargetOneToOne() {
    r_.reset();
    Options o = Offscreen();
    o.width = 640;
    o.height = 480;
    r_ = Make(o);
    r_->Clear(BaseState(target_, {}), 0, nullptr, 0xF0, 0xFF000000, 1, 0);
  }
  // A swizzled 4x4x4 A8R8G8B8 volume of Marked texels, slice z as face z.
  uint32_t MarkedVolume() {
    const uint32_t data = heap_->Alloc(4 * 4 * 4 * 4);
    const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(4, 4, 4);
    for (uint32_t z = 0; z < 4; ++z)
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
          guest::Write32(data + 4 * gpu::SwizzleIndex(m, x, y, z), Marked(z, x, y));
    return TextureHeader(*heap_, {kFormatArgb, 2, 2, 2, false, true}, data);
  }
  static uint32_t DataOf(uint32_t resource) { return guest::Read32(resource + 4); }

  std::unique_ptr<VulkanBackend> r_;
  gpu::Surface target_;
};

TEST_F(Textures, CheckedOncePerPresentAndUploadedOnlyWhenDirty) {
  const uint32_t t = SwizzledChecker(*heap_);
  DrawWith(t);
  DrawWith(t);
  EXPECT_EQ(r_->counters().texture_hashes, 1u);
  EXPECT_EQ(r_->counters().texture_uploads, 1u);
  r_->Present(target_);
  DrawWith(t);
  EXPECT_EQ(r_->counters().texture_hashes, 2u);
  EXPECT_EQ(r_->counters().texture_uploads, 1u);
  r_->Present(target_);
  // The CPU wrote the same bytes again: a new epoch uploads them anyway.
  gpu::MarkDirty(t);
  DrawWith(t);
  EXPECT_EQ(r_->counters().texture_uploads, 2u);
  r_->Present(target_);
  // Changed bytes without a mark are found by the hash.
  guest::Write32(DataOf(t), 0xFF123456);
  DrawWith(t);
  EXPECT_EQ(r_->counters().texture_uploads, 3u);
}

TEST_F(Textures, EachPaletteIsAnEntryOfItsOwn) {
  const uint32_t t = P8Stripes(*heap_);
  const uint32_t p1 = Palette(*heap_, 1), p2 = Palette(*heap_, 2);
  DrawWith(t, p1);
  DrawWith(t, p2);
  const Texture* a = r_->FindTexture(DataOf(t), DataOf(p1));
  const Texture* b = r_->FindTexture(DataOf(t), DataOf(p2));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->view, b->view);
  EXPECT_NE(a->palette_hash, b->palette_hash);
}

TEST_F(Textures, RenderTargetsAreSampledExceptCompressedOnes) {
  const gpu::Surface other = LinearSurface(*heap_, 64, 64);
  r_->Clear(BaseState(other, {}), 0, nullptr, 0xF0, 0xFF00FF00, 1, 0);
  // The target read as a linear texture: its image, no texture entry.
  DrawWith(LinearSurface(*heap_, 64, 64, 0x12, other.data).resource);
  EXPECT_EQ(r_->FindTexture(other.data, 0), nullptr);
  EXPECT_EQ(r_->FindTarget(other, false)->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  // A DXT texture at the same address comes from guest memory.
  DrawWith(TextureHeader(*heap_, 0x0C, 4, 4, other.data));
  const Texture* t = r_->FindTexture(other.data, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format, VK_FORMAT_BC1_RGBA_UNORM_BLOCK);
}

TEST_F(Textures, NewSizeOrFormatGetsANewImage) {
  const gpu::Surface big = LinearSurface(*heap_, 640, 480);
  r_->Clear(BaseState(big, {}), 0, nullptr, 0xF0, 0, 1, 0);
  const VkImage first = r_->FindTarget(big, false)->image;
  const gpu::Surface small = LinearSurface(*heap_, 320, 240, 0x12, big.data);
  r_->Clear(BaseState(small, {}), 0, nullptr, 0xF0, 0, 1, 0);
  const Target* now = r_->FindTarget(big, false);
  EXPECT_NE(now->image, first);
  EXPECT_EQ(now->width, 320u);

  const uint32_t checker = SwizzledChecker(*heap_);
  DrawWith(checker);
  const Texture* t = r_->FindTexture(DataOf(checker), 0);
  ASSERT_NE(t, nullptr);
  const VkImage before = t->image;
  EXPECT_EQ(t->format, VK_FORMAT_B8G8R8A8_UNORM);
  DrawWith(TextureHeader(*heap_, 0x0C, 4, 4, DataOf(checker)));
  t = r_->FindTexture(DataOf(checker), 0);
  EXPECT_EQ(t->format, VK_FORMAT_BC1_RGBA_UNORM_BLOCK);
  EXPECT_NE(t->image, before);
  r_->Present(target_);
}

// Each face of a cube is its own layer of a cube image: a quad per face
// spans that face along its own axis, and its pixels are the face's texels
// in the face's orientation (4x4 texels at 8x8 pixels each, point sampled).
TEST_F(Textures, CubeFacesAreSampledAlongEachAxis) {
  ShowTargetOneToOne();
  // Each face starts on a 128-byte boundary: 64 bytes of texels, 64 unused.
  const uint32_t data = heap_->Alloc(6 * 128);
  const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(4, 4, 1);
  for (uint32_t f = 0; f < 6; ++f)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        guest::Write32(data + 128 * f + 4 * gpu::SwizzleIndex(m, x, y), Marked(f, x, y));
  const uint32_t cube = TextureHeader(*heap_, {kFormatArgb, 2, 2, 0, true}, data);
  for (unsigned f = 0; f < 6; ++f)
    DrawUvw(cube, 16.0f + 48 * f, 16,
            {CubeDirection(f, 0, 0), CubeDirection(f, 1, 0), CubeDirection(f, 0, 1),
             CubeDirection(f, 1, 1)});
  const Picture p = PresentAndRead(*r_, target_);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(cube, desc));
  std::vector<unsigned char> texels;
  for (unsigned f = 0; f < 6; ++f) {
    unsigned pitch = 0;
    ASSERT_TRUE(gpu::DecodeLevel(desc, 0, f, guest::Host(desc.data), nullptr, texels, pitch));
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(p, 16 + 48 * f + 8 * x + 4, 16 + 8 * y + 4),
                  DecodedTexel(texels, 4, 4, x, y))
            << "face " << f << " texel " << x << "," << y;
  }
}

// A volume is a 3D image: a quad at each slice's depth shows that slice.
TEST_F(Textures, VolumeSlicesAreSampledAtTheirDepth) {
  ShowTargetOneToOne();
  const uint32_t volume = MarkedVolume();
  for (unsigned z = 0; z < 4; ++z) {
    const float w = (z + 0.5f) / 4;
    DrawUvw(volume, 16.0f + 48 * z, 16, {Uvw{0, 0, w}, Uvw{1, 0, w}, Uvw{0, 1, w}, Uvw{1, 1, w}});
  }
  const Picture p = PresentAndRead(*r_, target_);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(volume, desc));
  std::vector<unsigned char> texels;
  unsigned pitch = 0;
  ASSERT_TRUE(gpu::DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, texels, pitch));
  for (uint32_t z = 0; z < 4; ++z)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(p, 16 + 48 * z + 8 * x + 4, 16 + 8 * y + 4),
                  DecodedTexel(texels, 4, 4, x, y, z))
            << "slice " << z << " texel " << x << "," << y;
}

// A volume is addressed along its depth by its own W mode, whatever U and V
// say: past the last slice, wrapping reads slice 0 and clamping slice 3.
TEST_F(Textures, VolumeDepthFollowsItsOwnAddressMode) {
  constexpr uint32_t kWrap = 1, kClamp = 3;
  const struct { uint32_t uv, w, slice; } cases[] = {{kClamp, kWrap, 0}, {kWrap, kClamp, 3}};
  ShowTargetOneToOne();
  const uint32_t volume = MarkedVolume();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    gpu::State s = BaseState(target_, {});
    const float w = 1 + 0.5f / 4;  // half a slice past the last one
    ScreenQuadUvw(s, *heap_, 16, 16, 32, 32, 0xFFFFFFFF,
                  {Uvw{0, 0, w}, Uvw{1, 0, w}, Uvw{0, 1, w}, Uvw{1, 1, w}});
    ModulateStage0(s, volume);
    s.texture_states[0][0] = s.texture_states[0][1] = c.uv;
    s.texture_states[0][2] = c.w;
    r_->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    const Picture p = PresentAndRead(*r_, target_);
    EXPECT_EQ(Pixel(p, 16 + 8 * 1 + 4, 16 + 8 * 2 + 4), Marked(c.slice, 1, 2));
  }
}

// A cube or volume whose texels cannot be read, or a cube header whose
// faces are not square, draws white, from a stand-in of the kind its shader
// declares.
TEST_F(Textures, UnusableCubesAndVolumesDrawWhite) {
  ShowTargetOneToOne();
  const uint32_t past_the_end = 0xFFFFFF80;  // six faces run past the guest window
  const uint32_t cube = TextureHeader(*heap_, {kFormatArgb, 2, 2, 0, true}, past_the_end);
  const uint32_t volume = TextureHeader(*heap_, {kFormatArgb, 2, 2, 2, false, true}, past_the_end);
  const uint32_t oblong_faces = heap_->Alloc(6 * 256);
  const uint32_t oblong = TextureHeader(*heap_, {kFormatArgb, 3, 2, 0, true}, oblong_faces);
  const Uvw x{1, 0, 0};
  DrawUvw(cube, 16, 16, {x, x, x, x});
  DrawUvw(volume, 64, 16, {Uvw{0, 0, 0}, Uvw{1, 0, 0}, Uvw{0, 1, 0}, Uvw{1, 1, 0}});
  DrawUvw(oblong, 112, 16, {x, x, x, x});
  const Picture p = PresentAndRead(*r_, target_);
  for (uint32_t left : {16u, 64u, 112u}) EXPECT_EQ(Pixel(p, left + 16, 32), 0xFFFFFFFFu) << left;
  EXPECT_EQ(r_->FindTexture(past_the_end, 0), nullptr);
  EXPECT_EQ(r_->FindTexture(oblong_faces, 0), nullptr);
}

}  // namespace
}  // namespace vulkan_test
