// Mesh chains from source records: their kind data, binding nodes by
// identifier, value nodes and the value sink, and release.
#include "game/classes/instance_alloc.h"
#include "tests/game-meshes/drawing_fixture.h"

namespace drawing_test {
namespace {

using namespace game::meshes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sources are laid out in guest memory, linked with Chain, and turned into instances by Create.
// The tests then read the instance chain back word by word. Bones and MorphSource build the kind
// data that a source points to, while Weights and FreeBlocks read what creation and release left
// behind.
class MeshChainTest : public DrawingTest {
 protected:
  // A bone array: one entry per bone, each a list of {id, weight} ended by 0.
  uint32_t Bones(std::vector<std::vector<std::pair<uint32_t, float>>> bones) {
    // One entry more than there are bones, and below one pair more than there are weights. The
    // spare words are never written, so the ending zeros rely on Alloc handing out zeroed memory.
    // Bones of two and one weights take an array of 12 bytes and pair lists of 24 and 16.
    const uint32_t array = Alloc(4 * static_cast<uint32_t>(bones.size() + 1));
    for (size_t b = 0; b < bones.size(); ++b) {
      const uint32_t pairs = Alloc(8 * static_cast<uint32_t>(bones[b].size() + 1));
      for (size_t i = 0; i < bones[b].size(); ++i) {
        guest::Write32(pairs + 8 * i, bones[b][i].first);
        guest::WriteF32(pairs + 8 * i + 4, bones[b][i].second);
      }
      guest::Write32(array + 4 * b, pairs);
    }
    return array;
  }
  uint32_t MorphSource(uint16_t flags, uint16_t count) {
    const uint32_t m = Alloc(kMorphBytes);
    guest::Write16(m + kMorphFlags, flags);
    guest::Write16(m + kMorphCount, count);
    // Distinct words, 0x104 at offset 4 up to 0x118 at offset 24, so a copy with a missing or
    // shifted word is noticed. The value word gets a nonzero marker to tell a value that creation
    // replaced from one merely copied.
    for (uint32_t o = 4; o < 28; o += 4) guest::Write32(m + o, 0x100 + o);
    guest::Write32(m + kMorphValue, 0xDEAD);
    return m;
  }
  static std::vector<uint32_t> Weights(uint32_t link) {
    std::vector<uint32_t> out;
    // The first word of a weight is its link to the next, so reading the weight's own address
    // steps along the list, and zero ends it.
    for (uint32_t w = guest::Read32(link + kLinkWeights); w != 0; w = guest::Read32(w))
      out.push_back(w);
    return out;
  }
  // Blocks the instance allocator holds free in the size class of `bytes`.
  static uint32_t FreeBlocks(uint32_t bytes) {
    // The table holds one pointer per size class. A zero entry is a class with no record yet and
    // counts as no free blocks, so a difference taken around the first release still works.
    const uint32_t r = guest::Read32(guest::Read32(game::classes::kSizeClassTable) +
                                     4 * game::classes::SizeClassIndex(bytes));
    return r != 0 ? game::classes::SizeClass{r}.free() : 0;
  }
};

TEST_F(MeshChainTest, ChainCopiesEachSourceAndBuildsItsKindData) {
  const uint32_t rigid = Source(0x4000 | kRigid, 77, 0x1234, 5, 0x600);
  const uint32_t morph = Source(kMorph, MorphSource(kChannelTable, 3));
  const uint32_t skinned = Source(kSkinned, Bones({{{11, 0.25f}, {12, 0.75f}}, {{13, 1.0f}}}));
  Chain({rigid, morph, skinned});
  // Cleared so that bit 0, checked below, can only have been set by the creation.
  guest::Write32(game::engine::kFlags, 0);

  // Creating from the first source builds the whole chain, and the other two instances are reached
  // through their next links.
  const uint32_t m0 = Create(rigid);
  const uint32_t m1 = guest::Read32(m0 + kNext), m2 = guest::Read32(m1 + kNext);
  ASSERT_NE(m2, 0u);
  EXPECT_EQ(guest::Read32(m2 + kNext), 0u);
  EXPECT_EQ(guest::Read32(m0), kMeshClass);
  EXPECT_EQ(guest::Read32(m0 + kFormat), guest::Read32(rigid + kFormat));
  EXPECT_EQ(guest::Read16(m0 + kFlags), 0x4000);
  EXPECT_EQ(guest::Read16(m0 + kCount), 5);
  EXPECT_EQ(guest::Read32(m0 + kPrimitives), 0x1234u);
  EXPECT_EQ(guest::Read32(m0 + kKindData), 0u);  // bound later
  EXPECT_EQ(guest::Read32(game::engine::kFlags) & 1, 1u);

  // The morph mesh owns a copy with a zeroed channel table of its count.
  const uint32_t copy = guest::Read32(m1 + kKindData);
  const uint32_t source_morph = guest::Read32(morph + kKindData);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, source_morph);
  for (uint32_t o = 0; o < 28; o += 4)
    EXPECT_EQ(guest::Read32(copy + o), guest::Read32(source_morph + o));
  // The count of 3 gives three words. They sit in a table of the copy's own, not at the marker
  // value the source carried.
  const uint32_t table = guest::Read32(copy + kMorphValue);
  ASSERT_NE(table, 0u);
  EXPECT_THAT((std::vector<uint32_t>{guest::Read32(table), guest::Read32(table + 4),
                                     guest::Read32(table + 8)}),
              ElementsAre(0u, 0u, 0u));

  // One link per bone, one unbound weight per pair.
  const uint32_t link0 = guest::Read32(m2 + kKindData);
  // Two bones give two links, and the second one ends the list. The weights keep the order of the
  // source pairs, so entry 1 of the first bone is the 0.75 one. Their nodes stay 0 because
  // creation does not look up identifiers.
  const uint32_t link1 = guest::Read32(link0 + kLinkNext);
  EXPECT_EQ(guest::Read32(link1 + kLinkNext), 0u);
  const auto w0 = Weights(link0);
  ASSERT_EQ(w0.size(), 2u);
  EXPECT_EQ(guest::ReadF32(w0[1] + kWeightValue), 0.75f);
  EXPECT_EQ(guest::Read32(w0[0] + kWeightNode), 0u);
  EXPECT_EQ(Weights(link1).size(), 1u);

  // A zero source is accepted and gives no mesh.
  EXPECT_EQ(CallCdecl(sub_0001CFE0, {0}), 0u);
}

TEST_F(MeshChainTest, UntransformedSourceIsReportedAndItsMorphCopyFreed) {
  const uint32_t source = Source(kUntransformed, MorphSource(0, 2));
  // The report does not stop the creation: the mesh comes back with its own morph copy.
  const uint32_t mesh = Create(source);
  EXPECT_THAT(harness::LogText(), HasSubstr("mesh.c(610)"));  // the source file, then the line
  const uint32_t copy = guest::Read32(mesh + kKindData);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(guest::Read32(copy + kMorphValue), 0u);  // blending mode: no table
  // Counted after the creation, so the difference shows the release alone. The mesh block falls in
  // the same size class as the morph block, which is why one class gains two.
  const uint32_t free_before = FreeBlocks(kMorphBytes);
  CallCdecl(sub_0001D030, {mesh});
  EXPECT_EQ(FreeBlocks(kMorphBytes), free_before + 2);  // the copy and the mesh itself
}

TEST_F(MeshChainTest, BindingByIdentifierHoldsOneUserPerBinding) {
  const uint32_t a = Node(), b = Node(), c = Node();
  Name(77, a);
  Name(11, b);
  Name(13, c);
  const uint32_t rigid = Source(kRigid, 77);
  // Identifiers 404 here and 999 below are never named. They check that a failed lookup leaves a
  // zero node and does not stop the bindings after it.
  const uint32_t skinned = Source(kSkinned, Bones({{{11, 0.5f}, {404, 0.5f}}, {{13, 1.0f}}}));
  const uint32_t missing = Source(kRigid, 999);
  Chain({rigid, skinned, missing});
  const uint32_t m0 = Create(rigid);
  const uint32_t m1 = guest::Read32(m0 + kNext), m2 = guest::Read32(m1 + kNext);

  // One call on the heads walks meshes and sources side by side, so the later meshes are bound
  // too. A rigid mesh gets the node itself as its kind data, a skinned one gets a node in each
  // weight.
  CallCdecl(sub_0001D0C0, {m0, rigid});
  EXPECT_EQ(guest::Read32(m0 + kKindData), a);
  const uint32_t link0 = guest::Read32(m1 + kKindData);
  const auto w = Weights(link0);
  EXPECT_EQ(guest::Read32(w[0] + kWeightNode), b);
  EXPECT_EQ(guest::Read32(w[1] + kWeightNode), 0u);  // 404 names no node
  EXPECT_EQ(guest::Read32(Weights(guest::Read32(link0 + kLinkNext))[0] + kWeightNode), c);
  EXPECT_EQ(guest::Read32(m2 + kKindData), 0u);
  EXPECT_THAT((std::vector<uint16_t>{Users(a), Users(b), Users(c)}), ElementsAre(1, 1, 1));

  // Binding again gives the earlier nodes back first.
  CallCdecl(sub_0001D0C0, {m0, rigid});
  // Without giving the earlier nodes back, the second pass would leave each count at 2.
  EXPECT_THAT((std::vector<uint16_t>{Users(a), Users(b), Users(c)}), ElementsAre(1, 1, 1));

  // Release gives back every user and every block.
  CallCdecl(sub_0001D030, {m0});
  EXPECT_THAT((std::vector<uint16_t>{Users(a), Users(b), Users(c)}), ElementsAre(0, 0, 0));
  EXPECT_EQ(LiveLinks(), 0);
}

TEST_F(MeshChainTest, ValueNodesAndTheSink) {
  const uint32_t morph = Source(kMorph, MorphSource(0, 2));
  const uint32_t table_morph = Source(kMorph, MorphSource(kChannelTable, 2));
  const uint32_t rigid = Source(kRigid);
  Chain({morph, table_morph, rigid});
  const uint32_t m0 = Create(morph);
  const uint32_t m1 = guest::Read32(m0 + kNext), m2 = guest::Read32(m1 + kNext);

  // Two entries for three meshes: the third keeps what it had.
  const uint32_t e1 = Alloc(8), e0 = Alloc(8);
  // An entry is a next link followed by a value. The link of e1 stays 0 and ends the list after
  // two.
  guest::Write32(e0, e1);
  guest::Write32(e0 + 4, 0x10);
  guest::Write32(e1 + 4, 0x20);
  guest::Write32(m2 + kValueNode, 0x55);
  CallCdecl(sub_0001C5A0, {m0, e0});
  // The expected node is 0x7000000 plus the entry's value, so each mesh can be matched to its
  // entry.
  EXPECT_EQ(guest::Read32(m0 + kValueNode), 0x7000010u);
  EXPECT_EQ(guest::Read32(m1 + kValueNode), 0x7000020u);
  EXPECT_EQ(guest::Read32(m2 + kValueNode), 0x55u);

  // Option 4 has only bit 2 set and 8 only bit 3, so the first call must restart nothing and the
  // second restarts one node per mesh.
  CallCdecl(sub_0001C5F0, {m0, 9, 4});  // option bit 3 clear
  EXPECT_TRUE(CallsTo(kValueNodeRestart).empty());
  CallCdecl(sub_0001C5F0, {m0, 9, 8});
  EXPECT_EQ(CallsTo(kValueNodeRestart).size(), 3u);
  CallCdecl(sub_0001C660, {m0});
  const auto updates = CallsTo(kValueNodeUpdate);
  ASSERT_EQ(updates.size(), 3u);
  // Each update gets the node, its mesh and the address of the sink, the same routine that is
  // called directly below.
  EXPECT_THAT(Args(updates[1], 3), ElementsAre(0x7000020u, m1, 0x1C620u));

  const uint32_t value = Alloc(4);
  guest::WriteF32(value, 1.5f);
  // Without a channel table the value goes straight into the morph's value word. With one, that
  // word is the table's address and the channel picks the entry.
  CallCdecl(sub_0001C620, {m0, 3, value});
  EXPECT_EQ(guest::ReadF32(guest::Read32(m0 + kKindData) + kMorphValue), 1.5f);
  const uint32_t table = guest::Read32(guest::Read32(m1 + kKindData) + kMorphValue);
  CallCdecl(sub_0001C620, {m1, 3, value});
  EXPECT_EQ(guest::ReadF32(table + 4), 1.5f);  // channel 3 is entry 1
  guest::WriteF32(value, 2.5f);
  // Channel 4 would be entry 2, at table + 8, just past a count of 2. That word staying 0 shows
  // that the store was dropped.
  CallCdecl(sub_0001C620, {m1, 4, value});  // past the table of two: dropped
  CallCdecl(sub_0001C620, {m1, 1, value});
  EXPECT_EQ(guest::Read32(table + 8), 0u);
  CallCdecl(sub_0001C620, {m2, 2, value});  // not a morph mesh
  CallCdecl(sub_0001C620, {0, 2, value});
  EXPECT_EQ(guest::Read32(m2 + kKindData), 0u);

  // Release frees every mesh's value node.
  Calls().clear();
  CallCdecl(sub_0001D030, {m0});
  // The third mesh counts as well: its 0x55 was never replaced, and release hands it over like the
  // others.
  EXPECT_EQ(CallsTo(kValueNodeFree).size(), 3u);
}

TEST_F(MeshChainTest, ClassResetForgetsTheOverrideAndClearsTheScratchWords) {
  guest::Write32(kClassOverride, kMeshClass);
  // Filled with a nonzero byte so that the zeros found afterwards must come from the reset.
  guest::Fill(kScratch, 0xAB, kScratchBytes);
  CallCdecl(sub_0001CE60, {kMeshClass});
  EXPECT_EQ(guest::Read32(kClassOverride), 0u);
  for (uint32_t o = 0; o < kScratchBytes; o += 4) EXPECT_EQ(guest::Read32(kScratch + o), 0u);
}

}  // namespace
}  // namespace drawing_test
