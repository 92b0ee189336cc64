// Transform constants: which registers each mesh kind loads, when normal
// matrices come with them, the upload pairs and the bone matrices.
#include "tests/game-meshes/drawing_fixture.h"

namespace drawing_test {
namespace {

using namespace game::meshes;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::Pointwise;

// Three rows of four with the translation in the last column: a scale by 2 and a move by (5, 6,
// 7). The scale makes a normal matrix differ visibly from the matrix it is made from.
constexpr std::array<float, 12> kObject = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7};
// Its normal matrix: the inverse transposed 3x3, no translation.
constexpr std::array<float, 12> kObjectNormal = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0};
// The second row is twice the first, so the determinant is zero and there is no inverse.
constexpr std::array<float, 12> kSingular = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 0, 1};

// Every test starts with marked constants, so a register that was not loaded can be told from one
// loaded with zeros. Load hands the loader the addresses in base_ and object_, which a test may
// replace first. Mesh makes a bare instance with just a kind and its data.
class TransformsTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    base_ = Matrix(kIdentity);
    object_ = Matrix(kObject);
    MarkConstants();
  }
  void Load(uint32_t mesh) { CallCdecl(sub_0001D660, {mesh, base_, object_, 0}); }
  uint32_t Mesh(uint16_t kind, uint32_t data = 0) {
    const uint32_t m = Alloc(kInstanceSize);
    guest::Write16(m + kFlags, kind);
    guest::Write32(m + kKindData, data);
    return m;
  }
  static std::array<uint32_t, 4> Pairs() {
    return {guest::Read32(kPair0), guest::Read32(kPair0 + 4), guest::Read32(kPair1),
            guest::Read32(kPair1 + 4)};
  }
  uint32_t base_ = 0, object_ = 0;
};

TEST_F(TransformsTest, RigidAndMorphLoadTheObjectMatrixAndNormalsOnRequest) {
  struct Case {
    uint16_t kind;
    uint8_t node_flags;
    std::array<uint32_t, 3> kinds;
    bool normals;
  };
  // Normals are asked for in any of three ways here: node flag 0x80, or a nonzero second or third
  // material kind. The object matrix takes registers 96 to 98 and its normal matrix 0 to 2.
  for (const Case c :
       {Case{kRigid, 0, {}, false}, Case{kMorph, 0, {}, false}, Case{kRigid, 0x80, {}, true},
        Case{kMorph, 0, {0, 1, 0}, true}, Case{kRigid, 0, {0, 0, 1}, true}}) {
    MarkConstants();
    MaterialKinds() = c.kinds;
    SetCurrentNode(Node(kIdentity, c.node_flags));
    // Clears the upload pairs, so a matrix noted as loaded in an earlier case cannot make this one
    // skip its load.
    CallCdecl(sub_0001CD00, {0, 0});
    Load(Mesh(c.kind));
    EXPECT_THAT(Rows(96), ElementsAreArray(kObject)) << c.kind;
    if (c.normals) {
      EXPECT_THAT(Rows(0), Pointwise(FloatNear(1e-6f), kObjectNormal)) << c.kind;
    } else {
      EXPECT_TRUE(Untouched(0)) << c.kind;
    }
    // The mesh has no bound node, so nothing follows the object matrix.
    EXPECT_TRUE(Untouched(99));
  }
}

TEST_F(TransformsTest, RigidLoaderSkipsWhatPairZeroSaysIsLoaded) {
  const uint32_t node = Node();
  SetCurrentNode(node);
  // The pair now names the current node with a 1, which the loader takes as already loaded. With 0
  // for the same node, further down, it loads again.
  CallCdecl(sub_0001CD00, {node, 1});
  Load(Mesh(kRigid));
  EXPECT_TRUE(Untouched(96));
  CallCdecl(sub_0001CD00, {node, 0});
  Load(Mesh(kRigid));
  EXPECT_THAT(Rows(96), ElementsAreArray(kObject));
}

TEST_F(TransformsTest, BoundMeshesUnderOneNodeBothLoadEverything) {
  // The first matrix only translates, so its normal matrix is the identity. The second scales by
  // 4, which gives 0.25 on the diagonal.
  const std::array<float, 12> world_a = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30};
  const std::array<float, 12> world_b = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 1};
  const uint32_t a = Node(world_a), b = Node(world_b);
  SetCurrentNode(Node());
  CallCdecl(sub_0001CD00, {0, 0});
  for (const auto& [node, world, normal] :
       {std::tuple{a, world_a, kIdentity},
        std::tuple{b, world_b,
                   std::array<float, 12>{0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.25f, 0}}}) {
    // Marked again so that the second mesh cannot pass on constants left by the first.
    MarkConstants();
    Load(Mesh(kRigid, node));
    EXPECT_THAT(Rows(96), ElementsAreArray(kObject));
    EXPECT_THAT(Rows(0), Pointwise(FloatNear(1e-6f), kObjectNormal));  // no request needed
    EXPECT_THAT(Rows(99), ElementsAreArray(world));                    // base x world
    EXPECT_THAT(Rows(3), Pointwise(FloatNear(1e-6f), normal));
  }
  // The pairs stay zero, so nothing is noted as loaded and the next mesh under the same node loads
  // in full.
  EXPECT_THAT(Pairs(), ElementsAreArray({0u, 0u, 0u, 0u}));
}

TEST_F(TransformsTest, SingularMatrixIsItsOwnNormalMatrix) {
  MaterialKinds() = {0, 1, 0};
  SetCurrentNode(0);
  object_ = Matrix(kSingular);
  Load(Mesh(kRigid));
  // With no inverse to take, the matrix is loaded unchanged. Even its last column (4, 8, 1) is
  // kept, which a normal matrix would have as zeros.
  EXPECT_THAT(Rows(0), ElementsAreArray(kSingular));
}

TEST_F(TransformsTest, UntransformedLoadsNothing) {
  // Normals are requested on purpose, and even so this kind must not touch a single register.
  MaterialKinds() = {0, 1, 1};
  Load(Mesh(kUntransformed));
  for (uint32_t r = 0; r < 192; ++r) EXPECT_TRUE(Untouched(r)) << r;
}

TEST_F(TransformsTest, SkinnedMeshLoadsTenBonesAtTheirOffsets) {
  // Twelve bones, bone k on a node whose world matrix translates by k.
  uint32_t first = 0, previous = 0;
  // Two bones more than are loaded, to show where the loader stops.
  for (uint32_t k = 0; k < 12; ++k) {
    const uint32_t node = Node({1, 0, 0, float(k), 0, 1, 0, 0, 0, 0, 1, 0});
    const uint32_t weight = Alloc(kWeightBytes), link = Alloc(8);
    guest::Write32(weight + kWeightNode, node);
    guest::WriteF32(weight + kWeightValue, 1.0f);  // exactly one: the single path
    guest::Write32(link + kLinkWeights, weight);
    if (previous != 0) guest::Write32(previous + kLinkNext, link);
    if (first == 0) first = link;
    previous = link;
  }
  SetCurrentNode(Node(kIdentity, game::scene::kFrameRoot));  // no relative matrix
  Load(Mesh(kSkinned, first));
  for (uint32_t k = 0; k < 10; ++k) {
    // Offsets are rotated by one bone: bone 0 goes to 96 + 3, bone 8 to 96 + 27, and bone 9 takes
    // the free place at 96 + 0. A normal matrix would use the same offset without the 96.
    const uint32_t r = k < 9 ? 3 * (k + 1) : 0;
    EXPECT_EQ(Constant(96 + r)[3], float(k)) << k;
    EXPECT_TRUE(Untouched(r)) << k;  // no normals without a request
  }
  // Bone 10 would come next here, so this shows that the eleventh bone is dropped.
  EXPECT_TRUE(Untouched(96 + 30));
  EXPECT_THAT(Pairs(), ElementsAreArray({0u, 2u, 0u, 2u}));
}

TEST_F(TransformsTest, SingleWeightWithoutANodeUsesTheIdentity) {
  const uint32_t weight = Alloc(kWeightBytes), link = Alloc(8);
  guest::WriteF32(weight + kWeightValue, 1.0f);
  guest::Write32(link + kLinkWeights, weight);
  // A base other than the identity, so the expected rows show that the base was really applied.
  base_ = Matrix(kObject);
  SetCurrentNode(Node(kIdentity, game::scene::kFrameRoot));
  Load(Mesh(kSkinned, link));
  EXPECT_THAT(Rows(96 + 3), ElementsAreArray(kObject));  // base x identity
}

TEST_F(TransformsTest, BlendedBoneSumsWeightedNodeMatrices) {
  // Each node's world matrix is combined with this one before weighting, which adds 1 to the x
  // translation: 2 becomes 3 and 6 becomes 7.
  const std::array<float, 12> reference = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
  const uint32_t a = Node({1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t b = Node({1, 0, 0, 6, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(a + game::scene::kFrameMatrix, Matrix(reference));
  guest::Write32(b + game::scene::kFrameMatrix, Matrix(reference));
  // Three weights; the middle one has no node and adds nothing.
  const uint32_t w0 = Alloc(kWeightBytes), w1 = Alloc(kWeightBytes), w2 = Alloc(kWeightBytes);
  guest::Write32(w0 + kWeightNext, w1);
  guest::Write32(w1 + kWeightNext, w2);
  guest::Write32(w0 + kWeightNode, a);
  guest::Write32(w2 + kWeightNode, b);
  guest::WriteF32(w0 + kWeightValue, 0.25f);
  // The three weights add up to 1.5, but the two that have nodes add up to 1.0. The expected
  // rotation of 1.0 shows that the middle weight is left out and the sum is not rescaled.
  guest::WriteF32(w1 + kWeightValue, 0.5f);
  guest::WriteF32(w2 + kWeightValue, 0.75f);
  const uint32_t link = Alloc(8);
  guest::Write32(link + kLinkWeights, w0);
  MaterialKinds() = {0, 1, 0};
  SetCurrentNode(Node(kIdentity, game::scene::kFrameRoot));
  Load(Mesh(kSkinned, link));
  // 0.25 x (translate 3) + 0.75 x (translate 7): rotation 1.0, translation 6.0.
  EXPECT_THAT(Rows(96 + 3), Pointwise(FloatNear(1e-6f),
                                      std::array<float, 12>{1, 0, 0, 6, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_THAT(Rows(3), Pointwise(FloatNear(1e-6f), kIdentity));  // normals on request
}

}  // namespace
}  // namespace drawing_test
