// A material's stage in its model's shading graph, on the real nodes of the
// shading graph: each mode's operation and operands, the shared factor
// constant, skip-alpha, and the stage a combiner block builds.
#include "game/shading/nodes.h"
#include "tests/game-materials/materials_fixture.h"
#include "tests/game-shading/shading_tables.h"

namespace materials_test {
namespace {

using game::shading::ConstNode;
using game::shading::kTextureInput;
using game::shading::StageNode;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

using Slot = std::pair<uint32_t, uint32_t>;  // code, source
constexpr uint32_t kP = 0, kO = 1, kK = 2;   // placeholders in the tables below
constexpr uint32_t kTex = kTextureInput;

// Selectors of the test's tables.
constexpr uint8_t kSelZero = 8, kSelOne = 9, kSelTexture = 11, kSelNotSet = 13;
// A number after S or C leads to a constant in the block: S17 is keyed b + 17, C0 is b + 16 and C1
// is b + 20.
constexpr uint8_t kSelC0 = 0x80, kSelS17 = 0x82, kSelC1 = 0x85, kSelS27 = 0x88;
constexpr uint8_t kAlphaZero = 4, kAlphaTexture = 5, kAlphaNotSet = 6;
constexpr uint8_t kAlphaS16 = 0x40, kAlphaS23 = 0x44;

// Fills the jump tables the builders branch through and, for colour and alpha operands, the byte
// maps from selector to table entry. For example selector kSelC1 = 0x85 gives byte 5 + 5 = 10,
// which is entry 0x245B7.
void WriteBuilderTables() {
  const uint32_t scan[] = {0x242C8, 0x242CF, 0x242D6, 0x242DD, 0x242E7,
                           0x242F1, 0x242FB, 0x24305, 0x2430F};
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(0x2487C + 4 * i, scan[i]);
  const uint32_t alpha_scan[] = {0x24338, 0x2433F, 0x24346, 0x24350, 0x2435A, 0x24364};
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(0x248A0 + 4 * i, alpha_scan[i]);
  const uint32_t colour[] = {0x24501, 0x24512, 0x24523, 0x24534, 0x24541, 0x24556, 0x24563, 0x24578,
                             0x2458D, 0x245A2, 0x245B7, 0x245E1, 0x2460A, 0x24634, 0x24681};
  for (uint32_t i = 0; i < 15; ++i) guest::Write32(0x248B8 + 4 * i, colour[i]);
  // The default goes in first and the known selectors overwrite it. kSelNotSet = 13 lies between
  // the two known ranges, 8 to 12 and 0x80 to 0x88, so it keeps entry 14.
  for (uint32_t s = 8; s <= 136; ++s) guest::Write8(0x248EC + s, 14);  // sets nothing
  for (uint8_t b = 0; b < 5; ++b) guest::Write8(0x248EC + 8 + b, b);
  for (uint8_t b = 0; b < 9; ++b) guest::Write8(0x248EC + 0x80 + b, 5 + b);
  const uint32_t alpha[] = {0x2471F, 0x24734, 0x24741, 0x24756, 0x2476B,
                            0x24780, 0x24792, 0x247BB, 0x2480C};
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(0x24978 + 4 * i, alpha[i]);
  // The alpha map works alike with entry 8 as its default: 4 and 5 give entries 0 and 1, 0x40 to
  // 0x45 give 2 to 7, and kAlphaNotSet = 6 stays on 8.
  for (uint32_t s = 4; s <= 69; ++s) guest::Write8(0x24998 + s, 8);
  guest::Write8(0x24998 + 4, 0);
  guest::Write8(0x24998 + 5, 1);
  for (uint8_t b = 0; b < 6; ++b) guest::Write8(0x24998 + 0x40 + b, 2 + b);
}

class GraphBuildersTest : public MaterialsTest {
 protected:
  void SetUp() override {
    MaterialsTest::SetUp();
    testing_shading::WriteShadingTables();
    WriteBuilderTables();
    head_ = Alloc(16);
    results_ = Alloc(16);
    previous_colour_ = CallCdecl(sub_000208D0, {head_});
    previous_alpha_ = CallCdecl(sub_000208D0, {head_});
  }
  // Slot 7 of material m with the current results set to the two previous
  // stages; returns the new stage.
  uint32_t Build(uint32_t m, uint32_t mask = 0) {
    // Both results are set again before each call, because the call replaces them with the new
    // stage and a second Build would otherwise chain onto the first.
    guest::Write32(results_, previous_colour_);
    guest::Write32(results_ + 4, previous_alpha_);
    CallCdecl(sub_000249E0, {m, 0, mask, results_, results_ + 4, head_});
    return guest::Read32(results_);
  }
  static std::vector<Slot> Operands(uint32_t stage, int half) {
    std::vector<Slot> out;
    for (int i = 0; i < 4; ++i) {
      const auto o = StageNode{stage}.operand(half, i);
      out.emplace_back(o.code(), o.source());
    }
    return out;
  }
  // The table's placeholders made real: P the previous result, O the
  // texture input, K the factor node.
  std::vector<Slot> Expected(std::initializer_list<Slot> slots, uint32_t previous, uint32_t k) {
    std::vector<Slot> out;
    for (Slot s : slots) {
      uint32_t source = s.second;
      if (s.first != 7) source = source == kP ? previous : source == kO ? kTex : k;
      out.emplace_back(s.first, s.first == 7 ? 0 : source);
    }
    return out;
  }
  std::vector<uint32_t> ConstNodes() const {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(head_); n != 0; n = guest::Read32(n + 4)) {
      if (guest::Read32(n) == game::shading::kConstType) out.push_back(n);
    }
    return out;
  }
  uint32_t Factor(uint32_t m) const {
    for (uint32_t n : ConstNodes()) {
      // Nodes of earlier materials stay in the same list, so the factor is found by its key, the
      // address of the factor inside material m.
      if (ConstNode{n}.key() == m + kFactor) return n;
    }
    return 0;
  }
  // Builds a combiner block and hangs it on the material: colour selectors at +8 to +11, alpha
  // selectors at +12 to +15, flags at +28. The bytes between are where the constants' keys point.
  uint32_t Block(uint32_t m, uint32_t flags, std::array<uint8_t, 4> colour,
                 std::array<uint8_t, 4> alpha) {
    const uint32_t b = Alloc(32);
    for (int i = 0; i < 4; ++i) {
      guest::Write8(b + 8 + i, colour[i]);
      guest::Write8(b + 12 + i, alpha[i]);
    }
    guest::Write32(b + 28, flags);
    guest::Write32(m + kCombiner, b);
    return b;
  }

  uint32_t head_ = 0, results_ = 0, previous_colour_ = 0, previous_alpha_ = 0;
};

constexpr Slot kZeroSlot{7, 0};

TEST_F(GraphBuildersTest, ColourModes) {
  struct Case {
    uint32_t mode, op;
    std::initializer_list<Slot> operands;
  };
  // The colour mode is in bits 16 to 19. Modes 0x00000 and 0x60000 pass the previous result on;
  // 0x80000 uses the operands of 0x70000 but operation 1; 0x10000 and 0x20000 differ in the code
  // with which the third operand reads the texture, 5 or 1.
  const Case cases[] = {
      {0x00000, 0, {kZeroSlot, kZeroSlot, kZeroSlot, {1, kP}}},
      {0x60000, 0, {kZeroSlot, kZeroSlot, kZeroSlot, {1, kP}}},
      {0x10000, 0, {{1, kP}, {1, kO}, {5, kO}, kZeroSlot}},
      {0x20000, 0, {{1, kP}, {1, kO}, {1, kO}, kZeroSlot}},
      {0x30000, 0, {{1, kP}, {1, kO}, {6, kK}, kZeroSlot}},
      {0x40000, 0, {kZeroSlot, {1, kP}, {1, kO}, kZeroSlot}},
      {0x50000, 0, {kZeroSlot, kZeroSlot, kZeroSlot, {1, kO}}},
      {0x70000, 0, {{1, kO}, kZeroSlot, kZeroSlot, {1, kP}}},
      {0x80000, 1, {{1, kO}, kZeroSlot, kZeroSlot, {1, kP}}},
  };
  for (const Case& c : cases) {
    const uint32_t m = NewMaterial(c.mode | 0xF00000);  // no alpha half
    const uint32_t n = Build(m);
    EXPECT_EQ(StageNode{n}.op(0), c.op) << std::hex << c.mode;
    EXPECT_EQ(StageNode{n}.clamp(0), 1);
    EXPECT_EQ(StageNode{n}.bound_object(), m);
    EXPECT_THAT(Operands(n, 0), ElementsAreArray(Expected(c.operands, previous_colour_, Factor(m))))
        << std::hex << c.mode;
    EXPECT_EQ(guest::Read32(results_ + 4), n) << "the alpha result moves on without a half";
    EXPECT_EQ(StageNode{n}.op(1), 0xFF);
  }
  const uint32_t none = Build(NewMaterial(0x90000 | 0xF00000));
  EXPECT_EQ(StageNode{none}.op(0), 0xFF) << "no colour half";
  EXPECT_EQ(guest::Read32(results_), none);
}

TEST_F(GraphBuildersTest, AlphaModes) {
  struct Case {
    uint32_t mode, op;
    std::initializer_list<Slot> operands;
  };
  // The alpha mode is in bits 20 to 23; the 0x90000 added below switches the colour half off, so
  // that only half 1 is filled.
  const Case cases[] = {
      {0x000000, 0, {kZeroSlot, kZeroSlot, kZeroSlot, {5, kP}}},
      {0x100000, 0, {{5, kP}, {5, kO}, {5, kO}, kZeroSlot}},
      {0x200000, 0, {{5, kP}, {5, kO}, {6, kK}, kZeroSlot}},
      {0x300000, 0, {kZeroSlot, {5, kP}, {5, kO}, kZeroSlot}},
      {0x400000, 0, {kZeroSlot, kZeroSlot, kZeroSlot, {5, kO}}},
      {0x600000, 0, {{5, kO}, kZeroSlot, kZeroSlot, {5, kP}}},
      {0x700000, 1, {{5, kO}, kZeroSlot, kZeroSlot, {5, kP}}},
  };
  for (const Case& c : cases) {
    const uint32_t m = NewMaterial(c.mode | 0x90000);
    const uint32_t n = Build(m);
    EXPECT_EQ(StageNode{n}.op(1), c.op) << std::hex << c.mode;
    EXPECT_THAT(Operands(n, 1), ElementsAreArray(Expected(c.operands, previous_alpha_, Factor(m))))
        << std::hex << c.mode;
    EXPECT_EQ(guest::Read32(results_ + 4), n);
  }
}

TEST_F(GraphBuildersTest, SkipAlphaLeavesTheAlphaResult) {
  const uint32_t m = NewMaterial(0x10 | 0x100000);
  // 0x50 is 0x40 + 0x10, so it shares bit 0x10 with this material and the alpha half is skipped.
  // The material with 0x20 shares none and gets its half.
  const uint32_t n = Build(m, 0x50);
  EXPECT_EQ(guest::Read32(results_ + 4), previous_alpha_);
  EXPECT_EQ(StageNode{n}.op(1), 0xFF);
  const uint32_t built = Build(NewMaterial(0x20 | 0x100000), 0x50);
  EXPECT_EQ(guest::Read32(results_ + 4), built) << "no shared bit within 0x1F0";
}

TEST_F(GraphBuildersTest, BothHalvesShareOneFactorNode) {
  const uint32_t m = NewMaterial(0x30000 | 0x200000);
  const uint32_t n = Build(m);
  // Both modes take K as their third operand. Exactly one constant in the list means the second
  // half found the node the first had made.
  ASSERT_EQ(ConstNodes().size(), 1u);
  const uint32_t k = ConstNodes()[0];
  EXPECT_EQ(ConstNode{k}.key(), m + kFactor);
  EXPECT_EQ(ConstNode{k}.kind(), 6);
  EXPECT_EQ(ConstNode{k}.format(), 3);
  EXPECT_EQ(Operands(n, 0)[2].second, k);
  EXPECT_EQ(Operands(n, 1)[2].second, k);
}

TEST_F(GraphBuildersTest, AnAlphaOnlyBlockLeavesTheColourOnTheTexture) {
  const uint32_t m = NewMaterial(0x10000 | 0x100000);
  // Flag 0x80000000 turns on the alpha part alone; 0x40000000 in the next test turns on the colour
  // part.
  Block(m, 0x80000000, {kSelC0, 0, 0, 0}, {kAlphaS16, kAlphaS23, kAlphaTexture, kAlphaNotSet});
  const uint32_t n = Build(m);
  EXPECT_EQ(Operands(n, 0)[1], Slot(1, kTex)) << "the colour output stays the texture input";
  const uint32_t n1 = Operands(n, 1)[1].second;
  ASSERT_TRUE(game::shading::IsStage(n1));
  EXPECT_EQ(StageNode{n1}.bound_object(), m);
  EXPECT_EQ(StageNode{n1}.op(0), 0xFF) << "no colour half";
  const auto alpha = Operands(n1, 1);
  const uint32_t b = guest::Read32(m + kCombiner);
  EXPECT_EQ(ConstNode{alpha[0].second}.key(), b + 16);
  EXPECT_EQ(alpha[0].first, 6u);
  // S23 lies in the second group of four constant bytes (20 to 23) and reaches n1 through an extra
  // stage that passes it on in operand 3; S16, from the first group, is used directly.
  const uint32_t pass = alpha[1].second;
  ASSERT_TRUE(game::shading::IsStage(pass));
  EXPECT_EQ(StageNode{pass}.bound_object(), 0u);
  EXPECT_EQ(ConstNode{Operands(pass, 1)[3].second}.key(), b + 23);
  EXPECT_EQ(alpha[2].second, kTex);
  EXPECT_EQ(alpha[3], kZeroSlot) << "an operand the block sets no value for is zero";
  // The colour pre-scan still made C0 (key +16, kind 1) beside S16.
  size_t colour_triples = 0;
  // Only the first colour selector, C0, names a constant; the three zeros lie below the map's
  // first selector, 8.
  for (uint32_t c : ConstNodes()) colour_triples += ConstNode{c}.kind() == 1;
  EXPECT_EQ(colour_triples, 1u);
}

TEST_F(GraphBuildersTest, AColourBlockBuildsPassStagesForTheLaterColours) {
  const uint32_t m = NewMaterial(0x50000 | 0xF00000);
  const uint32_t b = Block(m, 0x40000000, {kSelC1, kSelS17, kSelOne, kSelNotSet}, {0, 0, 0, 0});
  guest::Write8(b + 0, 2);
  guest::Write8(b + 6, 1);
  const uint32_t n = Build(m);
  // Mode 0x50000 reads the texture in operand 3 only, so that is where the block's stage appears.
  const uint32_t n1 = Operands(n, 0)[3].second;
  ASSERT_TRUE(game::shading::IsStage(n1));
  EXPECT_EQ(StageNode{n1}.op(0), 2);
  const auto c = Operands(n1, 0);
  // C1 needs the extra stage although it comes first, while S17 in the second operand is direct:
  // the constant's offset in the block decides, not the operand order.
  const uint32_t pass = c[0].second;
  EXPECT_EQ(c[0].first, 1u);
  EXPECT_EQ(StageNode{pass}.bound_object(), 0u);
  EXPECT_EQ(ConstNode{Operands(pass, 0)[3].second}.key(), b + 20);
  EXPECT_EQ(ConstNode{c[1].second}.key(), b + 17);
  EXPECT_EQ(c[2].first, 8u);
  EXPECT_EQ(c[3], kZeroSlot);
  (void)kSelZero, (void)kSelTexture, (void)kSelS27, (void)kAlphaZero;
}

}  // namespace
}  // namespace materials_test
