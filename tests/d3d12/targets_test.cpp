// Target keys, host texture shapes, palettes, content hashes and the
// difference upload.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/formats/format_table.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

using namespace gpu::d3d12;
using gpu_test::FormatWord;
using gpu_test::SizeWord;

TEST(TargetKeys, DepthSurfacesOfTwoSizesAtOneAddressCoexist) {
  // The key is the address shifted left by one, with bit 0 set for depth: 0x1000 becomes 0x2000
  // for colour and 0x2001 for depth. The last two arguments are the reference size.
  const uint64_t colour = TargetKey(0x1000, false, 640, 480, 640, 480);
  const uint64_t colour_small = TargetKey(0x1000, false, 320, 240, 640, 480);
  EXPECT_EQ(colour, 0x2000u);
  EXPECT_EQ(colour_small, colour) << "a colour surface has one target per address";
  const uint64_t depth = TargetKey(0x1000, true, 640, 480, 640, 480);
  // A depth surface of another size than the reference also carries its width from bit 34 and its
  // height from bit 48. A shifted 32-bit address ends at bit 32, so the parts do not overlap.
  const uint64_t depth_small = TargetKey(0x1000, true, 256, 256, 640, 480);
  EXPECT_EQ(depth, 0x2001u);
  EXPECT_NE(depth_small, depth);
  EXPECT_EQ(depth_small, 0x2001u | 256ull << 34 | 256ull << 48);
  // A row of 100 pixels is 400 bytes. For colour it is rounded up to a multiple of 64, 448 * 10 =
  // 4480; for depth it stays tight, 400 * 10 = 4000.
  EXPECT_EQ(TargetBytes(false, 100, 10), 4480u);
  EXPECT_EQ(TargetBytes(true, 100, 10), 4000u);
}

TEST(HostTextures, FormatsAndBlockPadding) {
  EXPECT_EQ(HostTextureFormat(gpu::kKindDxt1), kFormatBc1);
  EXPECT_EQ(HostTextureFormat(gpu::kKindDxt3), kFormatBc2);
  EXPECT_EQ(HostTextureFormat(gpu::kKindDxt5), kFormatBc3);
  EXPECT_EQ(HostTextureFormat(gpu::kKindDepth), kFormatR32Float);
  EXPECT_EQ(HostTextureFormat(gpu::kKindColor), kFormatBgra8);
  // An unknown kind falls back to the plain four-byte colour format.
  EXPECT_EQ(HostTextureFormat(gpu::kKindUnknown), kFormatBgra8);

  gpu::TextureDesc dxt{};
  dxt.format = gpu::kFormatDxt1;
  dxt.width = dxt.height = 6;
  dxt.depth = 1;
  dxt.levels = 3;
  // Block formats store 4x4 blocks, so 6x6 is padded to 8x8. A padded texture keeps only its top
  // level, although three are described.
  const TextureShape odd = HostTextureShape(dxt);
  EXPECT_EQ(odd.format, kFormatBc1);
  EXPECT_EQ(odd.width, 8u);
  EXPECT_EQ(odd.height, 8u);
  EXPECT_EQ(odd.mips, 1u);
  dxt.width = dxt.height = 8;
  EXPECT_EQ(HostTextureShape(dxt).mips, 3u) << "whole blocks keep their levels";
  gpu::TextureDesc colour = dxt;
  colour.format = gpu::kFormatA8R8G8B8;
  colour.width = 6;
  EXPECT_EQ(HostTextureShape(colour).width, 6u) << "only block formats are padded";
}

TEST(RowLayout, ReadBackPitch) {
  // Four bytes a pixel, rounded up to 64: 400 becomes 448, while 2560 is already a multiple and
  // stays.
  EXPECT_EQ(ReadbackPitch(100), 448u);
  EXPECT_EQ(ReadbackPitch(640), 2560u);
  // The current frame comes first, then the frame of last use. A gap of 20 - 12 = 8 still counts
  // as recent; 9 does not.
  EXPECT_TRUE(RecentlyUsed(20, 12));
  EXPECT_FALSE(RecentlyUsed(21, 12)) << "last used 9 frames ago";
}

TEST(DifferenceUpload, OnlyChangedPixelsAreWrittenOpaque) {
  // Guest rows are 64 bytes apart although a row holds only 12 bytes of pixels; `pixels` and
  // `image` are packed tightly. Pixel (2, 1) is thus at byte 64 + 8 in the guest's rows and at (1
  // * 3 + 2) * 4 = 20 in the other two.
  const uint32_t width = 3, height = 2, pitch = 64;
  std::vector<uint8_t> guest(pitch * height, 0);
  std::vector<uint8_t> pixels(width * height * 4, 0);
  // The guest's processor changes pixel (1, 0) and (2, 1); (0, 1) is written
  // with what the target already holds.
  const uint8_t a[4] = {10, 20, 30, 40}, b[4] = {1, 2, 3, 0};
  std::copy(a, a + 4, &guest[1 * 4]);
  std::copy(b, b + 4, &guest[pitch + 2 * 4]);
  std::vector<uint8_t> image;
  // `pixels` is both input and output: it holds what the target is known to contain, is compared
  // with the guest's rows and then takes over the new bytes. The result is the number of changed
  // pixels.
  EXPECT_EQ(DifferenceImage(guest.data(), pitch, width, height, pixels, image), 2u);
  ASSERT_EQ(image.size(), width * height * 4);
  const std::vector<uint8_t> changed_a(image.begin() + 4, image.begin() + 8);
  EXPECT_EQ(changed_a, (std::vector<uint8_t>{10, 20, 30, 255}));
  const std::vector<uint8_t> changed_b(image.begin() + 20, image.begin() + 24);
  EXPECT_EQ(changed_b, (std::vector<uint8_t>{1, 2, 3, 255}));
  // Alpha in the image works as a mask, 255 for changed and 0 for untouched pixels. That is why
  // pixel (2, 1) came out opaque above although the guest wrote alpha 0.
  for (size_t i : {0u, 8u, 12u, 16u}) EXPECT_EQ(image[i + 3], 0) << "untouched pixel " << i / 4;
  EXPECT_EQ(pixels[4], 10);
  EXPECT_EQ(pixels[23], 0) << "the guest's own alpha is kept in the copy";
  // A second pass finds nothing new.
  EXPECT_EQ(DifferenceImage(guest.data(), pitch, width, height, pixels, image), 0u);
}

class GuestTargetTest : public gpu_test::ResourceTest {};

TEST_F(GuestTargetTest, SurfacesThatCannotTakeFourBytePixelsAreNotReadBack) {
  gpu::TextureDesc desc;
  // A row of 100 four-byte pixels needs 400 bytes; 448 is the next multiple of 64.
  const uint32_t linear =
      Header(Alloc(448 * 10), FormatWord({gpu::kFormatLinA8R8G8B8}), SizeWord(100, 10, 448));
  ASSERT_TRUE(gpu::Describe(linear, desc));
  GuestRows rows = RowsOf(desc);
  EXPECT_TRUE(rows.usable);
  EXPECT_EQ(rows.pitch, 448u);
  const uint32_t wide_pitch =
      Header(Alloc(1024 * 10), FormatWord({gpu::kFormatLinA8R8G8B8}), SizeWord(100, 10, 1024));
  ASSERT_TRUE(gpu::Describe(wide_pitch, desc));
  EXPECT_EQ(RowsOf(desc).pitch, 1024u) << "the surface's own pitch";
  // Two bytes a pixel: a linear surface, but its rows cannot take four-byte pixels.
  const uint32_t sixteen =
      Header(Alloc(256 * 10), FormatWord({gpu::kFormatLinR5G6B5}), SizeWord(100, 10, 256));
  ASSERT_TRUE(gpu::Describe(sixteen, desc));
  EXPECT_FALSE(RowsOf(desc).usable);
  // The sizes here are powers of two, 6 and 6 for 64x64. A swizzled surface does not store its
  // pixels row by row, so it has no usable rows even with four-byte pixels.
  const uint32_t swizzled = Header(Alloc(64 * 64 * 4), FormatWord({gpu::kFormatA8R8G8B8, 6, 6}));
  ASSERT_TRUE(gpu::Describe(swizzled, desc));
  EXPECT_FALSE(RowsOf(desc).usable);
}

TEST_F(GuestTargetTest, ContentHashSamplesLargeRanges) {
  const uint32_t small = Alloc(0x1000);
  const uint64_t before = ContentHash(small, 0x1000);
  guest::Write8(small + 0x800, 1);
  EXPECT_NE(ContentHash(small, 0x1000), before) << "small ranges are hashed whole";

  const uint32_t size = 0x20000;
  const uint32_t large = Alloc(size);
  const uint64_t h = ContentHash(large, size);
  // Changes between samples go unnoticed in a large range; this is the price of not reading all of
  // it on each check.
  guest::Write8(large + 100, 7);  // between the first two 64-byte samples
  EXPECT_EQ(ContentHash(large, size), h);
  guest::Write8(large + 10, 7);  // inside the first sample
  EXPECT_NE(ContentHash(large, size), h);
  // Both calls start at the same address and see the same memory, so only the size can tell them
  // apart.
  EXPECT_NE(ContentHash(large, size - 4), ContentHash(large, size))
      << "the size is part of the hash";
}

TEST_F(GuestTargetTest, EachPaletteAddressHasItsOwnEntryAndNewBytesAreSeen) {
  const uint32_t texels = Alloc(64);
  const uint32_t texture = Header(texels, FormatWord({gpu::kFormatP8, 3, 3}));
  gpu::TextureDesc desc;
  ASSERT_TRUE(gpu::Describe(texture, desc));
  // Builds a guest palette: 256 consecutive colours and a two-word header, whose first word has
  // the size code in its top two bits and whose second is the address of the colours.
  auto palette = [&](uint32_t first_entry) {
    const uint32_t data = Alloc(1024);
    for (uint32_t i = 0; i < 256; ++i) guest::Write32(data + 4 * i, first_entry + i);
    const uint32_t header = Alloc(8);
    guest::Write32(header, 0);  // 256 entries
    guest::Write32(header + 4, data);
    return std::pair(header, data);
  };
  const auto [first, first_data] = palette(0xFF000000u);
  // The same colours at a second address, so a difference between the two reads can only come from
  // the address.
  const auto [second, second_data] = palette(0xFF000000u);
  const PaletteRead a = ReadPalette(desc, first);
  const PaletteRead b = ReadPalette(desc, second);
  EXPECT_TRUE(a.used);
  EXPECT_NE(a.key, b.key) << "two palette addresses, two cache entries";
  // The low half of the key is the texel address and the high half the address of the palette's
  // colours, not of its header.
  EXPECT_EQ(a.key, texels | static_cast<uint64_t>(first_data) << 32);
  EXPECT_EQ(a.hash, b.hash) << "same colours";
  guest::Write32(first_data + 4 * 7, 0xFF123456u);
  const PaletteRead changed = ReadPalette(desc, first);
  // The key names the cache entry and the hash its contents: rewriting a palette in place must
  // keep the first and change the second, so the entry is refreshed instead of a new one being
  // added.
  EXPECT_EQ(changed.key, a.key);
  EXPECT_NE(changed.hash, a.hash) << "new palette bytes re-upload the texture";
  EXPECT_EQ(changed.words[7], 0xFF123456u);

  // The smallest palette size code copies 32 entries.
  guest::Write32(first, 3u << 30);
  const PaletteRead small = ReadPalette(desc, first);
  EXPECT_EQ(small.words[31], 0xFF000000u + 31);
  // Size code 3 gives 256 >> 3 = 32 entries. Guest memory still holds a colour at entry 32, but
  // words beyond the palette's size read as 0.
  EXPECT_EQ(small.words[32], 0u);
  // Address 0 means that no palette is set, even though the texture's format is a paletted one.
  EXPECT_FALSE(ReadPalette(desc, 0).used);
}

}  // namespace
