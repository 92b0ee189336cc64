// The per-frame update: time, loop wrap with restart and rebind, the end
// flag, stopped tracks, what each channel's flags let through.
#include <bit>
#include <vector>

#include "tests/game-core/maths_image.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

namespace model = game::model;

// Plays a four-channel motion frame by frame and checks the track's time and flags and what
// reaches the nodes. SetUp gives channels 0 and 3 a position curve, channel 1 a scale curve and
// channel 2 a direction curve. After Start, a test usually overwrites the time, step or flags in
// guest memory to reach the wanted moment, then calls Update and reads the nodes. Flags that the
// binding uses, such as mirroring, are set before Start.
class UpdateTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    inst_ = InstanceOf(4, 4);
    player_ = Player(inst_, 1, 1);
    MotionSpec m{0.25f,
                 2.0f,
                 {CurveOf(kPositionKeys, 0, {0, 1, 2}, {{0, 0, 0, 0}, {4, 8, 2, 0}, {1, 1, 1, 0}}),
                  CurveOf(kScaleKeys, 1, {0, 2}, {{1, 1, 1, 0}, {3, 3, 3, 0}}),
                  CurveOf(kDirectionKeys, 2, {0, 2}, {{0, 1, 0, 0.5f}, {0, 1, 0, 0.5f}}),
                  CurveOf(kPositionKeys, 3, {0, 2}, {{5, 5, 5, 0}, {5, 5, 5, 0}})}};
    CallCdecl(sub_00072C90, {player_, 1, 0, PreparedBank(0, {m})});
  }
  uint32_t NodeField(int i, uint32_t offset) const {
    return Node(inst_, static_cast<uint32_t>(i)) + offset;
  }
  void SetFlag(uint32_t f) { guest::Write32(player_, W(player_) | f); }
  // Takes the four nodes and the track block as bytes, so two snapshots are equal only if neither
  // the pose nor the track's time and flags changed. Channels are not included.
  std::vector<uint8_t> Snapshot() const {
    std::vector<uint8_t> b(4 * model::kModelNodeSize + kTrackSize);
    guest::ReadBytes(Node(inst_, 0), b.data(), 4 * model::kModelNodeSize);
    guest::ReadBytes(player_, b.data() + 4 * model::kModelNodeSize, kTrackSize);
    return b;
  }
  uint32_t inst_ = 0, player_ = 0;
};

TEST_F(UpdateTest, ALoopWrapsRestartsAndRebindsInOneCall) {
  SetFlag(kLooping);
  ASSERT_EQ(Start(player_, 0), 0u);
  // One step short of 1.99, so that the first update lands there. The end flag is already expected
  // at 1.99, before the length of 2 is passed.
  guest::WriteF32(player_ + kTrackTime, 1.99f - kStep);
  EXPECT_EQ(Update(player_), 1u);
  EXPECT_NEAR(F(player_ + kTrackTime), 1.99f, 1e-6f);
  EXPECT_EQ(W(player_) & kEndReached, kEndReached);

  EXPECT_EQ(Update(player_), 1u);
  // 1.99 plus a step of about 0.01667 is 2.00667, and taking off the length of 2 leaves 0.00667.
  EXPECT_NEAR(F(player_ + kTrackTime), 0.0066667f, 1e-5f);
  const uint32_t f = W(player_);
  EXPECT_EQ(f & (kEndReached | kRestarted | kBlending), kBlending);
  const uint32_t s = Sub(player_, 0, kPositionSub);
  EXPECT_EQ(W(s + kSubCurve), Curve(W(player_ + kTrackMotion), 0)) << "rebound";
  EXPECT_EQ(W(s + kSubFlags) & kSubBlendIn, kSubBlendIn) << "restarted: blending in";
}

TEST_F(UpdateTest, ANegativeStepWrapsBelowZeroToLengthPlusTime) {
  SetFlag(kLooping);
  ASSERT_EQ(Start(player_, 0), 0u);
  // The first update goes to about -0.00667 and raises the end flag without wrapping. The second
  // takes another step to -0.02333 and adds the length, which gives about 1.97667.
  guest::WriteF32(player_ + kTrackTime, 0.01f);
  guest::WriteF32(player_ + kTrackStep, -kStep);
  Update(player_);
  EXPECT_EQ(W(player_) & kEndReached, kEndReached);
  Update(player_);
  EXPECT_NEAR(F(player_ + kTrackTime), 2.0f + 0.01f - 2 * kStep, 1e-5f);
  EXPECT_EQ(W(player_) & kEndReached, 0u);
}

TEST_F(UpdateTest, AStoppedTrackOrOneWithoutMotionWritesNothing) {
  ASSERT_EQ(Start(player_, 0), 0u);
  SetFlag(kStopped);
  const auto before = Snapshot();
  EXPECT_EQ(Update(player_), 0u);
  EXPECT_EQ(Snapshot(), before);
  // Clears the stopped flag together with the rest, so that the missing motion alone has to keep
  // the update from writing.
  guest::Write32(player_, 0);
  guest::Write32(player_ + kTrackMotion, 0);
  const auto idle = Snapshot();
  EXPECT_EQ(Update(player_), 0u);
  EXPECT_EQ(Snapshot(), idle);
}

TEST_F(UpdateTest, WithoutBlendInEveryDrivenNodeTakesTheCurve) {
  ASSERT_EQ(Start(player_, 0), 0u);
  // These flags are written after Start, so channel 3 is already bound and only the not-updated
  // flag can hold its node back.
  guest::Write32(Channel(player_, 3), kChannelInitial | kNotUpdated);
  guest::Write32(Channel(player_, 2), kChannelInitial | kRootChannel);
  // Neither the curve's +y nor the expected +x, so the node's old direction cannot pass for the
  // result.
  SetFloats(NodeField(2, model::kModelNodeDirection), {0, 0, 1, 0});
  const Quad untouched = Floats(NodeField(3, model::kModelNodePosition));
  // Clears the changed bits left from setup, so that those found below come from this update.
  for (int i = 0; i < 4; ++i) guest::Write32(NodeField(i, 0), 0);
  Update(player_);
  const float t = F(player_ + kTrackTime);
  // Start leaves the time at the first step and the update adds another before it evaluates.
  EXPECT_EQ(t, kStep + kStep);
  const Quad p = Floats(NodeField(0, model::kModelNodePosition));
  // Position goes from 0 to (4, 8, 2) in the first second, so x is 4t. The scale goes from 1 to 3
  // in two seconds, which makes it 1 + t.
  EXPECT_FLOAT_EQ(p[0], 4 * t);
  EXPECT_FLOAT_EQ(p[1], 8 * t);
  const Quad s = Floats(NodeField(1, model::kModelNodeScale));
  EXPECT_FLOAT_EQ(s[0], 1 + t);
  EXPECT_EQ(Floats(NodeField(2, model::kModelNodeDirection)), (Quad{1, 0, 0, 0.5f}))
      << "a root channel faces +x and keeps its roll";
  EXPECT_EQ(Floats(NodeField(3, model::kModelNodePosition)), untouched);
  EXPECT_EQ(W(NodeField(3, 0)) & model::kNodeChanged, 0u);
  EXPECT_EQ(W(NodeField(0, 0)) & model::kNodeChanged, model::kNodeChanged);
  EXPECT_EQ(W(Sub(player_, 0, kPositionSub) + kSubFlags) & kSubBlendIn, 0u);
}

TEST_F(UpdateTest, ANonLoopingTrackHoldsItsLastKey) {
  ASSERT_EQ(Start(player_, 0), 0u);
  // The first update already goes past the end, to about 2.00667. The time keeps growing after
  // that while the pose stays at the last key.
  guest::WriteF32(player_ + kTrackTime, 1.99f);
  for (int frame = 0; frame < 5; ++frame) {
    Update(player_);
    EXPECT_EQ(W(player_) & kEndReached, kEndReached) << frame;
    EXPECT_EQ(Floats(NodeField(0, model::kModelNodePosition)), (Quad{1, 1, 1, 0})) << frame;
  }
  EXPECT_GT(F(player_ + kTrackTime), 2.0f);
}

TEST_F(UpdateTest, MirroredAndScaledChannelsTurnBackIntoNodeSpace) {
  // The key at 1.0 is (4, 8, 2). Of the two flagged axes only the first, x, is negated, and y is
  // multiplied by factor B, 8 * 0.5 = 4, which gives (-4, 4, 2).
  guest::Write32(Channel(player_, 0), kChannelInitial | kNegatePosX | kNegatePosY | kScaleY);
  guest::WriteF32(Channel(player_, 0) + kChannelFactorB, 0.5f);
  SetFlag(kMirrored);
  ASSERT_EQ(Start(player_, 0), 0u);
  guest::WriteF32(player_ + kTrackTime, 1.0f);
  // A zero step keeps the time exactly on the middle key, so the result can be compared without a
  // tolerance.
  guest::Write32(player_ + kTrackStep, 0);
  Update(player_);
  EXPECT_EQ(Floats(NodeField(0, model::kModelNodePosition)), (Quad{-4, 4, 2, 0}));
}

// A channel whose node sits outside the group the track plays is left alone.
TEST_F(UpdateTest, AGroupedTrackPlaysOnlyItsGroups) {
  ASSERT_EQ(Start(player_, 0), 0u);
  guest::Write32(player_, (W(player_) | kGrouped | 0x02000000) & ~kEndReached);
  // Channel 1 joins the track's group 0x02000000 while channel 0 keeps its initial flags and stays
  // outside. Node 1 must still move, which shows that the track is playing at all.
  guest::Write32(Channel(player_, 1), 0x02000000);
  const Quad before = Floats(NodeField(0, model::kModelNodePosition));
  Update(player_);
  EXPECT_EQ(Floats(NodeField(0, model::kModelNodePosition)), before);
  EXPECT_FLOAT_EQ(F(NodeField(1, model::kModelNodeScale)), 1 + F(player_ + kTrackTime));
}

// Channels whose ModelNode has no SceneNode are never bound nor written.
TEST_F(MotionTest, NodesWithoutASceneNodeAreNeverWritten) {
  const uint32_t inst = InstanceOf(10, 4);
  const uint32_t player = Player(inst, 1, 1);
  // Channel 6 is one of the six without a scene node. Channel 1 has one and serves as the control:
  // its binding shows that the motion did start.
  MotionSpec m{0.0f,
               1.0f,
               {CurveOf(kPositionKeys, 6, {0, 1}, {{1, 1, 1, 0}, {2, 2, 2, 0}}),
                CurveOf(kPositionKeys, 1, {0, 1}, {{1, 1, 1, 0}, {2, 2, 2, 0}})}};
  CallCdecl(sub_00072C90, {player, 1, 0, PreparedBank(0, {m})});
  std::vector<uint8_t> before(model::kModelNodeSize), after(model::kModelNodeSize);
  guest::ReadBytes(Node(inst, 6), before.data(), before.size());
  ASSERT_EQ(Start(player, 0), 0u);
  for (int frame = 0; frame < 3; ++frame) Update(player);
  guest::ReadBytes(Node(inst, 6), after.data(), after.size());
  EXPECT_EQ(after, before);
  EXPECT_EQ(W(Channel(player, 6) + kChannelNode), 0u);
  EXPECT_EQ(W(Sub(player, 6, kPositionSub) + kSubCurve), 0u);
  EXPECT_NE(W(Sub(player, 1, kPositionSub) + kSubCurve), 0u);
}

class UpdateGolden : public MotionTest, public testing::WithParamInterface<uint16_t> {};

// The update's interpolation between keys 2 and 9 at a time whose weight is
// rounded to single precision in one setting and not in the other.
TEST_P(UpdateGolden, FollowsThePrecisionControl) {
  ctx().fpu_control = GetParam();
  const uint32_t inst = InstanceOf(3, 3);
  const uint32_t player = Player(inst, 1, 1);
  // The same key times, keys and sample time as in the direct interpolation test, now sent through
  // the bank, Start and Update.
  const float t0 = std::bit_cast<float>(0x3F58F16Bu), t1 = std::bit_cast<float>(0x3FCE3C13u);
  MotionSpec m{0.0f, 4.0f, {CurveOf(kPositionKeys, 0, {t0, t1}, {{2, 2, 2, 2}, {9, 9, 9, 9}})}};
  CallCdecl(sub_00072C90, {player, 1, 0, PreparedBank(0, {m})});
  ASSERT_EQ(Start(player, 0), 0u);
  guest::Write32(player + kTrackTime, 0x3F85686A);
  // Any step would move the time off the chosen bit pattern, and with it the last bit of the
  // result.
  guest::Write32(player + kTrackStep, 0);
  EXPECT_EQ(Update(player), 1u);
  // These are the words the direct call gives, so the update must add no rounding of its own on
  // the way to the node.
  const uint32_t expect = GetParam() == game_core::kSinglePrecision ? 0x4072455A : 0x4072455B;
  for (uint32_t k = 0; k < 16; k += 4) EXPECT_EQ(W(Node(inst, 0) + 4 + k), expect) << k;
}

INSTANTIATE_TEST_SUITE_P(Precision, UpdateGolden,
                         testing::Values(game_core::kSinglePrecision, game_core::kDoublePrecision));

}  // namespace
}  // namespace motion_test
