// Strand clouds: their creator, the steady travel along a chain with its
// samples, the fade, stream mode, events, the refused and failed clouds,
// and the release.
#include <limits>

#include "game/script/objscript/records.h"
#include "game/tasks/task_ring.h"
#include "tests/game-body-effects/clouds_fixture.h"

GUEST_DECLARE(000AA9C0);  // strand cloud handler

namespace body_test {
namespace {

namespace sc = game::effects::strand_cloud;
using game::script::objscript::Take;

class StrandCloudTest : public CloudsTest {
 protected:
  void SetUp() override {
    CloudsTest::SetUp();
    // Three parts 10 apart on x: two segments of length 10; radius 1 each.
    for (uint32_t p = 1; p <= 3; ++p) {
      PartMatrices()[p] = Matrix(10.0f * static_cast<float>(p - 1), 0, 0);
      WriteFloats(sc::kPartRadiusTable + 4 * p, {1.0f});
    }
    WriteFloats(sc::kScalesB, {1.0f, 1.0f, 1.0f, 1.0f});
    owner_ = Owner(3, 0x5000);
    guest::Write32(owner_ + 216, 0x7700);
    parts_ = Alloc(16);
    for (const uint16_t v : {3, 1, 2, 3, 0}) guest::Write16(parts_ + 2 * parts_count_++, v);
  }

  // A steady cloud (speed 3, spacing 2) of `strands` strands.
  uint32_t Cloud(uint32_t flags = 0x40004, int32_t strands = 1, int16_t capacity = 16) {
    const uint32_t c = CallCdecl(sub_000AB160, {owner_, 0x1234, 3, static_cast<uint32_t>(strands),
                                                static_cast<uint32_t>(capacity)});
    EXPECT_NE(c, 0u);
    guest::Write32(c + sc::kFlags, flags);
    guest::Write32(c + sc::kPartList, parts_);
    WriteFloats(c + sc::kSpeed, {3.0f});
    WriteFloats(c + sc::kSpacing, {2.0f});
    guest::Write16(c + sc::kFadeFrames, 4);
    return c;
  }
  static std::vector<uint32_t> Strands(uint32_t cloud) {
    std::vector<uint32_t> out;
    ob::ForEachBackward(cloud + sc::kStrandList,
                        [&](uint32_t node) { out.push_back(guest::Read32(node)); });
    return out;
  }
  static int Alive(uint32_t cloud) {
    int n = 0;
    for (const uint32_t s : Strands(cloud)) n += S16(s + sc::kAlive) != 0;
    return n;
  }
  struct Sample {
    int16_t segment;
    float distance;
    bool operator==(const Sample&) const = default;
  };
  static std::vector<Sample> Samples(uint32_t s) {
    std::vector<Sample> out;
    for (int32_t i = 0; i < S16(s + sc::kSamplesInUse); ++i)
      out.push_back({S16(guest::Read32(s + sc::kSampleSegments) + 2 * static_cast<uint32_t>(i)),
                     F(guest::Read32(s + sc::kSampleDistances) + 4 * static_cast<uint32_t>(i))});
    return out;
  }

  uint32_t owner_ = 0, parts_ = 0, parts_count_ = 0;
};

TEST_F(StrandCloudTest, CreatorTakesWhatStrandsThereAre) {
  for (int i = 0; i < 117; ++i) ASSERT_NE(Take(sc::kStrandPool), 0u);
  const uint32_t tasks = Tasks();
  const uint32_t c = CallCdecl(sub_000AB160, {owner_, 0x1234, 3, 5, 12});
  ASSERT_NE(c, 0u);
  EXPECT_EQ(S16(c + sc::kStrands), 3);
  EXPECT_EQ(Strands(c).size(), 3u);
  EXPECT_EQ(FreeBlocks(sc::kStrandPool), 0u);
  EXPECT_EQ(guest::Read32(c + sc::kEventTarget), 4u);
  EXPECT_EQ(guest::Read32(c + sc::kTextureHolder), 0x1234u);
  EXPECT_EQ(
      (std::vector<int16_t>{S16(c + sc::kParts), S16(c + sc::kCapacity), S16(c + sc::kFadeFrames)}),
      (std::vector<int16_t>{3, 12, 12}));
  EXPECT_EQ(guest::Read32(c + sc::kStreamFrames), 0xFFFFFFFFu);
  EXPECT_EQ(Tasks(), tasks + 1);
  // No strand left, or none asked for: nothing of the cloud survives.
  const uint32_t free_tasks = FreeBlocks(sc::kPool);
  EXPECT_EQ(CallCdecl(sub_000AB160, {owner_, 0x1234, 3, 5, 12}), 0u);
  EXPECT_EQ(CallCdecl(sub_000AB160, {owner_, 0x1234, 3, 0, 12}), 0u);
  EXPECT_EQ(FreeBlocks(sc::kPool), free_tasks);
  EXPECT_EQ(Tasks(), tasks + 1);
}

TEST_F(StrandCloudTest, CreatorRefusesAChainItCannotStep) {
  const uint32_t tasks = Tasks(), strands = FreeBlocks(sc::kStrandPool);
  EXPECT_EQ(CallCdecl(sub_000AB160, {owner_, 0x1234, 3, 2, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000AB160, {owner_, 0x1234, 1, 2, 8}), 0u);
  EXPECT_EQ(Tasks(), tasks);
  EXPECT_EQ(FreeBlocks(sc::kStrandPool), strands);
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("fewer than two parts"));
}

TEST_F(StrandCloudTest, SteadyStrandWalksTheChainLeavingSamplesOneSpacingApart) {
  const uint32_t c = Cloud();
  Tick();  // start
  ASSERT_EQ(State(c), 1);
  const uint32_t s = Strands(c)[0];
  EXPECT_EQ(F(s + sc::kStrandSpeed), 3.0f);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"part(0,7700,1)", "part(0,7700,2)", "part(0,7700,3)"}));
  struct Frame {
    int32_t segment;
    float distance, carry;
  };
  const Frame frames[] = {{0, 3, 1}, {0, 6, 2}, {0, 9, 1}, {1, 2, 2},
                          {1, 5, 1}, {1, 8, 2}, {1, 10, 1}};
  for (const Frame& f : frames) {
    Tick();
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(s + sc::kSegment)), f.segment);
    EXPECT_EQ(F(s + sc::kDistance), f.distance);
    EXPECT_EQ(F(s + sc::kCarry), f.carry);
  }
  EXPECT_EQ(S16(s + sc::kStrandState), sc::kArrived);
  // A sample on a segment's very end stays on that segment.
  EXPECT_EQ(Samples(s), (std::vector<Sample>{{0, 0},
                                             {0, 2},
                                             {0, 4},
                                             {0, 6},
                                             {0, 8},
                                             {0, 10},
                                             {1, 2},
                                             {1, 4},
                                             {1, 6},
                                             {1, 8},
                                             {1, 10}}));
  // Fade frames 4: 0.75, 0.5, 0.25, 0 (still alive), -0.25 (dead).
  for (const float alpha : {0.75f, 0.5f, 0.25f, 0.0f, -0.25f}) {
    EXPECT_EQ(S16(s + sc::kAlive), 1) << alpha;
    Tick();
    EXPECT_EQ(F(s + sc::kAlpha), alpha);
  }
  EXPECT_EQ(S16(s + sc::kAlive), 0);
  const uint32_t tasks = Tasks();
  Tick();  // no strand alive: 240
  EXPECT_EQ(State(c), 240);
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

// A step past its segment walks on until a segment is at least as long as
// what is left of the step: one whose length is not a number never is, so
// the strand walks on to the chain's end and arrives.
TEST_F(StrandCloudTest, ASegmentWithoutALengthEndsTheWalk) {
  PartMatrices()[2] = Matrix(2, 0, 0);
  PartMatrices()[3] = Matrix(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  const uint32_t c = Cloud();
  Tick();  // start
  const uint32_t s = Strands(c)[0];
  Tick();  // a step of 3 over the first segment's 2
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(s + sc::kSegment)), 1);
  EXPECT_EQ(S16(s + sc::kStrandState), sc::kArrived);
}

TEST_F(StrandCloudTest, StreamRestartsOneDeadStrandAPeriod) {
  struct Case {
    int16_t period;
    std::vector<int> alive;
  };
  for (const Case& k : {Case{0, {1, 2, 3, 3}}, Case{3, {0, 0, 0, 1, 1, 1, 1, 2}}}) {
    const uint32_t c = Cloud(0x10004, 3);
    WriteFloats(c + sc::kSpeed, {0.01f});
    guest::Write16(c + sc::kPeriod, static_cast<uint16_t>(k.period));
    guest::Write32(c + sc::kStreamFrames, 0);
    Tick();
    EXPECT_EQ(Alive(c), 0);
    std::vector<int> alive;
    for (size_t i = 0; i < k.alive.size(); ++i) {
      Tick();
      alive.push_back(Alive(c));
    }
    EXPECT_EQ(alive, k.alive) << k.period;
    EXPECT_EQ(State(c), 1);  // stream frames 0: never ends
    Broadcast(1);
    Tick();
  }
}

TEST_F(StrandCloudTest, StreamFramesAndItsEventDrainWhileEndAllDestroys) {
  const uint32_t c = Cloud(0x10004, 2);
  guest::Write32(c + sc::kStreamFrames, 2);
  Tick();
  Tick();
  EXPECT_EQ(State(c), 1);
  Tick();
  EXPECT_EQ(State(c), 2);

  const uint32_t d = Cloud(0x10004, 2);
  guest::Write32(d + sc::kDrainEvent, 77);
  Tick();
  guest::Write32(tasks::kConsumedCounter, 0);
  Event(4, 78);
  EXPECT_EQ(CallCdecl(sub_000AA9C0, {d, 0x800}), 0u);
  Event(4, 77);
  EXPECT_EQ(CallCdecl(sub_000AA9C0, {d, 0x800}), 1u);
  EXPECT_EQ(State(d), 2);
  EXPECT_EQ(guest::Read32(tasks::kConsumedCounter), 1u);
  Event(9, 1001);
  EXPECT_EQ(CallCdecl(sub_000AA9C0, {d, 0x800}), 1u);
  EXPECT_EQ(State(d), ob::kDestroy);
  EXPECT_EQ(guest::Read32(tasks::kConsumedCounter), 2u);
}

TEST_F(StrandCloudTest, ReleaseGivesBackStrandsBlockAndTask) {
  const uint32_t strands = FreeBlocks(sc::kStrandPool), clouds = FreeBlocks(sc::kPool),
                 blocks = HeapBlocksUsed(), tasks = Tasks();
  const uint32_t c = Cloud(0x40004, 4);
  Tick();
  EXPECT_NE(guest::Read32(c + sc::kBlock), 0u);
  EXPECT_EQ(HeapBlocksUsed(), blocks + 1);
  Broadcast(1);
  Tick();
  EXPECT_EQ(FreeBlocks(sc::kStrandPool), strands);
  EXPECT_EQ(FreeBlocks(sc::kPool), clouds);
  EXPECT_EQ(HeapBlocksUsed(), blocks);
  EXPECT_EQ(Tasks(), tasks);
}

// A part list shorter than the chain, or no heap block: the cloud ends.
TEST_F(StrandCloudTest, ShortPartListOrNoBlockEndsTheCloud) {
  const uint32_t strands = FreeBlocks(sc::kStrandPool), tasks = Tasks();
  guest::Write16(parts_ + 6, 0);
  const uint32_t c = Cloud();
  Tick();
  EXPECT_EQ(State(c), ob::kDestroy);
  Tick();
  EXPECT_EQ(Tasks(), tasks);

  guest::Write16(parts_ + 6, 3);
  const uint32_t d = CallCdecl(sub_000AB160, {owner_, 0x1234, 3, 100, 32000});
  guest::Write32(d + sc::kFlags, 4);
  guest::Write32(d + sc::kPartList, parts_);
  Tick();
  EXPECT_EQ(State(d), ob::kDestroy);
  EXPECT_EQ(guest::Read32(d + sc::kBlock), 0u);
  EXPECT_EQ(F(Strands(d)[0] + sc::kStrandSpeed), 0.0f);
  Tick();
  EXPECT_EQ(Tasks(), tasks);
  EXPECT_EQ(FreeBlocks(sc::kStrandPool), strands);
}

// The model comes from the form the owner's reset word names, which the
// powered reaction sets without switching the form: form 3's model, else
// form 1's, and a fighter may have neither. Such a cloud ends at its start
// without looking a part up; with form 1's model it starts on that one.
TEST_F(StrandCloudTest, AnOwnerWithNoModelForItsFormEndsTheCloud) {
  constexpr uint32_t kPoweredForm = 8, kForm1Model = 120, kForm3Model = 216;
  const uint32_t strands = FreeBlocks(sc::kStrandPool), tasks = Tasks();
  const uint32_t blocks = HeapBlocksUsed();
  guest::Write32(owner_ + sc::kOwnerForm, kPoweredForm);
  guest::Write32(owner_ + kForm3Model, 0);
  const uint32_t c = Cloud();
  Tick();
  EXPECT_EQ(State(c), ob::kDestroy);
  EXPECT_TRUE(Calls().empty()) << Calls().front();
  // The game's own forms allow it: information, not an error.
  EXPECT_THAT(harness::LogText(),
              testing::HasSubstr("] effects: no strand cloud made: the owner's form has no model"));
  EXPECT_THAT(harness::LogText(),
              testing::Not(testing::HasSubstr(
                  "error: effects: no strand cloud made: the owner's form has no model")));
  Tick();
  EXPECT_EQ(Tasks(), tasks);
  EXPECT_EQ(FreeBlocks(sc::kStrandPool), strands);
  EXPECT_EQ(HeapBlocksUsed(), blocks);

  guest::Write32(owner_ + kForm1Model, 0x7800);
  const uint32_t d = Cloud();
  Tick();
  EXPECT_EQ(State(d), 1);
  EXPECT_EQ(guest::Read32(d + sc::kModel), 0x7800u);
}

TEST_F(StrandCloudTest, PausedOnlyStartAndEndRun) {
  const uint32_t a = Cloud(), b = Cloud();
  Pause(true);
  Tick();
  EXPECT_EQ(State(a), 1);
  const uint32_t s = Strands(a)[0];
  Tick();
  EXPECT_EQ(F(s + sc::kDistance), 0.0f);
  const uint32_t tasks = Tasks();
  CallCdecl(sub_000AA9C0, {b, 1});
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
  Pause(false);
  // A changed model fades the cloud out unless it is not checked.
  guest::Write32(a + sc::kFlags, 0x40000);
  guest::Write32(owner_ + game::actors::kActorInstance, 0x5001);
  guest::Write32(a + sc::kModel, 0x5000);
  Tick();
  EXPECT_EQ(State(a), ob::kDestroy);
}

}  // namespace
}  // namespace body_test
