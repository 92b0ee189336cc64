// The draw walk: passes and classes, the size floor, the per-call caches,
// textures and palettes, and the camera data built once per call.
#include <cmath>

#include "tests/game-effects/draw_fixture.h"

namespace draw_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Links particles into lists in guest memory, runs the draw walk over them and checks the captured
// draws, the logged state calls and the shader constants. Pass 1 draws class-one particles, pass 2
// the others, and pass 0 only steps a frame counter. Particles stay in their lists between walks,
// so a later walk in the same test meets the earlier ones again. Much of the state goes through
// caches, so the expected logs depend on the order of the particles and on what the one before
// left behind.
TEST_F(DrawTest, PassZeroOnlyAdvancesTheFrameByteWhichSkipsZero) {
  // 255 + 1 wraps to 0 in a byte, and 0 is passed over, so 255 goes to 1.
  for (auto [before, after] : {std::pair{255, 1}, {0, 1}, {7, 8}}) {
    guest::Write8(kParticleFrameByte, static_cast<uint8_t>(before));
    Particle({});
    Walk(0);
    EXPECT_EQ(guest::Read8(kParticleFrameByte), after);
  }
  EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(DrawTest, EachPassDrawsItsOwnClassAndOtherPassesNothing) {
  // List 0 has no class-one particle, list 1 only class one, list 2 both.
  Particle({.list = 0});
  Particle({.list = 0});
  Particle({.flags = fl::kClassOne, .list = 1});
  Particle({.list = 2});
  Particle({.flags = fl::kClassOne, .list = 2});
  Walk(1, 0b001);
  EXPECT_THAT(Draws(), IsEmpty());
  Walk(2, 0b010);
  EXPECT_THAT(Draws(), IsEmpty());
  Walk(3);
  // The log is still empty after three walks: finding no particle of the pass's class sends no
  // state either.
  EXPECT_THAT(Log(), IsEmpty());
  Walk(1);
  // One from list 1 and one from list 2.
  EXPECT_EQ(Draws().size(), 2u);
  EXPECT_THAT(LogOf("depth"), ElementsAre("depth(1,203,1)"));
  Draws().clear();
  Log().clear();
  Walk(2);
  // Two from list 0 and one from list 2. The last depth argument is 0 here and 1 in pass 1.
  EXPECT_EQ(Draws().size(), 3u);
  EXPECT_THAT(LogOf("depth"), ElementsAre("depth(1,203,0)"));
}

TEST_F(DrawTest, ParticlesBelowTheSizeFloorAreSkippedWithoutAnyStateChange) {
  Particle({.size = kFloor / 2});
  Particle({.size = -1.0f});
  Walk(2);
  EXPECT_THAT(Log(), IsEmpty());

  // A size equal to the floor is drawn, so only smaller ones are skipped. The two small particles
  // are still in the list and add nothing.
  const uint32_t p = Particle({.size = kFloor});
  Walk(2);
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_THAT(LogOf("restore"), ElementsAre("restore(FFFFFFFF)"));
  EXPECT_EQ(Log().back(), "restore(FFFFFFFF)");
  // A size that does not compare is drawn.
  Draws().clear();
  // These bits are a NaN. It is neither below nor above the floor, so a test for "below" fails and
  // the particle is kept.
  guest::Write32(p + pf::kScalarA, 0x7FC00000);
  Walk(2);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(DrawTest, AlphaTestAndDepthAreSentOnlyWhenTheirCachesChange) {
  // Mode 0x18: function 0x200 | 3; bits outside 3..5 only tell modes apart.
  Particle({.draw_mode = 0x18, .pair1 = {0x80, 5}});
  Particle({.draw_mode = 0x18, .pair1 = {0x80, 5}});
  Particle({.draw_mode = 0x18, .pair1 = {0x80, 6}});
  Particle({.draw_mode = 0x19, .pair1 = {0x80, 6}});
  const uint32_t faded = Particle({.draw_mode = 0x19, .pair1 = {200, 6}});
  // Halfway through its fade the reference is 200 → 100, or 0x64, while the second value stays at
  // 6.
  guest::Write16(faded + pf::kPair1Length, 10);
  guest::Write16(faded + pf::kPair1Left, 5);
  guest::Write8(faded + pf::kPair1Target, 0);
  guest::Write8(faded + pf::kPair1Target + 1, 6);
  Particle({.draw_mode = 0x38, .pair1 = {0x64, 6}});
  Walk(2);
  // The second particle repeats the first and sends nothing. The third differs only in pair 1's
  // second value and the fourth only in the mode's low bit, yet each sends the same arguments
  // again. The fifth brings the faded 0x64, and the last has 0x38 >> 3 = 7 as its function, hence
  // 207.
  EXPECT_THAT(LogOf("alpha"), ElementsAre("alpha(203,80)", "alpha(203,80)", "alpha(203,80)",
                                          "alpha(203,64)", "alpha(207,64)"));
  EXPECT_THAT(LogOf("depth"), ElementsAre("depth(1,203,0)"));
}

TEST_F(DrawTest, TexturesAndPalettesGoThroughTheirCaches) {
  const uint32_t plain = Bank(1, 1, 4);
  const uint32_t paletted = Bank(2, 1, 4, 3);
  const uint32_t textured = fl::kTextured;
  Particle({.flags = textured, .bank = 1, .frame = 2});
  Particle({.flags = textured, .bank = 1, .frame = 2});
  Particle({.flags = textured | fl::kRetexture, .bank = 1, .frame = 2});
  Particle({.flags = textured, .bank = 2, .frame = 1});
  Particle({.flags = textured, .bank = 2, .frame = 1});
  Walk(2);
  // A set is a 24-byte header, 20 bytes for each texture, then 12 for each palette: palette 1
  // starts 24 + 80 + 12 = 116 bytes in.
  const uint32_t palette1 = paletted + 24 + 20 * 4 + 12;
  // Three plain particles reference their texture twice, the second time for the retexture flag.
  // The two paletted ones reference their texture twice but their palette once.
  EXPECT_THAT(LogOf("addref"), ElementsAre("addref(" + Hex(TextureOf(plain, 2)) + ")",
                                           "addref(" + Hex(TextureOf(plain, 2)) + ")",
                                           "addref(" + Hex(palette1) + ")",
                                           "addref(" + Hex(TextureOf(paletted, 1)) + ")",
                                           "addref(" + Hex(TextureOf(paletted, 1)) + ")"));
  ASSERT_EQ(Draws().size(), 5u);
  EXPECT_EQ(Draws()[4].texture, TextureOf(paletted, 1));
  EXPECT_EQ(Draws()[4].palette, palette1);
}

TEST_F(DrawTest, ThePaletteComesFromTheDrawByteTheFrameOrZero) {
  const uint32_t set = Bank(0, 1, 4, 4);
  const uint32_t palettes = set + 24 + 20 * 4;
  struct Case {
    uint8_t draw_byte, frame;
    uint32_t flags, palette;
  };
  // A draw byte of 2 wins over frame 1, while 0xFF leaves the choice to the frame. With the
  // palette-zero flag, frame 3 no longer counts.
  const Case cases[] = {
      {2, 1, 0, 2}, {0xFF, 3, 0, 3}, {0xFF, 3, fl::kPaletteZero, 0}, {0, 3, fl::kPaletteZero, 0}};
  for (const Case& c : cases) {
    Particle({.flags = fl::kTextured | c.flags, .frame = c.frame, .draw_byte = c.draw_byte});
  }
  Walk(2);
  ASSERT_EQ(Draws().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Draws()[i].palette, palettes + 12 * cases[i].palette) << i;
}

TEST_F(DrawTest, MissingTexturesGiveNoneAndMissingPalettesNoPalette) {
  // Two sets, four frames and two palettes, so set 2, frame 4 and palette 2 below are each the
  // first index past the end.
  Bank(0, 2, 4, 2);
  const uint32_t textured = fl::kTextured;
  const P cases[] = {
      {.flags = textured, .bank = 5},                   // no texture-set table
      {.flags = textured, .set = 2},                    // set past the bank's count
      {.flags = textured, .frame = 4},                  // frame past the set's count
      {.flags = textured, .frame = 1, .draw_byte = 2},  // palette past the set's count
  };
  // A texture to replace first, so that "none" shows.
  Particle({.flags = textured, .frame = 0, .draw_byte = 0});
  for (const P& c : cases) Particle(c);
  Walk(2);
  ASSERT_EQ(Draws().size(), 5u);
  EXPECT_NE(Draws()[0].texture, 0u);
  EXPECT_NE(Draws()[0].palette, 0u);
  // The first three cases lose their texture; the last one keeps it and loses only the palette.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Draws()[i].texture, 0u) << i;
  EXPECT_EQ(Draws()[4].texture, TextureOf(guest::Read32(guest::Read32(kBankTextureSets)), 1));
  EXPECT_EQ(Draws()[4].palette, 0u);
}

TEST_F(DrawTest, TextureCoordinateScaleLoadsRegisters126And127) {
  Particle({.flags = fl::kTextured | fl::kUvScaleU | fl::kUvScaleV});
  Walk(2);
  EXPECT_THAT(Constant4(126), ElementsAre(2, 0, 0, 0));
  EXPECT_THAT(Constant4(127), ElementsAre(0, 2, 0, 1));
}

TEST_F(DrawTest, StateRecordFollowsFlag24) {
  guest::Write32(ds::kStateRecord, 0x1234);
  Particle({.flags = fl::kStateRecord});
  Particle({.flags = fl::kStateRecord});
  Particle({});
  Walk(2);
  // Both flagged particles share one send of 0x1234, and the record is back at 0 by the end of the
  // walk.
  EXPECT_THAT(LogOf("record"), ElementsAre("record(0)", "record(1234)", "record(0)"));
}

// The kind goes into the projection record; x and y are the screen rows it must lead to.
struct Projection {
  float kind;
  std::vector<float> x, y;
};

class FrameSetUpTest : public DrawTest, public ::testing::WithParamInterface<Projection> {};

// V turns a quarter about z and moves by (1, 2, 10); the projection record is
// (kind, 2, 3, 4, 5, ...).
TEST_P(FrameSetUpTest, CameraDataAndConstantsAreBuiltOnce) {
  const std::vector<float> v = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 10};
  Camera(v, GetParam().kind);
  // Stretched alone: register 31 keeps what the set-up wrote.
  Particle({.flags = fl::kStretched});
  Walk(2);
  for (uint32_t r = 0; r < 3; ++r) {
    EXPECT_THAT(Constant4(96 + r), ElementsAre(v[4 * r], v[4 * r + 1], v[4 * r + 2], v[4 * r + 3]));
    EXPECT_THAT(Constant4(99 + r),
                ElementsAre(r == 0 ? 1 : 0, r == 1 ? 1 : 0, r == 2 ? 1 : 0, 0.0f));
  }
  EXPECT_THAT(Constant4(31), ElementsAre(1, 1, 1, 1));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_THAT(std::vector<float>(Draws()[0].reg31.begin(), Draws()[0].reg31.end()),
              ElementsAre(1, 1, 1, 1));
  // Compared as bits, because neighbouring words differ only in the last place of a float.
  for (uint32_t i = 0; i < 12; ++i) {
    const gpu::Vec4 c = state().constants[160 + i / 4];
    EXPECT_EQ(std::bit_cast<uint32_t>(c[i % 4]), 0x3F800000 + i) << i;
  }
  EXPECT_THAT(LogOf("state147"), ElementsAre("state147(901)"));
  EXPECT_THAT(LogOf("combiner"), ElementsAre("combiner(4,FFFFFFFF)"));
  EXPECT_EQ(guest::Read32(ds::kMatrixSlot), 0u);
  std::vector<float> x, y;
  for (uint32_t i = 0; i < 4; ++i) {
    x.push_back(F32(ds::kScreenRowX + 4 * i));
    y.push_back(F32(ds::kScreenRowY + 4 * i));
  }
  // For perspective, X = (0, −2, 0, 2) + (0, 0, 3, 30) = (0, −2, 3, 32). Whole numbers this small
  // are exact in a float, so plain equality will do.
  EXPECT_EQ(x, GetParam().x);
  EXPECT_EQ(y, GetParam().y);
  // W = V⁻¹ turns back a quarter: its rows are (0, 1, 0), (−1, 0, 0), (0, 0, 1).
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal1[0]), 1);
  // The columns of W give right = (0, −1, 0) and up = (1, 0, 0). The first diagonal is their sum,
  // (1, −1, 0), and the second is right minus up, (−1, −1, 0).
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal1[1]), -1);
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal1[2]), 0);
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal2[0]), -1);
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal2[1]), -1);
  EXPECT_FLOAT_EQ(F32(ds::kDiagonal2[2]), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameSetUpTest,
                         ::testing::Values(
                             // Perspective: X = V0·2 + V2·3, Y = V1·4 + V2·5.
                             Projection{0.0f, {0, -2, 3, 32}, {4, 0, 5, 58}},
                             // Otherwise: X = V0·2 + 3, Y = V1·4 + 5 on every component.
                             Projection{1.0f, {3, 1, 3, 5}, {9, 5, 5, 13}}));

}  // namespace
}  // namespace draw_test
