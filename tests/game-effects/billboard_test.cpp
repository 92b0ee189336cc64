// The billboard: its record and entry, its square facing the camera, its
// render set-up and its release through the entry.
#include "game/effects/billboard_effect.h"
#include "tests/game-effects/objects_fixture.h"

// Creates billboards, draws them through views with chosen layer bits, and compares the vertices
// and render calls that were recorded. The creator links a record to an entry; the entry is what
// the view draws, and destroying it releases the record. Tests that make several billboards
// destroy each one's entry before the next where a leftover would add draws or log lines.
GUEST_DECLARE(000A77A0);  // (flags, texture holder, matrix) -> billboard
GUEST_DECLARE(000A46C0);  // (entry, pass)

namespace objects_test {
namespace {

namespace bb = game::effects::billboard;
using game::entries::Entry;

class BillboardTest : public ObjectsTest {
 protected:
  // A billboard of `size` and `opacity` at (1, 2, 3); the camera's sideways
  // axis is x and its upward axis y (the view is the identity).
  uint32_t Make(uint32_t flags, float size = 2.0f, float opacity = 128.0f) {
    holder_ = Data(8);
    // The 0x7700 in the second word reappears as the first argument of the logged bind call.
    WriteTable(holder_, {0, 0x7700});
    const uint32_t b = CallCdecl(sub_000A77A0, {flags, holder_, Matrix(1, 2, 3)});
    // The creator takes neither value, so they are written into the record afterwards, opacity
    // directly behind size.
    WriteFloats(b + bb::kSize, {size, opacity});
    return b;
  }
  uint32_t holder_ = 0;
};

TEST_F(BillboardTest, CreatorFillsTheRecordAndAnEntryInLayerTwentyReleasingIt) {
  const uint32_t tasks = Tasks();
  // The bit above the low flags shows that the whole word is stored, not just the bits the drawing
  // tests use.
  const uint32_t b = Make(0x10003);
  ASSERT_NE(b, 0u);
  const Entry e{guest::Read32(b + bb::kEntry)};
  EXPECT_EQ(guest::Read32(b + bb::kFlags), 0x10003u);
  EXPECT_EQ(guest::Read32(b + bb::kTextureHolder), holder_);
  EXPECT_EQ(e.id(), 0x8000);
  EXPECT_EQ(e.list(), 30);
  EXPECT_EQ(e.layer(), 20);
  EXPECT_EQ(e.order_priority(), 255);
  EXPECT_EQ(e.order_handler(), bb::kDrawHandler);
  EXPECT_EQ(e.cleanup_flag(), 117);
  EXPECT_EQ(e.cleanup_argument(), b);
  EXPECT_EQ(e.cleanup_handler(), bb::kRelease);
  // No task: nothing steps a billboard.
  EXPECT_EQ(Tasks(), tasks);

  // Destroying the entry runs its cleanup handler with the record as argument.
  CallCdecl(sub_00028000, {e.at});
  EXPECT_EQ(LogOf("release"), std::vector<std::string>{"release(" + Hex(b) + ")"});
  // Getting the same address for a block of the same size shows that the record went back to the
  // heap.
  EXPECT_EQ(NextHeapBlock(bb::kRecordSize), b);
}

TEST_F(BillboardTest, FullHeapMakesNothing) {
  const std::vector<uint32_t> all = FillHeap();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(CallCdecl(sub_000A77A0, {0, Data(8), Matrix(0, 0, 0)}), 0u);
  // A failed creation must leave no entry behind, so a view that includes layer 20 has nothing to
  // draw.
  DrawView(1ull << 20);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(BillboardTest, SquareFacesTheCameraWithTheOpacityAsAlpha) {
  Make(0x3, 2.0f, 128.0f);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  const draw_test::DrawCall& d = Draws()[0];
  EXPECT_EQ(d.primitive, 6u);
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.stride, bb::kVertexStride);
  // half = size × h = 1: P − R + U, P + R + U, P − R − U, P + R − U.
  const float corners[4][5] = {{0, 3, 3, 0, 0}, {2, 3, 3, 1, 0}, {0, 1, 3, 0, 1}, {2, 1, 3, 1, 1}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(d.F(k, 0), corners[k][0]) << k;
    EXPECT_EQ(d.F(k, 1), corners[k][1]) << k;
    EXPECT_EQ(d.F(k, 2), corners[k][2]) << k;
    // Opacity 128 is 0x80 in the top byte, over white.
    EXPECT_EQ(d.W(k, 3), 0x80FFFFFFu) << k;
    EXPECT_EQ(d.F(k, 4), corners[k][3]) << k;
    EXPECT_EQ(d.F(k, 5), corners[k][4]) << k;
  }
}

// The fraction is cut off, then the low byte kept: 300 - 256 = 44, -1 gives 0xFF and 255.9 gives
// 255. Nothing is clamped.
TEST_F(BillboardTest, OpacityKeepsOnlyTheLowByteOfItsInteger) {
  for (const auto& [opacity, alpha] :
       std::vector<std::pair<float, uint32_t>>{{300.0f, 44}, {-1.0f, 0xFF}, {255.9f, 255}}) {
    Draws().clear();
    const uint32_t b = Make(0, 2.0f, opacity);
    DrawView(1ull << 20);
    ASSERT_FALSE(Draws().empty());
    EXPECT_EQ(Draws().back().W(0, 3) >> 24, alpha) << opacity;
    // Removes this billboard so that the next view draws only the new one.
    CallCdecl(sub_00028000, {guest::Read32(b + bb::kEntry)});
  }
}

TEST_F(BillboardTest, BothMirrorFlagsTurnTheTextureByHalfATurn) {
  Make(bb::kMirrorU | bb::kMirrorV);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  const draw_test::DrawCall& d = Draws()[0];
  // Vertex 0 (u, v = 0, 0) now sits where vertex 3 did: P + R − U.
  EXPECT_EQ(d.F(0, 0), 2.0f);
  EXPECT_EQ(d.F(0, 1), 1.0f);
  // Vertex 3 in turn takes the corner that vertex 0 has without mirroring.
  EXPECT_EQ(d.F(3, 0), 0.0f);
  EXPECT_EQ(d.F(3, 1), 3.0f);
}

TEST_F(BillboardTest, OnlyPassTwoOfAViewWithLayerTwentyDraws) {
  Make(0);
  // Only bit 21 is set, so the view leaves out layer 20.
  DrawView(1ull << 21);
  EXPECT_TRUE(Draws().empty());
  // The first billboard still exists, so the last view has two to draw. The count of 2 also shows
  // that the extra layer bit draws neither of them twice.
  const uint32_t b = Make(0);
  for (const uint32_t pass : {0u, 1u})
    CallCdecl(sub_000A46C0, {guest::Read32(b + bb::kEntry), pass});
  EXPECT_TRUE(Draws().empty());
  DrawView((1ull << 20) | (1ull << 21));
  EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(BillboardTest, RenderSetUpRunsInOrderAndWritesStageShadowA) {
  // A recognisable colour, expected as the second argument of the combiner call.
  guest::Write32(bb::kColourWord, 0xAABBCCDD);
  // Cleared first, so that finding bit 0x800 set afterwards proves that the draw set it.
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Make(0x2);
  DrawView(1ull << 20);
  // Float arguments are logged as bit patterns: 3F800000 is 1.0 and 41200000 is 10.0. The order of
  // the calls is part of the check.
  const std::vector<std::string> expected = {"lighting(1)",      "combiner(4,AABBCCDD)",
                                             "depth(0,207,1)",   "blend(8006,302,1,1500)",
                                             "alpha(207,0)",     "colourwrite(1)",
                                             "alphawrite(0)",    "state147(0)",
                                             "setting()",        "shader(1)",
                                             "bind(7700,0,0,0)", "viewmatrix(3F800000,41200000,0)"};
  EXPECT_EQ(SetupCalls(), expected);
  // The restore must come last, once the set-up is done.
  EXPECT_EQ(Log().back(), "restore(FFFFFFFF)");
  for (const auto& [state, value] : std::vector<std::pair<uint32_t, uint32_t>>{
           {12, 2}, {14, 2}, {16, 4}, {18, 2}, {19, 0}, {28, 0}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

TEST_F(BillboardTest, DepthTestFollowsBitZeroAndWritesBitOne) {
  for (const auto& [flags, line] : std::vector<std::pair<uint32_t, std::string>>{
           {0x0, "depth(0,207,0)"}, {0x1, "depth(1,201,0)"}, {0x3, "depth(1,201,1)"}}) {
    // Each case expects exactly one depth line, so the previous case's log is dropped here and its
    // billboard destroyed at the end of the loop.
    Log().clear();
    const uint32_t b = Make(flags);
    DrawView(1ull << 20);
    EXPECT_EQ(LogOf("depth"), std::vector<std::string>{line}) << flags;
    CallCdecl(sub_00028000, {guest::Read32(b + bb::kEntry)});
  }
}

}  // namespace
}  // namespace objects_test
