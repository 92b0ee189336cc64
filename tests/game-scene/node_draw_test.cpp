// Drawing one node: passes drawn at once or queued, the queue's sort and
// reset, emitter events, the camera's view for a null view, slot 8's lights
// and items, and the model-view matrices of the billboard kinds.
#include <cmath>

#include "tests/fixtures/rotation_cases.h"
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pointwise;

// Draws nodes through sub_000153F0 and checks the result from two sides: the log of calls for what
// was drawn at once, and the linked lists in guest memory for what was queued. DrawnNode attaches
// one item per pass, DrawnPasses turns the log back into pass numbers, and List follows a queue by
// the offset of its link. A test that queues records must end with sub_00014AB0, which empties the
// lists. Billboards builds on the same fixture to check model-view matrices.
class NodeDraw : public AnimationTest {
 protected:
  // A node at (1, 2, 3) with an item for each pass in `passes` (1, 2, 4).
  uint32_t DrawnNode(uint32_t flags, std::initializer_list<uint32_t> passes) {
    const uint32_t n = NewNode(0, flags);
    SetWorld(n, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
    uint32_t chain = 0;
    // An item's flags hold its pass shifted up by one bit, so passes 1, 2 and 4 become 2, 4 and 8.
    // Building from the back keeps the chain in the order given.
    for (auto it = std::rbegin(passes); it != std::rend(passes); ++it) chain = Item(*it * 2, chain);
    guest::Write32(n + kAttached, chain);
    return n;
  }
  // The items drawn, by their pass flags.
  static std::vector<uint32_t> DrawnPasses() {
    std::vector<uint32_t> passes;
    for (const std::string& c : Calls()) {
      if (c.rfind("draw(", 0) != 0) continue;
      // The log entry carries the item's address in hex between "draw(" and the first comma. The
      // flags are read from that item, and halving them undoes the shift: 8 gives pass 4.
      const uint32_t item = std::stoul(c.substr(5, c.find(',') - 5), nullptr, 16);
      passes.push_back(guest::Read32(item + 20) / 2);
    }
    return passes;
  }
  static std::vector<uint32_t> List(uint32_t head, uint32_t link) {
    std::vector<uint32_t> records;
    // One record can sit on several lists at once, each with its own link word, so the caller says
    // which link to follow.
    for (uint32_t r = guest::Read32(head); r != 0; r = guest::Read32(r + link))
      records.push_back(r);
    return records;
  }
  void Draw(uint32_t node, uint32_t view, uint32_t mask, uint32_t param = 0) {
    CallCdecl(sub_000153F0, {node, view, mask, param});
  }
  static void Unhook(uint32_t node) { guest::Write32(node + kAttached, 0); }
};

TEST_F(NodeDraw, DeferringDrawsPassOneAtOnceAndQueuesTheOthersOnce) {
  // The node has items for all three passes but flags for 1 and 4, so pass 2 must be neither drawn
  // nor queued although the mask of 7 asks for it.
  const uint32_t n = DrawnNode(draw::kPass1 | draw::kPass4, {1, 2, 4});
  const uint32_t view = Put({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10});
  CallCdecl(sub_00014B30, {1, 0});
  Draw(n, view, 7, 0x33);
  EXPECT_THAT(DrawnPasses(), ElementsAre(1u));
  const auto all = List(draw::kAllHead, draw::kRecordNextAll);
  ASSERT_EQ(all.size(), 1u);
  const uint32_t r = all[0];
  EXPECT_THAT(List(draw::kPass4Head, draw::kRecordNext4), ElementsAre(r));
  EXPECT_THAT(List(draw::kPass2Head, draw::kRecordNext2), IsEmpty());
  EXPECT_EQ(guest::Read32(draw::kPass4Count), 1u);
  EXPECT_EQ(guest::Read32(draw::kPass2Count), 0u);
  // The record begins with the model-view matrix. The view only moves z by -10, so the node's z of
  // 3 becomes -7 and x and y stay 1 and 2.
  EXPECT_THAT(Get(r, 12), ElementsAre(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, -7));
  EXPECT_THAT(Get(guest::Read32(r + draw::kRecordView), 12),
              ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10));
  EXPECT_EQ(guest::Read32(r + draw::kRecordNode), n);
  EXPECT_EQ(guest::Read32(r + draw::kRecordParam), 0x33u);

  // A second node on both lists; then the reset gives every record back.
  const uint32_t m = DrawnNode(draw::kPass2 | draw::kPass4, {});
  Draw(m, view, 6);
  // The second node goes on both pass lists but adds one record to the list of all, so that list
  // counts nodes and not passes.
  EXPECT_EQ(List(draw::kAllHead, draw::kRecordNextAll).size(), 2u);
  EXPECT_EQ(List(draw::kPass2Head, draw::kRecordNext2).size(), 1u);
  EXPECT_EQ(guest::Read32(draw::kPass4Count), 2u);
  CallCdecl(sub_00014AB0);
  for (const uint32_t w :
       {draw::kAllHead, draw::kPass4Head, draw::kPass4Count, draw::kPass2Head, draw::kPass2Count}) {
    EXPECT_EQ(guest::Read32(w), 0u);
  }
  // An empty list's tail must point at its own head word, so that the next append writes the head.
  // Clearing the heads alone would leave the tails on records already given back.
  EXPECT_EQ(guest::Read32(draw::kTails), draw::kAllHead);
  EXPECT_EQ(guest::Read32(draw::kTails + 4), draw::kPass4Head);
  EXPECT_EQ(guest::Read32(draw::kTails + 8), draw::kPass2Head);
  // The pools are checked empty when the test ends.
  Unhook(n);
}

TEST_F(NodeDraw, WithoutDeferringPassesDrawInTheOrderOneFourTwo) {
  // The items are chained as 2, 4, 1, so the drawn order 1, 4, 2 can come from the order of the
  // passes alone.
  const uint32_t n = DrawnNode(draw::kPass1 | draw::kPass2 | draw::kPass4 | draw::kLit, {2, 4, 1});
  // The extra item belongs to pass 1 but also has bit 0 set, and it must be missing from the drawn
  // passes.
  const uint32_t hidden = Item(0x2 | 0x1, guest::Read32(n + kAttached));
  guest::Write32(n + kAttached, hidden);
  const uint32_t view = Put({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  // Drawing makes the node the current drawing node, which takes a reference; the count is noted
  // here to show that it is given back.
  const uint16_t refs = guest::Read16(n + kRefs);
  Draw(n, view, 7);
  EXPECT_THAT(DrawnPasses(), ElementsAre(1u, 4u, 2u));
  // Lights and the mesh globals before each pass; the item and the drawing
  // node are let go afterwards.
  EXPECT_EQ(std::count_if(Calls().begin(), Calls().end(),
                          [](const std::string& c) { return c.rfind("lights(", 0) == 0; }),
            3);
  EXPECT_EQ(Calls()[0].rfind("lights(", 0), 0u);
  EXPECT_EQ(Calls()[1], "mesh globals(0,0)");
  EXPECT_EQ(guest::Read32(draw::kDrawItem), 0u);
  EXPECT_EQ(guest::Read32(kDrawingNode), 0u);
  EXPECT_EQ(guest::Read16(n + kRefs), refs);

  // The parameter's skip bit leaves the lights alone; a mask without the
  // node's passes draws nothing; a hidden node draws nothing.
  Calls().clear();
  Draw(n, view, 1, draw::kSkipLights);
  EXPECT_THAT(Calls(), ElementsAre("mesh globals(0,0)", testing::StartsWith("draw(")));
  Calls().clear();
  // Mask 5 asks for passes 1 and 4, and this node has pass 2 alone.
  Draw(DrawnNode(draw::kPass2, {2}), view, 5);
  Draw(DrawnNode(draw::kPass1 | kHidden, {1}), view, 1);
  EXPECT_THAT(Calls(), IsEmpty());
  Unhook(n);
}

TEST_F(NodeDraw, NullViewTakesTheCurrentCamerasAndWithoutOneNothingIsDrawn) {
  WriteFloats(kFakeView + walks::kViewMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -4});
  const uint32_t n = DrawnNode(draw::kPass1 | draw::kPass2, {1});
  CallCdecl(sub_00014B30, {1, 1});
  Draw(n, 0, 3);
  ASSERT_EQ(DrawnPasses().size(), 1u);
  // The draw receives the address of the camera's own matrix, so the null view was replaced before
  // the item was drawn.
  EXPECT_THAT(Calls().back(), HasSubstr("," + Hex(kFakeView + walks::kViewMatrix) + ","));
  const uint32_t r = guest::Read32(draw::kPass2Head);
  ASSERT_NE(r, 0u);
  EXPECT_THAT(Get(guest::Read32(r + draw::kRecordView), 12),
              ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -4));
  // The depth is the node's z in view space: 3 from the node and -4 from the camera give -1.
  EXPECT_EQ(guest::ReadF32(r + draw::kDepth), -1.0f);
  // Queued records go back to the pool here, so the empty list checked below is the work of the
  // second draw.
  CallCdecl(sub_00014AB0);

  Calls().clear();
  CurrentView() = kNoCurrentView;
  Draw(n, 0, 3);
  // With no current camera the node is neither drawn nor queued, though its passes match the mask.
  EXPECT_THAT(Calls(), IsEmpty());
  EXPECT_EQ(guest::Read32(draw::kAllHead), 0u);
  Unhook(n);
}

struct Fired {
  uint32_t zero, kind, id, node;
  bool operator==(const Fired&) const = default;
};
std::vector<Fired> s_fired;
void Hook(X86Context& ctx, uint8_t*) {
  // Notes the four stack arguments so that the test can compare them, then returns to the guest
  // caller.
  s_fired.push_back(
      {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  guest::Return(ctx);
}

TEST_F(NodeDraw, EmitterEventsFireOnceAndWaitForAHook) {
  // The list is a global that outlives a single test, so it is emptied first.
  s_fired.clear();
  const uint32_t n = NewNode(0, kEmitter | draw::kPass1);
  const uint32_t quiet = Alloc(8), pending = Alloc(8);
  guest::Write32(pending, quiet);
  // Bit 31 marks the event as pending, the low 6 bits hold the kind and the bits from 6 up the id.
  // The word here is 0xAAF37BE5, which must reach the hook as kind 0x25 and id 0xABCDEF.
  guest::Write32(pending + 4, 0x80000000u | (0xABCDEF << 6) | 0x25);
  // The same layout without bit 31, so this event must stay silent.
  guest::Write32(quiet + 4, (5 << 6) | 1);
  guest::Write32(n + kAttached, pending);
  Draw(n, 0, 1);
  EXPECT_EQ(guest::Read32(pending + 4) >> 31, 1u);  // no hook: still pending
  RegisterGuest(0x13B740, Hook);
  CallCdecl(sub_00014B50, {0x13B740});
  Draw(n, 0, 1);
  Draw(n, 0, 1);
  // Two draws after the hook is set give one call, since firing clears bit 31.
  EXPECT_THAT(s_fired, ElementsAre(Fired{0, 0x25, 0xABCDEF, n}));
  EXPECT_EQ(guest::Read32(pending + 4) >> 31, 0u);
  EXPECT_THAT(Calls(), IsEmpty());  // an emitter's list is not drawn
  Unhook(n);
}

TEST_F(NodeDraw, SortIsAStableMergeByDepth) {
  std::vector<uint32_t> e;
  for (const float key : {3.0f, 1.0f, 2.0f, 1.0f, 0.5f}) {
    const uint32_t r = Alloc(72);
    guest::WriteF32(r + draw::kDepth, key);
    if (!e.empty()) guest::Write32(e.back() + draw::kRecordNext4, r);
    e.push_back(r);
  }
  // The first four only: the fifth is cut off.
  const uint32_t head = CallCdecl(sub_000149B0, {e[0], 4, draw::kRecordNext4});
  std::vector<uint32_t> order;
  for (uint32_t r = head; r != 0; r = guest::Read32(r + draw::kRecordNext4)) order.push_back(r);
  // The four keys are 3, 1, 2, 1. The two records with key 1 must keep their order, e[1] before
  // e[3], and e[0] must end the list although it used to lead on to others.
  EXPECT_THAT(order, ElementsAre(e[1], e[3], e[2], e[0]));
  // One element is its own list, ended.
  guest::Write32(e[4] + draw::kRecordNext2, 0xDEAD);
  EXPECT_EQ(CallCdecl(sub_000149B0, {e[4], 1, draw::kRecordNext2}), e[4]);
  EXPECT_EQ(guest::Read32(e[4] + draw::kRecordNext2), 0u);
  // An empty list sorts to an empty list, with no record touched.
  EXPECT_EQ(CallCdecl(sub_000149B0, {0, 0, draw::kRecordNext2}), 0u);
}

// Model-view matrices of slot 7: a view turning a quarter about z and moving
// back 10, a node scaled by 2 at (1, 2, 3).
class Billboards : public NodeDraw {
 protected:
  void SetUp() override {
    NodeDraw::SetUp();
    WriteFloats(draw::kFullReference, {0, 0, 1});
    WriteFloats(draw::kAboutYReference, {0, 0, 1});
    WriteFloats(draw::kAboutXReference, {0, 0, 1});
    guest::Write8(0x32BF8 + 'z', 2);
    fixtures::WriteRotationCases();
    // The view maps (x, y, z) to (-y, x, z - 10), so a node at (1, 2, 3) lands at (-2, 1, -7). The
    // position checks below use these numbers.
    view_ = Put({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, -10});
  }
  std::vector<float> ModelView(uint32_t flags) {
    const uint32_t n = NewNode(0, flags);
    SetWorld(n, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3});
    const uint32_t out = Alloc(48);
    EXPECT_EQ(CallCdecl(sub_00015110, {n, view_, out}), out);
    return Get(out, 12);
  }
  static float ColumnLength(const std::vector<float>& m, int c) {
    // Matrices are stored as three rows of four, so a column's entries lie four apart. Its length
    // is the scale along that axis.
    return std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]);
  }
  uint32_t view_ = 0;
};

TEST_F(Billboards, EveryKindKeepsTheScaleAndTheViewSpacePosition) {
  for (const uint32_t mode :
       {draw::kBillboardFull, draw::kBillboardAboutY, draw::kBillboardAboutX}) {
    for (const uint32_t eye : {0u, draw::kFaceEye}) {
      SCOPED_TRACE(mode | eye);
      const auto m = ModelView(mode | eye);
      // The axes are rebuilt at unit length and scaled again, which costs rounding, so lengths are
      // compared loosely; the position is compared exactly.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(ColumnLength(m, c), 2.0f, 1e-5);
      EXPECT_EQ(m[3], -2.0f);
      EXPECT_EQ(m[7], 1.0f);
      EXPECT_EQ(m[11], -7.0f);
      if (mode == draw::kBillboardAboutY) {
        // The axis turned about must stay where the plain matrix puts it: the node's y axis,
        // scaled by 2, becomes (-2, 0, 0) under this view.
        EXPECT_THAT((std::vector{m[1], m[5], m[9]}), ElementsAre(-2, 0, 0));
      }
      if (mode == draw::kBillboardAboutX) {
        EXPECT_THAT((std::vector{m[0], m[4], m[8]}), ElementsAre(0, 2, 0));
      }
    }
  }
  // Without the eye option the full billboard faces along the reference.
  EXPECT_THAT(
      ModelView(draw::kBillboardFull),
      Pointwise(FloatNear(1e-6), std::vector<float>{0, -2, 0, -2, 2, 0, 0, 1, 0, 0, 2, -7}));
  // The plain model-view matrix.
  EXPECT_THAT(ModelView(0), ElementsAre(0, -2, 0, -2, 2, 0, 0, 1, 0, 0, 2, -7));
}

TEST_F(Billboards, ScreenSpriteIsScaledOnlyWhateverTheView) {
  // The view's quarter turn is dropped from the axes, which keep the plain scale of 2, but the
  // position still goes through the view.
  EXPECT_THAT(ModelView(draw::kScreenSprite), ElementsAre(2, 0, 0, -2, 0, 2, 0, 1, 0, 0, 2, -7));
}

TEST_F(Billboards, AboutXStraightAboveTheEyeUsesTheReference) {
  view_ = Put({1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, -3});  // the node lands at (0, 2, 0)
  const auto with_eye = ModelView(draw::kBillboardAboutX | draw::kFaceEye);
  // The x axis stays (2, 0, 0), while y becomes (0, 0, 2) and z becomes (0, -2, 0). The eye option
  // must give the same matrix as leaving it out, which shows that the direction to the eye was not
  // used.
  EXPECT_THAT(with_eye, ElementsAre(2, 0, 0, 0, 0, 0, -2, 2, 0, 2, 0, 0));
  EXPECT_EQ(with_eye, ModelView(draw::kBillboardAboutX));
}

TEST_F(Billboards, UnknownModeIsReportedAndDrawsThePlainMatrix) {
  WriteString(draw::kReportSource, "nodedraw.c");
  WriteString(draw::kReportText, "bad billboard");
  // Each of these modes must fall back to the matrix that a node without any mode gets. The log is
  // read once after the loop, so it proves a report but not one for each mode.
  for (const uint32_t mode : {0xA00u, 0xC00u, 0xE00u}) {
    EXPECT_THAT(ModelView(mode), ElementsAre(0, -2, 0, -2, 2, 0, 0, 1, 0, 0, 2, -7));
  }
  EXPECT_THAT(harness::LogText(), HasSubstr("nodedraw.c(358)"));
}

}  // namespace
}  // namespace scene_test
