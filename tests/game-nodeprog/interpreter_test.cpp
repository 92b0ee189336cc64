// The node-program run loop and its vector, scale and random cases, with
// the image's op table written by the test.
#include <cmath>
#include <map>

#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

GUEST_DECLARE(000AEA00);

namespace nodeprog_test {
namespace {

// Case positions in the image's 39-entry table, in the table's order.
constexpr uint32_t kBodies[39] = {
    0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939, 0xAFC7D, 0xAFF83, 0xB0029,
    0xB0319, 0xB04EF, 0xB06C7, 0xB08BD, 0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3,
    0xB11EA, 0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7, 0xB16E9, 0xB170D,
    0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E, 0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24};

// The ops the tests use and the case bodies they name.
const std::map<uint8_t, uint32_t> kOps = {
    {0x01, 0xAED23}, {0x02, 0xAEC7A}, {0x10, 0xB08BD}, {0x11, 0xB0961}, {0x12, 0xB0A2E},
    {0x13, 0xB0AA9}, {0x15, 0xB06C7}, {0x17, 0xB11EA}, {0x41, 0xB15E8}, {0x81, 0xB16C7},
    {0x82, 0xB16E9}, {0x83, 0xB170D}, {0x84, 0xB1731}, {0x85, 0xB179B}, {0xC1, 0xB1CE8},
    {0x20, 0xAF47C}, {0x21, 0xAF68D}, {0x22, 0xB0319}, {0x23, 0xB04EF}, {0x24, 0xB0029},
    {0x30, 0xB0C69}, {0x31, 0xB129E}, {0x32, 0xB0DD3}, {0x40, 0xAED60}, {0x42, 0xAF939},
    {0x43, 0xAF1A5}, {0x44, 0xB14CB}, {0x86, 0xB1877},
};

class Interpreter : public SecondaryTest {
 protected:
  void SetUp() override {
    SecondaryTest::SetUp();
    // The image lists the bodies in reverse order: positions are read, not
    // assumed.
    for (uint32_t i = 0; i < 39; ++i) guest::Write32(0xB1D30 + 4 * i, kBodies[38 - i]);
    for (uint32_t op = 1; op <= 195; ++op) guest::Write8(0xB1DCB + op, 0);  // the end
    for (const auto& [op, body] : kOps)
      for (uint32_t i = 0; i < 39; ++i)
        if (kBodies[38 - i] == body) guest::Write8(0xB1DCB + op, static_cast<uint8_t>(i));
    WriteFloats(0x141AA0, {1.0f});  // VS
    WriteFloats(0x14125C, {1.0f});  // K3
    WriteFloats(0x140AA8, {3.0f});
    WriteFloats(0x140B78, {1.0f / 65536});
    SinglePrecision(true);
    program_ = Data(16 * 16);
    cursor_ = program_;
    guest::Write32(State(1) + 8, program_);
  }
  void Op(uint8_t op, int16_t target, float a = 0, float b = 0, float c = 0, uint8_t mode = 0) {
    guest::Write8(cursor_, op);
    guest::Write8(cursor_ + 1, mode);
    guest::Write16(cursor_ + 2, static_cast<uint16_t>(target));
    WriteFloats(cursor_ + 4, {a, b, c});
    cursor_ += 16;
  }
  void Run(uint32_t index = 1) {
    Op(0, 0);  // every program ends
    cursor_ -= 16;
    CallCdecl(sub_000AEA00, {instance_, States(), nodes_, index});
  }
  uint32_t program_ = 0, cursor_ = 0;
};

TEST_F(Interpreter, EndOpsStopAndRunOnlyTheirSetUps) {
  WriteFloats(Node(1) + 4, {7, 7, 7});
  Op(0, 2);
  Op(0x81, 2, 1);
  Run();
  ExpectVec(Node(1) + 4, {7, 7, 7});
  ExpectVec(0x9C07A0, {0, 0, 0, 0});

  cursor_ = program_;
  WriteFloats(Node(2) + 36, {0, 1, 0, 0});
  Op(0xFF, 2, 1);
  Op(0x81, 2, 1);
  Run();
  ExpectVec(Node(1) + 4, {7, 7, 7});
  // The aim set-up built the orientation of (node 2 + aim offset) / 2.
  ExpectVec(0x9C07A0, {0, -1, 0, 0, 1, 0, 0, 0}, 1e-6f);
}

uint32_t g_foreign_instance = 0;
extern "C" void ForeignNodeCase(X86Context& ctx, uint8_t*) {
  g_foreign_instance = guest::Arg(ctx, 0);
  ctx.eax = 0x77;
  guest::Return(ctx);
}

TEST_F(Interpreter, ACaseEntryOutsideTheRoutineRunsInPlaceOfTheRest) {
  // The slot of the last body names code elsewhere; op 0x90 reaches it.
  uint32_t slot = 0;
  while (kBodies[38 - slot] != 0xB1D24) ++slot;
  guest::Write32(0xB1D30 + 4 * slot, 0x123450);
  guest::Write8(0xB1DCB + 0x90, static_cast<uint8_t>(slot));
  RegisterGuest(0x123450, ForeignNodeCase);
  WriteFloats(Node(1) + 4, {7, 7, 7});
  Op(0x90, 1);
  Op(0x82, 1, 1);  // would write y
  Op(0, 0);
  cursor_ -= 16;
  g_foreign_instance = 0;
  EXPECT_EQ(CallCdecl(sub_000AEA00, {instance_, States(), nodes_, 1}), 0x77u);
  EXPECT_EQ(g_foreign_instance, instance_) << "with the routine's own arguments";
  EXPECT_EQ(F(Node(1) + 8), 7.0f) << "nothing after it runs";
}

TEST_F(Interpreter, SetUpsRunOncePerRunOfOneTarget) {
  WriteFloats(Node(1) + 36, {std::cos(0.5235988f), std::sin(0.5235988f), 0, 0});  // tilt 30
  Op(0x81, 1, 1);                                                                 // x = tilt
  Op(0x02, 1, 1, 2, 2);  // same target: the node's own tilt doubles
  Op(0x82, 1, 1);        // y = -(the tilt set up before)
  Op(0x17, 3);           // another target
  Op(0x83, 1, 1);        // z = -(the new tilt)
  Run();
  EXPECT_NEAR(F(Node(1) + 4), 30, 0.02);
  EXPECT_EQ(F(Node(1) + 8), -F(Node(1) + 4));
  EXPECT_NEAR(F(Node(1) + 12), -60, 0.05);
  EXPECT_EQ(guest::Read32(State(1) + 8), program_);  // pc is never written
}

TEST_F(Interpreter, FoldedValues) {
  struct Case {
    float x, y, want;
  } cases[] = {
      {0.5f, 0.25f, 0.25f}, {0, -0.25f, -0.25f}, {-0.5f, 0.25f, 1.75f}, {-0.5f, -0.25f, 2.25f}};
  for (const Case& c : cases) {
    cursor_ = program_;
    WriteFloats(Node(2) + 36, {c.x, c.y, 0.5f, 4});
    Op(0x41, 2, 0, 0, 1);  // x = foldedY x K3 x opC
    Run();
    EXPECT_EQ(F(Node(1) + 4), c.want) << c.x << "," << c.y;
  }
}

TEST_F(Interpreter, LimitedPositionsTakeTheLimitOfEitherSign) {
  WriteFloats(Node(2) + 36, {0, 1, 0, 0});  // tilt exactly 90
  struct Case {
    float a, b, want;
  } cases[] = {{1, 60, 60}, {-1, 60, 60}, {-1, -60, -60}, {1, 180, 90}};
  for (const Case& c : cases) {
    cursor_ = program_;
    Op(0x84, 2, c.a, c.b);
    Op(0x85, 2, c.a, c.b);
    Run();
    EXPECT_EQ(F(Node(1) + 4), c.want) << c.a << "," << c.b;
    EXPECT_EQ(F(Node(1) + 8), -c.want) << c.a << "," << c.b;
  }
}

TEST_F(Interpreter, TimedJitterReloadsItsCounter) {
  guest::Write16(State(1) + 92, 2);
  Op(0x10, 5, 1, 2, 4);
  const uint32_t seed = SeedNow();
  for (int16_t want : {1, 0}) {
    Run();
    EXPECT_EQ(Short(State(1), 92), want);
    EXPECT_EQ(guest::Read32(0x14C1EC), seed);
  }
  WriteFloats(Node(1) + 36, {1, 0, 0});
  Run();
  EXPECT_EQ(Short(State(1), 92), 5);
  const float gains[3] = {1, 2, 4}, start[3] = {1, 0, 0};
  for (uint32_t k = 0; k < 3; ++k) {
    const float r = static_cast<float>(Draw()) / 65536;
    EXPECT_FLOAT_EQ(F(Node(1) + 36 + 4 * k), start[k] + (2 * r - 1) * gains[k]) << k;
  }
  EXPECT_EQ(guest::Read32(0x14C1EC), SeedNow());
}

TEST_F(Interpreter, RandomFieldsDrawOnlyForKnownSelectors) {
  const uint32_t seed = SeedNow();
  Op(0x11, 12, 1, 2, 0);
  Op(0x12, 5, 1, 2, 0);
  Run();
  EXPECT_EQ(guest::Read32(0x14C1EC), seed);

  cursor_ = program_;
  Op(0x11, 9, 100, 200, 0.5f);
  Op(0x12, 4, 10, 20, 1);
  Run();
  const int16_t field = static_cast<int16_t>(100 + 100 * (Draw() / 65536.0f) + 0.5f);
  EXPECT_EQ(Short(State(1), 90), field);
  EXPECT_FLOAT_EQ(F(State(1) + 84), 10 + 10 * (Draw() / 65536.0f) + 1);
}

TEST_F(Interpreter, RandomFieldsOfNegativeSelectorsDrawButStoreNothing) {
  // -6 names the parent node pointer, -42 the program counter, -100 a word
  // before the record.
  guest::Write32(State(1) + 80, Scene(2));
  guest::Write32(State(0) + 20, 0x12345678);  // state 1 +92 - 200
  Op(0x11, -6, 1, 2, 0);
  Op(0x11, -42, 1, 2, 0);
  Op(0x11, -100, 1, 2, 0);
  Run();
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), SeedNow()) << "one draw each";
  EXPECT_EQ(guest::Read32(State(1) + 80), Scene(2));
  EXPECT_EQ(guest::Read32(State(0) + 20), 0x12345678u);
}

TEST_F(Interpreter, RandomHoldDrawsASecondNumberOnlyWhenAsked) {
  uint32_t seed = 1;
  for (;; ++seed) {
    Seed(seed);
    if ((Draw() & 7) == 0) break;
  }
  Seed(seed);
  WriteFloats(0x960E80, {1, 0, 0, 0});
  Op(0x13, 0, 6.9f, 100, 0);
  Run();
  Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), SeedNow());
  EXPECT_EQ(Short(State(1), 92), 6);
  ExpectVec(Node(1) + 36, {1, 0, 0}, 1e-6f);
}

TEST_F(Interpreter, TimedScaleArrivesWhenTheCountRunsOut) {
  guest::Write32(Node(1), 1);
  WriteFloats(State(1) + 108, {3});
  WriteFloats(Node(1) + 20, {1, 1, 1, 1});
  Op(0x15, 0, 3, 5, 7, 0x10);
  Run();  // two frames left: half way
  ExpectVec(Node(1) + 20, {2, 3, 4, 1});
  Run();  // one frame left: all the way
  ExpectVec(Node(1) + 20, {3, 5, 7, 1});
  Run();  // the count runs out: the pose itself
  ExpectVec(Node(1) + 20, {3, 5, 7, 0});
  EXPECT_EQ(F(State(1) + 108), 0.0f);
  WriteFloats(Node(1) + 20, {9, 9, 9, 9});
  Run();
  ExpectVec(Node(1) + 20, {9, 9, 9, 9});
}

TEST_F(Interpreter, TimedSwingReachesItsGoalExactly) {
  guest::Write32(Node(1), 1);
  guest::Write32(State(1), 0x400);
  guest::Write16(State(1) + 94, 4);  // steps
  guest::Write16(State(1) + 96, 9);  // hold after
  WriteFloats(State(1) + 108, {0, 8});
  Op(0x20, 0, 0, 0, 3);
  for (float want : {2.0f, 4.0f, 6.0f, 8.0f}) {
    Run();
    EXPECT_EQ(F(State(1) + 108), want);
  }
  EXPECT_EQ(Short(State(1), 90), 1);
  EXPECT_EQ(Short(State(1), 92), 9);

  // Frozen by the option mask: the angle is read back, the phase cleared.
  guest::Write32(0x9A7500, 0x2);
  WriteFloats(Node(1) + 36, {0, 1, 0, 0});
  Run();
  EXPECT_EQ(Short(State(1), 90), 0);
  EXPECT_NEAR(F(State(1) + 108), 90, 0.01);
}

TEST_F(Interpreter, SecondSwingEasesToItsParameterAndIgnoresCounters) {
  guest::Write32(State(1), 0x800);
  guest::Write16(State(1) + 92, 3);
  WriteFloats(State(1) + 108, {0, 10});
  Op(0x21, 2, 1, 1, 1);
  Run();
  EXPECT_EQ(F(State(1) + 108), 5.0f);  // EASE1 = 0.5
  EXPECT_EQ(Short(State(1), 92), 3);
}

TEST_F(Interpreter, PendulumStopsOnItsLimit) {
  WriteFloats(0x1446F0, {2.0f});
  guest::Write32(Node(1), 1 | 0x400);
  guest::Write32(State(1) + 4, 0x800000);  // going up
  WriteFloats(State(1) + 108, {29});
  Op(0x22, 0, 30, 50, 0);
  Run();
  EXPECT_EQ(F(State(1) + 108), 30.0f);
  EXPECT_EQ(guest::Read32(Node(1)), 1u);
  EXPECT_FALSE(Flags(1) & 0x800000);
}

TEST_F(Interpreter, ConstantBlendArrivesInOneRun) {
  guest::Write32(Node(1), 1);
  WriteFloats(Node(1) + 36, {1, 0, 0, 0});
  Op(0x23, 0, 90, 0, 1, 0x4);
  Run();
  ExpectVec(Node(1) + 36, {0, -1, 0}, 1e-6f);  // the direction of the angles (90, 0)
}

TEST_F(Interpreter, ConeIncludesItsEdge) {
  WriteFloats(Node(2) + 36, {0, 0, 1, 0});  // tilt 90, turn 90
  WriteFloats(Node(1) + 36, {1, 0, 0, 0});
  Op(0x24, 2, 45, 45, 0, 0x80);  // heading 45, half-width 45: d = m
  Run();
  // Inside: the tilt becomes (1 - 1) x 90 = 0 at once.
  ExpectVec(Node(1) + 36, {1, 0, 0}, 1e-6f);
  WriteFloats(0x960E80, {0, 1, 0, 0});
  cursor_ = program_;
  Op(0x24, 2, 44, 45, 0, 0x80);  // just outside: eased toward the goal
  Run();
  ExpectVec(Node(1) + 36, {0.5f, 0.5f, 0}, 1e-6f);
}

TEST_F(Interpreter, LookTurnsAtOnceOnlyWhenTheCallerAsks) {
  guest::Write32(State(1) + 16, Scene(3));  // look at node 3's place
  WriteFloats(Node(1) + 36, {1, 0, 0, 0});
  Op(0x40, 2);
  Run();
  ExpectVec(Node(1) + 36, {1, 0, 0, 0});  // inactive: nothing

  guest::Write32(Node(1), 1);
  guest::Write32(caller_ + 292, 0x40000000);
  Run();
  const float at_once[4] = {F(Node(1) + 36), F(Node(1) + 40), F(Node(1) + 44), F(Node(1) + 48)};
  EXPECT_NE(at_once[1], 0.0f);
  WriteFloats(Node(1) + 36, {1, 0, 0, 0});
  guest::Write32(caller_ + 292, 0);
  Run();
  const float start[4] = {1, 0, 0, 0};
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_NEAR(F(Node(1) + 36 + 4 * k), start[k] + (at_once[k] - start[k]) * 0.25f, 1e-6f) << k;
}

TEST_F(Interpreter, LimitedLookWithoutRoomLooksAlongX) {
  guest::Write32(Node(1), 1);
  guest::Write32(State(1) + 16, Scene(3));
  WriteFloats(Node(1) + 36, {0, 1, 0, 0});
  Op(0x42, 0, 0, 0);
  Run();
  ExpectVec(Node(1) + 36, {1, 0, 0});
}

TEST_F(Interpreter, FloorProbeReachesAtLeastOnePointThree) {
  // The node's x axis points down and along z from height 5: the probe
  // point is 5 - 0.8 lz.
  const std::initializer_list<float> pose = {0, 0, 1, 0, -0.8f, -0.6f, 0, 5, 0.6f, -0.8f, 0, 0};
  WriteFloats(Node(1) + 116, pose);
  SetWorld(1, pose);
  WriteFloats(State(1) + 120, {0.5f});
  WriteFloats(0x148EE4, {89.0f});  // the elevation limit
  Op(0x43, 0);
  WriteFloats(0x9A74FC, {3.9f});  // below 5 - 0.8 x 1.3: no contact
  Run();
  ExpectVec(Node(1) + 36, {1, 0, 0, 0});
  WriteFloats(0x9A74FC, {4.0f});  // above it (and below 5 - 0.8 x 0.5)
  Run();
  EXPECT_NEAR(F(Node(1) + 36), 0.6f, 1e-3);
}

TEST_F(Interpreter, HeightEasesToZeroWithoutADownwardTilt) {
  WriteFloats(0x960E80, {1, 0, 0, 0});
  WriteFloats(0x140BF8, {0.5f});
  WriteFloats(Node(1) + 8, {4});
  Op(0x44, 0, 1, 0, 1);
  Run();
  EXPECT_EQ(F(Node(1) + 8), 2.0f);
}

TEST_F(Interpreter, AimCapturesItsReferenceOnce) {
  WriteFloats(0x960E80, {0, 1, 0, 0});
  Op(0x86, 2, 1, 1, 0, 0x80);
  Run();
  EXPECT_TRUE(Flags(1) & 0x200000);
  const float reference[2] = {F(State(1) + 60), F(State(1) + 64)};
  EXPECT_NEAR(reference[0], 90, 0.01);
  WriteFloats(0x960E80, {1, 0, 0, 0});
  Run();
  EXPECT_EQ(F(State(1) + 60), reference[0]);
  EXPECT_EQ(F(State(1) + 64), reference[1]);
  ExpectVec(Node(1) + 128, {0});  // the local matrix keeps its translation
}

class Chains : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    MakeInstanceWithStates(103);
    guest::Write32(State(90) + 8, program_);
    table_ = Data(624 * 5);
    for (uint32_t i = 0; i < 13 * 5; ++i)  // record k of set s: every float 10 s + k
      for (uint32_t w = 0; w < 12; ++w)
        guest::WriteF32(table_ + 48 * i, 0),
            guest::WriteF32(table_ + 48 * i + 4 * w, 10.0f * (i / 13) + (i % 13));
    guest::Write32(State(90) + 16, table_);
    WriteTable(0x961330, {0x005F005B, 0x7FFF7FFF});  // nodes 91 and 95
  }
  void Run() { Interpreter::Run(90); }
  float X(uint32_t node) const { return F(Node(node) + 4); }  // position x
  uint32_t table_ = 0;
};

TEST_F(Chains, RecordBlendsMoveAFifthThenArriveThenStop) {
  WriteFloats(State(90) + 52, {0, 10, 5});
  guest::Write16(State(90) + 102, 1);  // set 1
  for (uint32_t k = 0; k < 13; ++k) WriteFloats(Node(90 + k) + 4, {0, 0, 0, 0});
  Op(0x30, 0);
  Run();
  for (uint32_t k = 0; k < 13; ++k) EXPECT_FLOAT_EQ(X(90 + k), (10.0f + k) / 5) << k;
  Run();
  for (uint32_t k = 0; k < 13; ++k) EXPECT_EQ(X(90 + k), 10.0f + k) << k;
  EXPECT_EQ(F(State(90) + 52), -1.0f);
  WriteFloats(Node(92) + 4, {99});
  Run();
  EXPECT_EQ(X(92), 99.0f);

  // The skip list keeps its nodes out while the chain flag is set.
  WriteFloats(State(90) + 52, {0, 0, 0});  // a step of 0 arrives at once
  guest::Write32(State(90) + 4, 0x80000);
  guest::Write16(State(90) + 102, 2);
  Run();
  EXPECT_EQ(X(90), 20.0f);
  EXPECT_EQ(X(91), 11.0f);
  EXPECT_EQ(X(95), 15.0f);
  EXPECT_EQ(X(96), 26.0f);
}

TEST_F(Chains, RangeOfZeroNodesOnlyCounts) {
  WriteFloats(State(90) + 52, {0, 1, 1});
  WriteFloats(Node(3) + 4, {7});
  Op(0x31, 3, 0, 0, 0, 0);
  Run();
  EXPECT_EQ(F(State(90) + 52), -1.0f);
  EXPECT_EQ(X(3), 7.0f);
  WriteFloats(State(90) + 52, {0, 1, 1});
  guest::Write16(State(90) + 104, 1);
  cursor_ = program_;
  Op(0x31, 3, 0, 0, 0, 2);
  Run();
  EXPECT_EQ(X(3), 10.0f);
  EXPECT_EQ(X(4), 11.0f);
  EXPECT_EQ(X(5), 0.0f);
}

TEST_F(Chains, SequencerWrapsItsSetAndPlaysItsList) {
  const uint32_t list = Data(32);
  WriteFloats(list, {0, 1, 1, 2, 0, 1, 1, 3});
  guest::Write32(State(90) + 124, list);
  guest::Write32(State(90) + 4, 0x80000);
  guest::Write16(State(90) + 106, 2);          // two entries
  WriteFloats(State(90) + 36, {0, 1, 1, 20});  // selector 20: set 4
  Op(0x32, 0);
  Run();
  EXPECT_EQ(X(91), 41.0f);
  EXPECT_EQ(X(95), 45.0f);
  EXPECT_EQ(X(92), 0.0f);  // not listed
  EXPECT_EQ(Short(State(90), 94), 1);
  EXPECT_EQ(Short(State(90), 100), 4);
  EXPECT_EQ(Short(State(90), 98), static_cast<int16_t>(Draw() & 3));
  ExpectVec(State(90) + 36, {0, 1, 1, 3});
  Run();
  EXPECT_EQ(X(91), 31.0f);
  EXPECT_EQ(Short(State(90), 106), 0);
  EXPECT_EQ(F(State(90) + 36), -1.0f);
  EXPECT_EQ(Flags(90), 0u);  // links[3] (-1) is set: the sequencer switches itself off
}

}  // namespace
}  // namespace nodeprog_test
