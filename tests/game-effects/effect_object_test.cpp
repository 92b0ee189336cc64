// What every tasked effect object shares: messages, pause, the pools'
// limit, the drawing pass, destruction from the task walk and creation that
// gives back what it took; and the trail sample rule.
#include <functional>

#include "game/effects/blade_trail.h"
#include "game/effects/lightning_trail.h"
#include "game/effects/streak_trail.h"
#include "game/effects/swept_ribbon.h"
#include "game/effects/trail_samples.h"
#include "tests/game-effects/objects_fixture.h"
#include "tests/harness/fresh_process.h"

GUEST_DECLARE(000A5C70);  // SweptRibbon state handler
GUEST_DECLARE(000A6740);  // StreakTrail state handler
GUEST_DECLARE(000A6120);  // BladeTrail state handler
GUEST_DECLARE(000A6B40);  // LightningTrail state handler

namespace objects_test {
namespace {

namespace rb = game::effects::ribbon;
namespace st = game::effects::streak;
namespace bl = game::effects::blade;
namespace lt = game::effects::lightning;

// One row per tasked kind: how to make one that is running (its owner
// given), its state handler, a state that runs and where its entry and
// element block are.
struct Kind {
  const char* name;
  std::function<uint32_t(ObjectsTest&, uint32_t owner)> make;
  X86Function handler;
  uint32_t entry_field, block_field;
  // How many frames of samples a running object has taken.
  uint32_t (*steps)(uint32_t record);
  uint32_t pool_size = 16;
};

std::vector<Kind> Kinds() {
  return {
      {"ribbon", [](ObjectsTest& t, uint32_t owner) { return t.Ribbon(owner); }, sub_000A5C70,
       rb::kEntry, rb::kPoints,
       [](uint32_t r) -> uint32_t { return guest::Read16(r + rb::kFilled); }},
      {"streak", [](ObjectsTest& t, uint32_t owner) { return t.Streak(owner); }, sub_000A6740,
       st::kEntry, st::kPoints,
       [](uint32_t r) -> uint32_t {
         return guest::Read16(ObjectsTest::StreakPoint(r, 0) + st::kPointFilled);
       }},
      {"blade", [](ObjectsTest& t, uint32_t owner) { return t.Blade(owner); }, sub_000A6120,
       bl::kEntry, bl::kRingBlock,
       [](uint32_t r) -> uint32_t { return guest::Read16(r + bl::kStrands + bl::kFilled); }},
      // The lightning's strand grows a point a frame while the node moves;
      // its frames are counted by the ticks its life has run.
      {"lightning",
       [](ObjectsTest& t, uint32_t owner) {
         ObjectsTest::LightningSpec spec;
         spec.life = 1000;
         return t.Lightning(owner, spec);
       },
       sub_000A6B40, lt::kEntry, lt::kStrands,
       [](uint32_t r) -> uint32_t { return 1000 - guest::Read16(r + lt::kLife); }, 24},
  };
}

using FrameworkTest = ObjectsTest;

TEST_F(FrameworkTest, MessagesEndTheObjectOrAreLeftAlone) {
  struct Case {
    uint32_t message, target, code;
    uint32_t result;
    bool ends;
  };
  const Case cases[] = {
      {0x1, 0, 0, 1, true},        // bit 0 alone
      {0x801, 4, 77, 1, true},     // with the event bit: the bit-0 rule
      {0x800, 99, 1001, 1, true},  // the end-all event, whatever the target
      {0x800, 99, 5, 0, false},    // someone else's event
      {0x2, 0, 0, 0, false},       // other messages
  };
  for (const Kind& kind : Kinds()) {
    for (const Case& c : cases) {
      const uint32_t o = Owner();
      const uint32_t r = kind.make(*this, o);
      ASSERT_NE(r, 0u) << kind.name;
      const int32_t before = State(r);
      Event(c.target, c.code);
      EXPECT_EQ(Send(kind.handler, r, c.message), c.result) << kind.name << " " << c.message;
      EXPECT_EQ(State(r), c.ends ? ob::kDestroy : before) << kind.name << " " << c.message;
      Event(0, 0);
      Tick();
    }
  }
}

TEST_F(FrameworkTest, EndAllEventEndsEveryObjectThroughTheBroadcast) {
  const uint32_t tasks = Tasks();
  for (const Kind& kind : Kinds()) {
    kind.make(*this, Owner(1));
    kind.make(*this, Owner(2));
  }
  Event(7, 1001);
  Broadcast(0x800);
  Tick();
  EXPECT_EQ(Tasks(), tasks);
  DrawView(1ull << 20);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(FrameworkTest, PauseHoldsRunningAndFadingStatesButNotPendingEnds) {
  RibbonSpec spec;
  spec.fade = 4;
  const uint32_t running = Ribbon(Owner(), spec);
  const uint32_t fading = Ribbon(Owner(), spec);
  const uint32_t starting = Ribbon(Owner(), spec);
  const uint32_t ending = Ribbon(Owner(), spec);
  Tick();  // warm-up over: all in state 1
  guest::Write32(fading + ob::kState, ob::kFading);
  guest::Write16(fading + rb::kLife, 3);
  guest::Write32(starting + ob::kState, ob::kFadeStart);
  const uint32_t tasks = Tasks();
  Send(sub_000A5C70, ending, 1);
  Pause(true);
  Tick();
  EXPECT_EQ(State(running), 1);
  EXPECT_EQ(guest::Read16(running + rb::kFilled), 0u);
  EXPECT_EQ(State(fading), ob::kFading);
  EXPECT_EQ(guest::Read16(fading + rb::kLife), 3u);
  // The pending fade start still runs, and goes on into its first fade tick.
  EXPECT_EQ(State(starting), ob::kFading);
  EXPECT_EQ(guest::Read16(starting + rb::kLife), 3u);
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(FrameworkTest, ObjectBeyondItsPoolIsRefused) {
  for (const Kind& kind : Kinds()) {
    const uint32_t tasks = Tasks();
    std::vector<uint32_t> made;
    for (uint32_t i = 0; i < kind.pool_size; ++i) made.push_back(kind.make(*this, Owner()));
    for (const uint32_t r : made) EXPECT_NE(r, 0u) << kind.name;
    EXPECT_EQ(kind.make(*this, Owner()), 0u) << kind.name;
    EXPECT_EQ(Tasks(), tasks + kind.pool_size) << kind.name;
    // One ended gives its record back.
    Send(kind.handler, made[0], 1);
    Tick();
    EXPECT_NE(kind.make(*this, Owner()), 0u) << kind.name;
    Broadcast(1);
    Tick();
    EXPECT_EQ(Tasks(), tasks) << kind.name;
  }
}

TEST_F(FrameworkTest, DestroyReleasesOnceAndTheTaskWalkGoesOn) {
  for (const Kind& kind : Kinds()) {
    kind.make(*this, Owner());
    const uint32_t middle = kind.make(*this, Owner());
    const uint32_t last = kind.make(*this, Owner());
    for (int i = 0; i < 3; ++i) Tick();
    const uint32_t tasks = Tasks();
    const game::entries::Entry entry{guest::Read32(middle + kind.entry_field)};
    const uint32_t before = kind.steps(last);
    Send(kind.handler, middle, 1);
    Tick();
    EXPECT_EQ(Tasks(), tasks - 1) << kind.name;
    // The release ran, once: the entry no longer names it.
    EXPECT_EQ(entry.cleanup_flag(), game::entries::kNone) << kind.name;
    // The task after the deleted one was still stepped in the same walk.
    EXPECT_EQ(kind.steps(last), before + 1) << kind.name;
    Broadcast(1);
    Tick();
  }
}

TEST_F(FrameworkTest, DrawHandlersDrawInPassTwoOfViewsWithLayerTwenty) {
  for (const Kind& kind : Kinds()) {
    Draws().clear();
    const uint32_t r = kind.make(*this, Owner());
    for (int i = 0; i < 4; ++i) Tick();
    DrawView(1ull << 21);
    EXPECT_TRUE(Draws().empty()) << kind.name;
    DrawView(1ull << 20);
    EXPECT_FALSE(Draws().empty()) << kind.name;
    Send(kind.handler, r, 1);
    Tick();
  }
}

TEST_F(FrameworkTest, CreatorWithoutItsElementBlockGivesBackTheTaskAndEntry) {
  // Only a process's first few refusals are logged.
  harness::InFreshProcess([this] {
    for (const Kind& kind : Kinds()) {
      const uint32_t tasks = Tasks();
      const uint32_t owner = Owner();
      const std::vector<uint32_t> all = FillHeap();
      ASSERT_FALSE(all.empty());
      EXPECT_EQ(kind.make(*this, owner), 0u) << kind.name;
      EXPECT_EQ(Tasks(), tasks) << kind.name;
      EXPECT_NE(harness::LogText().find("no element block"), std::string::npos);
      DrawView(1ull << 20);
      EXPECT_TRUE(Draws().empty()) << kind.name;
      FreeBlocks(all);
      // Every record is still there to take.
      for (uint32_t i = 0; i < kind.pool_size; ++i)
        EXPECT_NE(kind.make(*this, owner), 0u) << kind.name << i;
      Broadcast(1);
      Tick();
    }
  });
}

// The sample rule on its own, with u = 1 and h = 0.5.
class SampleRuleTest : public ObjectsTest {
 protected:
  maths::Vec3 V(float x, float y, float z) {
    return {maths::Real(ctx(), x), maths::Real(ctx(), y), maths::Real(ctx(), z)};
  }
  std::vector<float> Ring(uint32_t ring, int32_t index) {
    const uint32_t at = game::effects::RingEntry(ring, index);
    return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
  }
};

TEST_F(SampleRuleTest, OneSampleAFrameIsTheMidpointOfTheLastAndNewPositions) {
  const uint32_t ring = Data(12 * 3);
  const int32_t next = game::effects::WriteTrailSamples(ctx(), ring, 3, 2, V(100, 100, 100),
                                                        V(2, 4, 6), V(4, 8, 10), 1);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(Ring(ring, 2), (std::vector<float>{3, 6, 8}));
}

TEST_F(SampleRuleTest, TwoSamplesAFrameWeighTheThreePositions) {
  const uint32_t ring = Data(12 * 4);
  const int32_t next =
      game::effects::WriteTrailSamples(ctx(), ring, 4, 1, V(8, 0, 0), V(0, 8, 0), V(0, 0, 8), 2);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(Ring(ring, 1), (std::vector<float>{1, 6, 1}));  // 0.125, 0.75, 0.125
  EXPECT_EQ(Ring(ring, 2), (std::vector<float>{0, 4, 4}));  // 0, 0.5, 0.5
}

TEST_F(SampleRuleTest, AFullRingDrawsFromAfterItsHeadAFillingOneFromOne) {
  struct Case {
    int32_t head, filled, cap, start;
  };
  for (const Case& c : {Case{3, 5, 5, 4}, Case{4, 5, 5, 0}, Case{2, 2, 5, 1}, Case{0, 1, 1, 0}})
    EXPECT_EQ(game::effects::TrailStart(c.head, c.filled, c.cap), c.start) << c.head << c.filled;
}

}  // namespace
}  // namespace objects_test
