// The actor family's turning set-up, movement words, speeds and targets.
#include <cmath>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using Movement = ActorTest;

constexpr uint32_t kWordTable = 0xD7EAC, kSpeedTable = 0xD7ED0, kTargetTable = 0xD7F34;

// The low bits of b2, when not zero, are the speed itself: 0x85 gives 5, and its top bit sets 0x4
// at +428. With b2 = 0 the speed comes from a division, made when v = h4 x 16 is above the
// absolute difference m for b3 = 0, or below it for b3 = 1. The speed is stored x 256.
TEST_F(Movement, TheTurningSetUp) {
  struct Case {
    uint8_t b2, b3;
    uint16_t h4;
    int32_t difference, time_step;
    int32_t speed;
    bool fast;
  };
  const Case cases[] = {
      {0x85, 1, 3, 0, 0, 5, true},            // speed from b2, bit 27 from b3
      {0x05, 0, 3, 0, 0, 5, false},           //
      {0, 0, 3, -48, 0, 0, false},            // v = m: no division
      {0, 1, 3, 48, 0, 0, false},             // v = m with b3: none either
      {0, 0, 0x7FF, 100, 256, 11, false},     // v > m: 32752 / 2912
      {0, 1, 0x7FF, -32768, 256, 11, false},  // b3 and v < m divide
      {0, 1, 0x7FF, 100, 0, 0, false},        // b3 and v > m: time step 0 harmless
  };
  for (const Case& c : cases) {
    // The start values make changes visible both ways: 0x4 here and bit 27 at +292 begin clear,
    // while 0x20000 begins set and must go when the speed is 0.
    guest::Write32(actor_ + 428, 0xF0);
    guest::Write32(actor_ + 292, 0x20000);
    guest::Write32(actor_ + 536, static_cast<uint32_t>(c.time_step));
    steps_test::Results()[0x51D00] = static_cast<uint32_t>(c.difference);
    const uint32_t ip = Actor(0xD5973, c.b2, c.b3, {c.h4});
    EXPECT_EQ(RunActor(ip), ip + 8);
    const int32_t v = static_cast<int16_t>(c.h4) * 16;
    const int32_t expected = c.speed;
    EXPECT_EQ(S(actor_, 488), expected * 256) << int(c.b2) << " " << c.h4;
    EXPECT_EQ(S(actor_, 476), v);
    EXPECT_EQ(guest::Read32(actor_ + 428), c.fast ? 0xF4u : 0xF0u);
    EXPECT_EQ((guest::Read32(actor_ + 292) & 0x8000000) != 0, c.b3 != 0);
    EXPECT_EQ((guest::Read32(actor_ + 292) & 0x20000) != 0, expected != 0);
  }
}

// v is 100 x 16 = 1600 and the difference is 1, so the division is reached. The second run shows
// that the message is not repeated.
TEST_F(Movement, ATurnDividedByAZeroTimeStepIsStillAndLoggedOnce) {
  steps_test::Results()[0x51D00] = 1;
  guest::Write32(actor_ + 536, 0);
  const uint32_t ip = Actor(0xD5973, 0, 0, {100});
  RunActor(ip);
  RunActor(ip);
  EXPECT_EQ(S(actor_, 488), 0);
  EXPECT_EQ(guest::Read32(actor_ + 292) & 0x20000, 0u);
  EXPECT_EQ(ProcessLogCount("turning set-up divides by 0"), 1) << "logged once per process";
}

// Operands are stored x 256: 3 becomes 768, and 0xFFFF, read as -1, becomes -256. The instruction
// that fills +664 from 0 leaves a -5 there untouched.
TEST_F(Movement, MovementWordsAndANegativeDownTimerThatStays) {
  guest::Write32(actor_ + 664, static_cast<uint32_t>(-5));
  RunActor(Selected(0xD6469, kWordTable, 0, 0xD6486, 0, {3}));
  EXPECT_EQ(S(actor_, 664), -5);
  guest::Write32(actor_ + 664, 0);
  RunActor(Selected(0xD6469, kWordTable, 0, 0xD6486, 0, {3}));
  EXPECT_EQ(S(actor_, 664), 768);
  RunActor(Selected(0xD6469, kWordTable, 4, 0xD64F8, 0, {0xFFFF}));
  EXPECT_EQ(S(actor_, 688), -256);
  // The word table has room for five entries before the gauge table, so selector 5 is outside it
  // and the instruction is just stepped over.
  const uint32_t ip = Actor(0xD6469, 5, 0, {3});
  EXPECT_EQ(RunActor(ip), ip + 8);
}

// The lift of -2 leaves +456 and joins the rise at +468 by its size: 1 + 2 = 3.
TEST_F(Movement, SpeedsScaleAndMoveTheLiftIntoTheRise) {
  guest::WriteF32(actor_ + 456, -2.0f);
  guest::WriteF32(actor_ + 468, 1.0f);
  RunActor(Selected(0xD67A2, kSpeedTable, 4, 0xD685D, 0, {8}));
  EXPECT_EQ(Fl(actor_, 472), 1.0f);
  EXPECT_EQ(Fl(actor_, 456), 0.0f);
  EXPECT_EQ(Fl(actor_, 468), 3.0f);
  guest::WriteF32(actor_ + 408, 3.0f);
  RunActor(Selected(0xD67A2, kSpeedTable, 7, 0xD68E4, 0, {0}));
  EXPECT_TRUE(std::isinf(Fl(actor_, 468)));  // a float divide by 0 does not fault
  guest::Write32(actor_ + 400, 0x100);
  guest::Write32(actor_ + 404, 0x20);
  // Operand 2 stands for 2 x 16 = 0x20, added to the words at +400 and +404.
  RunActor(Selected(0xD67A2, kSpeedTable, 3, 0xD6833, 0, {2}));
  EXPECT_EQ(S(actor_, 464), 0x20 + 0x100 + 0x20);
}

// 0x7FF x 16 + 0x10 is 0x8000, which is stored sign-extended as -32768.
TEST_F(Movement, TheSideAngleTargetWrapsTo16Bits) {
  guest::Write16(actor_ + 404, 0x10);
  RunActor(Selected(0xD6CE0, kTargetTable, 3, 0xD6DF2, 0, {0x7FF, 4}));
  EXPECT_EQ(S(actor_, 452), -32768);
  EXPECT_EQ(Fl(actor_, 456), 4 * kAngleUnitValue * kWorldScaleValue);
}

// F(v) is added to the lift first. 0.5 + 0.5 meets the upper threshold 1.0 and -0.5 + 0.25 meets
// the lower -0.25, so both stay. Past a threshold the sum is pulled back partway: 1.5 ends at
// 1.25, and -0.5 at -0.390625.
TEST_F(Movement, TheLiftClampKeepsValuesEqualToItsThresholds) {
  WriteFloats(0x142A90, {1.0f, -0.25f});
  struct Case {
    float lift;
    uint16_t v;  // F(v) = v / 8
    float result;
  };
  const Case cases[] = {{0.5f, 4, 1.0f},
                        {0.5f, 8, 1.25f},
                        {-0.5f, 2, -0.25f},
                        {-0.5f, 0, -0.390625f},
                        {0.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    guest::WriteF32(actor_ + 456, c.lift);
    const uint32_t ip = Selected(0xD6CE0, kTargetTable, 10, 0xD6E9C, 0, {c.v});
    EXPECT_EQ(RunActor(ip), ip + 8);
    EXPECT_EQ(Fl(actor_, 456), c.result) << c.lift << " " << c.v;
  }
}

// The smaller of +420 and G(operand) is divided by 4: min(2, 0.5) / 4 = 0.125, then min(2, 4) / 4
// = 0.5. The angle at +412 goes to +452 unchanged.
TEST_F(Movement, TheDistanceRateDividesTheSmallerOfTwoDistances) {
  guest::WriteF32(actor_ + 420, 2.0f);
  guest::Write32(actor_ + 412, 0x345);
  RunActor(Selected(0xD6CE0, kTargetTable, 5, 0xD6D87, 0, {1, 4}));  // G(1) = 0.5
  EXPECT_EQ(Fl(actor_, 456), 0.125f);
  EXPECT_EQ(S(actor_, 452), 0x345);
  RunActor(Selected(0xD6CE0, kTargetTable, 5, 0xD6D87, 0, {8, 4}));  // G(8) = 4
  EXPECT_EQ(Fl(actor_, 456), 0.5f);
}

}  // namespace
}  // namespace actor_test
