// Shading graph nodes: handle kinds, use counts and their cascade, making,
// finding and freeing nodes, operations and operands.
#include "runtime/app/log.h"
#include "tests/game-shading/shading_fixture.h"
#include "tests/harness/stand_ins.h"

// Builds small graphs in guest memory by calling the node routines, then checks the results
// through the StageNode and ConstNode views. Nodes hang on one list whose head is the guest word
// head_: a new node goes to the front, and the freeing routine returns a new head that the caller
// has to store back. Operands add uses to the nodes they read, and those counts decide what a
// release or a mode 0 free takes. The routine stood in for here gets its body from the fixture's
// SetUp.
STAND_IN_ROUTINE(00020410)

namespace {

using namespace testing_shading;
using testing::HasSubstr;

class NodesTest : public ShadingTest {};

TEST_F(NodesTest, HandleKinds) {
  EXPECT_EQ(CallCdecl(sub_000205D0, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000205D0, {kTextureInput}), 2u);
  EXPECT_EQ(CallCdecl(sub_000205D0, {kConstantInput}), 3u);
  // The numbers 1 and 4 are also the type bits passed to sub_000206E0: 1 selects StageNodes, 4
  // ConstNodes and 7 both.
  EXPECT_EQ(CallCdecl(sub_000205D0, {Stage()}), 1u);
  EXPECT_EQ(CallCdecl(sub_000205D0, {Const(0x1000, 1)}), 4u);
}

TEST_F(NodesTest, NewStageIsFilledAndLinkedAtTheFront) {
  const uint32_t first = Stage();
  const uint32_t s = Stage();
  EXPECT_EQ(guest::Read32(head_), s);
  const StageNode n{s};
  EXPECT_EQ(n.next(), first);
  EXPECT_EQ(n.uses(kColour), 0u);
  EXPECT_EQ(n.uses(kAlpha), 0u);
  EXPECT_EQ(n.bound_object(), 0u);
  // An unset field holds kNone and not 0, because 0 is an operation in its own right (PassStage
  // sets it).
  EXPECT_EQ(n.op(kColour), kNone);
  EXPECT_EQ(n.selector(kAlpha), kNone);
  EXPECT_EQ(n.bound_slot(), kNone);
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(n.operand(h, i).source(), 0u);
      EXPECT_EQ(n.operand(h, i).kind(), 0xFF);
    }
  }
}

TEST_F(NodesTest, SpecialHandlesHaveNoCountsAndConstCountStopsAtZero) {
  const uint32_t c = Const(0x1000, 1);
  for (uint32_t h : {0u, kTextureInput, kConstantInput}) {
    // These handles are markers, not nodes on the list, so both counting routines have to leave
    // them alone instead of writing a count through them.
    CallCdecl(sub_00020600, {h, 1});
    CallCdecl(sub_00020640, {h, 1});
  }
  // Releasing at 0 has to stay at 0; a wrapped count would make an unused constant look used to a
  // mode 0 free.
  CallCdecl(sub_00020640, {c, 1});
  EXPECT_EQ(ConstNode{c}.uses(), 0);
  // A ConstNode has a single count for both halves, so argument 3 adds one just as argument 1
  // does: 0, 1, 2.
  CallCdecl(sub_00020600, {c, 3});
  CallCdecl(sub_00020600, {c, 1});
  EXPECT_EQ(ConstNode{c}.uses(), 2);
}

TEST_F(NodesTest, ConstNodeFoundByKeyAndKindAndKindSevenMakesNone) {
  const uint32_t a = Const(0x1000, 1, 3);
  // The format takes no part in the search: asking with 0 finds the node made with 3, and that
  // node keeps its 3.
  EXPECT_EQ(Const(0x1000, 1, 0), a);
  const uint32_t b = Const(0x1000, 6);
  EXPECT_NE(b, a);
  EXPECT_EQ(Const(0x2000, 7), 0u);
  EXPECT_EQ(Nodes().size(), 2u);
  const ConstNode k{a};
  EXPECT_EQ(k.key(), 0x1000u);
  EXPECT_EQ(k.format(), 3);
  EXPECT_EQ(k.reg(), kNone);
  EXPECT_EQ(k.component(), kNone);
  EXPECT_EQ(k.uses(), 0);
  EXPECT_EQ(guest::Read8(a + 17), 0);
}

TEST_F(NodesTest, OperationsAboveOneZeroBiasAndScale) {
  const uint32_t s = Stage();
  // Operation 1 keeps the given bias and scale, and the clamp 7 is stored as 1. Operation 5 below
  // drops its bias 1 and scale 1 to 0.
  ColourOp(s, 1, 2, 3, 7);
  const StageNode n{s};
  EXPECT_EQ(n.op(kColour), 1);
  EXPECT_EQ(n.bias(kColour), 2);
  EXPECT_EQ(n.scale(kColour), 3);
  EXPECT_EQ(n.clamp(kColour), 1);
  AlphaOp(s, 5, 1, 1, 0);
  EXPECT_EQ(n.op(kAlpha), 5);
  EXPECT_EQ(n.bias(kAlpha), 0);
  EXPECT_EQ(n.scale(kAlpha), 0);
  EXPECT_EQ(n.clamp(kAlpha), 0);
}

TEST_F(NodesTest, SettingAnOperandTwiceWithOneSourceKeepsItsCount) {
  const uint32_t child = Stage();
  const uint32_t s = Stage();
  // Code 1 reads the child's colour result, so the use is counted on the child's colour half; code
  // 2 below counts on its alpha half. The repeated call must leave the count at 1, or the child
  // could not get back to 0 when its one reader lets go.
  Colour(s, {1, child, 7, 0, 7, 0, 7, 0});
  Colour(s, {1, child, 7, 0, 7, 0, 7, 0});
  EXPECT_EQ(StageNode{child}.uses(kColour), 1u);
  Alpha(s, {2, child, 7, 0, 7, 0, 7, 0});
  Alpha(s, {2, child, 7, 0, 7, 0, 7, 0});
  EXPECT_EQ(StageNode{child}.uses(kAlpha), 1u);
  // Replacing the source releases the old one.
  Colour(s, {7, 0, 7, 0, 7, 0, 7, 0});
  EXPECT_EQ(StageNode{child}.uses(kColour), 0u);
}

TEST_F(NodesTest, LastColourUseKeepsSourcesWhileAlphaUseRemainsThenCascades) {
  const uint32_t leaf = Stage();
  const uint32_t c = Const(0x1000, 1);
  const uint32_t mid = Stage();
  Colour(mid, {1, leaf, 0, c, 7, 0, 7, 0});
  Alpha(mid, {2, leaf, 7, 0, 7, 0, 0, c});
  // Nothing in this graph reads mid, so its uses are added by hand, one for each half. The cascade
  // starts when the last of them is released.
  CallCdecl(sub_00020600, {mid, 1});
  CallCdecl(sub_00020600, {mid, 2});
  // The alpha use still holds mid, so even the sources of its colour half stay counted: leaf at 1
  // and 1, c at 2 (one from each half).
  CallCdecl(sub_00020640, {mid, 1});
  EXPECT_EQ(StageNode{leaf}.uses(kColour), 1u);
  EXPECT_EQ(StageNode{leaf}.uses(kAlpha), 1u);
  EXPECT_EQ(ConstNode{c}.uses(), 2);
  CallCdecl(sub_00020640, {mid, 2});
  EXPECT_EQ(StageNode{leaf}.uses(kColour), 0u);
  EXPECT_EQ(StageNode{leaf}.uses(kAlpha), 0u);
  EXPECT_EQ(ConstNode{c}.uses(), 0);
  EXPECT_EQ(Nodes().size(), 3u);  // released nodes stay listed
}

TEST_F(NodesTest, OperandBodies) {
  const uint32_t s = Stage();
  const uint32_t k = Const(0x1000, 6);
  const uint32_t k3 = Const(0x2000, 1);
  Colour(s, {7, 0, 8, 0, 0, k, 2, kTextureInput});
  const StageNode n{s};
  EXPECT_EQ(n.operand(kColour, 0).reg(), 15);
  EXPECT_EQ(n.operand(kColour, 0).kind(), kAbsent);
  EXPECT_EQ(n.operand(kColour, 1).reg(), 12);
  EXPECT_EQ(n.operand(kColour, 1).kind(), kRegister);
  // Code 0 with a ConstNode takes the code from the node. In the colour half that is its kind, 6
  // here; in the alpha half below, k3 of kind 1 also gives 6.
  EXPECT_EQ(n.operand(kColour, 2).code(), 6);  // the ConstNode's kind
  EXPECT_EQ(ConstNode{k}.uses(), 1);
  EXPECT_EQ(n.operand(kColour, 3).kind(), kTexture);
  EXPECT_EQ(n.operand(kColour, 3).reg(), 8);
  // The texture number is the operand's code less one: code 2 gives 1 here, and code 3 gives 2 in
  // the next test.
  EXPECT_EQ(n.texture(), 1);
  Alpha(s, {7, 0, 0, k3, 1, kConstantInput, 9, 0});
  EXPECT_EQ(n.operand(kAlpha, 0).reg(), 7);
  EXPECT_EQ(n.operand(kAlpha, 1).code(), 6);
  EXPECT_EQ(ConstNode{k3}.uses(), 1);
  EXPECT_EQ(n.operand(kAlpha, 2).reg(), 5);
  EXPECT_EQ(n.operand(kAlpha, 3).kind(), kSelector);
  EXPECT_EQ(n.operand(kAlpha, 3).reg(), 6);
  EXPECT_EQ(n.selector(kAlpha), 7);
}

TEST_F(NodesTest, TextureAndConstantNumbersSetOnlyWhileUnset) {
  const uint32_t s = Stage();
  // Operands are set from A to D: code 3 sets the texture number to 2 and code 4 the constant
  // number to 3. The later code 1 for the texture finds a number already there and leaves it.
  Colour(s, {3, kTextureInput, 4, kConstantInput, 1, kTextureInput, 5, kConstantInput});
  const StageNode n{s};
  EXPECT_EQ(n.texture(), 2);
  EXPECT_EQ(n.constant(), 3);
  EXPECT_EQ(n.operand(kColour, 3).reg(), 11);  // input 5: no number
  Colour(s, {5, kTextureInput, 6, kConstantInput, 7, 0, 7, 0});
  EXPECT_EQ(n.operand(kColour, 0).reg(), 9);
  EXPECT_EQ(n.operand(kColour, 1).reg(), kNone);  // no input 6
  EXPECT_EQ(n.texture(), 2);
  EXPECT_EQ(n.constant(), 3);
}

TEST_F(NodesTest, ColourSelectorSetTwiceToOneValueReportsAndGoesOn) {
  // The log is the process's: only what this test adds counts.
  const size_t start = harness::LogText().size();
  const auto logged = [start] { return harness::LogText().substr(start); };
  const uint32_t s = Stage();
  Colour(s, {9, 0, 10, 0, 7, 0, 7, 0});
  const StageNode n{s};
  EXPECT_EQ(n.selector(kColour), 7);  // 9 first; 10 differs and leaves it
  EXPECT_THAT(logged(), testing::Not(HasSubstr("shading.c")));
  // The check is against the value the node kept from the earlier call: 9 stands for selector 7,
  // which is already stored, so this reports. The operand is filled in all the same.
  Colour(s, {7, 0, 7, 0, 7, 0, 9, 0});
  EXPECT_THAT(logged(), HasSubstr("shading.c(509)"));  // the source file, then the line
  EXPECT_EQ(n.operand(kColour, 3).kind(), kSelector);
  EXPECT_EQ(n.operand(kColour, 3).reg(), 14);
}

TEST_F(NodesTest, FreeModeZeroKeepsUsedConstNodesAndRelinks) {
  const uint32_t unused_last = Const(0x1000, 1);
  const uint32_t unused_mid = Const(0x2000, 1);
  const uint32_t used = Const(0x3000, 1);
  CallCdecl(sub_00020600, {used, 1});
  const uint32_t s = Stage();
  // The list is s, used, unused_mid, unused_last. Type 4 with mode 0 drops the last two, so the
  // link in used must become 0, and the returned head must be stored before the list is walked
  // again.
  guest::Write32(head_, CallCdecl(sub_000206E0, {guest::Read32(head_), 4, 0}));
  EXPECT_EQ(Nodes(), (std::vector<uint32_t>{s, used}));
  (void)unused_last;
  (void)unused_mid;
  // Mode 1 frees by type whatever the counts.
  guest::Write32(head_, CallCdecl(sub_000206E0, {guest::Read32(head_), 1, 1}));
  EXPECT_EQ(Nodes(), (std::vector<uint32_t>{used}));
  EXPECT_EQ(CallCdecl(sub_000206E0, {guest::Read32(head_), 7, 1}), 0u);
  // Freed blocks come back from the allocator.
  EXPECT_EQ(CallCdecl(sub_000130E0, {kConstBytes}), used);
}

TEST_F(NodesTest, FreeModeZeroReleasesUnusedStagesFirst) {
  const uint32_t leaf = Stage();
  const uint32_t top = Stage();
  Colour(top, {1, leaf, 7, 0, 7, 0, 7, 0});
  // Leaf starts with one use, from top, and top has none. Freeing top has to release its operands
  // before leaf is judged, or leaf would survive this single call.
  guest::Write32(head_, CallCdecl(sub_000206E0, {guest::Read32(head_), 7, 0}));
  EXPECT_TRUE(Nodes().empty());
}

TEST_F(NodesTest, BindReturnsTheSlot) {
  const uint32_t s = Stage();
  EXPECT_EQ(CallCdecl(sub_00020E80, {s, 0x5000, 2}), 2u);
  EXPECT_EQ(StageNode{s}.bound_object(), 0x5000u);
  EXPECT_EQ(StageNode{s}.bound_slot(), 2);
}

TEST_F(NodesTest, RegisterArgumentOperandRoutines) {
  const uint32_t child = Stage();
  const uint32_t s = Stage();
  // The two routines take their arguments differently. Here eax is the operand code and edi the
  // operand index; in the alpha routine below eax is the index, edx the code, and the child goes
  // on the stack, which the routine pops itself.
  CallCdecl(sub_00020A20, {}, {.eax = 1, .ecx = child, .esi = s, .edi = 2});
  EXPECT_EQ(StageNode{s}.operand(kColour, 2).source(), child);
  EXPECT_EQ(StageNode{child}.uses(kColour), 1u);
  CallPopping(sub_00020CD0, {child}, 4, {.eax = 1, .ecx = s, .edx = 2});
  EXPECT_EQ(StageNode{s}.operand(kAlpha, 1).source(), child);
  EXPECT_EQ(StageNode{child}.uses(kAlpha), 1u);
}

using NodesDeathTest = NodesTest;

TEST_F(NodesDeathTest, UnlistedOperandEntryEndsInTheTrap) {
  const uint32_t s = Stage();
  // Entries are four bytes wide, so +4 is entry 1, the one that operand code 1 selects below.
  guest::Write32(0x20C40 + 4, 0x12345);
  const uint32_t child = Stage();
  EXPECT_DEATH(Colour(s, {1, child, 7, 0, 7, 0, 7, 0}),
               "colour operand kinds \\(table 00020C40\\): entry 1 names no case");
}

TEST_F(NodesDeathTest, ANodeTheAllocatorCannotGiveEndsInTheTrap) {
  // The count only has to exceed what the arena can hold. The loop runs in the death test's child
  // process, so this process's allocator is not drained.
  EXPECT_DEATH(
      {
        for (int i = 0; i < 4000; ++i) Stage();
      },
      "sub_000208D0: no StageNode");
}

}  // namespace
