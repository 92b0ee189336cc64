// The timed steps: countdown, accumulate-and-test, blends and poses.
#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

// Checks the small arithmetic steps that move values over time: a countdown, a sum that reports
// its limit, linear blends, and poses copied or approached. A routine's answer comes back as a
// return value, in guest memory, or both. The inputs are chosen so that the results are exact in a
// float and can be compared for equality.
GUEST_DECLARE(000ABD00);
GUEST_DECLARE(000ABDF0);
GUEST_DECLARE(000AC1C0);
GUEST_DECLARE(000AC270);
GUEST_DECLARE(000AC4B0);
GUEST_DECLARE(000AC510);

namespace nodeprog_test {
namespace {

using StepHelpers = NodeProgTest;

TEST_F(StepHelpers, CountdownGivesTheReciprocalOfTheTimeLeft) {
  const uint32_t counter = Data(4), out = Data(4);
  // The time left is counter minus decrement: 3 - 1 = 2 gives an out of 1/2 and result 0. At zero
  // or below, as with 0.5 - 1, the counter is held at 0, out is 0 instead of a division by zero,
  // and the result is 1.
  struct Case {
    float counter, decrement;
    uint32_t result;
    float counter_after, out_after;
  } cases[] = {
      {1, 1, 1, 0, 0},
      {3, 1, 0, 2, 0.5f},
      {0.5f, 1, 1, 0, 0},
      {4, 0, 0, 4, 0.25f},
  };
  for (const Case& c : cases) {
    WriteFloats(counter, {c.counter});
    // 99 is no expected answer, so an out left unwritten shows up.
    WriteFloats(out, {99});
    EXPECT_EQ(CallCdecl(sub_000ABD00, {counter, guest::F(c.decrement), out}), c.result);
    EXPECT_EQ(F(counter), c.counter_after) << c.counter;
    EXPECT_EQ(F(out), c.out_after) << c.counter;
  }
}

TEST_F(StepHelpers, AccumulateReportsReachingTheLimitOrAZeroStep) {
  const uint32_t value = Data(4);
  // A step of 0 reports 1 though 3 is far from 10, and 8 + 2 reports 1 on reaching the limit. A
  // negative step moves away, 5 to 4, and reports 0.
  struct Case {
    float limit, step, value;
    uint32_t result;
    float after;
  } cases[] = {
      {10, 0, 3, 1, 3},
      {10, 2, 8, 1, 10},
      {10, 2, 5, 0, 7},
      {10, -1, 5, 0, 4},
  };
  for (const Case& c : cases) {
    WriteFloats(value, {c.value});
    EXPECT_EQ(CallCdecl(sub_000ABDF0, {guest::F(c.limit), guest::F(c.step), value}), c.result);
    EXPECT_EQ(F(value), c.after);
  }
}

TEST_F(StepHelpers, BlendsWriteThreeOrFourFloats) {
  const uint32_t a = Data(16), b = Data(16), out = Data(16);
  WriteFloats(a, {0, 10, -4, 1});
  WriteFloats(b, {4, 20, 4, 3});
  WriteFloats(out, {0, 0, 0, 99});
  // The result is a + (b - a) x t, so 10 + 10 x 0.25 = 12.5. This routine must leave the fourth
  // float, preset to 99, alone.
  CallCdecl(sub_000AC1C0, {a, b, guest::F(0.25f), out});
  EXPECT_EQ(F(out), 1.0f);
  EXPECT_EQ(F(out + 4), 12.5f);
  EXPECT_EQ(F(out + 8), -2.0f);
  EXPECT_EQ(F(out + 12), 99.0f);
  CallCdecl(sub_000AC270, {a, b, guest::F(1.0f), a});  // out may be a
  EXPECT_EQ(F(a + 12), 3.0f);
  EXPECT_EQ(F(a + 4), 20.0f);
}

TEST_F(StepHelpers, PosesAreTakenOrApproached) {
  MakeInstance(1);
  const uint32_t record = Data(48), node = Node(0);
  // The record runs orientation, position, scale, while the node keeps position, scale,
  // orientation, so one straight copy of 48 bytes would mix them up.
  WriteFloats(record, {0, 1, 0, 8, 2, 4, 6, 1, 3, 3, 3, 0});
  WriteFloats(node + 4, {0, 0, 0, 1});  // position
  WriteFloats(node + 20, {1, 1, 1, 0});
  WriteFloats(node + 36, {1, 0, 0, 0});

  // A divisor of 2 covers half the distance in all twelve floats. The orientation is not brought
  // back to unit length: (1, 0, 0) toward (0, 1, 0) gives (0.5, 0.5, 0).
  CallCdecl(sub_000AC510, {node, record, guest::F(2.0f)});
  const float half[] = {1, 2, 3, 1, 2, 2, 2, 0, 0.5f, 0.5f, 0, 4};  // position, scale, orientation
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(F(node + 4 + 4 * k), half[k]) << k;
  EXPECT_EQ(guest::Read32(node), 0x1C0u);

  CallCdecl(sub_000AC510, {node, record, guest::F(0.0f)});  // taken as 1: the pose itself
  const float whole[] = {2, 4, 6, 1, 3, 3, 3, 0, 0, 1, 0, 8};
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(F(node + 4 + 4 * k), whole[k]) << k;

  WriteFloats(node + 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A bit already in the word, to show that 0x1C0 is added to it and does not replace it.
  guest::Write32(node, 1);
  CallCdecl(sub_000AC4B0, {node, record});
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(F(node + 4 + 4 * k), whole[k]) << k;
  EXPECT_EQ(guest::Read32(node), 0x1C1u);
}

}  // namespace
}  // namespace nodeprog_test
