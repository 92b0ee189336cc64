// Fonts: slot definitions, the page font's decoding, making and binding its
// pages, the two character quads and the two measures.
#include <gmock/gmock.h>

#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/hle/d3d8/device.h"
#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;

// The code of the bytes 0x82 0x60, lead byte high.
constexpr uint32_t kCode = 0x8260;

// Packs x in bits 0 to 8, y in 9 to 17, the page in 18 to 21 and the advance above. Entry(100,
// 200, 2, 17) is 0x04499064. Nothing is masked, so x and y must stay below 512 and the page below
// 16.
uint32_t Entry(uint32_t x, uint32_t y, uint32_t page, uint32_t advance) {
  return x | y << 9 | page << 18 | advance << 22;
}
// The table begins at the first glyph, so a smaller code would wrap the unsigned index and write
// elsewhere.
void SetEntry(uint32_t code, uint32_t entry) {
  guest::Write32(kGlyphTable + 4 * (code - kFirstGlyph), entry);
}

class Fonts : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Invented page addresses that show their index, so a decoded 0x1002 means page 2. They are
    // not real textures; tests that bind or create pages put their own in place.
    for (uint32_t k = 0; k < 16; ++k) guest::Write32(kFontPages + 4 * k, 0x1000 + k);
    guest::Write32(kFontPageBound, 0);  // no page bound yet, as a test may leave one
    SetEntry(kCode, Entry(100, 200, 2, 17));
    out_ = Scratch() + 0xE0000;
  }
  struct Decoded {
    uint32_t next, page, x, y, advance;
    bool operator==(const Decoded&) const = default;
  };
  Decoded Decode(uint32_t text) {
    const uint32_t next = CallCdecl(sub_000B28A0, {text, out_, out_ + 4, out_ + 8, out_ + 12});
    // The returned address is turned into the number of bytes consumed, which keeps the expected
    // values independent of where the text lies.
    return {next - text, guest::Read32(out_), guest::Read32(out_ + 4), guest::Read32(out_ + 8),
            guest::Read32(out_ + 12)};
  }
  uint32_t out_ = 0;
};

TEST_F(Fonts, TwoByteCodesFindTheirGlyphAndOthersFallBack) {
  EXPECT_EQ(Decode(Text("\x82\x60")), (Decoded{2, 0x1002, 100, 200, 17}));
  EXPECT_EQ(guest::Read16(kGlyphCode), kCode);
  // The lone lead byte pairs with the terminator after it, which makes code 0xE000 and still
  // consumes two bytes.
  EXPECT_EQ(Decode(Text("\xE0")), (Decoded{2, 0x1000, 0, 0, kFallbackAdvance}))
      << "0xE000 has no entry";
  // The highest code, 0xDFFF, checks the end of the table together with the highest page number,
  // 15.
  SetEntry(kLastGlyph, Entry(1, 2, 15, 31));
  EXPECT_EQ(Decode(Text("\xDF\xFF")), (Decoded{2, 0x100F, 1, 2, 31}));
}

TEST_F(Fonts, OneByteCharactersKeepTheLastLowByte) {
  EXPECT_EQ(Decode(Text(" ")), (Decoded{1, 0x1000, 0, 0, kFallbackAdvance})) << "code 0x2000";
  // Leaves 0x60 as the last low byte. The letter A is 0x41, so it is then looked up as 0x4160
  // although it consumes one byte.
  Decode(Text("\x82\x60"));
  SetEntry(0x4160, Entry(5, 6, 1, 9));
  EXPECT_EQ(Decode(Text("A")), (Decoded{1, 0x1001, 5, 6, 9}));
  const uint32_t text = Text("A");
  // The measuring routine takes the same step through the text but writes the advance alone.
  EXPECT_EQ(CallCdecl(sub_000B2970, {text, out_}), text + 1);
  EXPECT_EQ(guest::Read32(out_), 9u);
}

TEST_F(Fonts, SlotDefinitionsNeedAListAndAGrid) {
  const uint32_t T = 0x5000, G = 0x6000;
  CallCdecl(sub_000B35A0, {1, T, 0x00100800, G});
  EXPECT_EQ(guest::Read32(kFontSlotTextures + 4), 0u) << "no current list";
  MakeList(0x40);
  CallCdecl(sub_000B35A0, {1, T, 0x00100800, G});
  EXPECT_EQ(guest::Read32(kFontSlotTextures + 4), T);
  EXPECT_EQ(guest::Read32(kFontSlotSpacing + 4), G);
  // In the grid word the third byte counts columns and the second rows. 0x00100800 has 16 and 8,
  // and the cell sizes are 128 / 16 = 8 and 128 / 8 = 16. The low byte comes last.
  EXPECT_THAT(ReadBytes(kFontSlotMetrics + 4, 4), ElementsAre(8, 16, 16, 0));
  CallCdecl(sub_000B35A0, {2, T + 1, 0x000305FF, 0});
  EXPECT_EQ(guest::Read32(kFontSlotTextures), T + 1) << "slot 2 is slot 0";
  // 3 columns and 5 rows show the rounding down: 128 / 3 gives 42 and 128 / 5 gives 25.
  EXPECT_THAT(ReadBytes(kFontSlotMetrics, 4), ElementsAre(42, 25, 3, 0xFF));
  for (uint32_t grid : {0x00000801u, 0x00100001u}) {
    CallCdecl(sub_000B35A0, {0, T + 2, grid, 0});
    EXPECT_EQ(guest::Read32(kFontSlotTextures), T + 1) << "no columns or no rows: ignored";
  }
}

TEST_F(Fonts, ThePagesAreMadeOnceFromTheImagesPageData) {
  for (uint32_t k = 0; k < kFontPageCount; ++k) {
    // The pattern varies with page and offset, so swapped pages or shifted rows would show in the
    // comparison.
    for (uint32_t i = 0; i < kPageBytes; i += 4)
      guest::Write32(kPageImage + k * kPageBytes + i, (k * 0x01010101u) ^ (i * 0x9E3779B1u));
  }
  // SetUp filled these words with invented addresses, which must go before the pages are made.
  guest::Fill(kFontPages, 0, 64);
  CallCdecl(sub_000B5770, {0});
  EXPECT_EQ(guest::Read32(kFontPagesLoaded), 0xFFFFFFFFu);
  std::vector<uint32_t> pages;
  for (uint32_t k = 0; k < kFontPageCount; ++k) pages.push_back(guest::Read32(kFontPages + 4 * k));
  EXPECT_EQ(guest::Read32(kFontPages + 4 * kFontPageCount), 0u);

  for (uint32_t k = 0; k < kFontPageCount; ++k) {
    SCOPED_TRACE(k);
    gpu::TextureDesc desc;
    ASSERT_TRUE(gpu::Describe(pages[k], desc));
    EXPECT_EQ(desc.width, kPageSide);
    EXPECT_EQ(desc.height, kPageSide);
    EXPECT_EQ(desc.format, gpu::kFormatLinAL8);
    std::vector<unsigned char> texels;
    unsigned pitch = 0;
    ASSERT_TRUE(gpu::DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, texels, pitch));
    ASSERT_EQ(texels.size(), 4u * kPageBytes);
    bool same = true;
    for (uint32_t i = 0; i < kPageBytes && same; ++i) {
      const uint8_t b = guest::Read8(kPageImage + k * kPageBytes + i);
      // A source byte must come back as both the first and the fourth byte of its decoded texel,
      // so coverage serves as colour and alpha alike.
      same = texels[4 * i] == b && texels[4 * i + 3] == b;
    }
    EXPECT_TRUE(same) << "page texels are the image's bytes";
  }

  // A second call must keep the page addresses; making the pages anew would change them.
  CallCdecl(sub_000B5770, {0});
  for (uint32_t k = 0; k < kFontPageCount; ++k)
    EXPECT_EQ(guest::Read32(kFontPages + 4 * k), pages[k]);
}

TEST_F(Fonts, BindingAPageAgainDoesNothing) {
  CallCdecl(sub_000B5850, {0x1002, 3});
  EXPECT_EQ(d3d::g_state.textures[0], 0u) << "without pages no texture";
  EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, 0x10u | kUntexturedBlend);

  guest::Write32(kFontPagesLoaded, 0xFFFFFFFF);
  // Binding counts a reference in the texture's header, so this page needs real memory, unlike the
  // invented addresses.
  const uint32_t page = Alloc(32);
  CallCdecl(sub_000B5850, {page, 3});
  EXPECT_EQ(d3d::g_state.textures[0], page);
  EXPECT_EQ(Stage0(tss::kAddressV), tss::kClamp);
  EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, 0x13u);
  EXPECT_EQ(References(page), 1u);

  // Clearing the render word and the address mode makes a repeated bind visible. Both stay 0 even
  // though blend 4 is asked for, so the same page also skips a change of blend.
  guest::Write32(kRenderWord, 0);
  guest::Write32(StageState(0, tss::kAddressV), 0);
  CallCdecl(sub_000B5850, {page, 4});
  EXPECT_EQ(References(page), 1u);
  EXPECT_EQ(guest::Read32(kRenderWord), 0u);
  EXPECT_EQ(Stage0(tss::kAddressV), 0u);
}

TEST_F(Fonts, GlyphQuadsFromCornerBytesAndTexelPairs) {
  const uint32_t corners = Scratch() + 0xE1000, texels = corners + 0x40;
  // Signed bytes, four x and y pairs, followed by the colour word at +8. The texels are signed
  // 16-bit pairs, which is why -1 must arrive as -1.
  const int8_t xy[8] = {-2, -3, 10, -3, 10, 12, -2, 12};
  guest::WriteBytes(corners, xy, 8);
  guest::Write32(corners + 8, 0x11223344);
  const int16_t uv[8] = {100, 200, 117, 200, 117, 215, -1, 215};
  guest::WriteBytes(texels, uv, 16);
  CallCdecl(sub_000B58C0, {}, {.esi = corners, .edi = texels});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].type, kQuadList);
  // The low byte of 0x11223344 moves to the top and the others shift down by one.
  const uint32_t c = 0x44112233;
  const std::vector<Vertex> expected = {{-2, -3, 0, c, 100, 200},
                                        {10, -3, 0, c, 117, 200},
                                        {10, 12, 0, c, 117, 215},
                                        {-2, 12, 0, c, -1, 215}};
  for (int i = 0; i < 4; ++i) {
    const Vertex& v = Draws()[0].vertices[i];
    EXPECT_EQ(std::tie(v.x, v.y, v.z, v.colour, v.u, v.v),
              std::tie(expected[i].x, expected[i].y, expected[i].z, expected[i].colour,
                       expected[i].u, expected[i].v));
  }

  // Entered inside the loop: the corners before ecx are the array's own.
  const uint32_t vertices = Scratch() + 0xE2000;
  guest::Fill(vertices, 0, 96);
  // With ecx at 2 the loop fills corners 2 and 3, so corner 1 keeps the zero written above while
  // corner 2 gets x 10.
  CallCdecl(sub_000B58D9, {}, {.ecx = 2, .ebx = vertices, .esi = corners, .edi = texels});
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[1].vertices[1].x, 0.0f);
  EXPECT_EQ(Draws()[1].vertices[2].x, 10.0f);
  EXPECT_EQ(Draws()[1].vertices[3].u, -1.0f);
}

TEST_F(Fonts, CellQuadsTakeTheirTexelsFromTheStylesBytes) {
  const uint32_t style = Scratch() + 0xE1000;
  // Eight bytes of corners, four of colour and eight of texel positions.
  const uint8_t bytes[20] = {0,    0,    8,    0,    8,    16,   0,    16,   0x80, 0x40,
                             0x20, 0x10, 0x2B, 0x35, 0x33, 0x35, 0x33, 0x45, 0x2B, 0x45};
  guest::WriteBytes(style, bytes, 20);
  CallCdecl(sub_000B3790, {}, {.eax = style});
  ASSERT_EQ(Draws().size(), 1u);
  const auto& v = Draws()[0].vertices;
  EXPECT_EQ(v[0].colour, 0x80102040u) << "colour word 0x10204080, alpha moved high";
  // From 0x2B to 0x33 the position grows by 8 and u by 24; from 0x35 to 0x45 it grows by 16 and v
  // by 24. The two axes scale differently.
  EXPECT_EQ(std::tie(v[0].x, v[0].y, v[0].u, v[0].v), std::make_tuple(0.f, 0.f, 120.5f, 72.5f));
  EXPECT_EQ(std::tie(v[1].x, v[1].y, v[1].u, v[1].v), std::make_tuple(8.f, 0.f, 144.5f, 72.5f));
  EXPECT_EQ(std::tie(v[2].x, v[2].y, v[2].u, v[2].v), std::make_tuple(8.f, 16.f, 144.5f, 96.5f));
  EXPECT_EQ(std::tie(v[3].x, v[3].y, v[3].u, v[3].v), std::make_tuple(0.f, 16.f, 120.5f, 96.5f));
}

class Measures : public Fonts {
 protected:
  void SetUp() override {
    Fonts::SetUp();
    WriteFloats(kAdvanceScale, {0.1f});
    WriteFloats(kSpaceScale, {7.9f});
  }
  // The start x returned, and the width and height written.
  std::array<double, 3> Measure(X86Function fn, std::initializer_list<uint32_t> args) {
    const double start = CallFloat(fn, args);
    return {start, guest::ReadF32(out_), guest::ReadF32(out_ + 4)};
  }
};

TEST_F(Measures, ThePageFontMeasuresOneLinePlainOrByAdvances) {
  const uint32_t text = Text("\x82\x60 \x82\x60\n\x82\x60");
  // The text is centred on 640: three characters of 16 make 48, and 320 - 24 = 296. The walk stops
  // at the line break, which adds the height of 20; the last call has no break and gets 0.
  EXPECT_THAT(Measure(sub_000B5950, {text, 16, 20, 0, out_}), ElementsAre(296, 48, 20));
  // a = 1.6: glyphs trunc(17 a) = 27, the blank trunc(7.9 a) = 12.
  EXPECT_THAT(Measure(sub_000B5950, {text, 16, 20, 1, out_}), ElementsAre(287, 66, 20));
  EXPECT_THAT(Measure(sub_000B5950, {Text("\x82\x60"), 16, 20, 0, out_}), ElementsAre(312, 16, 0));
}

TEST_F(Measures, TheCellFontMeasuresByWidthCodesAndTheSpacingTable) {
  const uint32_t spacing = Scratch() + 0xE3000;
  WriteFloats(spacing, {0, 0, 0, 1.5f, 0.25f, 0.75f});
  // Code 2 stands for the pair 0.25 and 0.75 in the table above, code 1 for 0 and 1.5. At size 8
  // these become 2 off and 6 on, and 12 on.
  for (uint32_t c = 0; c < 135; ++c) guest::Write16(kWidthCodes + 2 * c, 0x0200);
  guest::Write16(kWidthCodes + 2 * 127, 0x0100);
  // Slot 1 gets the table and slot 0 does not, which is the difference between the second and
  // third measurement.
  guest::Write32(kFontSlotSpacing + 4, spacing);
  // The literal is split because B is a hex digit and would otherwise be read as part of the
  // escape before it.
  const uint32_t text = Text(
      "A \xA5"
      "B\x05\nC");
  EXPECT_THAT(Measure(sub_000B48E0, {text, 8, 16, 0, 1, out_}), ElementsAre(300, 40, 16));
  // A +6-2, blank trunc(8 x 0.5), 165 as 127 +12, B +4, 5 +6 without the pre.
  EXPECT_THAT(Measure(sub_000B48E0, {text, 8, 16, 1, 1, out_}), ElementsAre(305, 30, 16));
  EXPECT_THAT(Measure(sub_000B48E0, {text, 8, 16, 1, 0, out_}), ElementsAre(302, 36, 16))
      << "no spacing table: the width byte";
  EXPECT_THAT(Measure(sub_000B48E0, {Text("AB\x90"
                                          "C"),
                                     8, 16, 0, 1, out_}),
              ElementsAre(312, 16, 0))
      << "a byte of 135 or more ends the walk";
}

}  // namespace
}  // namespace overlay_test
