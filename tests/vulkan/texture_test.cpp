#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/dirty/dirty.h"
#include "tests/vulkan/renderer_fixture.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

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

}  // namespace
}  // namespace vulkan_test
