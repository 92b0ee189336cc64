// Stage order and output registers.
#include "runtime/app/log.h"
#include "tests/game-shading/shading_fixture.h"

namespace {

using namespace testing_shading;
using testing::ElementsAre;

// Checks how a graph's stages are put in order and given registers. CollectStages lists the stages
// reachable from a root, OrderStages picks an order and writes registers into the nodes and their
// operands, and ScheduleGraph does both with a fallback to the root alone. An order begins with
// the root and is executed from its end, so sources stand after their readers. A half gets a
// register only if it has uses, and as nothing reads the root, the tests add its uses by hand
// before ordering.
class ScheduleTest : public ShadingTest {
 protected:
  void SetUp() override {
    // The base has to run first, since it sets up the arena that Scratch() is taken from.
    ShadingTest::SetUp();
    plan_ = Scratch() + 0xA0000;
    guest::Fill(plan_, 0, 16);
  }
  // A stage of operation 5 reading `a` through colour A (code 1) unless 0.
  uint32_t Worker(uint32_t a = 0, uint32_t a_code = 1) {
    const uint32_t s = Stage();
    ColourOp(s, kOpN);
    // Without a source, A reads the texture input, so the worker depends on no other stage. Only
    // the colour half is set up; alpha keeps its unset fields.
    if (a != 0) {
      Colour(s, {a_code, a, 8, 0, 2, kTextureInput, 7, 0});
    } else {
      Colour(s, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
    }
    return s;
  }
  std::vector<uint32_t> Order(uint32_t root) {
    const Stages st = CollectStages(root);
    std::array<uint32_t, kMaxStages> order{};
    // A failed expectation does not stop the test, so the list comes back even when no order was
    // found. The registers stay in the nodes, where callers read them afterwards.
    EXPECT_TRUE(OrderStages(st, order, plan_));
    return {order.begin(), order.begin() + st.n};
  }
  uint32_t plan_ = 0;
};

TEST_F(ScheduleTest, RootAloneTakesRegistersThreeAtCostTwo) {
  const uint32_t root = Worker();
  // One use for each half makes both take a register, which is why the cost is 2; a lone colour
  // half costs 1 in SourceWithoutARegisterHoldsNoCounter.
  CallCdecl(sub_00020600, {root, 1});
  CallCdecl(sub_00020600, {root, 2});
  EXPECT_THAT(Order(root), ElementsAre(root));
  EXPECT_EQ(StageNode{root}.reg(kColour), 3);
  EXPECT_EQ(StageNode{root}.reg(kAlpha), 3);
  const uint32_t one[] = {root};
  EXPECT_EQ(OrderCost(one, 1), 2);
  // The plan's 16 bytes are read as pairs; this is the last one, at offsets 14 and 15.
  EXPECT_EQ(guest::Read8(plan_ + 2 * 7), 3);
  EXPECT_EQ(guest::Read8(plan_ + 2 * 7 + 1), 1);
}

TEST_F(ScheduleTest, ChainIsPlacedInOrder) {
  const uint32_t y = Worker();
  const uint32_t x = Worker(y);
  const uint32_t root = Worker(x);
  CallCdecl(sub_00020600, {root, 1});
  EXPECT_THAT(Order(root), ElementsAre(root, x, y));
  // Each link frees its input before it needs a register.
  EXPECT_EQ(StageNode{y}.reg(kColour), 3);
  // Register 3 serves the whole chain: x reads y's result from it and writes its own result back
  // to it.
  EXPECT_EQ(StageNode{x}.reg(kColour), 3);
  EXPECT_EQ(StageNode{x}.operand(kColour, 0).reg(), ColourReadCode(3));
}

TEST_F(ScheduleTest, DepthOrderIsStableAndTiesKeepTheLowerIndex) {
  // root reads p and q; q also reads p, so p is deeper though found first.
  const uint32_t p = Worker();
  const uint32_t q = Worker(p);
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  Colour(root, {1, p, 1, q, 2, kTextureInput, 7, 0});
  const Stages st = CollectStages(root);
  ASSERT_EQ(st.n, 3);
  // Depth is the longest way from the root: p is one step away directly but two through q, so it
  // sorts behind q.
  EXPECT_EQ(st.entries[1].node, q);
  EXPECT_EQ(st.entries[2].node, p);
  EXPECT_EQ(st.entries[0].count, 2);
  EXPECT_EQ(st.entries[1].count, 1);
  // Dependencies are indices into the sorted entries: 2 is where p ended up, not the place where
  // it was found.
  EXPECT_EQ(st.entries[1].deps[0], 2);

  // Two independent stages of equal depth: the order found first wins.
  const uint32_t a = Worker();
  const uint32_t b = Worker();
  const uint32_t r2 = Stage();
  ColourOp(r2, kOpN);
  Colour(r2, {1, a, 1, b, 2, kTextureInput, 7, 0});
  CallCdecl(sub_00020600, {r2, 1});
  EXPECT_THAT(Order(r2), ElementsAre(r2, a, b));
}

TEST_F(ScheduleTest, StagesCarryTheRegistersOfTheEmittedOrder) {
  // The search tries [root, a, b] and then [root, b, a]; the first is kept.
  const uint32_t a = Worker();
  const uint32_t b = Worker();
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  Colour(root, {1, a, 1, b, 2, kTextureInput, 7, 0});
  CallCdecl(sub_00020600, {root, 1});
  EXPECT_THAT(Order(root), ElementsAre(root, a, b));
  // Execution goes from the end, so b takes 3 and holds it until the root reads it, leaving 2 for
  // a. Trying [root, b, a] swaps the two, so the registers of the kept order must be the ones left
  // in the nodes, or the root's operands would read the wrong results.
  EXPECT_EQ(StageNode{b}.reg(kColour), 3);  // runs first
  EXPECT_EQ(StageNode{a}.reg(kColour), 2);
  EXPECT_EQ(StageNode{root}.operand(kColour, 0).reg(), ColourReadCode(2));
  EXPECT_EQ(StageNode{root}.operand(kColour, 1).reg(), ColourReadCode(3));
}

TEST_F(ScheduleTest, ColourOperandReadingAnAlphaResult) {
  const uint32_t src = Stage();
  AlphaOp(src, kOpQ);
  Alpha(src, {1, kTextureInput, 9, 0, 2, kTextureInput, 7, 0});
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  AlphaOp(root, kOpQ);
  Colour(root, {2, src, 8, 0, 2, kTextureInput, 7, 0});
  Alpha(root, {2, src, 9, 0, 2, kTextureInput, 7, 0});
  CallCdecl(sub_00020600, {root, 1});
  CallCdecl(sub_00020600, {root, 2});
  EXPECT_THAT(Order(root), ElementsAre(root, src));
  EXPECT_EQ(StageNode{src}.reg(kAlpha), 3);
  // Both operands read the same alpha register 3, but each half has its own numbering for it, so
  // the codes come from different functions.
  EXPECT_EQ(StageNode{root}.operand(kColour, 0).reg(), AlphaReadCode(3));
  EXPECT_EQ(StageNode{root}.operand(kAlpha, 0).reg(), AlphaOperandCode(3));
}

TEST_F(ScheduleTest, SourceWithoutARegisterHoldsNoCounter) {
  const uint32_t x = Worker();
  const uint32_t y = Worker(x);
  CallCdecl(sub_00020600, {y, 1});
  StageNode{x}.uses(kColour) = 0;  // x finds no register: it keeps 255
  // The order is given directly, so x is handled first and y second. When y gives up its source,
  // x's 255 must not be taken for a register number; y still gets 3.
  const uint32_t order[] = {y, x};
  EXPECT_EQ(OrderCost(order, 2), 1);
  EXPECT_EQ(StageNode{x}.reg(kColour), kNone);
  EXPECT_EQ(StageNode{y}.reg(kColour), 3);
}

TEST_F(ScheduleTest, GuestEntriesRoundTrip) {
  const uint32_t y = Worker();
  const uint32_t root = Worker(y);
  CallCdecl(sub_00020600, {root, 1});
  const uint32_t entries = Scratch() + 0xA1000, order = Scratch() + 0xA2000;
  const uint32_t n = CallCdecl(sub_00021EA0, {root, entries});
  ASSERT_EQ(n, 2u);
  // In guest memory a dependency is the address of another entry, not an index: the root's first
  // one points to the second entry, which is y's.
  EXPECT_EQ(guest::Read32(entries + 8), entries + kScheduleEntryBytes);
  CallCdecl(sub_000221D0, {n, entries, order, plan_});
  EXPECT_EQ(guest::Read32(order), root);
  EXPECT_EQ(guest::Read32(order + 4), y);
}

TEST_F(ScheduleTest, NoOrderWithinFourRegistersKeepsTheRootAlone) {
  const uint32_t k = Const(0x1000, 1);
  uint32_t kids[4];
  for (uint32_t& kid : kids) kid = Worker();
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  AlphaOp(root, 0);
  // The root reads four different stages at once, so their results all have to be held together
  // until it runs.
  Colour(root, {1, kids[0], 1, kids[1], 1, kids[2], 1, kids[3]});
  Alpha(root, {7, 0, 7, 0, 7, 0, 0, k});
  CallCdecl(sub_00020600, {root, 1});
  CallCdecl(sub_00020600, {root, 2});
  std::array<uint32_t, kMaxStages> order{};
  EXPECT_EQ(ScheduleGraph(root, order, plan_), 1);
  EXPECT_EQ(order[0], root);
  // The second call fails in the same way but must not log again. Equal find and rfind results
  // mean at most one message; the last check shows that there is one. Its 5 stages are the root
  // and four workers, as the ConstNode is not a stage.
  EXPECT_EQ(ScheduleGraph(root, order, plan_), 1);
  const std::string log = harness::LogText();
  EXPECT_EQ(log.find("no stage order fits four registers"),
            log.rfind("no stage order fits four registers"));
  EXPECT_NE(log.find("no stage order fits four registers (5 stages)"), std::string::npos);
}

TEST_F(ScheduleTest, MoreThanThirtyTwoStagesKeepTheRootAlone) {
  uint32_t link = Worker();
  // This makes a chain of 40 stages. A chain can reuse one register, so it is the stage limit and
  // not a lack of registers that makes ScheduleGraph fall back here.
  for (int i = 0; i < 39; ++i) link = Worker(link);
  CallCdecl(sub_00020600, {link, 1});
  const Stages st = CollectStages(link);
  EXPECT_TRUE(st.overflow);
  EXPECT_EQ(st.n, kMaxStages);
  std::array<uint32_t, kMaxStages> order{};
  EXPECT_EQ(ScheduleGraph(link, order, plan_), 1);
  EXPECT_NE(harness::LogText().find("more than 32 stages"), std::string::npos);
}

}  // namespace
