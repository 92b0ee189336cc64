// Starting motions: the search, the blend-in end, the restart once per
// frame, the binding through remap tables with the mirrored start values,
// root baking, and the update undoing the binding's conversion.
#include <cmath>
#include <numbers>

#include "tests/game-core/maths_image.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

namespace model = game::model;

// Builds a one-curve motion that rises from 0 to 1 in a second, the usual input for tests of what
// starting a motion leaves in guest memory. Use creates an instance and a player and installs a
// bank, and Start then looks the id up and binds the curves to sub-channels. Flags, remap tables
// and node values have to be written between those two steps, because the binding reads them. Most
// checks look at the track and sub-channels straight after Start; the round trip also runs one
// update to see the conversion undone.
MotionSpec OnChannel(int16_t channel, uint32_t flags = kPositionKeys) {
  return {0.25f, 1.0f, {CurveOf(flags, channel, {0, 1}, {{0, 0, 0, 0}, {1, 1, 1, 0}})}};
}

class StartTest : public MotionTest {
 protected:
  // The bank goes into slot 1 of 2 and slot 0 stays empty, so a successful Start returns 1 and the
  // search has to pass an empty slot. At most ten channels get a scene node.
  void Use(int n, const std::vector<std::optional<MotionSpec>>& motions, int tracks = 1) {
    inst_ = InstanceOf(n, n < 10 ? n : 10);
    player_ = Player(inst_, tracks, 2);
    CallCdecl(sub_00072C90, {player_, static_cast<uint32_t>(tracks), 1, PreparedBank(0, motions)});
  }
  uint32_t NodeField(int i, uint32_t offset) const {
    return Node(inst_, static_cast<uint32_t>(i)) + offset;
  }
  uint32_t inst_ = 0, player_ = 0;
};

TEST_F(StartTest, AnUnknownIdLeavesTheTrackWithoutMotion) {
  Use(3, {OnChannel(0)});
  ASSERT_EQ(Start(player_, 0), 1u) << "the slot index";
  // The track was playing motion 0, so this also shows that a failed search drops the motion
  // already there.
  EXPECT_EQ(Start(player_, 5), 0xFFFFFFFFu);
  EXPECT_EQ(W(player_ + kTrackMotion), 0u);
}

TEST_F(StartTest, BlendOfZeroTakesTheMotionsOwnEnd) {
  Use(3, {OnChannel(0)});
  ASSERT_EQ(Start(player_, 0, 0.0f), 1u);
  EXPECT_EQ(F(player_ + kTrackBlendEnd), 0.25f);
  // Time and blend start are equal after a start, which puts the track at the very beginning of
  // its blend-in.
  EXPECT_EQ(W(player_ + kTrackTime), kFirstStep);
  EXPECT_EQ(W(player_ + kTrackBlendStart), kFirstStep);
  EXPECT_EQ(W(player_ + kTrackMotionId), 0u);
  ASSERT_EQ(Start(player_, 0, 0.5f), 1u);
  EXPECT_EQ(F(player_ + kTrackBlendEnd), 0.5f);
}

TEST_F(StartTest, ASecondStartInOneFrameSkipsTheRestart) {
  Use(3, {OnChannel(0), OnChannel(1)});
  ASSERT_EQ(Start(player_, 0), 1u);
  const uint32_t first = W(Sub(player_, 0, kPositionSub) + kSubCurve);
  ASSERT_NE(first, 0u);
  // Motion 1 drives channel 1 only, so channel 0 can keep its curve only if the second start
  // leaves the old bindings alone.
  ASSERT_EQ(Start(player_, 1), 1u);
  EXPECT_EQ(W(Sub(player_, 0, kPositionSub) + kSubCurve), first) << "no restart cleared it";
  EXPECT_NE(W(Sub(player_, 1, kPositionSub) + kSubCurve), 0u);
  Update(player_);  // the next frame
  // After an update the restart runs again and clears channel 0, which motion 1 does not drive.
  ASSERT_EQ(Start(player_, 1), 1u);
  EXPECT_EQ(W(Sub(player_, 0, kPositionSub) + kSubCurve), 0u);
}

TEST_F(StartTest, CurvesDriveTheChannelsTheirRemapTableNames) {
  // Curves 0 to 2 test the table. Curve 3 has a component bit but no key format, curve 4 a format
  // but no component, and curve 5 has both but no keys.
  Use(10,
      {MotionSpec{
          0.25f,
          1.0f,
          {CurveOf(kPositionKeys, 5, {0, 1}, {{}, {}}), CurveOf(kPositionKeys, 7, {0, 1}, {{}, {}}),
           CurveOf(kPositionKeys, 2, {0, 1}, {{}, {}}),
           CurveOf(kCurvePosition, 0, {0, 1}, {{}, {}}),
           CurveOf(kCurveShortKeys, 1, {0, 1}, {{}, {}}), CurveOf(kPositionKeys, 3, {}, {})}}});
  const uint32_t mirror = Alloc(16);
  for (uint32_t k = 0; k < 7; ++k) {
    // The first word is the number of entries, 6, and the entries for channels 0 to 5 follow: 2
    // maps to -1, which is no channel, and 5 maps to 9. Channel 7 is past the last entry and keeps
    // its own number.
    const int16_t to[7] = {6, 0, 1, -1, 3, 4, 9};
    guest::Write16(mirror + 2 * k, static_cast<uint16_t>(to[k]));
  }
  guest::Write32(player_ + kTrackMirrorRemap, mirror);
  guest::Write32(player_ + kTrackFlags, W(player_ + kTrackFlags) | kMirrored);
  ASSERT_EQ(Start(player_, 0), 1u);
  const uint32_t motion = W(player_ + kTrackMotion);
  EXPECT_EQ(W(Sub(player_, 9, kPositionSub) + kSubCurve), Curve(motion, 0)) << "5 drives 9";
  EXPECT_EQ(W(Sub(player_, 7, kPositionSub) + kSubCurve), Curve(motion, 1)) << "beyond the count";
  EXPECT_EQ(W(Sub(player_, 5, kPositionSub) + kSubCurve), 0u);
  EXPECT_EQ(W(Sub(player_, 2, kPositionSub) + kSubCurve), 0u) << "2 maps to none";
  // Without a format bit, a component bit or keys a curve binds nothing.
  EXPECT_EQ(W(Sub(player_, 1, kPositionSub) + kSubCurve), 0u);
  EXPECT_EQ(W(Sub(player_, 0, kPositionSub) + kSubCurve), 0u);
  EXPECT_EQ(W(Sub(player_, 0, kScaleSub) + kSubCurve), 0u);
  EXPECT_EQ(W(Sub(player_, 3, kPositionSub) + kSubCurve), 0u);
  EXPECT_EQ(W(Sub(player_, 9, kPositionSub) + kSubDestination),
            NodeField(9, model::kModelNodePosition));
}

TEST_F(StartTest, MirroredStartValuesNegateTheFirstFlaggedComponent) {
  Use(3, {MotionSpec{0.25f,
                     1.0f,
                     {CurveOf(kPositionKeys, 0, {0, 1}, {{}, {}}),
                      CurveOf(kDirectionKeys, 1, {0, 1}, {{}, {}})}}});
  // X and Z are both flagged, but only X, the first of them, changes sign: (1, 2, 3) becomes (-1,
  // 2, 3).
  guest::Write32(Channel(player_, 0), kChannelInitial | kNegatePosX | kNegatePosZ);
  // Among the direction's axes Y comes first, so Z keeps its sign. The roll is not part of that
  // choice and is negated as well.
  guest::Write32(Channel(player_, 1), kChannelInitial | kNegateDirY | kNegateDirZ | kNegateRoll);
  SetFloats(NodeField(0, model::kModelNodePosition), {1, 2, 3, 4});
  SetFloats(NodeField(1, model::kModelNodeDirection), {0.5f, 0.25f, 0.75f, 0.5f});
  guest::Write32(player_ + kTrackFlags, W(player_ + kTrackFlags) | kMirrored);
  ASSERT_EQ(Start(player_, 0), 1u);
  EXPECT_EQ(Floats(Sub(player_, 0, kPositionSub) + kSubValue), (Quad{-1, 2, 3, 4}));
  const Quad d = Floats(Sub(player_, 1, kDirectionSub) + kSubValue);
  EXPECT_EQ(d[0], 0.5f);
  EXPECT_EQ(d[1], -0.25f);
  EXPECT_EQ(d[2], 0.75f);
  EXPECT_NEAR(d[3], -0.5f, 1e-4f) << "negated, then quantised";
}

// Offset (1, 2, 3) and root pose a turn about x by 0.5 with translation
// (10, 20, 30): baked, the offset is the product with its rotation rebuilt.
TEST_F(StartTest, RootBakingFoldsTheRootPoseIntoTheOffset) {
  Use(3, {OnChannel(1)});
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // Three rows of four with the translation in the last column. The offset has no rotation, so the
  // translations simply add up to (11, 22, 33).
  WriteFloats(inst_ + model::kInstanceOffset, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
  WriteFloats(inst_ + model::kInstancePose, {1, 0, 0, 10, 0, c, -s, 20, 0, s, c, 30});
  guest::Write32(Channel(player_, 0), kChannelInitial | kRootChannel);
  // Channel 2 is a root channel too, but its node carries the no-motion flag; it shows that the
  // node's flag overrules the channel's.
  guest::Write32(Channel(player_, 2), kChannelInitial | kRootChannel);
  guest::Write32(NodeField(2, 0), W(NodeField(2, 0)) | model::kNodeNoMotion);
  SetFloats(NodeField(0, model::kModelNodePosition), {5, 6, 7, 0});
  SetFloats(NodeField(2, model::kModelNodePosition), {5, 6, 7, 0});
  guest::Write32(NodeField(0, 0), W(NodeField(0, 0)) | model::kNodeRootFresh);
  guest::Write32(player_ + kTrackFlags, W(player_ + kTrackFlags) | kBakeRoot);
  ASSERT_EQ(Start(player_, 0), 1u);
  // Twelve words from the node's position on are replaced by the default pose at kPose, since the
  // offset has taken the pose over.
  for (uint32_t w = 0; w < 12; ++w) {
    EXPECT_EQ(W(NodeField(0, model::kModelNodePosition + 4 * w)), W(kPose + 4 * w)) << w;
  }
  EXPECT_EQ(W(NodeField(0, 0)) & model::kNodeRootFresh, 0u);
  EXPECT_EQ(Floats(NodeField(2, model::kModelNodePosition)), (Quad{5, 6, 7, 0}))
      << "a node flagged 0x1 is not baked";
  const float expect[12] = {1, 0, 0, 11, 0, c, -s, 22, 0, s, c, 33};
  for (uint32_t k = 0; k < 12; ++k) {
    EXPECT_NEAR(F(inst_ + model::kInstanceOffset + 4 * k), expect[k], 1e-6f) << k;
  }
  EXPECT_EQ(W(Sub(player_, 0, kPositionSub) + kSubFlags) & kSubBlendIn, 0u);
}

TEST_F(StartTest, ReframeKeepsColumnZeroAsTheXAxis) {
  const uint32_t m = Alloc(48);
  // The columns are (0.8, 0.6, 0), (0, 0, 2) and (3, 0, 4), the last two not of unit length, with
  // translation (7, 8, 9). The result must have unit columns at right angles, the third being the
  // cross product of the first two, and the same translation.
  WriteFloats(m, {0.8f, 0, 3, 7, 0.6f, 0, 0, 8, 0, 2, 4, 9});
  CallCdecl(sub_00073290, {}, {.esi = m});
  const float expect[12] = {1, 0, 0, 7, 0, 0, -1, 8, 0, 1, 0, 9};
  for (uint32_t k = 0; k < 12; ++k) EXPECT_NEAR(F(m + 4 * k), expect[k], 1e-6f) << k;
}

class ConversionRoundTrip : public StartTest, public testing::WithParamInterface<uint16_t> {};

// With the blend-in running and no time passing, the first update writes
// back the start values: the update undoes the binding's conversion.
TEST_P(ConversionRoundTrip, TheFirstUpdateLeavesAMirroredScaledNodeWhereItWas) {
  ctx().fpu_control = GetParam();
  // The keys are far from the node's values below, so any weight given to the curve would break
  // the comparison.
  Use(3, {MotionSpec{0.25f,
                     1.0f,
                     {CurveOf(kPositionKeys, 1, {0, 1}, {{9, 9, 9, 0}, {9, 9, 9, 0}}),
                      CurveOf(kDirectionKeys, 1, {0, 1}, {{0, 0, 1, 0}, {0, 0, 1, 0}})}}});
  const uint32_t ch = Channel(player_, 1);
  guest::Write32(ch, kChannelInitial | kNegatePosY | kNegateDirY | kNegateRoll | kScaleDirection |
                         kScaleX | 0x2000);
  // The factors differ from 1 and from each other, so a scale left out, applied twice or taken
  // from the wrong factor changes the result.
  guest::WriteF32(ch + kChannelFactorA, 2.0f);
  guest::WriteF32(ch + kChannelFactorB, 0.5f);
  const Quad pos = {1.3f, 2.7f, 3.1f, 0}, dir = {0.6f, 0.8f, 0.1f, 0.3f};
  SetFloats(NodeField(1, model::kModelNodePosition), pos);
  SetFloats(NodeField(1, model::kModelNodeDirection), dir);
  guest::Write32(player_ + kTrackFlags, W(player_ + kTrackFlags) | kMirrored);
  ASSERT_EQ(Start(player_, 0, 0.25f), 1u);
  // With a step of 0 the time stays at the blend start, where the start value has the whole
  // weight.
  guest::Write32(player_ + kTrackStep, 0);
  guest::Write32(player_ + kTrackFlags, W(player_ + kTrackFlags) | kBlending);
  EXPECT_EQ(Update(player_), 1u);
  const Quad p = Floats(NodeField(1, model::kModelNodePosition));
  const Quad d = Floats(NodeField(1, model::kModelNodeDirection));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(p[k], pos[k], 1e-6f) << k;
    EXPECT_NEAR(d[k], dir[k], 1e-6f) << k;
  }
  EXPECT_NEAR(d[3], dir[3], 2e-4f) << "up to the roll quantisation";
  EXPECT_EQ(W(NodeField(1, 0)) & model::kNodeChanged, model::kNodeChanged);
}

INSTANTIATE_TEST_SUITE_P(Precision, ConversionRoundTrip,
                         testing::Values(game_core::kSinglePrecision, game_core::kDoublePrecision));

}  // namespace
}  // namespace motion_test
