// Bolt clouds: their creator, a bolt's growth and fade, branches, bursts,
// the stopping event and what too few points do.
#include "game/script/objscript/records.h"
#include "game/tasks/task_ring.h"
#include "tests/game-body-effects/clouds_fixture.h"

GUEST_DECLARE(000AAED0);  // bolt cloud handler
GUEST_DECLARE(000AA270);  // (cloud, parent, parameters): start a bolt

// Directions from two angles: the bolt's own axis, whatever the angles.
extern "C" void sub_0009D8C0(X86Context& ctx, uint8_t*) {
  // Both angles are logged as signed numbers, which is how a turn of 0x8000 shows up as -32768.
  body_test::Calls().push_back("angles(" +
                               std::to_string(static_cast<int32_t>(guest::Arg(ctx, 1))) + "," +
                               std::to_string(static_cast<int32_t>(guest::Arg(ctx, 2))) + ")");
  const uint32_t out = guest::Arg(ctx, 0);
  // A fixed direction along y, together with segments of length 1, makes each further point of a
  // bolt exactly 1 higher, so Ys can be compared with whole numbers.
  guest::WriteF32(out, 0.0f);
  guest::WriteF32(out + 4, 1.0f);
  guest::WriteF32(out + 8, 0.0f);
  guest::Return(ctx);
}

namespace body_test {
namespace {

namespace bc = game::effects::bolt_cloud;
using game::script::objscript::Take;

class BoltCloudTest : public CloudsTest {
 protected:
  void SetUp() override {
    CloudsTest::SetUp();
    position_ = Matrix(5, 0, 0);
    direction_ = Matrix(0, 0, 0);
  }
  // f = 10, at most 3 points a frame, segments of 1, no forks; one burst.
  uint32_t Cloud(uint32_t flags = 0, int16_t bursts = 1, int16_t period = 1) {
    // Owner(3) gives this cloud the event target 4, since the creator stores the group plus one.
    // The stopping test relies on that number.
    const uint32_t c = CallCdecl(sub_000AB280, {flags, Owner(3), 0x1234, position_, direction_});
    EXPECT_NE(c, 0u);
    guest::Write16(c + bc::kParameters + bc::kPointCount, 10);
    guest::Write32(c + bc::kParameters + bc::kMostANewFrame, 3);
    WriteFloats(c + bc::kParameters + bc::kHalfWidth, {0.5f, 1.0f, 0.0f});
    WriteFloats(c + bc::kLocalDirection, {0, 1, 0});
    guest::Write16(c + bc::kBursts, static_cast<uint16_t>(bursts));
    guest::Write16(c + bc::kPeriod, static_cast<uint16_t>(period));
    // Four fade frames take a quarter off alpha each frame.
    guest::Write16(c + bc::kFadeFrames, 4);
    // Replaces the default of 65 so that points stay on a straight line and their x remains 5.
    guest::Write32(c + bc::kZigzag, 0);
    return c;
  }
  static std::vector<uint32_t> Bolts(uint32_t cloud) {
    std::vector<uint32_t> out;
    // The walk starts at the tail where new bolts are appended, so the first entry is the newest
    // bolt.
    ob::ForEachBackward(cloud + bc::kBoltList,
                        [&](uint32_t node) { out.push_back(guest::Read32(node)); });
    return out;
  }
  // The placed points of a bolt, first to newest, as y values.
  static std::vector<float> Ys(uint32_t bolt) {
    std::vector<float> out;
    uint32_t node = guest::Read32(bolt + bc::kPointList + ob::kNodePrevious);
    // Counts by placed points and not to the end of the list, because a bolt takes all its points
    // at birth and places them over several frames.
    for (int16_t i = 0; i < S16(bolt + bc::kPlaced); ++i) {
      EXPECT_EQ(F(node + bc::kPointPosition), 5.0f);
      out.push_back(F(node + bc::kPointPosition + 4));
      node = guest::Read32(node + ob::kNodePrevious);
    }
    return out;
  }

  uint32_t position_ = 0, direction_ = 0;
};

TEST_F(BoltCloudTest, CreatorFillsTheDefaults) {
  const uint32_t c = CallCdecl(sub_000AB280, {0x3, Owner(6), 0x1234, 0, 0});
  ASSERT_NE(c, 0u);
  EXPECT_EQ(guest::Read32(c + bc::kFlags), 3u);
  // Group 6 gives target 7. The cloud created below without an owner gets 0.
  EXPECT_EQ(S16(c + bc::kEventTarget), 7);
  EXPECT_EQ(guest::Read32(c + bc::kPositionMatrix), 0u);
  EXPECT_EQ(guest::Read32(c + bc::kDirectionMatrix), 0u);
  EXPECT_EQ(guest::Read32(c + bc::kMostCone), 0x8000u);
  EXPECT_EQ(F(c + bc::kZigzag), 65.0f);
  EXPECT_EQ(S16(c + bc::kBoltsABurst), 1);
  const uint32_t lone = CallCdecl(sub_000AB280, {0, 0, 0x1234, position_, direction_});
  EXPECT_EQ(S16(lone + bc::kEventTarget), 0);
  EXPECT_EQ(guest::Read32(lone + bc::kPositionMatrix), position_);
}

TEST_F(BoltCloudTest, BoltGrowsTwoPointsAFrameFromTheEmissionPointThenFades) {
  const uint32_t c = Cloud();
  const uint32_t tasks = Tasks(), bolts = FreeBlocks(bc::kBoltPool),
                 points = FreeBlocks(bc::kPointPool);
  Tick();
  ASSERT_EQ(Bolts(c).size(), 1u);
  const uint32_t b = Bolts(c)[0];
  // All seven points leave the pool at once, although just three are placed in the first frame.
  EXPECT_EQ(S16(b + bc::kPoints), 7);
  EXPECT_EQ(FreeBlocks(bc::kPointPool), points - 7);
  // The cone angle between +120 and +124, the turn a sign-extended word.
  EXPECT_EQ(Calls()[0], "angles(16384,-32768)");
  // The emission point counts toward the limit of 3, so the first frame adds two segments and
  // later frames two more each: 1 + 2 + 2 + 2 = 7 placed after three ticks, when fading starts.
  EXPECT_EQ(Ys(b), (std::vector<float>{0, 1, 2}));
  Tick();
  EXPECT_EQ(Ys(b), (std::vector<float>{0, 1, 2, 3, 4}));
  Tick();
  EXPECT_EQ(Ys(b), (std::vector<float>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(guest::Read32(b + bc::kBoltState), bc::kFading);
  for (const float alpha : {0.75f, 0.5f, 0.25f}) {
    Tick();
    EXPECT_EQ(F(b + bc::kAlpha), alpha);
  }
  Tick();  // alpha 0: freed
  EXPECT_TRUE(Bolts(c).empty());
  EXPECT_EQ(FreeBlocks(bc::kBoltPool), bolts);
  EXPECT_EQ(FreeBlocks(bc::kPointPool), points);
  // The task count is unchanged here because the cloud outlives its last bolt by one tick.
  EXPECT_EQ(Tasks(), tasks);
  Tick();  // no bolt, no burst: the cloud ends
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(BoltCloudTest, BranchStartsAtItsParentsNewestPointWithFewPoints) {
  const uint32_t c = Cloud();
  Tick();
  const uint32_t parent = Bolts(c)[0];
  // Passing the parent and its own parameters makes this a branch. It begins at y = 2, the
  // parent's newest point after one tick, and gets 2 points where the parent had 7.
  const uint32_t branch = CallCdecl(sub_000AA270, {c, parent, parent + bc::kOwnParameters});
  ASSERT_NE(branch, 0u);
  EXPECT_EQ(S16(branch + bc::kPoints), 2);
  EXPECT_EQ(guest::Read32(branch + bc::kParent), parent);
  EXPECT_EQ(Ys(branch), (std::vector<float>{2}));
  // Half width and segment between the shrunk value and the parent's.
  EXPECT_EQ(F(branch + bc::kBoltSegment), 1.0f);
  EXPECT_EQ(Bolts(c).front(), branch);  // appended at the tail
}

TEST_F(BoltCloudTest, BurstsFireByTheirPeriod) {
  struct Case {
    int16_t bursts, period;
    std::vector<int> fired;
  };
  // A count of -1 never runs out, so period 5 fires at frames 0, 5 and 10. With period 0 a
  // positive count is spent in one frame, three bolts at once, while -1 fires one bolt each frame.
  for (const Case& k : {Case{-1, 5, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, Case{2, 2, {1, 0, 1, 0, 0}},
                        Case{3, 0, {3, 0, 0}}, Case{-1, 0, {1, 1, 1}}}) {
    const uint32_t c = Cloud(0, k.bursts, k.period);
    // Fading must outlast the longest case of 11 frames. A bolt freed in between would give its
    // block back and falsify the difference counted below.
    guest::Write16(c + bc::kFadeFrames, 100);
    guest::Write32(c + bc::kParameters + bc::kMostANewFrame, 1);
    std::vector<int> fired;
    for (size_t i = 0; i < k.fired.size(); ++i) {
      const uint32_t before = FreeBlocks(bc::kBoltPool);
      Tick();
      fired.push_back(static_cast<int>(before - FreeBlocks(bc::kBoltPool)));
    }
    EXPECT_EQ(fired, k.fired) << k.bursts << "/" << k.period;
    // Message bit 0 destroys the cloud; otherwise it would keep ticking and its bolts would be
    // counted in the next case.
    CallCdecl(sub_000AAED0, {c, 1});
  }
}

TEST_F(BoltCloudTest, TargetedEventStopsEmissionAndLetsTheBoltsFinish) {
  // Without the event this cloud would start a new bolt each frame, so a list that never exceeds
  // one bolt shows that emission stopped.
  const uint32_t c = Cloud(0, -1, 1);
  guest::Write16(c + bc::kStopEvent, 12);
  Tick();
  // Zeroed once for the whole test: the stop event leaves it at 0, and the two destructions at the
  // end bring it to 2.
  guest::Write32(tasks::kConsumedCounter, 0);
  Event(4, 12);
  EXPECT_EQ(CallCdecl(sub_000AAED0, {c, 0x800}), 1u);
  EXPECT_EQ(guest::Read32(tasks::kConsumedCounter), 0u);
  EXPECT_EQ(S16(c + bc::kBursts), 0);
  const uint32_t tasks = Tasks();
  int frames = 0;
  // The limit of 20 keeps a bolt that never finishes from hanging the test.
  while (!Bolts(c).empty() && frames < 20) {
    Tick();
    ++frames;
    EXPECT_LE(Bolts(c).size(), 1u);
  }
  EXPECT_EQ(Tasks(), tasks);
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
  // Bit 0 and the end-all event destroy at once, counted as consumed.
  for (const uint32_t message : {1u, 0x800u}) {
    const uint32_t d = Cloud();
    // Target 9 is not this cloud's 4, so event 1001 has to work whatever the target.
    Event(9, 1001);
    const uint32_t before = Tasks();
    EXPECT_EQ(CallCdecl(sub_000AAED0, {d, message}), 1u);
    EXPECT_EQ(Tasks(), before - 1);
  }
  EXPECT_EQ(guest::Read32(tasks::kConsumedCounter), 2u);
}

TEST_F(BoltCloudTest, TooFewPointsFreeTheBoltAndBothPoolsStayWhole) {
  const uint32_t c = Cloud();
  while (FreeBlocks(bc::kPointPool) > 1) Take(bc::kPointPool);
  // Counted after draining the point pool to a single block, so the failed start must return both
  // the bolt block and that last point.
  const uint32_t bolts = FreeBlocks(bc::kBoltPool);
  EXPECT_EQ(CallCdecl(sub_000AA270, {c, 0, c + bc::kParameters}), 0u);
  EXPECT_EQ(FreeBlocks(bc::kBoltPool), bolts);
  EXPECT_EQ(FreeBlocks(bc::kPointPool), 1u);
  EXPECT_TRUE(Bolts(c).empty());
}

TEST_F(BoltCloudTest, PausedNothingMoves) {
  const uint32_t c = Cloud();
  Pause(true);
  Tick();
  // The flags staying 0 show that a paused tick does not even mark the cloud as started. The first
  // tick after the pause does so and takes the emission point from the position matrix.
  EXPECT_EQ(guest::Read32(c + bc::kFlags), 0u);
  EXPECT_TRUE(Bolts(c).empty());
  Pause(false);
  Tick();
  EXPECT_EQ(guest::Read32(c + bc::kFlags), bc::kStarted);
  EXPECT_EQ((std::vector<float>{F(c + bc::kPoint), F(c + bc::kPoint + 4)}),
            (std::vector<float>{5, 0}));
}

}  // namespace
}  // namespace body_test
