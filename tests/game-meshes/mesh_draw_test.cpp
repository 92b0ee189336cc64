// Drawing one mesh: cull selection, shader choice, the primitive loop with
// its lazily built headers, and keyframe blending.
#include "tests/game-meshes/drawing_fixture.h"

namespace drawing_test {
namespace {

using namespace game::meshes;
using ::testing::ElementsAre;
using ::testing::FloatNear;

// The recorder that replaces the shader selection files its calls under this address, with the
// requested index as the only argument.
constexpr uint32_t kShaderSelect = 0xDCE30;

// Draw runs a whole mesh draw with identity matrices. The tests then compare the recorded calls,
// the device state and the shader constants, so Calls() has to be cleared wherever one test draws
// more than once.
class MeshDrawTest : public DrawingTest {
 protected:
  void Draw(uint32_t mesh) {
    CallCdecl(sub_0001D6D0, {mesh, Matrix(kIdentity), Matrix(kIdentity), 0});
  }
  std::vector<uint32_t> Shaders() const {
    std::vector<uint32_t> out;
    // Indices come back in call order, and an empty list means that no shader was selected at all.
    for (const Call& c : CallsTo(kShaderSelect)) out.push_back(c.args[0]);
    return out;
  }
};

TEST_F(MeshDrawTest, CullSelectionSetsTheCachedModeOrSkipsTheMesh) {
  struct Case {
    uint16_t cull;
    uint32_t mode;  // the cached mode afterwards (a culled mesh leaves it)
    size_t draws;
  };
  // The order matters. The last case, with both cull bits set, is skipped and leaves the cached
  // mode alone, so it expects the 0 that the case before it stored.
  for (const Case c :
       {Case{0x4000, 0x900, 1}, Case{0x8000, 0x901, 1}, Case{0x0000, 0, 1}, Case{0xC000, 0, 0}}) {
    Calls().clear();
    MarkConstants();
    const uint32_t mesh = Create(Source(c.cull, 0, Prims({{false, kTriangleList, 1, 3}}), 1));
    Draw(mesh);
    EXPECT_EQ(guest::Read32(game::render_device::cache::kCullMode), c.mode) << c.cull;
    EXPECT_EQ(CallsTo(kDrawVertices).size(), c.draws) << c.cull;
    // Register 96 is the first row of the object matrix, so it shows whether the transforms were
    // loaded.
    EXPECT_EQ(Untouched(96), c.draws == 0) << c.cull;  // nothing loaded for a culled mesh
  }
}

TEST_F(MeshDrawTest, UntransformedMeshDrawsWithoutConstants) {
  MarkConstants();
  const uint32_t mesh = Create(Source(0, 0, Prims({{false, kTriangleList, 1, 3}}), 1));
  // The flag is set on the finished instance because creating from an untransformed source writes
  // a report to the log.
  guest::Write16(mesh + kFlags, kUntransformed);  // the source path is tested elsewhere
  Draw(mesh);
  EXPECT_EQ(CallsTo(kDrawVertices).size(), 1u);
  for (uint32_t r = 0; r < 192; ++r) EXPECT_TRUE(Untouched(r)) << r;
}

TEST_F(MeshDrawTest, VertexShaderByFormatWithBothTables) {
  struct Case {
    uint32_t code;
    bool morph;
    std::vector<uint32_t> shader;  // empty: the earlier shader stays
  };
  // The same code can differ between the tables: 0x200 selects 2 normally and 50 for a morph mesh,
  // while 0x201 selects 20 normally and nothing for a morph mesh.
  const Case cases[] = {
      {0x200, false, {2}},      {0x201, false, {20}},     {0x203, false, {34}},
      {0x202, false, {}},       {0x2E01, false, {}},      {0x2E03, false, {43}},
      {0x2002A00, false, {15}}, {0x2002A01, false, {15}}, {0x2006200, false, {}},
      {0x200E203, false, {49}}, {0xE600, false, {19}},    {0x200, true, {50}},
      {0x201, true, {}},        {0x2E00, true, {}},       {0x2002A00, true, {62}},
      {0xE600, true, {63}},     {0x1234, false, {}},
  };
  for (const Case& c : cases) {
    Calls().clear();
    const uint32_t mesh = Alloc(kInstanceSize);
    // Selection needs only the format, so a bare instance will do. It is passed in eax with no
    // stack arguments.
    guest::Write32(mesh + kFormat, Format(c.code));
    CallCdecl(c.morph ? sub_0001CBE0 : sub_0001C830, {}, {.eax = mesh});
    EXPECT_EQ(Shaders(), c.shader) << std::hex << c.code << " morph " << c.morph;
  }
}

TEST_F(MeshDrawTest, PrimitiveLoopAdvancesTheStartOnlyForNonIndexedRecords) {
  // The fourth field of a record is how far it moves the start, whatever the number of vertices it
  // draws. The starts run 0, then 6, then 6 + 9 = 15, although the strip in between draws only 6
  // vertices. The indexed record between them adds nothing.
  const uint32_t prims = Prims({{false, kTriangleList, 2, 6, 20},
                                {true, kTriangleStrip, 3},
                                {false, kTriangleStrip, 4, 9},
                                {false, kTriangleList, 1, 3}});
  const uint32_t mesh = Create(Source(0, 0, prims, 4));
  Draw(mesh);

  const auto draws = CallsTo(kDrawVertices);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_THAT(Args(draws[0], 3), ElementsAre(kTriangleList, 0u, 6u));   // 2 x 3 + 0
  EXPECT_THAT(Args(draws[1], 3), ElementsAre(kTriangleStrip, 6u, 6u));  // 4 x 1 + 2
  EXPECT_THAT(Args(draws[2], 3), ElementsAre(kTriangleList, 15u, 3u));
  const uint32_t indexed = prims + kPrimitiveBytes, indices = guest::Read32(indexed + kPrimData);
  const auto indexed_draws = CallsTo(kDrawIndexed);
  ASSERT_EQ(indexed_draws.size(), 1u);
  // The index count follows the same strip rule, 3 x 1 + 2 = 5, and the index data address is
  // passed with it.
  EXPECT_THAT(Args(indexed_draws[0], 3), ElementsAre(kTriangleStrip, 5u, indices));

  // Headers in place, marked with their own address; the index header's data
  // is the index data the draw was given, and the bound index buffer holds a
  // reference of its own beside the one the header was made with.
  EXPECT_THAT(
      (std::vector<uint32_t>{guest::Read32(indexed), guest::Read32(indexed + 4),
                             guest::Read32(indexed + 8), guest::Read32(indexed + kPrimMark)}),
      ElementsAre(0x10002u, indices, 0u, indexed));
  const uint32_t block = guest::Read32(prims + kPrimData);
  EXPECT_EQ(guest::Read32(block), 1u);
  EXPECT_EQ(guest::Read32(block + kBlockMark), block);
  // Stream 0 is left on the block of the last non-indexed record, number 3.
  EXPECT_EQ(d3d::g_state.streams[0].buffer, guest::Read32(prims + 3 * kPrimitiveBytes + kPrimData));
  EXPECT_EQ(d3d::g_state.streams[0].stride, 16u);

  // Registered once per block: a second draw builds nothing more.
  const auto registered = CallsTo(kRegisterResource);
  // Three registrations for four records, matching the three vertex blocks.
  ASSERT_EQ(registered.size(), 3u);
  EXPECT_THAT(Args(registered[0], 2), ElementsAre(block, block + kBlockVertices));
  // Only the recorded calls are cleared. The marks stay in guest memory, and they are what keeps
  // the second draw from building the headers again.
  Calls().clear();
  Draw(mesh);
  EXPECT_TRUE(CallsTo(kRegisterResource).empty());
  EXPECT_EQ(CallsTo(kDrawVertices).size(), 3u);
  EXPECT_EQ(guest::Read32(block + kBlockMark), block);
}

TEST_F(MeshDrawTest, MorphBlendingBindsKeyframesAndLoadsTheBlendRegister) {
  struct Case {
    float t;
    uint16_t count;
    int i, j;  // keyframes on streams 1 and 2; -1 none
    float f;   // after the bounds 0.0 and 1.0
  };
  // The whole part of t picks the first keyframe and the rest is the blend. 2.7 gives keyframe 2
  // and 0.7, with the second keyframe held at the last, 2. 5.5 is also held at keyframe 2, and its
  // remainder of 3.5 is cut to 1.0. -0.5 starts at keyframe 0 with the blend raised to 0.0.
  for (const Case c :
       {Case{2.7f, 3, 2, 2, 0.7f}, Case{1.25f, 3, 1, 2, 0.25f}, Case{5.5f, 3, 2, 2, 1.0f},
        Case{-0.5f, 3, 0, 1, 0.0f}, Case{0.5f, 1, 0, 0, 0.5f}, Case{0.5f, 0, -1, -1, 0.0f}}) {
    // Emptied for each case, otherwise the case without keyframes would find the buffers of the
    // case before it.
    d3d::g_state.streams = {};
    MarkConstants();
    Calls().clear();
    std::vector<uint32_t> keyframes;
    const uint32_t table = Alloc(16);
    // Three keyframes are built every time. Only the count word of the morph changes, so the
    // bounds must come from there.
    for (uint32_t k = 0; k < 3; ++k) {
      keyframes.push_back(Block());
      guest::Write32(table + 4 * k, keyframes.back());
    }
    const uint32_t morph = Alloc(kMorphBytes);
    guest::Write16(morph + kMorphFlags, kBlending);
    guest::Write16(morph + kMorphCount, c.count);
    guest::Write32(morph + kMorphKeyframes, table);
    const uint32_t mesh = Create(Source(kMorph, morph, Prims({{false, kTriangleList, 1, 3}}), 1));
    // Create gives the mesh its own copy of the morph, so the blend value has to go into that copy
    // and not into the source.
    guest::WriteF32(guest::Read32(mesh + kKindData) + kMorphValue, c.t);
    Draw(mesh);

    EXPECT_EQ(CallsTo(kDrawVertices).size(), 1u) << c.t;  // the records are drawn either way
    if (c.i < 0) {
      EXPECT_EQ(d3d::g_state.streams[1].buffer, 0u);
      EXPECT_TRUE(Untouched(kBlendRegister));
      continue;
    }
    EXPECT_EQ(d3d::g_state.streams[1].buffer, keyframes[c.i]) << c.t;
    EXPECT_EQ(d3d::g_state.streams[2].buffer, keyframes[c.j]) << c.t;
    EXPECT_EQ(d3d::g_state.streams[1].stride, 12u);
    // Keyframe blocks get their header on first use too, and carry the same mark of their own
    // address.
    EXPECT_EQ(guest::Read32(keyframes[c.i] + kBlockMark), keyframes[c.i]);
    // The two weights add up to one: a blend of 0.7 loads (0.3, 0.7, 0, 0).
    EXPECT_THAT(Constant(kBlendRegister),
                ElementsAre(FloatNear(1.0f - c.f, 1e-6f), FloatNear(c.f, 1e-6f), 0.0f, 0.0f))
        << c.t;
  }
}

}  // namespace
}  // namespace drawing_test
