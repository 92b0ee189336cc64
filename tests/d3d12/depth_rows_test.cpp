// How a depth target's guest words are laid out and copied into the guest's
// depth surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/d3d12/logic/depth_rows.h"
#include "runtime/gpu/formats/format_table.h"

namespace {

using gpu::d3d12::CopyDepthRows;
using gpu::d3d12::DepthRows;
using gpu::d3d12::DepthRowsOf;

TEST(DepthRows, OnlyLinearIntegerDepthWithWholeRowsIsReadBack) {
  struct Case {
    uint32_t format, pitch, width, height;
    uint32_t pixel_bytes, row_bytes, words_per_row;
  };
  const Case cases[] = {
      {gpu::kFormatLinD24S8, 2560, 640, 480, 4, 2560, 640},
      {gpu::kFormatLinD24S8, 512, 100, 10, 4, 400, 100},  // the guest's pitch is wider
      {gpu::kFormatLinD16, 1280, 640, 480, 2, 1280, 320},
      {gpu::kFormatLinD16, 8, 3, 2, 2, 6, 2},  // an odd width: the last word half full
      {gpu::kFormatLinD16, 6, 3, 2, 2, 6, 2},
      {gpu::kFormatD24S8, 2560, 640, 480, 0, 0, 0},     // swizzled
      {gpu::kFormatD16, 1280, 640, 480, 0, 0, 0},       // swizzled
      {gpu::kFormatLinF24S8, 2560, 640, 480, 0, 0, 0},  // float depth
      {gpu::kFormatLinF16, 1280, 640, 480, 0, 0, 0},
      {gpu::kFormatLinA8R8G8B8, 2560, 640, 480, 0, 0, 0},
      {gpu::kFormatLinD24S8, 36, 10, 2, 0, 0, 0},  // a pitch shorter than a row
      {gpu::kFormatLinD24S8, 2560, 0, 480, 0, 0, 0},
      {gpu::kFormatLinD24S8, 2560, 640, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const DepthRows rows = DepthRowsOf(c.format, c.pitch, c.width, c.height);
    EXPECT_EQ(rows.pixel_bytes, c.pixel_bytes) << c.format << " " << c.pitch << " " << c.width;
    EXPECT_EQ(rows.usable(), c.pixel_bytes != 0);
    if (!rows.usable()) continue;
    EXPECT_EQ(rows.row_bytes, c.row_bytes);
    EXPECT_EQ(rows.words_per_row, c.words_per_row);
    EXPECT_EQ(rows.word_bytes(), uint64_t{c.words_per_row} * 4 * c.height);
    EXPECT_EQ(rows.span(), uint64_t{c.pitch} * (c.height - 1) + c.row_bytes);
  }
}

// The GPU's words, byte i holding i + 1, for `rows`.
std::vector<uint8_t> Words(const DepthRows& rows) {
  std::vector<uint8_t> words(static_cast<size_t>(rows.word_bytes()));
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint8_t>(i + 1);
  return words;
}

TEST(DepthRows, CopiesTakeEachRowAndLeaveThePitchPaddingAlone) {
  struct Case {
    uint32_t format, pitch, width, height;
  };
  const Case cases[] = {
      {gpu::kFormatLinD24S8, 16, 4, 3},  // the same layout: one copy
      {gpu::kFormatLinD24S8, 24, 4, 3},  // a wider pitch
      {gpu::kFormatLinD16, 8, 3, 3},     // the last word's spare half
      {gpu::kFormatLinD16, 6, 3, 3},     // rows narrower than the GPU's
  };
  constexpr uint8_t kUntouched = 0xEE;
  for (const Case& c : cases) {
    const DepthRows rows = DepthRowsOf(c.format, c.pitch, c.width, c.height);
    ASSERT_TRUE(rows.usable());
    const std::vector<uint8_t> words = Words(rows);
    // The surface with room after its last row.
    std::vector<uint8_t> guest(size_t{c.pitch} * c.height + 8, kUntouched);
    CopyDepthRows(rows, words.data(), guest.data());
    for (size_t at = 0; at < guest.size(); ++at) {
      const size_t y = at / c.pitch, x = at % c.pitch;
      const bool in_row = y < c.height && x < rows.row_bytes;
      const uint8_t want = in_row ? words[y * rows.words_per_row * 4 + x] : kUntouched;
      ASSERT_EQ(guest[at], want) << "pitch " << c.pitch << " width " << c.width << " byte " << at;
    }
  }
}

}  // namespace
