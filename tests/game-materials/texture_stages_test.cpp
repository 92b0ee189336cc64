// Texture stages through the landed Direct3D replacements: the stage words
// in the library's shadow, textures and palettes in the captured state,
// headers made once, and the pixel shaders that the applied stages select.
#include <set>

#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "tests/game-materials/materials_fixture.h"

namespace materials_test {
namespace {

using d3d::guest_data::kDirtyFlags;
using d3d::guest_data::StageShadow;
using testing::HasSubstr;

// The tests set kStage by hand instead of running the stage assignment, so each can put a material
// on exactly the stage it needs. Stage words are read from the library's shadow in guest memory,
// textures and palettes from d3d::g_state.
class TextureStagesTest : public MaterialsTest {
 protected:
  static uint32_t Stage(uint32_t s, uint32_t state) { return guest::Read32(StageShadow(s, state)); }
  // `first` is the head of a chain linked through kNext; 0 is valid and applies the empty chain.
  void Apply(uint32_t first) { CallCdecl(sub_00025BF0, {first}); }
  // A material on `stage` with flags, factor and a 4 x 4 texture.
  uint32_t OnStage(uint32_t stage, uint32_t flags, float factor = 1.0f, uint32_t texture = 0) {
    // A texture argument of 0 asks for a new 4 x 4 one, so this helper can't make a material
    // without a texture; a test that wants one takes it away afterwards.
    const uint32_t m = NewMaterial(flags, texture != 0 ? texture : Texture(4, 4));
    guest::Write32(m + kStage, stage);
    guest::WriteF32(m + kFactor, factor);
    return m;
  }
};

TEST_F(TextureStagesTest, TheEmptyChainPassesTheDiffuseColour) {
  Apply(0);
  // In Direct3D 8 operation 2 passes its first argument on, and argument 0 is the diffuse colour.
  // Operation 1 on stage 1 ends the blending there.
  EXPECT_EQ(Stage(0, kColourOp), 2u);
  EXPECT_EQ(Stage(0, kColourArg1), 0u);
  EXPECT_EQ(Stage(0, kAlphaOp), 2u);
  EXPECT_EQ(Stage(0, kAlphaArg1), 0u);
  EXPECT_EQ(Stage(1, kColourOp), 1u);
  EXPECT_EQ(guest::Read32(kDirtyFlags), 0x800u);
  EXPECT_EQ(guest::Read32(kCurrentChain), 0u);
}

TEST_F(TextureStagesTest, APlainMaterialOnTheBaseStage) {
  const uint32_t t = Texture(4, 4);
  const uint32_t m = OnStage(0, 0, 1.0f, t);
  Apply(m);
  // Colour is texture (2) times current (1), while alpha is passed on from the current value and
  // does not read the texture.
  EXPECT_EQ(Stage(0, kColourOp), 4u);
  EXPECT_EQ(Stage(0, kColourArg1), 2u);
  EXPECT_EQ(Stage(0, kColourArg2), 1u);
  EXPECT_EQ(Stage(0, kAlphaOp), 2u);
  EXPECT_EQ(Stage(0, kAlphaArg1), 1u);
  EXPECT_EQ(Stage(0, kMipFilter), 0u) << "no mip levels";
  EXPECT_EQ(Stage(0, kCoordinateIndex), 0u);
  EXPECT_EQ(Stage(1, kColourOp), 1u);
  EXPECT_EQ(d3d::g_state.textures[0], guest::Read32(t + kTexBlock));
  EXPECT_EQ(guest::Read32(kDirtyFlags) & 0x801u, 0x801u);
  EXPECT_EQ(guest::Read32(kCurrentChain), m);
  EXPECT_EQ(guest::Read32(m + kFlags) & kMatrixStale, 0u) << "its constants went up";
}

TEST_F(TextureStagesTest, TheFactorModeSetsRenderState148) {
  const uint32_t base = OnStage(0, 0);
  // Colour modes start at bit 16, so 0x30000 is mode 3.
  const uint32_t m = OnStage(1, 0x30000, 0.5f);
  guest::Write32(base + kNext, m);
  Apply(base);
  EXPECT_EQ(Stage(1, kColourOp), 15u);
  EXPECT_EQ(Stage(1, kColourArg0), 3u);
  // The factor travels in the top byte, the alpha of the colour: 0.5 * 255 = 127.5, cut to 127.
  EXPECT_EQ(d3d::g_state.render_states[148], 127u << 24);
  EXPECT_EQ(Stage(2, kColourOp), 1u);
  EXPECT_EQ(Stage(1, kCoordinateIndex), 1u);
}

TEST_F(TextureStagesTest, TextureHeadersArePowersOfTwoAndMadeOnce) {
  struct Case {
    uint16_t w, h;
    uint32_t levels;
    uint32_t hw, hh;
  };
  // Each side is raised to the next power of two: 100 gives 128 and 5 gives 8, while 1 and 2 stay.
  // A side of 0 becomes 1, so a header never gets an empty dimension here.
  const Case cases[] = {{100, 1, 0, 128, 1}, {2, 2, 3, 2, 2}, {0, 5, 0, 1, 8}};
  for (const Case& c : cases) {
    const uint32_t t = Texture(c.w, c.h, 6, c.levels);
    const uint32_t block = guest::Read32(t + kTexBlock);
    guest::Write32(block + kData, 0x1000);
    const uint32_t m = OnStage(0, 0, 1.0f, t);
    Apply(m);
    gpu::TextureDesc desc;
    ASSERT_TRUE(gpu::Describe(block, desc));
    EXPECT_EQ(desc.width, c.hw);
    EXPECT_EQ(desc.height, c.hh);
    // Once its header is made, the block carries its own address as a mark.
    EXPECT_EQ(guest::Read32(block + kMarker), block);
    const uint32_t data = guest::Read32(block + 4);
    // The header holds the address of the block's data area with the top four bits masked off. The
    // second Apply below must leave this word as it is.
    EXPECT_EQ(data, (block + kData) & 0x0FFFFFFF);
    Apply(m);
    EXPECT_EQ(guest::Read32(block + 4), data) << "registered once";
    if (c.levels != 0) {
      EXPECT_EQ(Stage(0, kMipFilter), 2u);
      EXPECT_EQ(Stage(0, kMaxMip), 0u);
      // The fixture stores the bias as the float 3.0; the stage word holds the whole number 3, not
      // the float's bits.
      EXPECT_EQ(Stage(0, kLodBias), 3u) << "the default sampler's bias";
    }
  }
}

TEST_F(TextureStagesTest, PaletteSlotsByKeyRange) {
  std::vector<uint32_t> chain;
  std::vector<uint32_t> palettes;
  for (int16_t key : {5, 300, 5}) {
    // Loading copies the palette record, so the test must read kPalette from the material: the
    // slots are written to the copy, not to the record made here.
    const uint32_t m =
        CallCdecl(sub_00024F60, {Description(0, 0, Texture(4, 4, 11), Palette(key))});
    guest::Write32(m + kStage, static_cast<uint32_t>(chain.size()));
    palettes.push_back(guest::Read32(m + kPalette));
    if (!chain.empty()) guest::Write32(chain.back() + kNext, m);
    chain.push_back(m);
  }
  // A value no palette here has, to show whether stage 2 is written at all.
  d3d::g_state.palettes[2] = 0x4444;
  Apply(chain[0]);
  // The key decides the slot: 5 gives 0 and 300 gives 16. The third palette repeats key 5 and so
  // shares slot 0, although its record is a different one.
  EXPECT_EQ(guest::Read32(palettes[0] + kPalSlot), 0u);
  EXPECT_EQ(guest::Read32(palettes[1] + kPalSlot), 16u);
  EXPECT_EQ(guest::Read32(palettes[2] + kPalSlot), 0u);
  EXPECT_EQ(d3d::g_state.palettes[0], guest::Read32(palettes[0] + kPalBlock));
  EXPECT_EQ(d3d::g_state.palettes[1], guest::Read32(palettes[1] + kPalBlock));
  EXPECT_EQ(d3d::g_state.palettes[2], 0x4444u) << "a repeated key keeps the stage's palette";
  // The palette header as set up (0x30001), plus the reference stage 0's
  // binding holds on it.
  EXPECT_EQ(guest::Read32(guest::Read32(palettes[0] + kPalBlock)), 0x30002u);
}

TEST_F(TextureStagesTest, MissingRecordsLeaveTheStageWithoutThem) {
  const uint32_t m = OnStage(0, 0, 1.0f, Texture(4, 4, 11));
  guest::Write32(m + kPalette, 0);
  // The texture record stays and only its block is gone, so the routine must check both levels
  // before it binds anything.
  guest::Write32(guest::Read32(m + kTexture) + kTexBlock, 0);
  const uint32_t n = OnStage(1, 0, 1.0f, Texture(4, 4, 11));
  guest::Write8(n + kPaletteIndex, 3);  // an index without an array
  guest::Write32(m + kNext, n);
  Apply(m);
  EXPECT_EQ(d3d::g_state.textures[0], 0u);
  EXPECT_EQ(d3d::g_state.palettes[0], 0u);
  EXPECT_EQ(d3d::g_state.palettes[1], 0u);
  EXPECT_EQ(Stage(0, kColourOp), 4u) << "the stage itself is still set up";
}

TEST_F(TextureStagesTest, StagesAboveThreeGetNoStageWrites) {
  const uint32_t m = OnStage(5, 0, 1.0f, Texture(4, 4));
  guest::Write32(m + kNext, 0);
  Apply(m);
  // The shadow covers stages 0 to 3. With the material on stage 5, the one colour operation
  // written is the 1 on stage 1, and the others keep their 0.
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(Stage(s, kColourOp), s == 1 ? 1u : 0u) << s;
  EXPECT_EQ(guest::Read32(d3d::guest_data::RenderShadow(0)), 0u);
  EXPECT_THAT(harness::LogText(), HasSubstr("gets no stage state"));
}

TEST_F(TextureStagesTest, AMultiStageMaterialAddsItsStages) {
  const uint32_t base = OnStage(0, 0);
  const uint32_t multi = OnStage(1, kMultiStage);
  // 255 is what the assignment gives a material without a stage. Its texture is still expected on
  // stage 3, after the two stages that the multi-stage material takes from 1 on.
  const uint32_t next = OnStage(255, 0, 1.0f);
  guest::Write32(base + kNext, multi);
  guest::Write32(multi + kNext, next);
  Apply(base);
  CallCdecl(sub_000257F0, {base});
  // The call replaces the default factor of 1.0 with 0.2, which reaches render state 148 as 0.2 *
  // 255 = 51. It comes after Apply.
  EXPECT_FLOAT_EQ(guest::ReadF32(next + kFactor), 0.2f);
  EXPECT_EQ(d3d::g_state.render_states[148], 51u << 24);
  EXPECT_EQ(Stage(3, kColourOp), 15u);
  EXPECT_EQ(Stage(3, kColourArg0), 3u);
  EXPECT_EQ(Stage(3, kCoordinateIndex), 2u);
  EXPECT_EQ(Stage(1, kAlphaOp), 8u);
  // Direct3D 8 adds modifiers to the argument: 18 is 16 + 2, the inverted texture, and 33 is 32 +
  // 1, the alpha of the current colour spread over all channels.
  EXPECT_EQ(Stage(1, kAlphaArg1), 18u);
  EXPECT_EQ(Stage(2, kColourArg2), 33u);
  const uint32_t t = guest::Read32(guest::Read32(multi + kTexture) + kTexBlock);
  // Stage 0 ends up with the multi-stage material's texture, not the one the base material was
  // made with.
  EXPECT_EQ(d3d::g_state.textures[0], t);
  EXPECT_EQ(d3d::g_state.textures[2], t);
  EXPECT_EQ(d3d::g_state.textures[3], guest::Read32(guest::Read32(next + kTexture) + kTexBlock));
  // All four low bits are expected now that stages 0 to 3 are in use, on top of the 0x800 that
  // even an empty chain raises.
  EXPECT_EQ(guest::Read32(kDirtyFlags) & 0x80F, 0x80Fu);
  CallCdecl(sub_000257F0, {base});
  EXPECT_FLOAT_EQ(guest::ReadF32(next + kFactor), 0.2f) << "only a factor of 1.0 is replaced";
}

// The stage words reach the captured state as the draw hooks copy them, and
// every pixel shader they select compiles.
TEST_F(TextureStagesTest, EveryModeSelectsAPixelShaderThatCompiles) {
  // Different modes may lead to the same key; the set keeps each key from being compiled more than
  // once.
  std::set<std::vector<uint32_t>> seen;
  std::vector<gpu::PixelKey> keys;
  const auto capture = [&] {
    // Must run before the key is made, so that the key is built from the state as a draw would see
    // it.
    d3d::SyncDeferred();
    gpu::TexInfo tex[4] = {};
    for (int s = 0; s < 4; ++s) {
      if (d3d::g_state.textures[s] != 0) tex[s].kind = gpu::TexInfo::k2D;
    }
    const gpu::PixelKey key = gpu::MakePixelKey(d3d::g_state, tex);
    // The key is copied into words so that the set can order it. Its size has to be a multiple of
    // 4, or the copy would run past the vector's end.
    std::vector<uint32_t> words(sizeof key / 4);
    std::memcpy(words.data(), &key, sizeof key);
    if (seen.insert(words).second) keys.push_back(key);
  };
  Apply(0);
  capture();
  for (uint32_t stage : {0u, 1u}) {
    for (uint32_t mode = 0; mode < 16; ++mode) {
      for (bool alpha : {false, true}) {
        // Alpha has eight modes against sixteen for colour, which makes 24 chains for each stage
        // and 48 in all.
        if (alpha && mode > 7) continue;
        const uint32_t flags = alpha ? mode << 20 : mode << 16;
        const uint32_t base = OnStage(0, 0);
        uint32_t first = base;
        // On stage 0 the material under test is the head itself; on stage 1 it hangs behind a
        // plain base.
        if (stage == 0) {
          first = OnStage(0, flags, 0.5f);
        } else {
          guest::Write32(base + kNext, OnStage(1, flags, 0.5f));
        }
        Apply(first);
        capture();
      }
    }
  }
  const uint32_t base = OnStage(0, 0);
  const uint32_t multi = OnStage(1, kMultiStage);
  guest::Write32(base + kNext, multi);
  guest::Write32(multi + kNext, OnStage(255, 0));
  Apply(base);
  // As in the multi-stage test, this follows Apply, and the state is captured only after both.
  CallCdecl(sub_000257F0, {base});
  capture();
  // Guards the loop below: if the modes did not reach the captured state, nearly all keys would be
  // equal and the compile check would pass after testing next to nothing.
  ASSERT_GT(keys.size(), 10u);
  for (const gpu::PixelKey& key : keys) {
    const std::string text = gpu::PixelHlsl(key);
    const gpu::CompiledShader shader = gpu::CompileHlsl(text, gpu::ShaderStage::kPixel);
    EXPECT_TRUE(shader.ok()) << shader.error << "\n" << text;
  }
}

}  // namespace
}  // namespace materials_test
