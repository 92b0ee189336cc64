// Rectangle copies between guest surfaces.
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/surface_copy.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

using gpu_test::FormatWord;
using gpu_test::Shape;
using gpu_test::SizeWord;

// Runs rectangle copies between small surfaces built in guest scratch memory and reads the
// destination back texel by texel. MakeLinear allocates texels, optionally fills them with values
// naming their own coordinates, and wraps them in a header; the copy then gets two surfaces, a
// rectangle count and the guest addresses of rectangles and points, where address 0 means none.
// Unwritten memory is zero, so a zero texel shows that nothing landed there. Dirty epochs show
// whether the destination was marked, and they are compared with a value read before the copy
// because marks outlive a test.
constexpr uint32_t kPitch = 64;

class SurfaceCopyTest : public gpu_test::ResourceTest {
 protected:
  // Keeps the texel address beside the surface, so that results can be read and epochs looked up
  // without decoding the header.
  struct Linear {
    gpu::Surface surface;
    uint32_t data;
  };
  // A linear 32-bit surface at pitch 64; with `fill`, texel (x, y) holds
  // 0xC0000000 | y << 8 | x.
  Linear MakeLinear(unsigned code, unsigned w, unsigned h, bool fill) {
    // Rows are 64 bytes apart whatever the width, so a 32-bit surface can be at most 16 texels
    // wide. Without a fill the texels stay zero from the fixture's SetUp.
    const uint32_t data = Alloc(h * kPitch);
    if (fill) {
      for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) guest::Write32(data + y * kPitch + x * 4, Texel(x, y));
    }
    // The log2 sizes stay 0 here; the dimensions and the pitch come from the size word.
    return {Surface(Header(data, FormatWord({code, 0, 0}), SizeWord(w, h, kPitch))), data};
  }
  static gpu::Surface Surface(uint32_t resource) { return gpu::Surface{resource, 0, 0, 0}; }
  // The top bits keep even texel (0, 0) from being zero, so a copied texel can't be mistaken for
  // untouched memory. Texel(3, 1) is 0xC0000103.
  static uint32_t Texel(unsigned x, unsigned y) { return 0xC0000000u | y << 8 | x; }
  static uint32_t At(const Linear& s, unsigned x, unsigned y) {
    return guest::Read32(s.data + y * kPitch + x * 4);
  }
  // Holds rectangles as left, top, right, bottom, with right and bottom exclusive, or points as x,
  // y. Negative values are stored in two's complement.
  uint32_t Array(std::initializer_list<int32_t> values) {
    const uint32_t at = Alloc(4 * static_cast<uint32_t>(values.size()));
    uint32_t a = at;
    for (int32_t v : values) {
      guest::Write32(a, static_cast<uint32_t>(v));
      a += 4;
    }
    return at;
  }
  // Every texel of an 8x8 destination: the source texel `expected` names, or 0.
  template <class Fn>
  void ExpectDestination(const Linear& dst, Fn expected) {
    // Covers all 64 texels, so a write outside the expected area fails as well as a missing one.
    for (unsigned y = 0; y < 8; ++y)
      for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(At(dst, x, y), expected(x, y)) << x << "," << y;
  }
};

TEST_F(SurfaceCopyTest, FormatsMustShareAnElementSize) {
  const Linear argb = MakeLinear(gpu::kFormatA8R8G8B8, 4, 4, true);
  const Linear rgb565 = MakeLinear(gpu::kFormatR5G6B5, 4, 4, false);
  // The three surfaces below share these bytes, which works because no copy into them may succeed;
  // one epoch then covers them all.
  const uint32_t blocks = Alloc(64);
  const gpu::Surface dxt1 = Surface(Header(blocks, FormatWord({gpu::kFormatDxt1, 3, 3})));
  const gpu::Surface dxt3 = Surface(Header(blocks, FormatWord({gpu::kFormatDxt3, 3, 3})));
  const gpu::Surface lin_l8 = Surface(Header(blocks, FormatWord({gpu::kFormatLinL8, 3, 3})));
  // Epochs are the process's: scratch memory may carry marks of earlier
  // tests, so a refused copy is seen by epochs that do not move.
  const uint64_t rgb565_epoch = gpu::DirtyEpoch(rgb565.data);
  const uint64_t argb_epoch = gpu::DirtyEpoch(argb.data);
  const uint64_t blocks_epoch = gpu::DirtyEpoch(blocks);
  EXPECT_FALSE(gpu::CopySurfaceMemory(argb.surface, rgb565.surface, 0, 0, 0));
  EXPECT_FALSE(gpu::CopySurfaceMemory(dxt1, argb.surface, 0, 0, 0));
  // Both formats have 8 in the table's bits field, so comparing that field alone would let this
  // pair through.
  EXPECT_FALSE(gpu::CopySurfaceMemory(dxt1, lin_l8, 0, 0, 0)) << "compressed vs 8-bit";
  EXPECT_FALSE(gpu::CopySurfaceMemory(dxt1, dxt3, 0, 0, 0));
  EXPECT_FALSE(gpu::CopySurfaceMemory(gpu::Surface{}, argb.surface, 0, 0, 0));
  EXPECT_EQ(guest::Read32(rgb565.data), 0u) << "nothing copied";
  EXPECT_EQ(gpu::DirtyEpoch(rgb565.data), rgb565_epoch);
  EXPECT_EQ(gpu::DirtyEpoch(argb.data), argb_epoch);
  EXPECT_EQ(gpu::DirtyEpoch(blocks), blocks_epoch);

  const Linear xrgb = MakeLinear(gpu::kFormatX8R8G8B8, 4, 4, false);
  const uint64_t xrgb_epoch = gpu::DirtyEpoch(xrgb.data);
  // The codes differ but both elements are 32 bits, so the copy goes through. Bits are moved as
  // they are: the top byte 0xC0 arrives in the X8 format too.
  EXPECT_TRUE(gpu::CopySurfaceMemory(argb.surface, xrgb.surface, 0, 0, 0));
  EXPECT_EQ(At(xrgb, 3, 3), Texel(3, 3));
  EXPECT_GT(gpu::DirtyEpoch(xrgb.data), xrgb_epoch);
  EXPECT_EQ(gpu::DirtyEpoch(argb.data), argb_epoch) << "the source is not marked";
}

TEST_F(SurfaceCopyTest, WithoutRectanglesTheWholeSourceIsCopied) {
  const Linear src = MakeLinear(gpu::kFormatLinA8R8G8B8, 4, 4, true);
  const Linear dst = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  ASSERT_TRUE(gpu::CopySurfaceMemory(src.surface, dst.surface, 0, 0, 0));
  ExpectDestination(dst, [](unsigned x, unsigned y) { return x < 4 && y < 4 ? Texel(x, y) : 0; });

  const Linear moved = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  // With no rectangles the count of 5 has no effect, and the first point (2, 3) places the whole
  // source; the second, (7, 7), is not used.
  ASSERT_TRUE(gpu::CopySurfaceMemory(src.surface, moved.surface, 5, 0, Array({2, 3, 7, 7})));
  ExpectDestination(moved, [](unsigned x, unsigned y) {
    return x >= 2 && x < 6 && y >= 3 && y < 7 ? Texel(x - 2, y - 3) : 0;
  });
}

TEST_F(SurfaceCopyTest, RectanglesAreClippedElementByElement) {
  const Linear src = MakeLinear(gpu::kFormatLinA8R8G8B8, 4, 4, true);
  const Linear dst = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  // Source columns -1..5 and rows 2..8 clip to 0..3 and 2..3; the point puts
  // column -1 at 5, so columns 0 and 1 land on 6 and 7 and the rest fall off.
  const uint32_t rects = Array({-1, 2, 6, 9});
  ASSERT_TRUE(gpu::CopySurfaceMemory(src.surface, dst.surface, 1, rects, Array({5, 6})));
  // The rectangle's corner (-1, 2) is what goes to (5, 6), not the first texel left after
  // clipping; otherwise column 0 would land on 5. Row 2 lands on 6 and row 3 on 7, hence y - 4.
  ExpectDestination(
      dst, [](unsigned x, unsigned y) { return x >= 6 && y >= 6 ? Texel(x - 6, y - 4) : 0; });
}

TEST_F(SurfaceCopyTest, EachRectangleGoesToItsOwnPoint) {
  const Linear src = MakeLinear(gpu::kFormatLinA8R8G8B8, 4, 4, true);
  const Linear dst = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  // The first rectangle is the single texel (0, 0), the second is texels (2, 1) and (3, 1).
  const uint32_t rects = Array({0, 0, 1, 1, /**/ 2, 1, 4, 2});
  ASSERT_TRUE(gpu::CopySurfaceMemory(src.surface, dst.surface, 2, rects, Array({7, 7, 0, 0})));
  ExpectDestination(dst, [](unsigned x, unsigned y) -> uint32_t {
    if (x == 7 && y == 7) return Texel(0, 0);
    if (y == 0 && x < 2) return Texel(x + 2, 1);
    return 0;
  });
  // Without points each rectangle keeps its own corner.
  const Linear same = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  ASSERT_TRUE(gpu::CopySurfaceMemory(src.surface, same.surface, 2, rects, 0));
  ExpectDestination(same, [](unsigned x, unsigned y) -> uint32_t {
    return (x == 0 && y == 0) || (y == 1 && (x == 2 || x == 3)) ? Texel(x, y) : 0;
  });
}

TEST_F(SurfaceCopyTest, SwizzledSourceIsReadInItsOwnOrder) {
  // 4x4 swizzled A8R8G8B8: x owns index bits 0 and 2, y bits 1 and 3.
  const uint32_t data = Alloc(64);
  guest::Write32(data + 7 * 4, Texel(3, 1));   // (3, 1): index 5 | 2
  // Plain row order would put (0, 3) at index 12, so this texel tells the two layouts apart.
  guest::Write32(data + 10 * 4, Texel(0, 3));  // (0, 3): index 2 | 8
  const gpu::Surface src = Surface(Header(data, FormatWord({gpu::kFormatA8R8G8B8, 2, 2})));
  const Linear dst = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  ASSERT_TRUE(gpu::CopySurfaceMemory(src, dst.surface, 0, 0, 0));
  EXPECT_EQ(At(dst, 3, 1), Texel(3, 1));
  EXPECT_EQ(At(dst, 0, 3), Texel(0, 3));

  // And back: a linear texel lands at its swizzled place.
  const Linear lin = MakeLinear(gpu::kFormatLinA8R8G8B8, 4, 4, true);
  // Reuses the swizzled surface as the destination, overwriting the two texels set above.
  ASSERT_TRUE(gpu::CopySurfaceMemory(lin.surface, src, 0, 0, 0));
  EXPECT_EQ(guest::Read32(data + 9 * 4), Texel(1, 2)) << "(1, 2): index 1 | 8";
}

TEST_F(SurfaceCopyTest, CompressedSurfacesCopyWholeBlocks) {
  // 8x8 DXT1: 2x2 blocks of 8 bytes, row after row.
  const uint32_t src_data = Alloc(32), dst_data = Alloc(32);
  // Gives each byte a distinct nonzero value, so the destination shows which source block it came
  // from.
  for (uint32_t i = 0; i < 32; ++i) guest::Write8(src_data + i, static_cast<uint8_t>(0x80 + i));
  const gpu::Surface src = Surface(Header(src_data, FormatWord({gpu::kFormatDxt1, 3, 3})));
  const gpu::Surface dst = Surface(Header(dst_data, FormatWord({gpu::kFormatDxt1, 3, 3})));
  // Texels 5..7 lie in block (1, 1); the point (1, 2) is inside block (0, 0).
  ASSERT_TRUE(gpu::CopySurfaceMemory(src, dst, 1, Array({5, 5, 7, 7}), Array({1, 2})));
  for (uint32_t i = 0; i < 32; ++i) {
    // Block (1, 1) is the fourth in row order, source bytes 24 to 31. It fills bytes 0 to 7 of the
    // destination, so byte 0 holds 0x98, and the other three blocks stay zero.
    EXPECT_EQ(guest::Read8(dst_data + i), i < 8 ? 0x80 + 24 + i : 0) << i;
  }
}

TEST_F(SurfaceCopyTest, RangesRunningPast4GbAreRefusedBeforeCopying) {
  const Linear src = MakeLinear(gpu::kFormatLinA8R8G8B8, 4, 4, true);
  const Linear dst = MakeLinear(gpu::kFormatLinA8R8G8B8, 8, 8, false);
  const uint64_t epoch = gpu::DirtyEpoch(dst.data);
  // 0x10000000 rectangles of 16 bytes reach 4 GB past any address.
  EXPECT_FALSE(
      gpu::CopySurfaceMemory(src.surface, dst.surface, 0x10000000, Array({0, 0, 4, 4}), 0));
  // One point takes 8 bytes, so reading it from FFFFFFFC would end 4 bytes past the window.
  EXPECT_FALSE(
      gpu::CopySurfaceMemory(src.surface, dst.surface, 1, Array({0, 0, 4, 4}), 0xFFFFFFFCu));
  // A surface whose texels lie at the top of the window.
  const gpu::Surface high = Surface(
      Header(0xFFFFF000u, FormatWord({gpu::kFormatLinA8R8G8B8, 0, 0}), SizeWord(64, 64, 256)));
  // 64 rows of 256 bytes need 0x4000 bytes, but just 0x1000 remain above FFFFF000.
  EXPECT_FALSE(gpu::CopySurfaceMemory(src.surface, high, 0, 0, 0));
  EXPECT_EQ(At(dst, 0, 0), 0u);
  EXPECT_EQ(gpu::DirtyEpoch(dst.data), epoch);
  // Each kind of range is checked under its own label, so the three counts show that every refusal
  // came from the check meant for it.
  EXPECT_EQ(gpu_test::LogCount("gpu: surface copy rectangles: guest range"), 1);
  EXPECT_EQ(gpu_test::LogCount("gpu: surface copy points: guest range"), 1);
  EXPECT_EQ(gpu_test::LogCount("gpu: surface copy destination: guest range"), 1);
}

}  // namespace
