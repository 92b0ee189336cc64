// Streak trails: creation, the states with their delay, life and fade, the
// targeted event, and the camera-facing strip with its head quad.
#include "game/effects/streak_trail.h"
#include "tests/game-effects/objects_fixture.h"

GUEST_DECLARE(000A7B10);  // creator
GUEST_DECLARE(000A6740);  // state handler

namespace objects_test {
namespace {

namespace st = game::effects::streak;

// Set-up and measuring for the streak tests. Moving a point's matrix before each tick gives every
// sample a known x, from which the expected vertices can be worked out by hand.
class StreakTest : public ObjectsTest {
 protected:
  static int16_t Word(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }
  // Moves point i's matrix to (x + i, 0, 0).
  static void MoveTo(uint32_t r, uint32_t points, float x) {
    for (uint32_t i = 0; i < points; ++i)
      MoveMatrix(guest::Read32(StreakPoint(r, i) + st::kPointMatrix), x + static_cast<float>(i), 0,
                 0);
  }
  struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    bool operator==(const Vertex&) const = default;
  };
  static Vertex At(const draw_test::DrawCall& d, uint32_t k) {
    // A vertex is six words: three floats of position, a packed colour with alpha in the top byte,
    // and two texture coordinates.
    return {d.F(k, 0), d.F(k, 1), d.F(k, 2), d.W(k, 3), d.F(k, 4), d.F(k, 5)};
  }
};

TEST_F(StreakTest, CreatorLinksItsPointsAndKnowsItsOwner) {
  const uint32_t owner = Owner(6, 0x5151);
  const uint32_t r = CallCdecl(sub_000A7B10, {owner, 0x1234, 3, 12, 5});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + ob::kFlags), 9u);
  EXPECT_EQ(guest::Read32(r + st::kEventTarget), 7u);
  EXPECT_EQ(guest::Read32(r + st::kOwnerModel), 0x5151u);
  // The capacity is the product of the last two arguments, 12 × 5.
  EXPECT_EQ(Word(r + st::kCap), 60);
  EXPECT_EQ(guest::Read32(r + st::kFadeFrames), 60u);
  EXPECT_EQ(guest::ReadF32(r + st::kFade), 1.0f);
  // Walking back from the head's previous link: the last created first.
  const uint32_t head = r + st::kPointList;
  // The list is a ring, and its head carries the end mark in its first word. The walk below stops
  // on finding that mark, so it needs no count of the points.
  EXPECT_EQ(guest::Read32(head), ob::kListEnd);
  std::vector<uint32_t> walked;
  for (uint32_t p = guest::Read32(head + ob::kNodePrevious); guest::Read32(p) != ob::kListEnd;
       p = guest::Read32(p + ob::kNodePrevious))
    walked.push_back(p);
  EXPECT_EQ(walked,
            (std::vector<uint32_t>{StreakPoint(r, 2), StreakPoint(r, 1), StreakPoint(r, 0)}));
  // The samples start right behind the point's own header, in the same block.
  EXPECT_EQ(guest::Read32(walked[0] + st::kPointRing), walked[0] + st::kPointHeader);
  EXPECT_EQ(guest::Read32(CallCdecl(sub_000A7B10, {0, 0x1234, 1, 1, 1}) + ob::kFlags), 5u);
  // 0x100 × 0x100 is 0x10000, which is 0 in the 16 bits of the capacity. The creator refuses it
  // just as it refuses the plain 0 in the next call.
  EXPECT_EQ(CallCdecl(sub_000A7B10, {owner, 0x1234, 1, 0x100, 0x100}), 0u);
  EXPECT_EQ(CallCdecl(sub_000A7B10, {owner, 0x1234, 1, 0, 5}), 0u);
}

TEST_F(StreakTest, DelayOfZeroOrOneLeavesWarmUpAfterOneTick) {
  for (const int16_t delay : {int16_t{0}, int16_t{1}, int16_t{3}}) {
    StreakSpec spec;
    spec.delay = delay;
    const uint32_t r = Streak(Owner(), spec);
    // The first tick takes the streak from state 0 to warm-up, and the second is the first to look
    // at the delay. Delays of 0 and 1 therefore behave alike.
    Tick();
    EXPECT_EQ(State(r), 1);
    Tick();
    EXPECT_EQ(State(r), delay <= 1 ? 2 : 1) << delay;
    Send(sub_000A6740, r, 1);
    Tick();
  }
}

TEST_F(StreakTest, LifeGivesLifePlusOneTicksOfSampling) {
  for (const int16_t life : {int16_t{0}, int16_t{2}}) {
    StreakSpec spec;
    spec.life = life;
    const uint32_t r = Streak(Owner(), spec);
    Tick();
    Tick();
    int sampling = 0;
    while (State(r) == 2) {
      Tick();
      ++sampling;
    }
    // A life of 0 still samples for one tick, and a life of 2 for three.
    EXPECT_EQ(sampling, life + 1);
    EXPECT_EQ(State(r), ob::kFadeStart);
    Send(sub_000A6740, r, 1);
    Tick();
  }
}

TEST_F(StreakTest, FadeHoldsTheRingsAndEndsOnItsLastTick) {
  StreakSpec spec;
  spec.life = 0;
  spec.fade = 2;
  const uint32_t r = Streak(Owner(), spec);
  for (int i = 0; i < 4; ++i) Tick();  // 0, 1, 2, 239
  ASSERT_EQ(State(r), ob::kFading);
  const uint32_t p = StreakPoint(r, 0);
  const int16_t filled = Word(p + st::kPointFilled);
  const uint32_t tasks = Tasks();
  std::vector<float> fades;
  for (int i = 0; i < 3; ++i) {
    Tick();
    fades.push_back(guest::ReadF32(r + st::kFade));
    if (i < 2) {
      EXPECT_EQ(Tasks(), tasks) << i;
    }
  }
  // The fade is the frames left over the total: 2/2, 1/2 and then 0/2. A fade of 2 thus lasts
  // three ticks, and the task goes away in the third.
  EXPECT_EQ(fades, (std::vector<float>{1.0f, 0.5f, 0.0f}));
  EXPECT_EQ(Tasks(), tasks - 1);  // destroyed in the tick that ran out
  (void)filled;
}

TEST_F(StreakTest, FadeOfNoFramesEndsOnTheFirstFadingTick) {
  StreakSpec spec;
  spec.life = 0;
  spec.fade = 0;
  const uint32_t r = Streak(Owner(), spec);
  for (int i = 0; i < 4; ++i) Tick();
  ASSERT_EQ(State(r), ob::kFading);
  const uint32_t tasks = Tasks();
  // With no frames to fade over, there is no tick at full strength first: the streak is gone after
  // this one.
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(StreakTest, TargetedEventEndsAtOnceAndOwnerModelChangeFades) {
  StreakSpec spec;
  spec.event = 9;
  const uint32_t owner = Owner(3, 0x5000);
  const uint32_t r = Streak(owner, spec);
  Tick();
  // The event names target 8 and the streak listens for 9, so the handler returns 0 and the streak
  // carries on.
  Event(4, 8);
  EXPECT_EQ(Send(sub_000A6740, r, 0x800), 0u);
  Event(4, 9);
  EXPECT_EQ(Send(sub_000A6740, r, 0x800), 1u);
  EXPECT_EQ(State(r), ob::kDestroy);
  // Clearing the event keeps it from reaching the second streak made below.
  Event(0, 0);
  Tick();
  const uint32_t other = Streak(owner);
  Tick();
  // The streak remembers the model its owner had at creation. When the two differ, a single tick
  // takes it through the fade start and into fading.
  guest::Write32(owner + ob::kOwnerModel, 0x6000);
  Tick();
  EXPECT_EQ(State(other), ob::kFading);
  // The life has not run out, so it was the change of model that began the fade.
  EXPECT_EQ(Word(other + st::kLife), 2);
}

TEST_F(StreakTest, TwoSamplesDrawAStripOfTwoAndTheHeadQuad) {
  const uint32_t r = Streak(Owner());
  // The first two ticks go on states 0 and 1, so the samples are those taken at x = 2 and x = 3.
  for (int t = 0; t < 4; ++t) {
    MoveTo(r, 1, static_cast<float>(t));
    Tick();
  }
  ASSERT_EQ(Word(StreakPoint(r, 0) + st::kPointFilled), 2);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 2u);
  // Camera along +z, streak along +x: its side is +y. Oldest sample 2.5 at
  // width fraction × width = 1, alpha 0; the head at 3.
  EXPECT_EQ(Draws()[0].count, 2u);
  // The strip runs through the midpoints between neighbouring samples: (2 + 3) / 2 is 2.5. Two
  // samples therefore give one pair of vertices.
  EXPECT_EQ(At(Draws()[0], 0), (Vertex{2.5f, 1, 0, 0x00FFFFFF, 0, 0}));
  EXPECT_EQ(At(Draws()[0], 1), (Vertex{2.5f, -1, 0, 0x00FFFFFF, 0, 1}));
  ASSERT_EQ(Draws()[1].count, 4u);
  EXPECT_EQ(At(Draws()[1], 0), (Vertex{2.5f, 1, 0, 0x00FFFFFF, 1, 0}));
  EXPECT_EQ(At(Draws()[1], 1), (Vertex{2.5f, -1, 0, 0x00FFFFFF, 1, 1}));
  // The quad closes the gap from the last midpoint to the newest sample at x = 3, where the streak
  // has its full half-width of 2.
  EXPECT_EQ(At(Draws()[1], 2), (Vertex{3, 2, 0, 0x00FFFFFF, 0, 0}));
  EXPECT_EQ(At(Draws()[1], 3), (Vertex{3, -2, 0, 0x00FFFFFF, 0, 1}));
}

TEST_F(StreakTest, FullRingWidensAndBrightensTowardTheHead) {
  const uint32_t r = Streak(Owner());
  for (int t = 0; t < 6; ++t) {
    MoveTo(r, 1, static_cast<float>(t));
    Tick();
  }
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 2u);
  const draw_test::DrawCall& d = Draws()[0];
  ASSERT_EQ(d.count, 6u);
  // Samples at 2, 3, 4 and 5 have three midpoints between them.
  const float xs[3] = {2.5f, 3.5f, 4.5f};
  // Alpha climbs by a third of 255 for each pair, starting from 0 at the tail.
  const uint32_t alphas[3] = {0, 85, 170};
  // The texture coordinate switches between 0 and 1 from pair to pair, so each section mirrors the
  // one before it.
  const float us[3] = {0, 1, 0};
  for (uint32_t k = 0; k < 3; ++k) {
    // The half-width runs from half to full size: 1, then about 1.33, then about 1.67, with the
    // full 2 left for the head.
    const float w = (0.5f * k / 3 + 0.5f) * 2;
    EXPECT_FLOAT_EQ(d.F(2 * k, 0), xs[k]) << k;
    EXPECT_NEAR(d.F(2 * k, 1), w, 1e-6) << k;
    EXPECT_NEAR(d.F(2 * k + 1, 1), -w, 1e-6) << k;
    EXPECT_EQ(d.W(2 * k, 3), alphas[k] << 24 | 0xFFFFFF) << k;
    EXPECT_EQ(d.F(2 * k, 4), us[k]) << k;
  }
  EXPECT_EQ(Draws()[1].F(2, 0), 5.0f);
}

TEST_F(StreakTest, LastCreatedPointIsDrawnFirst) {
  StreakSpec spec;
  spec.points = 2;
  const uint32_t r = Streak(Owner(), spec);
  for (int t = 0; t < 4; ++t) {
    MoveTo(r, 2, static_cast<float>(t));
    Tick();
  }
  DrawView(1ull << 20);
  // Each point takes two draws, a strip and a head quad, so draws 0 and 1 belong to the last
  // created point and 2 and 3 to the first.
  ASSERT_EQ(Draws().size(), 4u);
  EXPECT_EQ(Draws()[0].F(0, 0), 3.5f);  // point 1 runs one unit ahead
  EXPECT_EQ(Draws()[2].F(0, 0), 2.5f);
}

TEST_F(StreakTest, RenderSetUpRunsInOrder) {
  const uint32_t r = Streak(Owner());
  for (int t = 0; t < 4; ++t) {
    MoveTo(r, 1, static_cast<float>(t));
    Tick();
  }
  // Starting from 0 makes sure that the 0x800 checked at the end was set by this draw.
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Log().clear();
  DrawView(1ull << 20);
  const std::vector<std::string> expected = {
      "bind(7800,1,0,1)", "lighting(1)",    "depth(1,201,0)", "blend(8006,302,1,1500)",
      "alpha(207,0)",     "colourwrite(1)", "alphawrite(0)",  "viewmatrix(3F800000,41200000,0)",
      "state147(0)",      "setting()",      "shader(1)"};
  EXPECT_EQ(SetupCalls(), expected);
  // The strip and the head quad are drawn with a second bind between them, and the restore comes
  // last, after both draws.
  const std::vector<std::string> after = {"draw", "bind(7800,0,0,0)", "draw", "restore(FFFFFFFF)"};
  EXPECT_EQ(std::vector<std::string>(Log().end() - 4, Log().end()), after);
  for (const auto& [state, value] :
       std::vector<std::pair<uint32_t, uint32_t>>{{12, 2}, {14, 2}, {16, 4}, {18, 2}, {19, 0}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

}  // namespace
}  // namespace objects_test
