// AnimatedPoint over the real class registry, value nodes, key curves and
// controller records; every pool must be empty again after each test.
#include "game/scene/animated_points.h"

#include "game/scene/curves.h"
#include "game/scene/node_controllers.h"
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

namespace pts = game::scene::points;
namespace ctl = game::scene::controllers;
using testing::ElementsAre;

constexpr uint32_t kForeignChannel = 0x13F600;  // someone else's code in the channel table

class AnimatedPoints : public AnimationTest {
 protected:
  // The base SetUp puts recorders in place of the controller routines, so RealControllers has to
  // run after it to bring their own bodies back.
  void SetUp() override {
    AnimationTest::SetUp();
    RealControllers();
    CallCdecl(sub_0001D960);
    CallCdecl(sub_00027280);
    // Channels 4..7: path, x, y, z.
    WriteTable(0x271A8, {0x27107, 0x27168, 0x2717D, 0x27192});
    WriteTable(game::scene::curve::kShapeCases, {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F});
    WriteTable(game::scene::curve::kEndCases, {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7});
    // Notes the second argument, the channel number, so a call for channel 7 appears in the log as
    // "foreign(7)".
    RegisterGuest(kForeignChannel, [](X86Context& ctx, uint8_t*) {
      Saw("foreign", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
  }
  // The controller pools are checked here and the value-node and track pools in the base class. A
  // test that forgets to release a point therefore fails at its end, even if its own checks
  // passed.
  void TearDown() override {
    for (const uint32_t pool : {ctl::kControllerPool, ctl::kInputSourcePool}) {
      EXPECT_EQ(game::pools::Pool{pool}.in_use(), 0u) << "pool " << Hex(pool);
    }
    AnimationTest::TearDown();
  }

  // A point made from a template at (x, y, z) with one limit record.
  uint32_t MakePoint(float x, float y, float z) {
    // Three words: no next description, the control word that the controller record must take
    // over, and the float 1. The template refers to it in its fifth word, after a zero and the
    // three coordinates.
    const uint32_t description = Alloc(12);
    WriteTable(description, {0, 0x20000007, guest::F(1)});
    const uint32_t tpl = Alloc(20);
    WriteTable(tpl, {0, guest::F(x), guest::F(y), guest::F(z), description});
    return CallCdecl(sub_00026EB0, {tpl});
  }
  // Gives the point a value node holding a path node at (10, 0, 0) whose
  // curve runs from (1, 2, 3) to (5, 6, 7); the node is turned a quarter
  // about z when `turned`.
  uint32_t GivePath(uint32_t point, bool with_curve = true, bool turned = false) {
    // The first word is the template of the point's value node, without tracks, and the second is
    // the list of values for the controllers, empty here.
    const uint32_t animation = Alloc(8);
    WriteTable(animation, {NodeTemplate(0, 1), 0});
    CallCdecl(sub_00026DF0, {point, animation});
    const uint32_t node = NewNode(0, kAttachedNotOwned | kDirty);
    // This single reference belongs to the value node, which is made to hold the node below
    // without raising the count. Releasing the point can then release the node too.
    guest::Write16(node + kRefs, 1);
    WriteFloats(node + kTranslation, {10, 0, 0});
    if (turned) WriteFloats(node + kRotation, {0, 0, static_cast<float>(std::numbers::pi / 2)});
    if (with_curve) {
      namespace curve = game::scene::curve;
      const uint32_t c = Alloc(24);
      guest::Write8(c + curve::kKind, 0);
      guest::Write16(c + curve::kCount, 2);
      // Two key times, 0 and 1, go with two points of three floats each, so halfway along the
      // curve lies (3, 4, 5).
      guest::Write32(c + curve::kTimes, Put({0, 1}));
      guest::Write32(c + curve::kPoints, Put({1, 2, 3, 5, 6, 7}));
      guest::Write32(node + kAttached, c);
    }
    guest::Write32(guest::Read32(point + pts::kValueNode) + values::kHeld, node);
    return node;
  }
  void Release(uint32_t point) { CallCdecl(sub_000174E0, {point}); }
  // Reading can change the point: a position still in node space is transformed and stored first,
  // as the path test shows by checking the state afterwards.
  std::vector<float> Read(uint32_t point) {
    const uint32_t out = 0x13F700;
    CallCdecl(sub_000270B0, {point, out});
    return Get(out, 3);
  }
  // Returns the address of the value and not the value, because the path channel writes the
  // clamped number back there and tests look at it.
  uint32_t SetChannel(uint32_t point, uint32_t channel, float v) {
    const uint32_t value = Put({v});
    CallCdecl(sub_000270E0, {point, channel, value});
    return value;
  }
  static uint32_t State(uint32_t point) { return guest::Read32(point + pts::kState); }
};

TEST_F(AnimatedPoints, MadeFromATemplateAndReleasedWithEverythingItOwns) {
  // A null template makes no point and gives 0.
  EXPECT_EQ(CallCdecl(sub_00026EB0, {0}), 0u);
  const uint32_t point = MakePoint(1, 2, 3);
  ASSERT_NE(point, 0u);
  EXPECT_EQ(guest::Read32(point), pts::kPointClass);
  EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(1, 2, 3));
  EXPECT_EQ(State(point), pts::kStored);
  const uint32_t chain = guest::Read32(point + pts::kControllers);
  ASSERT_NE(chain, 0u);
  EXPECT_EQ(guest::Read32(chain + ctl::kControl), 0x20000007u);
  // Filling it again trades the old chain for a new one.
  const uint32_t tpl = Alloc(20);
  WriteTable(tpl, {0, guest::F(4), guest::F(5), guest::F(6), 0});
  // High bits are set on purpose: filling the point must turn 0xF1 into 0xF2, clearing bit 0 and
  // setting bit 1 while the upper four bits stay.
  guest::Write32(point + pts::kState, 0xF1);
  CallCdecl(sub_00027260, {point, tpl});
  // A null point or a null template changes nothing, as the state and chain checks after these
  // calls confirm.
  CallCdecl(sub_00027260, {0, tpl});
  CallCdecl(sub_00027260, {point, 0});
  EXPECT_EQ(State(point), 0xF2u);
  // The second template has no description, so the old record went back to its pool and no new one
  // took its place.
  EXPECT_EQ(guest::Read32(point + pts::kControllers), 0u);
  EXPECT_EQ(game::pools::Pool{ctl::kControllerPool}.in_use(), 0u);
  // Adds a value node, a held path node and a curve, so that the release has more to undo than the
  // point alone.
  GivePath(point);
  Release(point);
  EXPECT_TRUE(Deleted(point));
}

TEST_F(AnimatedPoints, TheOverrideClassIsMadeUntilItsClassIsReset) {
  guest::Write32(pts::kClassOverride, 0x14C164);  // the base class stands in
  const uint32_t made = CallCdecl(sub_00026E30);
  EXPECT_EQ(guest::Read32(made), 0x14C164u);
  // Resetting a different class must leave the override in place; only the reset that names the
  // overriding class clears it, and new points are then of the normal class again.
  CallCdecl(sub_00026E80, {0x14C7C8});
  EXPECT_EQ(guest::Read32(pts::kClassOverride), 0x14C164u);
  CallCdecl(sub_00026E80, {0x14C164});
  EXPECT_EQ(guest::Read32(pts::kClassOverride), 0u);
  const uint32_t plain = CallCdecl(sub_00026E30);
  EXPECT_EQ(guest::Read32(plain), pts::kPointClass);
  Release(made);
  Release(plain);
}

TEST_F(AnimatedPoints, CoordinateChannelsAndTheirRange) {
  const uint32_t point = MakePoint(1, 2, 3);
  SetChannel(point, 5, 7);
  SetChannel(point, 6, 8);
  SetChannel(point, 7, 9);
  // 3 and 8 lie directly outside the two ends of the range, so an off-by-one in the check would
  // change a coordinate or call through a word outside the table.
  SetChannel(point, 3, 100);  // outside 4..7: nothing
  SetChannel(point, 8, 100);
  CallCdecl(sub_000270E0, {0, 5, Put({1})});
  EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(7, 8, 9));
  // An entry naming no channel case is someone else's code.
  guest::Write32(0x271A8 + 12, kForeignChannel);
  SetChannel(point, 7, 1);
  EXPECT_THAT(Calls(), testing::Contains("foreign(7)"));
  // The foreign routine ran instead of the z case, so z keeps the 9 set earlier.
  EXPECT_EQ(guest::ReadF32(point + pts::kZ), 9);
  Release(point);
}

TEST_F(AnimatedPoints, SettingOneCoordinateInNodeSpaceTransformsThePointFirst) {
  const uint32_t point = MakePoint(1, 2, 3);
  GivePath(point, true, true);
  // Marks the stored (1, 2, 3) as still relative to the path node, without going through the path
  // channel.
  guest::Write32(point + pts::kState, pts::kInNodeSpace);
  // The transform gives (8, 1, 3), and then x alone is replaced by 5. Storing x first would have
  // it turned and moved with the rest, and y and z would come out wrong.
  CallCdecl(sub_00026F90, {point, guest::F(5)});
  // (1, 2, 3) turned a quarter about z is (-2, 1, 3), then moved by (10, 0, 0).
  EXPECT_THAT(Get(point + pts::kX, 3),
              testing::Pointwise(testing::FloatNear(1e-5f), std::vector<float>{5, 1, 3}));
  // The point is now in world space, so the node-space bit must be gone or the next read would
  // transform it again.
  EXPECT_EQ(State(point), pts::kStored);
  Release(point);
}

TEST_F(AnimatedPoints, PathPositionsAreClampedAndTransformedOnceWhenRead) {
  struct Case {
    float value, stored;
    std::vector<float> world;
  };
  // The value is clamped to 0..1, looked up on the curve and moved by the node's (10, 0, 0). For
  // 0.25 the curve gives (2, 3, 4), a quarter of the way from (1, 2, 3) to (5, 6, 7), and the
  // world position is (12, 3, 4).
  for (const Case& c : {Case{-0.5f, 0.0f, {11, 2, 3}}, Case{1.5f, 1.0f, {15, 6, 7}},
                        Case{0.25f, 0.25f, {12, 3, 4}}}) {
    SCOPED_TRACE(c.value);
    const uint32_t point = MakePoint(0, 0, 0);
    GivePath(point);
    const uint32_t value = SetChannel(point, 4, c.value);
    EXPECT_EQ(guest::ReadF32(value), c.stored);
    // Setting the path only stores the position in node space; the transform waits until the point
    // is read.
    EXPECT_EQ(State(point), pts::kStored | pts::kInNodeSpace);
    EXPECT_THAT(Read(point), testing::ElementsAreArray(c.world));
    // The second read must give the same answer. If the node-space bit were left set, 10 would be
    // added to x twice, giving 22 in place of 12 for the last case.
    EXPECT_THAT(Read(point), testing::ElementsAreArray(c.world));
    EXPECT_EQ(State(point), pts::kStored);
    Release(point);
  }
}

TEST_F(AnimatedPoints, APathWithoutItsCurveOnlyClampsTheValue) {
  // Three ways to have no curve: the point has no value node, the held node has nothing attached,
  // or the value node holds no node.
  for (const char* missing : {"value node", "curve", "held node"}) {
    SCOPED_TRACE(missing);
    const uint32_t point = MakePoint(1, 2, 3);
    if (missing != std::string("value node")) {
      const uint32_t node = GivePath(point, false);
      if (missing == std::string("held node")) {
        guest::Write32(guest::Read32(point + pts::kValueNode) + values::kHeld, 0);
        // With the held pointer cleared, releasing the point no longer reaches this node, so its
        // one reference is given up by hand.
        CallCdecl(sub_000174E0, {node});
      }
    }
    const uint32_t value = SetChannel(point, 4, 2.0f);
    // Clamping comes before the search for a curve: 2 becomes 1 even though the position and the
    // state stay as they were.
    EXPECT_EQ(guest::ReadF32(value), 1.0f);
    EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(1, 2, 3));
    EXPECT_EQ(State(point), pts::kStored);
    Release(point);
  }
}

TEST_F(AnimatedPoints, DirectStoresIgnoreNullArguments) {
  const uint32_t point = MakePoint(1, 2, 3);
  // 0x10 is an unrelated bit that has to survive. Only a store with both arguments present swaps
  // the node-space bit for the stored bit.
  guest::Write32(point + pts::kState, pts::kInNodeSpace | 0x10);
  CallCdecl(sub_00026F50, {point, 0});
  CallCdecl(sub_00026F50, {0, Put({4, 5, 6})});
  EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(1, 2, 3));
  EXPECT_EQ(State(point), pts::kInNodeSpace | 0x10);
  CallCdecl(sub_00026F50, {point, Put({4, 5, 6})});
  EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(4, 5, 6));
  EXPECT_EQ(State(point), pts::kStored | 0x10);
  // Reading with a null target or a null point has only to return without touching either.
  CallCdecl(sub_000270B0, {point, 0});
  CallCdecl(sub_000270B0, {0, 0x13F700});
  Release(point);
}

TEST_F(AnimatedPoints, TheValueNodeDrivesTheCoordinatesAndTheControllers) {
  const uint32_t point = MakePoint(0, 0, 0);
  // A track on channel 5 (x) from 3 to 5 over two frames; the controller
  // record is switched on by a value of 1 on channel 1.
  const uint32_t track = LinearTrackTemplate(3, 5, 2, 5);
  // Both ends are 1, so the switch is on from the first update and the result does not depend on
  // timing.
  const uint32_t switch_track = LinearTrackTemplate(1, 1, 2, 1);
  const uint32_t values_list = Alloc(8);
  // One entry for the one controller record that MakePoint creates, with no next entry. Attaching
  // the animation gives that record its own value node.
  WriteTable(values_list, {0, NodeTemplate(0, 10, switch_track)});
  const uint32_t animation = Alloc(8);
  WriteTable(animation, {NodeTemplate(0, 10, track), values_list});
  CallCdecl(sub_00026DF0, {point, animation});
  const uint32_t record = guest::Read32(point + pts::kControllers);
  ASSERT_NE(guest::Read32(record + ctl::kValueNode), 0u);
  // The restart at time 0 has to come before the updates, so that the first of them gives the
  // track's starting value and not a later one.
  CallCdecl(sub_00026DC0, {point, guest::F(0)});
  CallCdecl(sub_000271C0, {point});
  EXPECT_EQ(guest::ReadF32(point + pts::kX), 3);
  // The template's 0x20000007 with the top bit added: the switch track has turned the record on
  // during the same update that set x.
  EXPECT_EQ(guest::Read32(record + ctl::kControl), 0xA0000007u);
  CallCdecl(sub_000271C0, {point});
  EXPECT_EQ(guest::ReadF32(point + pts::kX), 4);
  CallCdecl(sub_000271C0, {0});
  Release(point);
}

// A light's restart restarts its position and its target, and a light
// without a target (every type but the spot light) has none: the restart
// ignores a null point as the update does.
TEST_F(AnimatedPoints, ARestartIgnoresANullPoint) {
  CallCdecl(sub_00026DC0, {0, guest::F(0)});
  const uint32_t point = MakePoint(1, 2, 3);
  // This point was given no animation, so a restart finds no value node and must leave the
  // coordinates alone.
  CallCdecl(sub_00026DC0, {point, guest::F(0)});
  EXPECT_THAT(Get(point + pts::kX, 3), ElementsAre(1, 2, 3));
  Release(point);
}

}  // namespace
}  // namespace scene_test
