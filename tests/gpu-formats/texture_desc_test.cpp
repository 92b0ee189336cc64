// Resource headers described as textures, and the sizes and offsets of their
// levels and faces.
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/kernel/memory.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

using gpu_test::FormatWord;
using gpu_test::Shape;
using gpu_test::SizeWord;

// Builds resource headers in guest memory from packed words and checks what Describe and
// DescribeSurface read out of them. The resulting TextureDesc then feeds LevelSize, LevelOffset,
// FaceSize and TotalSize, which have to agree with each other: a level's offset is the sum of the
// sizes before it. SurfaceSize takes the same headers but falls back to 640 x 480 where no
// description can be made.
class TextureDescTest : public gpu_test::ResourceTest {};

TEST_F(TextureDescTest, OnlyTexturesAndSurfacesAreDescribable) {
  const uint32_t format = FormatWord({gpu::kFormatA8R8G8B8, 2, 2});
  // The kind sits in bits 16 to 18 and the low 16 bits do not matter: 4 and 5 pass, while 0, 2, 6
  // and 7 are refused.
  for (uint32_t type : {0x00001u, 0x20001u, 0x60001u, 0x7FFFFu}) {
    gpu::TextureDesc desc;
    desc.width = 12345;
    EXPECT_FALSE(gpu::Describe(Header(0x80010000, format, 0, type), desc)) << std::hex << type;
    EXPECT_EQ(desc.width, 12345u) << "out must stay untouched";
  }
  gpu::TextureDesc desc;
  EXPECT_FALSE(gpu::Describe(0, desc));
  EXPECT_FALSE(gpu::DescribeSurface(gpu::Surface{}, desc));
  EXPECT_TRUE(gpu::Describe(Header(0x80010000, format, 0, 0x40000), desc));
  EXPECT_TRUE(gpu::Describe(Header(0x80010000, format, 0, 0x5FFFF), desc));
}

TEST_F(TextureDescTest, SizeWordMakesALinearSurfaceWhateverTheFormat) {
  // The format word alone would give an 8 x 8 texture of four levels; the nonzero size word
  // overrides its logs and level count.
  const uint32_t resource =
      Header(0x00123000, FormatWord({gpu::kFormatA8R8G8B8, 3, 3, 0, 4}), SizeWord(640, 480, 2560));
  // Width and height are stored less one, the pitch in units of 64 bytes less one: 2560 / 64 - 1 =
  // 39.
  EXPECT_EQ(guest::Read32(resource + 16), 639u | 479u << 12 | 39u << 24);
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::DescribeSurface(gpu::Surface{resource, 0, 0, 0}, desc));
  EXPECT_EQ(desc.data, 0x80123000u) << "physical data words become virtual";
  EXPECT_EQ(desc.format, gpu::kFormatA8R8G8B8);
  EXPECT_EQ(desc.width, 640u);
  EXPECT_EQ(desc.height, 480u);
  EXPECT_EQ(desc.depth, 1u);
  EXPECT_EQ(desc.levels, 1u);
  EXPECT_EQ(desc.pitch, 2560u);
  EXPECT_TRUE(desc.linear);
  EXPECT_EQ(gpu::LevelSize(desc, 0), 480u * 2560);
  EXPECT_EQ(gpu::TotalSize(desc), 480u * 2560);

  unsigned w = 0, h = 0;
  gpu::SurfaceSize(gpu::Surface{resource, 0, 0, 0}, w, h);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
}

TEST_F(TextureDescTest, LevelCountZeroIsOneAndZeroLogsAreOneTexel) {
  gpu::TextureDesc desc;
  ASSERT_TRUE(
      gpu::Describe(Header(0x80010000, FormatWord({gpu::kFormatX8R8G8B8, 0, 0, 0, 0})), desc));
  EXPECT_EQ(desc.levels, 1u);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  EXPECT_EQ(desc.depth, 1u);
  EXPECT_FALSE(desc.linear);
  EXPECT_FALSE(desc.cube);
  EXPECT_EQ(desc.pitch, 4u);
  // FaceSize rounds 4 bytes up to 128 even for a texture that is no cube, so the size of a plain
  // texture has to come from TotalSize.
  EXPECT_EQ(gpu::FaceSize(desc), 128u);
  EXPECT_EQ(gpu::TotalSize(desc), 4u) << "only cube faces are rounded";
}

TEST_F(TextureDescTest, Dxt1ChainKeepsOneBlockForTheSmallestLevels) {
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(Header(0x80010000, FormatWord({gpu::kFormatDxt1, 8, 8, 0, 9})), desc));
  EXPECT_FALSE(desc.linear);
  EXPECT_EQ(desc.levels, 9u);
  EXPECT_EQ(desc.pitch, 256u) << "bytes per block x width / 8";
  // A 256 x 256 level has 64 x 64 blocks of 8 bytes, 32768 in all. Level 6 is 4 x 4 texels, one
  // block, and the 2 x 2 and 1 x 1 levels after it still take a whole one.
  const uint32_t sizes[] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
  uint32_t offset = 0;
  for (unsigned l = 0; l < 9; ++l) {
    EXPECT_EQ(gpu::LevelSize(desc, l), sizes[l]) << "level " << l;
    EXPECT_EQ(gpu::LevelOffset(desc, l), offset) << "level " << l;
    offset += sizes[l];
  }
  EXPECT_EQ(gpu::TotalSize(desc), offset);
  EXPECT_EQ(gpu::FaceSize(desc), (offset + 127) / 128 * 128);
}

TEST_F(TextureDescTest, CubeFacesStartOn128ByteBoundaries) {
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(
      Header(0x80010000, FormatWord({gpu::kFormatA8R8G8B8, 4, 4, 0, 5, /*cube=*/true})), desc));
  EXPECT_TRUE(desc.cube);
  // Offsets count from the start of a face. The last level's 4 bytes bring the chain to 1364, a
  // face rounds that to 1408, and six faces make 8448.
  EXPECT_EQ(gpu::LevelOffset(desc, 4), 1024u + 256 + 64 + 16);
  EXPECT_EQ(gpu::LevelSize(desc, 4), 4u);
  EXPECT_EQ(gpu::FaceSize(desc), 1408u) << "1364 rounded up";
  EXPECT_EQ(gpu::TotalSize(desc), 8448u);
}

TEST_F(TextureDescTest, VolumeHalvesItsDepthPerLevel) {
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(
      Header(0x80010000, FormatWord({gpu::kFormatL8, 3, 2, 2, 4, false, /*volume=*/true})), desc));
  EXPECT_EQ(desc.width, 8u);
  EXPECT_EQ(desc.height, 4u);
  EXPECT_EQ(desc.depth, 4u);
  // 8x4x4, 4x2x2, 2x1x1, 1x1x1 texels of one byte.
  const uint32_t sizes[] = {128, 16, 2, 1};
  for (unsigned l = 0; l < 4; ++l) EXPECT_EQ(gpu::LevelSize(desc, l), sizes[l]) << l;
  EXPECT_EQ(gpu::TotalSize(desc), 147u);

  // The depth field counts only for volumes.
  ASSERT_TRUE(gpu::Describe(Header(0x80010000, FormatWord({gpu::kFormatL8, 3, 2, 2, 1})), desc));
  EXPECT_EQ(desc.depth, 1u);
}

TEST_F(TextureDescTest, UnknownCodeIsALinear32BitTexture) {
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(Header(0x80010000, FormatWord({8, 4, 3, 0, 2})), desc));
  EXPECT_EQ(desc.format, 8u);
  EXPECT_TRUE(desc.linear);
  EXPECT_EQ(desc.pitch, 64u);
  // Halving the size does not shrink the storage: level 1 keeps the pitch of 16 x 4 bytes and all
  // 8 rows, so both levels take 512 bytes.
  EXPECT_EQ(gpu::LevelSize(desc, 1), 8u * 64) << "linear levels all take height x pitch";
  EXPECT_EQ(gpu::LevelOffset(desc, 1), 8u * 64);
  EXPECT_EQ(gpu::TotalSize(desc), 2u * 8 * 64);
}

TEST_F(TextureDescTest, SurfaceWithoutAResourceIs640By480) {
  unsigned w = 0, h = 0;
  gpu::SurfaceSize(gpu::Surface{}, w, h);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
  gpu::SurfaceSize(gpu::Surface{Header(0x80010000, 0, 0, 0x20000), 0, 0, 0}, w, h);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
}

TEST_F(TextureDescTest, HeaderRunningPast4GbIsRefusedWithOneLogLine) {
  // The last page of the guest window is never committed: touching it would fault.
  gpu::TextureDesc desc;
  // The size word sits 16 bytes into the header, so from 0xFFFFFFF0 it would lie exactly at 4 GB.
  EXPECT_FALSE(gpu::Describe(0xFFFFFFF0u, desc));
  EXPECT_FALSE(gpu::Describe(0xFFFFFFFCu, desc));
  unsigned w = 0, h = 0;
  gpu::SurfaceSize(gpu::Surface{0xFFFFFFF8u, 0, 0, 0}, w, h);
  EXPECT_EQ(w, 640u);
  // Three refusals, one of them through SurfaceSize, still leave a single line.
  EXPECT_EQ(gpu_test::LogCount("gpu: resource header: guest range"), 1);
}

}  // namespace
