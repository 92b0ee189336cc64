// The guest format table, record by record, and the linear formats that
// colour and depth buffers are kept in.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"

namespace {

// Checks the guest format table against a hand-written copy of it, then the two functions that
// choose a linear format for a colour or depth buffer. The expected rows serve twice: they are
// compared by position with the table's records, and their codes form the set of known codes, so
// that the remaining codes can be shown to give the shared unknown record. The linear mappings are
// checked as pairs of input and output codes, with codes that have no record among the inputs.
struct Row {
  unsigned code;
  const char* name;
  unsigned bits;
  bool swizzled, compressed, depth;
  // 0 for rows that are neither compressed nor depth, 1 to 3 for DXT1, DXT3 and DXT5, 4 for depth.
  // The unknown record has 6, which no row uses.
  unsigned kind;
};

constexpr bool Y = true, N = false;

// clang-format off
const Row kExpected[] = {
  {0x00, "L8", 8, Y, N, N, 0},            {0x01, "AL8", 8, Y, N, N, 0},
  {0x02, "A1R5G5B5", 16, Y, N, N, 0},     {0x03, "X1R5G5B5", 16, Y, N, N, 0},
  {0x04, "A4R4G4B4", 16, Y, N, N, 0},     {0x05, "R5G6B5", 16, Y, N, N, 0},
  {0x06, "A8R8G8B8", 32, Y, N, N, 0},     {0x07, "X8R8G8B8", 32, Y, N, N, 0},
  {0x0B, "P8", 8, Y, N, N, 0},            {0x0C, "DXT1", 8, N, Y, N, 1},
  {0x0E, "DXT3", 16, N, Y, N, 2},         {0x0F, "DXT5", 16, N, Y, N, 3},
  {0x10, "LIN_A1R5G5B5", 16, N, N, N, 0}, {0x11, "LIN_R5G6B5", 16, N, N, N, 0},
  {0x12, "LIN_A8R8G8B8", 32, N, N, N, 0}, {0x13, "LIN_L8", 8, N, N, N, 0},
  {0x16, "LIN_R8B8", 16, N, N, N, 0},     {0x17, "LIN_G8B8", 16, N, N, N, 0},
  {0x19, "A8", 8, Y, N, N, 0},            {0x1A, "A8L8", 16, Y, N, N, 0},
  {0x1B, "LIN_AL8", 8, N, N, N, 0},       {0x1C, "LIN_X1R5G5B5", 16, N, N, N, 0},
  {0x1D, "LIN_A4R4G4B4", 16, N, N, N, 0}, {0x1E, "LIN_X8R8G8B8", 32, N, N, N, 0},
  {0x1F, "LIN_A8", 8, N, N, N, 0},        {0x20, "LIN_A8L8", 16, N, N, N, 0},
  {0x24, "YUY2", 16, N, N, N, 0},         {0x25, "UYVY", 16, N, N, N, 0},
  {0x27, "L6V5U5", 16, Y, N, N, 0},       {0x28, "V8U8", 16, Y, N, N, 0},
  {0x29, "R8B8", 16, Y, N, N, 0},         {0x2A, "D24S8", 32, Y, N, Y, 4},
  {0x2B, "F24S8", 32, Y, N, Y, 4},        {0x2C, "D16", 16, Y, N, Y, 4},
  {0x2D, "F16", 16, Y, N, Y, 4},          {0x2E, "LIN_D24S8", 32, N, N, Y, 4},
  {0x2F, "LIN_F24S8", 32, N, N, Y, 4},    {0x30, "LIN_D16", 16, N, N, Y, 4},
  {0x31, "LIN_F16", 16, N, N, Y, 4},      {0x32, "L16", 16, Y, N, N, 0},
  {0x33, "V16U16", 32, Y, N, N, 0},       {0x35, "LIN_L16", 16, N, N, N, 0},
  {0x36, "LIN_V16U16", 32, N, N, N, 0},   {0x37, "LIN_L6V5U5", 16, N, N, N, 0},
  {0x38, "R5G5B5A1", 16, Y, N, N, 0},     {0x39, "R4G4B4A4", 16, Y, N, N, 0},
  {0x3A, "A8B8G8R8", 32, Y, N, N, 0},     {0x3B, "B8G8R8A8", 32, Y, N, N, 0},
  {0x3C, "R8G8B8A8", 32, Y, N, N, 0},     {0x3D, "LIN_R5G5B5A1", 16, N, N, N, 0},
  {0x3E, "LIN_R4G4B4A4", 16, N, N, N, 0}, {0x3F, "LIN_A8B8G8R8", 32, N, N, N, 0},
  {0x40, "LIN_B8G8R8A8", 32, N, N, N, 0}, {0x41, "LIN_R8G8B8A8", 32, N, N, N, 0},
};
// clang-format on

TEST(FormatTable, EveryRecordMatchesItsCode) {
  // Fatal on purpose: with unequal lengths the loop below could index past the end of the shorter
  // array.
  ASSERT_EQ(std::size(kExpected), gpu::kFormatCount);
  for (unsigned i = 0; i < gpu::kFormatCount; ++i) {
    const Row& want = kExpected[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(gpu::kFormats[i].code, want.code) << "table out of code order";
    const gpu::FormatInfo& f = gpu::Format(want.code);
    // Compares addresses, so the lookup has to return the table's own record, not an equal copy.
    EXPECT_EQ(&f, &gpu::kFormats[i].info);
    EXPECT_STREQ(f.name, want.name);
    EXPECT_EQ(f.bits, want.bits);
    EXPECT_EQ(f.swizzled, want.swizzled);
    EXPECT_EQ(f.compressed, want.compressed);
    EXPECT_EQ(f.depth, want.depth);
    EXPECT_EQ(f.kind, want.kind);
  }
}

TEST(FormatTable, CodesWithoutARecordAreUnknown) {
  std::set<unsigned> known;
  for (const Row& r : kExpected) known.insert(r.code);
  // Runs past 0xFF so that a lookup using just the low byte would fail: 0x106 must not be taken
  // for 0x06.
  for (unsigned code = 0; code < 0x200; ++code) {
    if (known.count(code)) continue;
    EXPECT_EQ(&gpu::Format(code), &gpu::kUnknown) << "code " << code;
  }
  EXPECT_EQ(&gpu::Format(0xFFFFFFFFu), &gpu::kUnknown);
  const gpu::FormatInfo& u = gpu::kUnknown;
  EXPECT_STREQ(u.name, "unknown");
  EXPECT_EQ(u.bits, 32);
  EXPECT_FALSE(u.swizzled || u.compressed || u.depth);
  EXPECT_EQ(u.kind, 6u);
}

TEST(FormatTable, LinearColorFormats) {
  // Five swizzled codes have a linear counterpart of their own; other swizzled ones fall back to
  // 0x1E, even 0x04, whose layout exists in linear form as 0x1D, and the depth code 0x2A. Codes
  // that are not swizzled, compressed or without a record come back as they are.
  const std::pair<unsigned, unsigned> cases[] = {
      {0x02, 0x10}, {0x03, 0x1C}, {0x05, 0x11}, {0x06, 0x12}, {0x07, 0x1E},
      {0x00, 0x1E}, {0x04, 0x1E}, {0x0B, 0x1E}, {0x3C, 0x1E}, {0x2A, 0x1E},  // other swizzled
      {0x12, 0x12}, {0x10, 0x10}, {0x0C, 0x0C}, {0x24, 0x24}, {0x08, 0x08},  // unchanged
      {0x99, 0x99},
  };
  for (auto [in, out] : cases) EXPECT_EQ(gpu::LinearColorFormat(in), out) << "code " << in;
}

TEST(FormatTable, LinearDepthFormats) {
  // Unlike the colour mapping, an input that is not a depth format is not passed through: it
  // becomes 0x2E.
  const std::pair<unsigned, unsigned> cases[] = {
      {0x2A, 0x2E}, {0x2B, 0x2F}, {0x2C, 0x30}, {0x2D, 0x31},  // swizzled to linear
      {0x2E, 0x2E}, {0x31, 0x31},                              // already linear depth
      {0x06, 0x2E}, {0x00, 0x2E}, {0x08, 0x2E}, {0x99, 0x2E},  // not depth at all
  };
  for (auto [in, out] : cases) EXPECT_EQ(gpu::LinearDepthFormat(in), out) << "code " << in;
}

}  // namespace
