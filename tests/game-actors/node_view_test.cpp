// The node view tests: behind the camera plane, and the heading sectors.
#include "game/angles/angle_vectors.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

class NodeViewTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    model_ = NewModel(3);  // node 1 at (1, 0, -10): in front
    guest::Write32(kObjectView, view_);
    // The heading of the direction from the centre (the identity block's
    // origin) to node 1, so that a heading of 0x4000 - h is dead ahead.
    const uint32_t d = Alloc(16);
    const float len = std::sqrt(101.0f);
    SetF3(d, 1 / len, 0, -10 / len);
    ahead_ = 0x4000 - static_cast<int32_t>(CallCdecl(sub_00079C50, {d}));
  }
  void Heading(int32_t offset) {
    guest::Write32(kObjectViewHeading, static_cast<uint32_t>(ahead_ + offset));
  }
  uint32_t Flagged() const { return guest::Read32(model_) & 0x2; }

  uint32_t model_ = 0;
  int32_t ahead_ = 0;
};

TEST_F(NodeViewTest, ViewDepthZeroIsNotInFrontInAllFour) {
  Place(model_, 1, 1, 0, 0);
  Heading(0x4000);
  EXPECT_EQ(CallCdecl(sub_0006A6F0, {model_, 1}), 1u);
  EXPECT_EQ(Flagged(), 2u);
  EXPECT_EQ(CallCdecl(sub_0006A860, {model_, 1, 100}), 1u);
  EXPECT_EQ(CallCdecl(sub_0006A7A0, {model_, 1}), 1u);
  EXPECT_TRUE(Hidden(model_, 1));
  Set(Scene(model_, 1) + 20, 0);
  EXPECT_EQ(CallCdecl(sub_0006AA20, {model_, 1, 100}), 1u);
  EXPECT_TRUE(Hidden(model_, 1));
}

TEST_F(NodeViewTest, InFrontAnswersByTheSector) {
  struct Case {
    int32_t offset, limit;
    uint32_t result;
  } cases[] = {{0, 100, 1}, {99, 100, 1}, {-100, 100, 0}, {0, 0, 0}, {0x8000, 0x8000, 0}};
  for (const auto& c : cases) {
    Heading(c.offset);
    Set(model_, 0x2);
    EXPECT_EQ(CallCdecl(sub_0006A860, {model_, 1, static_cast<uint32_t>(c.limit)}), c.result)
        << c.offset << " " << c.limit;
    EXPECT_EQ(Flagged(), c.result ? 2u : 0u) << c.offset;
    Set(Scene(model_, 1) + 20, 0x10);
    EXPECT_EQ(CallCdecl(sub_0006AA20, {model_, 1, static_cast<uint32_t>(c.limit)}), c.result);
    EXPECT_EQ(Hidden(model_, 1), c.result == 1) << c.offset;
  }
  EXPECT_EQ(CallCdecl(sub_0006A6F0, {model_, 1}), 0u);
  EXPECT_EQ(Flagged(), 0u);
}

TEST_F(NodeViewTest, NodeAtTheOriginChangesNothing) {
  Place(model_, 1, 0, 0, 0);
  WriteFloats(view_ + 84 + 44, {-5.0f});  // in front through the view's translation
  Set(model_, 0x2);
  Set(Scene(model_, 1) + 20, 0x10);
  EXPECT_EQ(CallCdecl(sub_0006A860, {model_, 1, 0x8000}), 0u);
  EXPECT_EQ(CallCdecl(sub_0006AA20, {model_, 1, 0x8000}), 0u);
  EXPECT_EQ(Flagged(), 2u);
  EXPECT_TRUE(Hidden(model_, 1));
  EXPECT_EQ(CallCdecl(sub_0006A6F0, {model_, 1}), 0u);  // the plane test still answers
}

TEST_F(NodeViewTest, GivenAngleSector) {
  guest::Write32(kObjectViewHeading, 0x1000);
  struct Case {
    int32_t angle, limit;
    uint32_t result;
  } cases[] = {{-0x3000, 10, 1},
               {-0x3000 + 9, 10, 1},
               {-0x3000 + 10, 10, 0},
               {0x5000, 0x8000, 0},  // a difference of 0x8000 wraps to -32768
               // Angles at the ends of the integer range wrap as the guest's
               // subtraction and addition do: differences 0x3000 and 0x2FFF.
               {INT32_MIN, 0x3001, 1},
               {INT32_MAX, 0x3000, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallCdecl(sub_0006AC00, {model_, 1, static_cast<uint32_t>(c.angle),
                                       static_cast<uint32_t>(c.limit)}),
              c.result)
        << c.angle;
    EXPECT_EQ(Hidden(model_, 1), c.result == 1) << c.angle;
  }
}

TEST_F(NodeViewTest, NegativeNodeAnswersZero) {
  Set(model_, 0x2);
  for (const auto fn : {sub_0006A6F0, sub_0006A7A0}) {
    EXPECT_EQ(CallCdecl(fn, {model_, 0xFFFFFFFF}), 0u);
  }
  EXPECT_EQ(CallCdecl(sub_0006A860, {model_, 0xFFFFFFFF, 5}), 0u);
  EXPECT_EQ(CallCdecl(sub_0006AC00, {model_, 0xFFFFFFFF, 0, 5}), 0u);
  EXPECT_EQ(Flagged(), 2u);
}

}  // namespace
}  // namespace actors_test
