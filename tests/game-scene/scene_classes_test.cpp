// The scene's entry kinds and handlers, the reference drop without locks,
// and texture view records.
#include "game/heap/engine_heap.h"
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/render_device/camera_view.h"
#include "game/scene/entry_kinds.h"
#include "game/scene/texture_views.h"
#include "tests/game-scene/animation_fixture.h"
#include "tests/harness/stand_ins.h"

namespace scene_test {
namespace {

namespace kinds = game::scene::entry_kinds;
namespace tv = game::scene::texture_view;
using testing::ElementsAre;
using testing::IsEmpty;

class SceneClasses : public AnimationTest {};

TEST_F(SceneClasses, KindsFollowTheCountsOfTheModulesBefore) {
  const uint32_t second = Alloc(12), first = Alloc(12), registry = Alloc(8);
  guest::Write32(registry + 4, first);
  guest::Write32(first, second);
  // The modules before have 4 and 6 kinds, so the numbers handed out here start at 10.
  guest::Write8(first + 4, 4);
  guest::Write8(second + 4, 6);
  // A stale link that the call must clear, because this node becomes the end of the list.
  guest::Write32(kinds::kKindNode, 0xBAD);
  guest::Write8(kinds::kKindNode + 4, 4);
  EXPECT_EQ(CallCdecl(sub_000272D0, {registry}), 13u);
  EXPECT_EQ(guest::Read8(kinds::kKinds + 1), 10);
  EXPECT_EQ(guest::Read8(kinds::kKinds + 2), 11);
  EXPECT_EQ(guest::Read8(kinds::kKinds + 3), 12);
  // Index 0 gets the last of the four numbers, 13, which is also what the call returns.
  EXPECT_EQ(guest::Read8(kinds::kKinds), 13);
  EXPECT_EQ(guest::Read32(second), kinds::kKindNode);
  EXPECT_EQ(guest::Read32(kinds::kKindNode), 0u);
}

TEST_F(SceneClasses, DroppingAReferenceReleasesOnlyTheLastHolder) {
  struct Case {
    uint16_t refs;
    bool destroyed;
    uint16_t left;
  };
  // The count holds the references beyond the first and is taken as signed after the decrement. 2
  // leaves 1, while 0 goes below zero and destroys the node, and so does 0xFFFF, which counts as
  // -1 and not as 65535 holders.
  for (const Case c : {Case{2, false, 1}, Case{0, true, 0}, Case{0xFFFF, true, 0}}) {
    SCOPED_TRACE(c.refs);
    const uint32_t n = NewNode();
    guest::Write16(n + kRefs, c.refs);
    guest::Write16(n + kLocks, 3);  // no lock protocol here
    CallCdecl(sub_00027300, {n});
    EXPECT_EQ(Deleted(n), c.destroyed);
    // The count is read only while the node still exists; a destroyed one has gone back to its
    // pool.
    if (!c.destroyed) {
      EXPECT_EQ(guest::Read16(n + kRefs), c.left);
    }
  }
  CallCdecl(sub_00027300, {0});
}

TEST_F(SceneClasses, EntryHandlersSetUpLightsAndDrawTheirNodeByPass) {
  WriteTable(kinds::kPassMasks, {1, 2, 4, 7});
  // The argument is an index into the masks from 0, so 2 yields the third mask, 4.
  EXPECT_EQ(CallCdecl(sub_00027390, {2}), 4u);
  const uint32_t node = NewNode(0, draw::kPass2);
  SetWorld(node, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t item = Item(0x4);
  guest::Write32(node + kAttached, item);
  const uint32_t entry = Alloc(56);
  guest::Write32(entry + kinds::kEntryObject, node);
  CallCdecl(sub_00027340, {entry});
  CallCdecl(sub_00027360, {entry, 0});  // pass 1: nothing to draw
  // Pass arguments count from 0 as well: 1 is the second pass, the one this node is flagged for.
  CallCdecl(sub_00027360, {entry, 1});
  // Only the item and the matrix address are compared; the draw's remaining arguments are left
  // open.
  const std::string mv_prefix = "draw(" + Hex(item) + "," + Hex(kFakeView + walks::kViewMatrix);
  ASSERT_EQ(Calls().size(), 4u);
  EXPECT_EQ(Calls()[0], "owner lights(" + Hex(node) + ")");
  EXPECT_EQ(Calls()[1], "upload lights(" + Hex(kFakeView) + ")");
  EXPECT_EQ(Calls()[3].rfind(mv_prefix, 0), 0u);
  // Detached so that nothing run after the test body reaches the item through the node.
  guest::Write32(node + kAttached, 0);
}

class TextureViews : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    view_class_ = Alloc(60);
    guest::Write32(view_class_ + 48, 0x13B810);
    guest::Write32(view_class_ + 52, 0x13B814);
    s_view = Alloc(16);
    // An instance starts with its class's address, which is how dropping the view finds the
    // class's functions.
    guest::Write32(s_view, view_class_);
    s_material = Alloc(96);
    s_block = Alloc(24);
    harness::StandIn(0x135E0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = s_view;
      guest::Return(ctx);
    });
    harness::StandIn(0x24E10, [](X86Context& ctx, uint8_t*) {
      ctx.eax = s_material;
      guest::Return(ctx);
    });
    harness::StandIn(0x24E50, [](X86Context& ctx, uint8_t*) {
      ctx.eax = s_block;
      guest::Return(ctx);
    });
    // Returns the link's next word as well as recording the call, so that the release can carry on
    // down the chain.
    harness::StandIn(0x19160, [](X86Context& ctx, uint8_t*) {
      Saw("free link", guest::Arg(ctx, 0));
      ctx.eax = guest::Read32(guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
  }
  static inline uint32_t s_view = 0, s_material = 0, s_block = 0;
  uint32_t view_class_ = 0;
};

TEST_F(TextureViews, FreshRecordIsMadeAndGivenBackWithNothingElse) {
  const uint32_t r = CallCdecl(sub_0001EAF0);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + tv::kChain), 0u);
  EXPECT_EQ(guest::Read32(r + tv::kView), s_view);
  EXPECT_EQ(guest::Read32(r + tv::kMaterial), s_material);
  EXPECT_THAT(Get(r + tv::kScaleX, 4), ElementsAre(0.5f, -0.5f, 0.5f, 0.5f));
  EXPECT_EQ(guest::Read32(r + tv::kModelListed), 0u);
  EXPECT_EQ(guest::Read32(s_material + 64), 3u);
  EXPECT_EQ(guest::Read32(s_material + 68), 3u);
  EXPECT_EQ(guest::Read32(s_material + 76), 0x540103u);
  EXPECT_EQ(guest::Read32(s_material + 88), s_block);
  EXPECT_EQ(guest::Read16(s_block + 4), 256);
  EXPECT_EQ(guest::Read16(s_block + 6), 256);
  // The rectangle takes its extents as floats and the clip as integers, so the same 256 appears as
  // float bits in one and as hexadecimal 100 in the other.
  const std::string v = Hex(s_view), f256 = Hex(guest::F(256.0f));
  EXPECT_THAT(Calls(), ElementsAre("view rectangle(" + v + ",0," + f256 + ",0," + f256 + ")",
                                   "view clip(" + v + ",0,100,0,100)"));
  Calls().clear();
  CallCdecl(sub_0001EBB0, {r});
  // The exact list shows that an empty chain, no texture memory and an unlisted material add no
  // calls. The view's count is 0, so this drop is its last.
  EXPECT_THAT(Calls(), ElementsAre("release view(" + v + ")", "delete view(" + v + ")",
                                   "free block(" + Hex(s_block) + ")",
                                   "delete material(" + Hex(s_material) + ")"));
  CallCdecl(sub_0001EBB0, {0});
}

TEST_F(TextureViews, ReleaseLetsGoOfTheChainTheTextureAndAListedMaterial) {
  const uint32_t r = CallCdecl(sub_0001EAF0);
  // One reference beyond the record's own, so the view must outlive the release; b gets the same
  // below, while a is left with a single holder.
  guest::Write16(s_view + kRefs, 1);
  const uint32_t a = NewNode(), b = NewNode();
  guest::Write16(b + kRefs, 1);
  const uint32_t second = Alloc(8), first = Alloc(8);
  // Each link holds the next link and then its node.
  guest::Write32(first, second);
  guest::Write32(first + 4, a);
  guest::Write32(second + 4, b);
  guest::Write32(r + tv::kChain, first);
  guest::Write32(r + tv::kModelListed, 1);
  const uint32_t memory = CallCdecl(sub_0001A7F0, {64});
  guest::Write32(s_block, memory);
  // The heap's block header lies 32 bytes before the memory it returns, and the newest block heads
  // the used list.
  ASSERT_EQ(MainArena().used_head(), memory - 32);
  Calls().clear();
  CallCdecl(sub_0001EBB0, {r});
  EXPECT_EQ(guest::Read16(s_view + kRefs), 0);  // still held elsewhere
  EXPECT_TRUE(Deleted(a));
  EXPECT_FALSE(Deleted(b));
  // A superset, because deleting node a records calls of its own among these.
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"free link(" + Hex(first) + ")",
                                              "free link(" + Hex(second) + ")",
                                              "model list(" + Hex(s_material) + ")"}));
  EXPECT_THAT(Calls(), testing::Not(testing::Contains("release view(" + Hex(s_view) + ")")));
  EXPECT_NE(MainArena().used_head(), memory - 32);  // the texture memory is freed
  // b survived the release with one holder left, so the test drops it itself.
  CallCdecl(sub_000174E0, {b});
}

}  // namespace
}  // namespace scene_test
