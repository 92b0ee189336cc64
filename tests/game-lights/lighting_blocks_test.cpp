// Draw constants and the StateBlocks behind the two colour constants, with
// the colour wrapper, the cache setter and the mode retirement recorded.
#include "tests/game-lights/light_tables.h"
#include "tests/game-lights/lights_fixture.h"
#include "tests/game-lights/recording_colour_calls.h"

namespace lights_test {
namespace {

using namespace game::lights;
using testing::ElementsAre;
using testing::FloatNear;
using testing::IsEmpty;
using testing::Pointwise;

// Tests how draw constants reach registers 30 to 33 and how colour blocks are applied against a
// cached mirror that suppresses repeated loads. Block() builds a block and Apply() hands it to the
// routine, while ColourCalls() records the resulting loads, mode retirements and cache settings.
// The lighting set-up tests then check the ambient and alpha blocks that sub_0001F890 fills from
// the listed lights. Mirror contents and dirty words carry over from one Apply() to the next, so
// the order of calls within a test matters.
constexpr uint32_t kMirror = 0x14C3C0, kDefaults = 0x14C480;
constexpr uint32_t kAmbientBlock = 0x14C288, kAlphaBlock = 0x14C2B8;

class LightingBlocksTest : public LightsTest {
 protected:
  void SetUp() override {
    LightsTest::SetUp();
    WriteLightTables();
    ColourCalls().clear();
    // The fill spans the blocks, the mirror and the defaults, so it has to come before the mode
    // words are written.
    guest::Fill(0x14C258, 0, 0x300);
    // 255 is a mode that applying ignores. The last two blocks start at 0x14C31C and 0x14C34C, off
    // this loop's 48-byte steps, and get their mode words separately.
    for (uint32_t b = 0x14C258; b < 0x14C37C; b += 48) guest::Write32(b + 4, 255);
    guest::Write32(0x14C31C + 4, 255);
    guest::Write32(0x14C34C + 4, 255);
    guest::Fill(0x9A20A8, 0, 16);
  }
  // A block of the test: mode, colour, enabled, source word 0.
  uint32_t Block(uint32_t mode, uint32_t colour, uint8_t enable = 1, uint32_t source = 0) {
    const uint32_t b = Alloc(48);
    guest::Write32(b + 4, mode);
    guest::Write32(b + 12, colour);
    guest::Write8(b + 20, enable);
    guest::Write32(b + 24, source);
    guest::Write32(b + 28, 1);  // no second colour
    return b;
  }
  void Apply(uint32_t b) { CallCdecl(sub_00020020, {b}); }
};

TEST_F(LightingBlocksTest, DrawConstantsLoadRegistersThirtyToThirtyThree) {
  CallCdecl(sub_0001F560, {guest::F(0.25f)});
  WriteFloats(kAmbientColour, {0.5f, 1.0f, 0.0f, 1.0f});
  CallCdecl(sub_0001FE00, {0xFF000000, 0x000000FF, 0x00FF00FF, guest::F(0.75f)});
  EXPECT_THAT(Constant(30), Pointwise(FloatNear(1e-6), {0.0f, 0.0f, 0.0f, 1.0f}));
  // The low byte comes first, so 0x000000FF is 1, 0, 0, and the fourth argument takes the place of
  // alpha.
  EXPECT_THAT(Constant(31), Pointwise(FloatNear(1e-6), {1.0f, 0.0f, 0.0f, 0.75f}));
  // 0x00FF00FF unpacks to (1, 0, 1, 0) and is multiplied by the ambient colour (0.5, 1, 0, 1) term
  // by term.
  EXPECT_THAT(Constant(32), Pointwise(FloatNear(1e-6), {0.5f, 0.0f, 0.0f, 0.0f}));
  EXPECT_THAT(Constant(33), ElementsAre(0, 0, 0.75f, 0.25f)) << "the previous draw value";
  EXPECT_EQ(guest::Read32(0x9A2038), 0x000000FFu);
  EXPECT_EQ(guest::Read8(0x9A2040), 191) << "0.75 * 255, truncated";
  EXPECT_EQ(CallCdecl(sub_0001F560, {0x1234}), 0x1234u);
}

TEST_F(LightingBlocksTest, AnUnchangedColourLoadsOnce) {
  const uint32_t b = Block(4, 0x11223344);
  Apply(b);
  Apply(b);
  EXPECT_THAT(ColourCalls(), ElementsAre("colour 4 11223344"));
}

TEST_F(LightingBlocksTest, EachModeComparesItsOwnPartOfTheCache) {
  guest::Write32(kMirror + 12, 0x11223344);
  Apply(Block(2, 0x11AABBCC));  // only bytes 0..2 differ: alpha is the same
  EXPECT_THAT(ColourCalls(), IsEmpty());
  // The same colour under mode 0 does load, because the low bytes differ from the cached 0x223344;
  // the cache then takes the full word.
  Apply(Block(0, 0x11AABBCC));
  EXPECT_THAT(ColourCalls(), ElementsAre("colour 0 11AABBCC"));
  EXPECT_EQ(guest::Read32(kMirror + 12), 0x11AABBCCu);
  Apply(Block(2, 0x99AABBCC));
  EXPECT_EQ(ColourCalls().back(), "colour 2 99AABBCC");
}

TEST_F(LightingBlocksTest, AfterTheMirrorResetTheNextColourLoadsInFull) {
  guest::Fill(kDefaults, 0, 192);
  guest::Write32(kDefaults + 48 + 12, 0x55667788);  // slot 1's cache default
  CallCdecl(sub_00020540);
  EXPECT_EQ(guest::Read32(kMirror + 48 + 12), 0x55667788u);
  EXPECT_EQ(guest::Read32(game::render_device::cache::kShadow103), 0xFFFFFFFFu);
  guest::Fill(0x9A20A8, 0, 8);  // only the colour dirty words stay set
  guest::Write32(0x9A20B0, 1);
  guest::Write32(0x9A20B4, 1);
  // The colour equals the cached one, so comparison alone would skip it. The dirty words force one
  // load, in full as mode 5, and are used up by it, so the second Apply records nothing.
  Apply(Block(1, 0x55667788));
  Apply(Block(1, 0x55667788));
  EXPECT_THAT(ColourCalls(), ElementsAre("colour 5 55667788"));
}

TEST_F(LightingBlocksTest, DisabledOrSourcedBlocksOnlyChangeTheMirror) {
  const uint32_t off = Block(4, 0x01020304, 0);
  guest::Write32(off + 32, 0x77);
  Apply(off);
  Apply(Block(4, 0x01020304, 1, 5));
  EXPECT_THAT(ColourCalls(), IsEmpty());
  EXPECT_EQ(guest::Read32(kMirror + 24), 5u);
  // One block of mode 4 writes its source word to records 0 and 2, 48 bytes each.
  EXPECT_EQ(guest::Read32(kMirror + 2 * 48 + 24), 5u) << "modes 4 and 5 fill both records";
  EXPECT_EQ(guest::Read8(kMirror + 20), 1);
  Apply(0);
  Apply(Block(255, 1));
}

TEST_F(LightingBlocksTest, WithoutLightsTheDefaultAmbientAndModeTwoRetireModeThree) {
  guest::Write32(0x14C318, 0xCAFEF00D);
  CallCdecl(sub_0001F890, {0x0C});
  EXPECT_EQ(guest::Read32(kAmbientBlock + 12), 0xCAFEF00Du);
  // The field holds k less one, so the k = 2 case further down reads 1.
  EXPECT_EQ(guest::Read32(kAmbientBlock + 28), 0u) << "k = 1";
  EXPECT_EQ(guest::Read32(kAlphaBlock + 4), 2u);
  EXPECT_EQ(guest::Read8(kAlphaBlock + 20), 0);
  EXPECT_THAT(ColourCalls(), ElementsAre("retire 3", "cache 2"));
}

TEST_F(LightingBlocksTest, FinishByWhatWasSetUp) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {0x0000, {"retire 5", "cache 1"}},
      {0x4004, {"retire 1", "cache 2"}},
      {0x400C, {"cache 2"}},
  };
  for (const Case& c : cases) {
    // The whole recorded list is compared, so entries from the case before must go.
    ColourCalls().clear();
    CallCdecl(sub_0001F890, {c.flags});
    EXPECT_EQ(ColourCalls(), c.tail) << c.flags;
  }
}

TEST_F(LightingBlocksTest, AmbientAndAlphaLightsColourTheirBlocks) {
  const uint32_t amb = NewLight(0x0014, 0, 0x80FF8040);
  CallCdecl(sub_0001A6F0, {amb});
  const uint32_t point = NewLight(0x0016, 0, 0xFFFFFFFF);
  CallCdecl(sub_0001A420, {point, MakeVector(0, 0, 0)});
  CallCdecl(sub_0001A6F0, {point});
  const uint32_t camera = Alloc(160);
  WriteFloats(camera + 84, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  // The frame set-up has to run first, since it registers the point light in the diffuse mask read
  // below.
  CallCdecl(sub_00019FC0, {camera});
  guest::Write32(0x9A2034, 0xFF808080);
  CallCdecl(sub_0001F890, {0x06});
  // Each byte is the product of the light's and the draw colour's, divided by 255: 0x80 * 0x80
  // gives 0x40, and 0x40 * 0x80 gives 0x20.
  EXPECT_EQ(guest::Read32(kAmbientBlock + 12), 0x80804020u) << "byte-wise product";
  EXPECT_EQ(guest::Read32(kAmbientBlock + 28), 1u) << "k = 2";
  EXPECT_EQ(guest::Read32(kAmbientBlock + 32), 1u) << "the diffuse mask";
  EXPECT_EQ(guest::Read8(kAlphaBlock + 20), 1);
  // Offset 15 is the top byte of the little-endian colour at 12, so it holds the alpha; offset 19
  // is the same byte of the second colour at 16.
  EXPECT_EQ(guest::Read8(kAlphaBlock + 15), 0x80);
  EXPECT_EQ(guest::Read8(kAlphaBlock + 19), 0xFF);
}

TEST_F(LightingBlocksTest, DrawStateSetUpEndsWithTheLighting) {
  namespace cache = game::render_device::cache;
  guest::Write32(cache::kStageCounter, 3);
  guest::Write32(0x9A20E4, 7);
  CallCdecl(sub_0001FDF0, {0});
  EXPECT_EQ(guest::Read32(cache::kStageCounter), 0u);
  EXPECT_EQ(guest::Read32(0x9A20E4), 0u);
  // Stops the test here if there are fewer than two entries, since size() - 2 would wrap around.
  ASSERT_GE(ColourCalls().size(), 2u);
  EXPECT_EQ(ColourCalls()[ColourCalls().size() - 2], "retire 5");
  EXPECT_EQ(ColourCalls().back(), "cache 1");
}

TEST_F(LightingBlocksTest, ThreeByteComparison) {
  const uint32_t a = Alloc(16), b = Alloc(16);
  WriteTable(a, {0x00332211});
  WriteTable(b, {0xFF332211});
  // The fourth bytes, 0x00 and 0xFF, differ but are not compared.
  EXPECT_EQ(CallCdecl(sub_00020000, {}, {.eax = b, .ecx = a}), 0u);
  WriteTable(b, {0x00332212});
  EXPECT_EQ(CallCdecl(sub_00020000, {}, {.eax = b, .ecx = a}), 1u);
  // Entering two bytes later takes the first byte from edx instead of from a: 0x12 matches b,
  // although a still holds 0x11.
  EXPECT_EQ(CallCdecl(sub_00020002, {}, {.eax = b, .ecx = a, .edx = 0x12}), 0u);
}

}  // namespace
}  // namespace lights_test
