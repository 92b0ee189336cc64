// The runner and the per-state driver, with the interpreter replaced by a
// recording fake.
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

GUEST_DECLARE(000B2580);
GUEST_DECLARE(000B2110);
GUEST_DECLARE(000B1E90);
GUEST_DECLARE(000B2080);

namespace nodeprog_test {
namespace {

std::vector<uint32_t> s_runs;
std::vector<uint32_t> s_shape_flags_seen;

}  // namespace
}  // namespace nodeprog_test

// The interpreter, recording which states it ran.
extern "C" void sub_000AEA00(X86Context& c, uint8_t*) {
  using namespace nodeprog_test;
  // Argument 3 is the state index. The first shape's flags are sampled here because the runner
  // changes them again once the states have run.
  const uint32_t instance = guest::Arg(c, 0);
  s_runs.push_back(guest::Arg(c, 3));
  if (const uint32_t set = guest::Read32(instance + 260))
    s_shape_flags_seen.push_back(guest::Read32(guest::Read32(set + 60)));
  guest::Return(c);
}

namespace nodeprog_test {
namespace {

class Runner : public SecondaryTest {
 protected:
  void SetUp() override {
    SecondaryTest::SetUp();
    s_runs.clear();
    s_shape_flags_seen.clear();
    WriteFloats(0x140B78, {1.0f / 65536});
    guest::Write32(caller_ + 4, 1);
    // The bit pattern of 1.0f, which a run is expected to leave at 0x9A74FC.
    guest::Write32(caller_ + 340, 0x3F800000);
  }
  // A seed whose first draw refreshes the jitter (or does not).
  uint32_t SeedFor(bool refresh) {
    for (uint32_t seed = 1;; ++seed) {
      Seed(seed);
      // A draw has 16 bits, so its top four being at most 7 means a draw below 0x8000. Seed 1
      // draws 41 and refreshes; the first seed that does not is 10023, which draws 32769. The
      // search has advanced the seed, so it is set again before returning.
      if (((Draw() >> 12) <= 7) == refresh) {
        Seed(seed);
        return seed;
      }
    }
  }
  void Run() { CallCdecl(sub_000B2580, {instance_, caller_}); }
};

TEST_F(Runner, AFrameWithoutRefreshDrawsOnceAndDrivesEveryRunningState) {
  guest::Write32(State(0) + 4, 0x9);
  guest::Write32(State(2) + 4, 0x9);
  guest::Write32(State(3) + 4, 0x8);  // not running
  guest::Write32(State(2), 1);
  // With option bit 0 set, a refresh would replace this index; without one it must stay 3.
  guest::Write16(State(2) + 88, 3);
  WriteFloats(0x9A74E8, {2, 2, 2});
  // A marker over all eight 16-byte jitter vectors, so that any write to them shows.
  guest::Fill(0x9A7468, 0x55, 128);
  SeedFor(false);
  Run();
  EXPECT_EQ(s_runs, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(Short(State(2), 88), 3);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(guest::Read8(0x9A7468 + i), 0x55) << i;
  // One host draw from the same starting seed must land on the guest's seed word.
  Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), SeedNow());  // one draw
  EXPECT_EQ(guest::Read32(0x9A74F8), caller_);
  EXPECT_EQ(F(0x9A74FC), 1.0f);
}

TEST_F(Runner, RefreshDrawsOnlyForNonZeroScalesInOrder) {
  // The zero y scale must cost no draw, otherwise the later components would come from the wrong
  // values.
  WriteFloats(0x9A74E8, {2, 0, -2});
  guest::Write32(State(1) + 4, 0x9);
  guest::Write32(State(1), 1);
  const uint32_t seed = SeedFor(true);
  Run();
  const uint32_t seed_after = guest::Read32(0x14C1EC);
  Seed(seed);
  // Skips the draw that decided on the refresh. The run makes ten in all: this one, two for each
  // of four vectors, and one for state 1's index.
  Draw();
  for (uint32_t k = 0; k < 4; ++k) {
    // The refresh fills the second group of four vectors, indices 4 to 7.
    const uint32_t v = 0x9A7468 + 64 + 16 * k;
    const float x = static_cast<float>(Draw()) * 2 / 65536;
    // A negative scale gives values from -2 up to but not including 0; a draw of 32768 gives -1
    // here and would give 1 for x.
    const float z = -2 + 2 * (static_cast<float>(Draw()) / 65536);
    EXPECT_FLOAT_EQ(F(v), x) << k;
    EXPECT_EQ(F(v + 4), 0.0f) << k;
    EXPECT_FLOAT_EQ(F(v + 8), z) << k;
  }
  // The top two bits of the last draw pick one of the four vectors just filled, giving an index
  // from 4 to 7.
  EXPECT_EQ(Short(State(1), 88), static_cast<int16_t>(4 + (Draw() >> 14)));
  EXPECT_EQ(seed_after, SeedNow());  // no further draws
}

TEST_F(Runner, ShapesAreOnOnlyDuringTheRun) {
  const uint32_t set = Data(64 + 64 * 2);
  guest::Write32(set + 52, 2);
  guest::Write32(set + 60, set + 64);
  guest::Write32(set + 64, 0x10007);
  // This shape starts without the low two bits and still ends with them: the runner sets them
  // afterwards whatever they were before.
  guest::Write32(set + 128, 0x10004);
  guest::Write32(instance_ + 260, set);
  guest::Write32(State(0) + 4, 0x9);
  Run();
  EXPECT_EQ(s_shape_flags_seen, (std::vector<uint32_t>{0x10004}));
  EXPECT_EQ(guest::Read32(set + 64), 0x10007u);
  EXPECT_EQ(guest::Read32(set + 128), 0x10007u);
}

TEST_F(Runner, DriverRunsThePostStepWithoutAProgram) {
  const uint32_t d = Describe(1, 0x100);  // no secondary step
  // The top byte of the little-endian flag word, so the description's flags become 0x1000100.
  guest::Write8(d + 3, 0x1);
  guest::Write32(Node(1), 1);
  // Bit 0x8 is left out, so the interpreter must not run. Bit 0x2 is expected to be cleared,
  // leaving 0x5.
  guest::Write32(State(1) + 4, 0x1 | 0x4 | 0x2);
  WriteFloats(State(1) + 36, {5, 5, 5, 5});
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 1});
  EXPECT_TRUE(s_runs.empty());
  EXPECT_EQ(Flags(1), 0x5u);
  // The node's world position is stored in the state, and the velocity at +36 is zeroed.
  ExpectVec(State(1) + 68, {1, 2, 3});
  ExpectVec(State(1) + 52, {1, 0, 0, 0});
  ExpectVec(State(1) + 36, {0, 0, 0, 0});
  EXPECT_EQ(guest::Read32(Scene(1) + 20), 0x3800000u);
}

TEST_F(Runner, ReinitialisePosesFromTheProgram) {
  const uint32_t program = Data(16);
  WriteFloats(program + 4, {3.0f});
  // Differs from the fixture's 1.0 so that the factor shows: the program's 3 times 2 gives the y
  // of 6 checked below.
  WriteFloats(0x1419DC, {2.0f});
  WriteFloats(Node(2) + 4, {0, 9, 0});
  WriteFloats(Node(2) + 20, {4, 4, 4, 4});
  guest::Write32(State(2) + 4, 0x2000 | 0x8000 | 0x2000000);
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 2});
  EXPECT_EQ(F(Node(2) + 8), 9.0f);  // pc 0: position y kept
  ExpectVec(Node(2) + 20, {1, 1, 1, 0});
  ExpectVec(State(2) + 68, {2, 4, 6});
  EXPECT_EQ(Flags(2), 0x8000u | 0x2000000);

  guest::Write32(State(2) + 8, program);
  // Bit 0x8 makes this second call reach the interpreter, which is why state 2 appears just once
  // in the recorded runs.
  guest::Write32(State(2) + 4, 0x2000 | 0x2000000 | 0x8);
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 2});
  EXPECT_EQ(F(Node(2) + 8), 6.0f);
  EXPECT_EQ(s_runs, (std::vector<uint32_t>{2}));
  EXPECT_EQ(guest::Read32(Node(2)), 0x1C0u);
}

TEST_F(Runner, SettleWaitsForTheLinkedState) {
  guest::WriteF64(0x148EF0, 0.01);
  WriteFloats(0x960E80, {1, 0, 0, 0});
  for (uint32_t i : {1u, 3u}) {
    guest::Write32(Node(i), 1);
    guest::Write32(State(i) + 4, 0x1008);
    // An offset of 0.004 is already below the 0.01 limit, so only the link can hold state 1 back.
    WriteFloats(Node(i) + 36, {1, 0.004f, 0, 0});
  }
  // Links state 1 to state 3, whose 0x1000 flag must clear first.
  guest::Write16(State(1) + 106, 3);
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 1});
  EXPECT_TRUE(Flags(1) & 0x1000);  // state 3 still settling
  // One call closes a quarter of the gap to the target orientation: 0.004 becomes 0.003.
  EXPECT_FLOAT_EQ(F(Node(1) + 40), 0.003f);
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 3});
  EXPECT_FALSE(Flags(3) & 0x1000);
  CallCdecl(sub_000B2110, {instance_, States(), nodes_, 1});
  EXPECT_FALSE(Flags(1) & 0x1000);
  EXPECT_TRUE(s_runs.empty());
}

TEST_F(Runner, FixedPoseAndTransformRefresh) {
  // Built by hand because Describe would set the state's pointer and flags itself, and the flags
  // checked below must come from the call.
  const uint32_t d = Data(48);
  guest::Fill(d, 0, 48);
  guest::Write32(d, 1);
  WriteFloats(d + 16, {0.5f});
  WriteFloats(d + 36, {5, 7});
  CallCdecl(sub_000B1E90, {instance_, d, 2, 1});
  EXPECT_EQ(Flags(2), 0x17u);
  EXPECT_EQ(guest::Read32(State(2)), 1u);
  EXPECT_EQ(guest::Read32(Node(2)), 1u);
  ExpectVec(State(2) + 52, {0, 0, 5, 7});

  const uint32_t parent = Data(160);
  guest::Write32(Scene(0) + 12, parent);
  guest::Write32(Node(1) + 168, 0);
  // A stale parent, to show that a node without a SceneNode gets its parent cleared rather than
  // left alone.
  guest::Write32(State(1) + 80, 0xDEAD);
  guest::Write32(instance_ + 260, 0x1234);
  CallCdecl(sub_000B2080, {instance_});
  EXPECT_EQ(guest::Read32(State(0) + 80), parent);
  EXPECT_EQ(guest::Read32(State(1) + 80), 0u);
  EXPECT_EQ(guest::Read32(instance_ + 260), 0u);
}

}  // namespace
}  // namespace nodeprog_test
