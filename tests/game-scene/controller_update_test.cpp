// The controller step through the real property setter and NodeTransform.
#include <bit>
#include <numbers>
#include <vector>

#include "game/render_device/render_device.h"
#include "game/scene/node_controllers.h"
#include "tests/game-scene/scene_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(0001E5C0);

namespace scene_test {
namespace {

namespace ctl = game::scene::controllers;
using testing::ElementsAre;
using testing::FloatNear;
using testing::HasSubstr;
using testing::Pointwise;

// Guest address handed to the controller step as its property setter. Tests that look at the
// resulting node pass this one.
constexpr uint32_t kSetter = 0x18160;
// Guest addresses that SetUp backs with host functions: one stands for an expression, the other
// replaces the setter and records what it is given.
constexpr uint32_t kExpression = 0x13F300, kRecordingSetter = 0x13F310;

// What the two host functions observed: the floats found in the input buffer, and the property id
// and value of each write.
struct Seen {
  std::vector<float> inputs;
  uint32_t count = 0;
  std::vector<std::pair<uint32_t, float>> writes;
};
// The registered functions capture nothing, so their record has to be reachable without a fixture
// pointer. It outlives a test, which is why SetUp clears it.
Seen& Saw() {
  static Seen s_seen;
  return s_seen;
}

class ControllerUpdate : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The expression input buffer is made once, in the arena of its time:
    // forget it and its capacity, as a fresh image has them.
    guest::Write32(0x9A1F70, 0);
    guest::Write32(0x9A1F74, 0);
    Saw() = Seen{};
    WritePropertySetterTables();
    guest::WriteF64(0x140B80, 1e-3);
    WriteFloats(0x140AA0, {1.0f});
    WriteFloats(ctl::kLimitFactor, {1.0f});
    WriteString(ctl::kReportFile, "controllers.cpp");
    const uint32_t limits[] = {0x1DCCD, 0x1DCE9, 0x1DD05, 0x1DD21, 0x1DD36,
                               0x1DD4B, 0x1DD60, 0x1DD75, 0x1DD8A, 0x1DD99};
    // Twelve table slots are filled from ten addresses, so slots 10 and 11 repeat the first two.
    for (uint32_t i = 0; i < 12; ++i) WriteTable(0x1DDD0 + 4 * i, {limits[i % 10]});
    WriteTable(0x1E490, {0x1E290, 0x1E2A0, 0x1E2B0, 0x1E2C0, 0x1E414});
    // Sets bytes 0, 1, 3, 7 and 15, each one less than a power of two, to the five positions of
    // the table written above. The reference ids 1, 2 and 4 used in the tests are one more than
    // the first three.
    for (const auto& [index, entry] : {std::pair{0, 0}, {1, 1}, {3, 2}, {7, 3}, {15, 4}}) {
      guest::Write8(0x1E4A4 + index, entry);
    }
    // Returns the number of set bits in its argument. The expression tests rely on it: the mask
    // 0x80 | 0x100 has two bits and must give a count of 2.
    harness::StandIn(0x266C0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = std::popcount(guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kExpression, [](X86Context& ctx, uint8_t*) {
      const uint32_t buffer = guest::Arg(ctx, 0);
      // Reads four floats however many the mask selects, so tests may rely only on as many leading
      // inputs as there are bits in the mask.
      for (uint32_t i = 0; i < 4; ++i) Saw().inputs.push_back(guest::ReadF32(buffer + 4 * i));
      // The result is returned on the x87 stack, as a guest function returning a float does.
      x87::Push(ctx, 0.75);
      guest::Return(ctx);
    });
    RegisterGuest(kRecordingSetter, [](X86Context& ctx, uint8_t*) {
      // The third argument points to the value, so the float is read during the call and kept as a
      // copy.
      Saw().writes.push_back({guest::Arg(ctx, 1), guest::ReadF32(guest::Arg(ctx, 2))});
      guest::Return(ctx);
    });
  }
  // A node standing at `p` in world space, up to date.
  uint32_t At(float x, float y, float z) {
    const uint32_t n = NewNode(0, 0);
    WriteFloats(n + kTranslation, {x, y, z});
    CallCdecl(sub_00018CA0, {n});
    return n;
  }
  // Rows of the world matrix are 16 bytes apart and elements 4, so columns 0 to 2 are the scaled
  // axes and column 3 is the position.
  std::vector<float> Column(uint32_t node, int c) {
    return {guest::ReadF32(node + kWorld + 4 * c), guest::ReadF32(node + kWorld + 16 + 4 * c),
            guest::ReadF32(node + kWorld + 32 + 4 * c)};
  }
  // Builds one link in front of next, so in nested calls the outermost reference is the head and
  // is met first. A node of 0 makes it unbound, and active = false clears the flag only after the
  // controller has been made.
  uint32_t Reference(uint32_t next, uint32_t id, uint32_t node, bool active = true) {
    const uint32_t r = Controller(next, 0x10000000, id);
    guest::Write32(r + ctl::kTarget, node);
    if (!active) guest::At<uint32_t>(r + 4) &= ~ctl::kActive;
    return r;
  }
  // The input source is a separate three-word record naming the node to read and a mask of its
  // components. The controller then holds the function address and a pointer to that record.
  uint32_t Expression(uint32_t id, uint32_t source_node, uint32_t mask) {
    const uint32_t source = Alloc(12);
    WriteTable(source, {0, mask, source_node});
    const uint32_t r = Controller(0, 0, id);
    WriteTable(r + 8, {kExpression, source, 0xFFFFFFFF, 0});
    return r;
  }
};

TEST_F(ControllerUpdate, PlacesTheNodeAtTheAverageOfItsActiveSources) {
  const uint32_t a = At(0, 0, 0), b = At(2, 4, 6);
  const uint32_t node = At(9, 9, 9);
  // An unbound reference is not averaged.
  const uint32_t chain = Reference(Reference(Reference(0, 1, 0), 1, b), 1, a);
  CallCdecl(__imp__sub_0001E5C0, {chain, node, kSetter});
  // The step changes the node's own properties through the setter, so the world matrix must be
  // rebuilt before its columns are read. The average of (0, 0, 0) and (2, 4, 6) is (1, 2, 3);
  // dividing by three references would give less.
  CallCdecl(sub_00018CA0, {node});
  EXPECT_THAT(Column(node, 3), ElementsAre(1, 2, 3));
  const uint32_t idle = At(9, 9, 9);
  CallCdecl(__imp__sub_0001E5C0,
            {Reference(Reference(0, 1, b, false), 1, a, false), idle, kSetter});
  // With both references inactive there is nothing to average, and the node stays at 9, 9, 9 and
  // is not pulled to the origin.
  EXPECT_THAT(Column(idle, 3), ElementsAre(9, 9, 9));
}

TEST_F(ControllerUpdate, AimsTheXAxisAtTheTarget) {
  const uint32_t target = At(0, 0, 5), node = At(0, 0, 0);
  CallCdecl(__imp__sub_0001E5C0, {Reference(0, 2, target), node, kSetter});
  CallCdecl(sub_00018CA0, {node});
  // The direction to the target becomes x, the up vector (0, 1, 0) gives y, and z is their cross
  // product: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
  EXPECT_THAT(Column(node, 0), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0, 1}));
  EXPECT_THAT(Column(node, 1), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 1, 0}));
  EXPECT_THAT(Column(node, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{-1, 0, 0}));
  // Straight up the default up vector is parallel: (0, 0, 1) stands in.
  const uint32_t above = At(0, 1, 0), other = At(0, 0, 0);
  CallCdecl(__imp__sub_0001E5C0, {Reference(0, 2, above), other, kSetter});
  CallCdecl(sub_00018CA0, {other});
  EXPECT_THAT(Column(other, 0), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 1, 0}));
  EXPECT_THAT(Column(other, 1), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0, 1}));
  // The same product with the replacement up vector: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
  EXPECT_THAT(Column(other, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{1, 0, 0}));
}

TEST_F(ControllerUpdate, CopiesTheSourcesOrientationKeepingItsOwnScale) {
  WriteTable(0x14C1F8, {50, 51, 52});
  // Created dirty and not updated by the test, so its world matrix does not yet show the quarter
  // turn when the step starts.
  const uint32_t source = NewNode(0, kDirty);
  WriteFloats(source + kRotation, {0, 0, static_cast<float>(std::numbers::pi / 2)});
  WriteFloats(source + kScale, {5, 5, 5});
  const uint32_t node = NewNode(0, kDirty);
  WriteFloats(node + kScale, {2, 3, 4});
  WriteFloats(node + kTranslation, {1, 2, 3});
  CallCdecl(sub_00018CA0, {node});
  // Only the first active orientation source counts; an unbound one is skipped.
  const uint32_t other = At(0, 0, 0);
  // The order met is other (inactive), source, other (active). If the inactive link counted, or a
  // later one won, the node would end up unrotated.
  const uint32_t chain =
      Reference(Reference(Reference(0, 4, other), 4, source), 4, other, /*active=*/false);
  CallCdecl(__imp__sub_0001E5C0, {chain, node, kSetter});
  CallCdecl(sub_00018CA0, {node});
  // The quarter turn takes x to y and y to -x, and each axis keeps the node's own length 2, 3 or
  // 4. The source's scale of 5 and its position must not show.
  EXPECT_THAT(Column(node, 0), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 2, 0}));
  EXPECT_THAT(Column(node, 1), Pointwise(FloatNear(1e-6f), std::vector<float>{-3, 0, 0}));
  EXPECT_THAT(Column(node, 2), Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0, 4}));
  EXPECT_THAT(Column(node, 3), Pointwise(FloatNear(1e-6f), std::vector<float>{1, 2, 3}));
  // A reference bound to no node copies nothing.
  const uint32_t plain = At(0, 0, 0);
  CallCdecl(__imp__sub_0001E5C0, {Reference(0, 4, 0), plain, kSetter});
  CallCdecl(sub_00018CA0, {plain});
  EXPECT_THAT(Column(plain, 0), ElementsAre(1, 0, 0));
}

TEST_F(ControllerUpdate, LowerLimitsLiftRotationOnly) {
  // The limit is 0.5: a rotation of 0.2 is raised to it, and 0.7 already lies above and comes back
  // bit for bit.
  for (const auto& [before, after] : {std::pair{0.2f, 0.5f}, {0.7f, 0.7f}}) {
    const uint32_t node = At(0, 0, 0);
    guest::WriteF32(node + kRotation, before);
    CallCdecl(__imp__sub_0001E5C0, {Controller(0, 0x20000000, 1, 0.5f), node, kSetter});
    EXPECT_EQ(guest::ReadF32(node + kRotation), after);
  }
}

TEST_F(ControllerUpdate, ExpressionsGatherTheMaskedComponents) {
  const uint32_t source = At(0, 7, 0);
  WriteFloats(source + kScale, {2, 3, 4});
  // The two mask bits select the x and y scale, which arrive as 2 and 3 packed at the front of the
  // buffer.
  const uint32_t both = Expression(9, source, 0x80 | 0x100);
  CallCdecl(__imp__sub_0001E5C0, {both, At(0, 0, 0), kRecordingSetter});
  EXPECT_EQ(guest::Read32(both + ctl::kCount), 2u);
  EXPECT_EQ(Saw().inputs[0], 2);
  EXPECT_EQ(Saw().inputs[1], 3);
  ASSERT_EQ(Saw().writes.size(), 1u);
  // The value the expression returns is written once, under the controller's own id 9.
  EXPECT_EQ(Saw().writes[0], (std::pair<uint32_t, float>{9, 0.75f}));
  // Each run appends its inputs, so without a reset index 0 would still show the 2 from the first
  // expression.
  Saw() = Seen{};
  const uint32_t one = Expression(9, source, 0x400 | 0x20);
  CallCdecl(__imp__sub_0001E5C0, {one, At(0, 0, 0), kRecordingSetter});
  EXPECT_EQ(guest::Read32(one + ctl::kCount), 2u);
  // The 7 is the source's y position. The second input is gathered but not compared.
  EXPECT_EQ(Saw().inputs[0], 7);
}

TEST_F(ControllerUpdate, ExpressionsSkippedWithoutFunctionOrRoom) {
  const uint32_t source = At(0, 0, 0);
  const uint32_t none = Expression(9, source, 0x80);
  // With a function address of 0 there is no value to write, so the setter must not be called.
  guest::Write32(none + ctl::kFunction, 0);
  CallCdecl(__imp__sub_0001E5C0, {none, At(0, 0, 0), kRecordingSetter});
  EXPECT_TRUE(Saw().writes.empty());
  // The mask below needs two inputs. With room for one, neither the expression nor the setter may
  // run, and a report is logged instead.
  guest::Write32(0x9A1F74, 1);  // room for one input
  CallCdecl(__imp__sub_0001E5C0,
            {Expression(9, source, 0x80 | 0x100), At(0, 0, 0), kRecordingSetter});
  EXPECT_TRUE(Saw().inputs.empty());
  EXPECT_TRUE(Saw().writes.empty());
  EXPECT_THAT(harness::LogText(), HasSubstr("controllers.cpp(1053)"));
}

}  // namespace
}  // namespace scene_test
