// Value nodes: creation from templates, the clock of an update (restart,
// step, wrap, finish) with its counters, silent nodes, and freeing.
#include <cmath>

#include "runtime/hle/crt/float_remainder.h"
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Drives the clock of value nodes. Node() creates one idle, Restart() sets its time and lets it
// run, and each Update() steps it, passes track values to kRecorder and adds to the global running
// and finished counters. The first update after a restart does not step, so tests that count steps
// from 1 call Update once beforehand. sub_00011030 zeroes the counters, and __imp__sub_000119C0
// frees the node at the end of a test.
class ValueNodes : public AnimationTest {
 protected:
  uint32_t Node(uint32_t flags, float end, uint32_t tracks = 0, uint32_t key = 0) {
    return CallCdecl(sub_00011900, {NodeTemplate(flags, end, tracks, key)});
  }
  void Restart(uint32_t node, float t) { CallCdecl(sub_00011070, {node, guest::F(t)}); }
  void Update(uint32_t node) { CallCdecl(sub_000110D0, {node, 0xC0, kRecorder}); }
  static float Time(uint32_t node) { return guest::ReadF32(node + values::kNodeTime); }
  static uint32_t Flags(uint32_t node) { return guest::Read32(node + values::kNodeFlags); }
  static uint32_t Running() { return guest::Read32(values::kNodesRunning); }
  static uint32_t Finished() { return guest::Read32(values::kNodesFinished); }
  // A track template whose stream holds the value v for 100 frames.
  uint32_t Holding(float v) {
    // The value is stored twice, then the frame count: 1 + 4 + 4 + 1 = 10 bytes in all. The size
    // is taken from the vector.
    std::vector<uint8_t> s = {0x11};
    for (int i = 0; i < 2; ++i) {
      const auto b = Bytes(v);
      s.insert(s.end(), b.begin(), b.end());
    }
    s.push_back(100);
    return TrackTemplate(Stream(s), static_cast<uint32_t>(s.size()));
  }
};

TEST_F(ValueNodes, CreationTakesOnlyLoopAndSilentAndStartsIdle) {
  const uint32_t n = Node(0xFFFFFFFF, 10, Holding(1));
  // Every flag bit was requested, but three come out: loop, silent and the idle bit that creation
  // sets itself.
  EXPECT_EQ(Flags(n), 0x70000000u);
  EXPECT_EQ(guest::ReadF32(n + values::kEnd), 10.0f);
  EXPECT_EQ(guest::ReadF32(n + values::kStep), 1.0f);
  EXPECT_EQ(guest::ReadF32(n + values::kLoopStart), 0.0f);
  EXPECT_NE(guest::Read32(n + values::kTracks), 0u);
  // Idle: an update does nothing and counts nothing.
  CallCdecl(sub_00011030);
  Update(n);
  EXPECT_THAT(Emits(), IsEmpty());
  EXPECT_EQ(Running() + Finished(), 0u);
  CallCdecl(__imp__sub_000119C0, {n});
  // Null nodes and templates are ignored.
  EXPECT_EQ(CallCdecl(sub_00011900, {0}), 0u);
  Update(0);
  Restart(0, 1);
  CallCdecl(__imp__sub_000119C0, {0});
}

TEST_F(ValueNodes, HeldObjectIsCountedOrMadeFromItsTemplateAndReleasedWithTheNode) {
  // Found in the id table: one more reference.
  const uint32_t known = NewNode();
  const uint32_t key = Template();
  CallCdecl(sub_000167D0, {0, key, known});
  const uint32_t a = Node(0, 5, 0, key);
  EXPECT_EQ(guest::Read32(a + values::kHeld), known);
  EXPECT_EQ(guest::Read16(known + kRefs), 1);
  CallCdecl(__imp__sub_000119C0, {a});
  // The object existed before the value node, so only the added reference goes; the test still
  // owns known and hands it to sub_000174E0 at the end. An object made for the value node is
  // deleted with it.
  EXPECT_EQ(guest::Read16(known + kRefs), 0);
  EXPECT_FALSE(Deleted(known));

  // Not found: a new node from the template, destroyed with the value node.
  const uint32_t other = Template();
  const uint32_t b = Node(0, 5, 0, other);
  const uint32_t made = guest::Read32(b + values::kHeld);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(guest::Read32(made + kTemplate), other);
  CallCdecl(__imp__sub_000119C0, {b});
  EXPECT_TRUE(Deleted(made));
  CallCdecl(sub_000174E0, {known});
}

TEST_F(ValueNodes, FirstUpdateAfterARestartDoesNotStep) {
  const uint32_t n = Node(0, 100, Holding(3));
  Restart(n, 2.5f);
  EXPECT_EQ(Flags(n), values::kRestarted);
  Update(n);
  EXPECT_EQ(Time(n), 2.5f);
  EXPECT_EQ(Flags(n), 0u);
  const uint32_t track = guest::Read32(n + values::kTracks);
  EXPECT_EQ(guest::ReadF32(track + values::kTime), 2.5f);  // advanced by 0
  Update(n);
  EXPECT_EQ(Time(n), 3.5f);
  EXPECT_EQ(guest::ReadF32(track + values::kTime), 3.5f);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 3.0f}, Emitted{0xC0, 7, 3.0f}));
  CallCdecl(__imp__sub_000119C0, {n});
}

TEST_F(ValueNodes, NodeFinishesOnceInTheUpdateThatReachesItsEnd) {
  const uint32_t n = Node(0, 10, Holding(1));
  Restart(n, 0);
  Update(n);  // the restart's update
  for (int i = 1; i <= 12; ++i) {
    // The counters add up over updates, so they are zeroed before each one to show that update
    // alone. The finish is reported in update 10 only; afterwards the idle node is counted
    // nowhere.
    CallCdecl(sub_00011030);
    Update(n);
    SCOPED_TRACE(i);
    if (i < 10) {
      EXPECT_EQ(Running(), 1u);
      EXPECT_EQ(Finished(), 0u);
    } else if (i == 10) {
      EXPECT_EQ(Running(), 0u);
      EXPECT_EQ(Finished(), 1u);
      EXPECT_EQ(Flags(n) & values::kIdle, values::kIdle);
    } else {
      EXPECT_EQ(Running() + Finished(), 0u);
    }
  }
  EXPECT_EQ(Time(n), 10.0f);
  // The finish pass left the tracks idle.
  EXPECT_EQ(guest::Read8(guest::Read32(n + values::kTracks) + values::kState) & 0x0F, 0);
  CallCdecl(__imp__sub_000119C0, {n});
}

TEST_F(ValueNodes, LoopWrapsByTheRemainderAndRestartsItsTracks) {
  const uint32_t n = Node(values::kLoop, 10, Holding(1));
  guest::WriteF32(n + values::kLoopStart, 2);
  guest::WriteF32(n + values::kStep, 3);
  Restart(n, 9);
  Update(n);
  // Drops the entry of the restart's update, so that a wrap which emitted twice would be noticed
  // below.
  Emits().clear();
  Update(n);  // 9 + 3 = 12: 2 + fmod(10, 8) = 4
  EXPECT_EQ(Time(n), 4.0f);
  EXPECT_EQ(Flags(n), values::kLoop | values::kWrapped);
  const uint32_t track = guest::Read32(n + values::kTracks);
  EXPECT_EQ(guest::ReadF32(track + values::kTime), 4.0f);  // restarted at 4, advanced by 0
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 1.0f}));
  Update(n);
  EXPECT_EQ(Time(n), 7.0f);
  EXPECT_EQ(Flags(n), values::kLoop);  // wrapped for that update only
  CallCdecl(__imp__sub_000119C0, {n});
}

TEST_F(ValueNodes, LoopWithoutRoomSticksAtItsEnd) {
  const uint32_t n = Node(values::kLoop, 4);
  guest::WriteF32(n + values::kLoopStart, 4);
  Restart(n, 0);
  Update(n);
  for (int i = 1; i <= 6; ++i) {
    Update(n);
    // Time reaches 4 at i = 4, which is not yet past the end. From i = 5 each step goes to 5 and
    // wraps back, and with start and end equal there is no length to take a remainder by.
    EXPECT_EQ(Flags(n) & values::kWrapped, i >= 5 ? values::kWrapped : 0u) << i;
  }
  EXPECT_EQ(Time(n), 4.0f);
  EXPECT_EQ(Flags(n) & values::kIdle, 0u);
  CallCdecl(__imp__sub_000119C0, {n});
}

TEST_F(ValueNodes, SilentNodeSpeaksOnlyThroughItsFinishPass) {
  // The track is in the hold shape (mode 6) with its value applied.
  const uint32_t n = Node(values::kSilent, 3, Holding(2));
  Restart(n, 0);
  for (int i = 0; i < 3; ++i) Update(n);  // times 0, 1, 2
  EXPECT_THAT(Emits(), IsEmpty());
  const uint32_t track = guest::Read32(n + values::kTracks);
  // The hold state is written into the live track after three quiet updates, so the one value that
  // follows can come only from the finish.
  guest::Write8(track + values::kMode, 6);
  guest::Write8(track + values::kState, 0x85);
  Update(n);  // reaches 3: the finish pass hands over the real callback
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 2.0f}));
  EXPECT_EQ(Flags(n) & values::kIdle, values::kIdle);
  CallCdecl(__imp__sub_000119C0, {n});
}

TEST_F(ValueNodes, FloatRemainderKeepsTheSignOfTheDividend) {
  struct Case {
    double x, y;
  };
  for (const Case c : {Case{10, 8}, Case{-10, 8}, Case{10, -8}, Case{7.5, 2}}) {
    // The divisor goes on top of the stack and one of the two values is popped, so the top index
    // moves up by one, modulo 8. The remainder of -10 by 8 is -2, and that of 10 by -8 is 2.
    x87::Push(ctx(), c.x);
    x87::Push(ctx(), c.y);
    const uint8_t top = ctx().fpu_top;
    CallCdecl(sub_000E3496);
    EXPECT_EQ(ctx().fpu_top, (top + 1) & 7);
    EXPECT_EQ(x87::Pop(ctx()), std::fmod(c.x, c.y));
  }
  x87::Push(ctx(), 3);
  x87::Push(ctx(), 0);
  CallCdecl(sub_000E3496);
  EXPECT_TRUE(std::isnan(x87::Pop(ctx())));
}

// A wrap's time is rounded as the precision control in force says; the
// remainder itself is exact.
class ValueNodePrecision : public ValueNodes, public testing::WithParamInterface<uint16_t> {};

TEST_P(ValueNodePrecision, WrappedTimeFollowsThePrecisionControl) {
  ctx().fpu_control = GetParam();
  // 0.65 + 0.7 passes the end 1.3 by 0.05, so the time wraps to about 0.35. None of these decimals
  // is exact in binary, which is what lets the two precisions differ.
  const float start = 0.3f, end = 1.3f, step = 0.7f, from = 0.65f;
  const uint32_t n = Node(values::kLoop, end);
  guest::WriteF32(n + values::kLoopStart, start);
  guest::WriteF32(n + values::kStep, step);
  Restart(n, from);
  Update(n);
  Update(n);
  const float time = from + step;  // 1.35: one store, the same in both precisions
  float expected;
  if (GetParam() == kSinglePrecision) {
    // In single precision both differences are rounded to float before the remainder is taken, and
    // the remainder again before the sum.
    const float r = static_cast<float>(
        std::fmod(static_cast<double>(time - start), static_cast<double>(end - start)));
    expected = start + r;
  } else {
    const double r = std::fmod(static_cast<double>(time) - static_cast<double>(start),
                               static_cast<double>(end) - static_cast<double>(start));
    // Here the first rounding to float is the final store.
    expected = static_cast<float>(static_cast<double>(start) + r);
  }
  // Compared exactly, because a tolerance would hide the small difference between the precisions.
  EXPECT_EQ(Time(n), expected);
  CallCdecl(__imp__sub_000119C0, {n});
}

INSTANTIATE_TEST_SUITE_P(Precision, ValueNodePrecision,
                         testing::Values(kSinglePrecision, kDoublePrecision));

}  // namespace
}  // namespace scene_test
