// Sprite quads through the recording draw, with the real SetTexture and
// SetPalette and the real matrix routines.
#include <gmock/gmock.h>

#include "runtime/hle/d3d8/device.h"
#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Handed to the draw routine as its view argument. Zero is the value that means no view, which one
// test passes on purpose.
constexpr uint32_t kView = 0x7000;
// The bundle is registered under this id and the item names it; the two must agree for the draw to
// find its page.
constexpr uint16_t kId = 105;
uint32_t s_front_buffer = 0;  // what the back-buffer stand-in answers

// Each test draws one item. SetUp registers a bundle under kId and creates the item in layer 0,
// leaving its width and height at zero so that the page's size applies; a test then changes fields
// and calls Draw. The results are read from the recorded draws, the uploaded matrix and the
// device's texture state.
class SpriteDraw : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Two pages of 64 by 32 with three textures each. A page is a 24-byte header, then 20 bytes
    // for each texture, then 12 for each palette; the addresses expected below are built from
    // that.
    bundle_ = MakeBundle(2, 3, 5, 64, 32);
    CallCdecl(sub_000B2E20, {bundle_, kId});
    item_ = CallCdecl(sub_000B3010, {0, 0});
    Set16(sprite::kTextureId, kId);
    Set16(sprite::kX, 10);
    Set16(sprite::kY, 20);
    Set16(sprite::kZ, 3);
    guest::Write32(item_ + sprite::kColour, 0x11223344);
  }
  // Takes a signed number and keeps its low 16 bits, so negative positions can be written too.
  void Set16(uint32_t field, int32_t v) { guest::Write16(item_ + field, static_cast<uint16_t>(v)); }
  // Both logs are emptied first, so the checks see this draw alone. The item travels in ESI and
  // the view on the stack.
  void Draw(uint32_t view = kView) {
    Draws().clear();
    Calls().clear();
    CallCdecl(sub_000B5DC0, {view}, {.esi = item_});
  }
  // In the order the vertices were sent. at(0) throws when nothing was drawn, which fails the test
  // instead of reading past the end.
  std::vector<std::pair<float, float>> Corners() const {
    std::vector<std::pair<float, float>> xy;
    for (const Vertex& v : Draws().at(0).vertices) xy.push_back({v.x, v.y});
    return xy;
  }
  std::vector<std::pair<float, float>> Uvs() const {
    std::vector<std::pair<float, float>> uv;
    for (const Vertex& v : Draws().at(0).vertices) uv.push_back({v.u, v.v});
    return uv;
  }
  // The matrix is held in rows of four with the shift in the last column, hence elements 3, 7 and
  // 11.
  static std::array<float, 3> UploadedTranslation() {
    return {g_uploaded[3], g_uploaded[7], g_uploaded[11]};
  }
  static std::array<float, 9> UploadedLinear() {
    return {g_uploaded[0], g_uploaded[1], g_uploaded[2], g_uploaded[4], g_uploaded[5],
            g_uploaded[6], g_uploaded[8], g_uploaded[9], g_uploaded[10]};
  }
  using XY = std::pair<float, float>;

  uint32_t bundle_ = 0, item_ = 0;
};

TEST_F(SpriteDraw, OneQuadTopLeftClockwiseWithTheColourRotatedAndThePositionThroughTheView) {
  guest::Write8(item_ + sprite::kTexture, 2);
  guest::Write8(item_ + sprite::kBlend, 3);
  Draw();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].type, kQuadList);
  EXPECT_THAT(Corners(), ElementsAre(XY{0, 0}, XY{64, 0}, XY{64, 32}, XY{0, 32}));
  EXPECT_THAT(Uvs(), ElementsAre(XY{0, 0}, XY{1, 0}, XY{1, 1}, XY{0, 1}));
  for (const Vertex& v : Draws()[0].vertices) {
    EXPECT_EQ(v.z, 0.0f);
    // The item keeps its alpha in the low byte and the vertex in the high one: 0x11223344 turned
    // right by 8 bits is 0x44112233.
    EXPECT_EQ(v.colour, 0x44112233u);
  }
  // The item's 10, 20, 3 moved by 100, 50 and 7. The corners themselves stay relative to the item,
  // with z at 0.
  EXPECT_THAT(UploadedTranslation(), ElementsAre(110.0f, 70.0f, 10.0f));
  EXPECT_THAT(UploadedLinear(), ElementsAre(1, 0, 0, 0, 1, 0, 0, 0, 1));

  const uint32_t page = PageOf(bundle_, 0);
  // Texture 2 lies past the header and two entries: 24 + 40 = 64 bytes into the page.
  EXPECT_EQ(d3d::g_state.textures[0], page + 24 + 20 * 2);
  EXPECT_EQ(d3d::g_state.palettes[0], 0u) << "only palettised pages bind a palette";
  EXPECT_EQ(Stage0(tss::kAddressU), tss::kClamp);
  EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, 0x13u) << "the item's blend mode";
  EXPECT_THAT(CallsOf("depth"), ElementsAre("depth(1,203,0)")) << "the default pass 22";
  EXPECT_EQ(guest::Read32(kRenderWord) & kPassSet, kPassSet);
}

TEST_F(SpriteDraw, CentredOddSizesLeanRightAndDown) {
  Set16(sprite::kWidth, 5);
  Set16(sprite::kHeight, 3);
  guest::Write16(item_ + sprite::kFlags, sprite::kCentred);
  Draw();
  // Half of 5 is rounded down to 2, so x runs from -2 to 3; half of 3 is 1, so y runs from -1 to
  // 2.
  EXPECT_THAT(Corners(), ElementsAre(XY{-2, -1}, XY{3, -1}, XY{3, 2}, XY{-2, 2}));
}

TEST_F(SpriteDraw, SizeZeroTakesThePagesSizeAndAPageIndexPastTheCountUsesPage0) {
  const uint32_t page1 = PageOf(bundle_, 1);
  // Changes the width stored in page 1, so that the two pages can be told apart by size.
  guest::Write16(page1 + 12, 16);
  guest::Write8(item_ + sprite::kPage, 1);
  // Width and height fall back one by one: the width is still zero and comes from the page as 16,
  // while the 8 set here is used as it is.
  Set16(sprite::kHeight, 8);
  Draw();
  EXPECT_THAT(Corners(), ElementsAre(XY{0, 0}, XY{16, 0}, XY{16, 8}, XY{0, 8}));
  EXPECT_EQ(d3d::g_state.textures[0], page1 + 24);

  // The bundle has pages 0 and 1, so index 2 is just past the end. The width of 64 and the address
  // both show page 0.
  guest::Write8(item_ + sprite::kPage, 2);
  Draw();
  EXPECT_EQ(Corners()[2], (XY{64, 8}));
  EXPECT_EQ(d3d::g_state.textures[0], PageOf(bundle_, 0) + 24);
}

TEST_F(SpriteDraw, WithoutABundleASizeOfZeroDrawsNothing) {
  // No bundle is registered under 77. With no page to take a size from, the routine leaves before
  // it calls a recorded function.
  Set16(sprite::kTextureId, 77);
  Draw();
  EXPECT_TRUE(Draws().empty());
  EXPECT_TRUE(Calls().empty());
  // With a size of its own the item is drawn even so, without a texture and with the blend mode
  // kept for that case.
  Set16(sprite::kWidth, 4);
  Set16(sprite::kHeight, 4);
  Draw();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(d3d::g_state.textures[0], 0u);
  EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, 0x10u | kUntexturedBlend);
}

TEST_F(SpriteDraw, APalettisedPageBindsThePaletteTheItemNames) {
  const uint32_t bundle = MakeBundle(1, 3, kPaletteFormat, 8, 8);
  // The routine that replaces is needed here, since the plain add would keep the bundle from SetUp
  // under this id.
  CallCdecl(sub_000B2EA0, {bundle, kId});
  guest::Write8(item_ + sprite::kPalette, 1);
  Draw();
  const uint32_t page = PageOf(bundle, 0);
  // Past three textures and one palette: 24 + 60 + 12 = 96, which is palette 1.
  EXPECT_EQ(d3d::g_state.palettes[0], page + 24 + 20 * 3 + 12);
}

TEST_F(SpriteDraw, HiddenItemsScaleZeroAndNoViewDrawNothing) {
  guest::Write8(item_ + sprite::kHidden, 1);
  Draw();
  EXPECT_TRUE(Draws().empty());
  // Each condition is undone before the next is tried, so that a draw left out has one possible
  // cause.
  guest::Write8(item_ + sprite::kHidden, 0);
  guest::WriteF32(item_ + sprite::kScale, 0.0f);
  Draw();
  EXPECT_TRUE(Draws().empty());
  guest::WriteF32(item_ + sprite::kScale, 1.0f);
  Draw(0);
  EXPECT_TRUE(Draws().empty());
  // Called directly because Draw passes item_ each time. The draw log is still empty from the call
  // before.
  CallCdecl(sub_000B5DC0, {kView}, {.esi = 0});
  EXPECT_TRUE(Draws().empty());
}

TEST_F(SpriteDraw, RotationsApplyXThenZAndScaleLast) {
  guest::Write16(item_ + sprite::kFlags, sprite::kRotateX | sprite::kRotateZ);
  guest::WriteF32(item_ + sprite::kAngleX, 90.0f);
  guest::WriteF32(item_ + sprite::kAngleY, 90.0f);  // not flagged
  guest::WriteF32(item_ + sprite::kAngleZ, 90.0f);
  guest::WriteF32(item_ + sprite::kScale, 2.0f);
  Draw();
  // Rx(90) Rz(90) S(2), rows.
  EXPECT_THAT(UploadedLinear(),
              Pointwise(FloatNear(1e-5), std::array<float, 9>{0, -2, 0, 0, 0, -2, 2, 0, 0}));
  // The scale of 2 does not reach the position.
  EXPECT_THAT(UploadedTranslation(), ElementsAre(110.0f, 70.0f, 10.0f));
}

TEST_F(SpriteDraw, DepthRelativeToTheViewAndTheItemsOwnTextureCoordinates) {
  const uint32_t record = Scratch() + 0xD0000;
  // Four u, v pairs, one for each corner in drawing order.
  WriteFloats(record, {0.5f, 0.25f, 1, 0.25f, 1, 0.75f, 0.5f, 0.75f});
  guest::Write32(item_ + sprite::kUvRecord, record);
  guest::Write16(item_ + sprite::kFlags, sprite::kViewDepth | sprite::kUseUv);
  Draw();
  // 3 - 990 + 7 gives -980, where the plain depth would have been 10.
  EXPECT_EQ(UploadedTranslation()[2], 3 - (1000 - 10) + 7.0f);
  EXPECT_THAT(Uvs(), ElementsAre(XY{0.5f, 0.25f}, XY{1, 0.25f}, XY{1, 0.75f}, XY{0.5f, 0.75f}));
}

TEST_F(SpriteDraw, AScreenSpriteSamplesTheFrontBufferAndRestoresStage0) {
  const uint32_t previous = Alloc(32), front = Alloc(32);
  // The reference count is in the low 16 bits. One release takes 0x40002 to 0x40001, so the
  // surface is not destroyed.
  guest::Write32(previous, 0x40002);  // two references
  guest::Write32(kScreenTexture, previous);
  RegisterGuest(kBackBuffer, [](X86Context& ctx, uint8_t*) {
    Calls().push_back("back buffer(" + std::to_string(static_cast<int32_t>(guest::Arg(ctx, 0))) +
                      ")");
    ctx.eax = s_front_buffer;
    // The function takes one argument and removes its four bytes from the stack itself.
    guest::Return(ctx, 4);
  });
  s_front_buffer = front;
  // Two different values, so that modes swapped between u and v on saving or restoring would show.
  guest::Write32(StageState(0, tss::kAddressU), 1);
  guest::Write32(StageState(0, tss::kAddressV), 2);
  Set16(sprite::kTextureId, 0);
  Set16(sprite::kWidth, 640);
  Set16(sprite::kHeight, 480);
  guest::Write8(item_ + sprite::kBlend, 0x13);
  // Set to a valid mode 4 beforehand. Had the item's 0x13 been applied, the low bits would no
  // longer read 4.
  guest::Write32(kRenderWord, kBlendValid | 4);
  Draw();
  EXPECT_EQ(guest::Read32(previous), 0x40001u) << "the previous screen surface released";
  EXPECT_EQ(guest::Read32(kScreenTexture), front);
  EXPECT_EQ(d3d::g_state.textures[0], front);
  EXPECT_THAT(CallsOf("back buffer"), ElementsAre("back buffer(-1)"));
  EXPECT_EQ(guest::Read32(kSavedAddressModes), 1u);
  EXPECT_EQ(guest::Read32(kSavedAddressModes + 4), 2u);
  EXPECT_EQ(guest::Read32(StageState(1, tss::kColourOp)), tss::kDisable);
  EXPECT_EQ(guest::Read32(StageState(3, tss::kColourOp)), tss::kDisable);
  EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, kBlendValid | 4) << "no blend mode is set";
  // The coordinates are in pixels, up to 640 and 480, not from 0 to 1 as for a bundle's page.
  EXPECT_THAT(Uvs(), ElementsAre(XY{0, 0}, XY{640, 0}, XY{640, 480}, XY{0, 480}));
  // After the draw, stage 0 has its address modes back.
  EXPECT_EQ(Stage0(tss::kAddressU), 1u);
  EXPECT_EQ(Stage0(tss::kAddressV), 2u);
  EXPECT_EQ(Stage0(tss::kAlphaOp), tss::kModulate);
}

TEST_F(SpriteDraw, TheItemsOwnPassModeWinsOverTheSetPass) {
  // With the pass already marked as set, a sprite without a mode of its own makes no depth call.
  guest::Write32(kRenderWord, kPassSet);
  Draw();
  EXPECT_TRUE(CallsOf("depth").empty()) << "the pass set for the layer stays";
  // A mode in the low flag bits makes its own depth call and clears the mark, so a later sprite
  // without one sets the default pass again.
  guest::Write16(item_ + sprite::kFlags, 0x03);
  Draw();
  EXPECT_THAT(CallsOf("depth"), ElementsAre("depth(1,207,0)"));
  EXPECT_EQ(guest::Read32(kRenderWord) & kPassSet, 0u);
}

}  // namespace
}  // namespace overlay_test
