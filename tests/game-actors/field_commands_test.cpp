// The field workers of the fighters' script families.
#include "tests/game-actors/decision_fixture.h"

GUEST_DECLARE(00036710);
GUEST_DECLARE(00036730);
GUEST_DECLARE(00036760);
GUEST_DECLARE(00036C20);
GUEST_DECLARE(00036C60);
GUEST_DECLARE(00036AB0);
GUEST_DECLARE(00036600);
GUEST_DECLARE(00036640);
GUEST_DECLARE(00038130);
GUEST_DECLARE(00037FB0);
GUEST_DECLARE(00037330);
GUEST_DECLARE(000373E0);

namespace actors_test {
namespace {

class FieldCommands : public DecisionTest {
 protected:
  // The base set-up comes first because it provides the actor a_ that the last line writes to. The
  // tables and the float are data the workers read from fixed guest addresses.
  void SetUp() override {
    DecisionTest::SetUp();
    // The hit strength cases and the sound classes by attack flags & 0x38.
    WriteTable(0x36BD0, {0x36AC5, 0x36ACB, 0x36AF1, 0x36B98, 0x36B8D, 0x36B98, 0x36BA3, 0x36BAE});
    // The index is the masked attack flags, so 0, 8, 16 and 24 give classes 0 to 3 and 32 wraps
    // back to 0. The largest masked value, 0x38 or 56, lies beyond these 33 bytes.
    for (uint32_t p = 0; p <= 32; ++p) guest::Write8(0x36BF0 + p, static_cast<uint8_t>(p / 8 % 4));
    WriteTable(0x37450, {0x37401, 0x37408, 0x37410, 0x37418, 0x37420, 0x37420});
    WriteFloats(0x1416D4, {0.5f});
    motion_ = Alloc(64);
    key_ = Alloc(32);
    // The window worker follows this link: it takes the start time from motion_ + 12 and the end
    // time from key_ + 12.
    Set(motion_ + 28, static_cast<int32_t>(key_));
    Set(a_ + kActorPartMap, static_cast<int32_t>(motion_));
  }
  // The cast makes results signed, so they can be compared directly with the signed fields.
  int32_t Run(X86Function fn, std::initializer_list<uint32_t> args) {
    return static_cast<int32_t>(CallCdecl(fn, args));
  }
  uint32_t motion_ = 0, key_ = 0;
};

// Script times are kept in 1/256 frames, so 3 becomes 768 and 2 becomes 512, and the stored value
// is also returned. A negative count stores -1 unscaled and returns the actor's address instead.
TEST_F(FieldCommands, ScriptTimings) {
  EXPECT_EQ(Run(sub_00036730, {a_, static_cast<uint32_t>(-5)}), static_cast<int32_t>(a_));
  EXPECT_EQ(I32(a_ + kActorScriptFrames), -1);
  EXPECT_EQ(Run(sub_00036730, {a_, 3}), 768);
  EXPECT_EQ(I32(a_ + kActorScriptFrames), 768);
  EXPECT_EQ(Run(sub_00036710, {a_, 2}), 512);
  EXPECT_EQ(I32(a_ + kActorScriptTiming), 512);
}

TEST_F(FieldCommands, TimeStep) {
  const uint32_t control = guest::Read32(guest::Read32(a_ + kActorModelLink) + 24);
  Set(a_ + kActorAltTimeStep, 128);
  // Without an explicit v the step is 256. Bit 31 of the move flags selects the alternate step of
  // 128, unless the move is 190 or bit 30 is set too. A nonzero v, here 300, wins over the
  // alternate step.
  struct Case {
    uint32_t flags;
    int32_t move, v, step;
  } cases[] = {{0, 5, 0, 256},
               {0x80000000, 190, 0, 256},
               {0x80000000, 5, 0, 128},
               {0xC0000000, 5, 0, 256},
               {0x80000000, 5, 300, 300}};
  for (const Case& c : cases) {
    Set(a_ + kActorMoveFlags, static_cast<int32_t>(c.flags));
    Set(a_ + kActorMove, c.move);
    // The same step has to appear in three places: the return value, the actor and word 44 of the
    // model's control record.
    EXPECT_EQ(Run(sub_00036760, {a_, static_cast<uint32_t>(c.v)}), c.step);
    EXPECT_EQ(I32(a_ + kActorTimeStep), c.step);
    EXPECT_EQ(I32(control + 44), c.step);
  }
}

// The yaw argument is cut to its low 16 bits and sign-extended, so 0x1FFFE becomes 0xFFFE, which
// is -2. Once the first byte of the motion is 4 the yaw is negated to 2; the pitch is stored as
// given.
TEST_F(FieldCommands, AngleOffsetFollowsTheFacing) {
  Run(sub_00036C20, {a_, 77, 0x1FFFE});
  EXPECT_EQ(I32(a_ + kActorPitch), 77);
  EXPECT_EQ(I32(a_ + kActorYaw2), -2);
  guest::Write8(motion_, 4);
  Run(sub_00036C20, {a_, 77, 0x1FFFE});
  EXPECT_EQ(I32(a_ + kActorYaw2), 2);
}

// Mode 7 adds 40 to the running total, 5 + 40 = 45, but the spark of 30 and the damage base of 9
// keep their values. The special-hit bit gives the opponent hit class 267, where an ordinary hit
// below gives 256.
TEST_F(FieldCommands, HitStrengthMode7TouchesOnlyTheTotalsAndSound) {
  Set(a_ + kActorSpark, 30);
  Set(a_ + kActorDamageBase, 9);
  Set(a_ + kActorAttack, 0x10000000 | 0x10);  // special hit, sound class 2
  guest::Write16(a_ + kActorStrengthTotal, 5);
  Run(sub_00036AB0, {a_, 7, 40, 50});
  EXPECT_EQ(guest::Read16(a_ + kActorStrengthTotal), 45);
  EXPECT_EQ(I32(b_ + kActorHitClass), 267);
  EXPECT_EQ(I32(a_ + kActorHitSound), 274);  // by strength: 30
  EXPECT_EQ(I32(a_ + kActorSpark), 30);
  EXPECT_EQ(I32(a_ + kActorDamageBase), 9);
}

TEST_F(FieldCommands, HitStrengthModes) {
  // Scaled set at gauge 0: 107513 * 100 is exactly 70 * 153590.
  Run(sub_00036AB0, {a_, 2, 100, 7});
  EXPECT_EQ(I32(a_ + kActorSpark), 70);
  EXPECT_EQ(I32(a_ + kActorDamageBase), 7);
  EXPECT_EQ(guest::Read16(a_ + kActorStrengthTotal), 70);
  Run(sub_00036AB0, {a_, 2, 99, 7});  // truncated: 69.3
  EXPECT_EQ(I32(a_ + kActorSpark), 69);
  EXPECT_EQ(I32(a_ + kActorHitSound), 272);  // class 0
  EXPECT_EQ(I32(b_ + kActorHitClass), 256);
  Set(a_ + kActorControlFlags, 0x100);
  // With control flag 0x100 the scale comes from the gauge: 2 * 15359 + 76795 = 107513, so 100 is
  // scaled to 70, the same factor as in the first case.
  Set(a_ + kActorGauge, 15359);
  Run(sub_00036AB0, {a_, 2, 100, 7});
  EXPECT_EQ(I32(a_ + kActorSpark), (2 * 15359 + 76795) * 100 / 153590);
  // Mode 1 adds to the current values where mode 2 replaced them: the spark goes from 70 to 75 and
  // the damage base from 7 to 10.
  Run(sub_00036AB0, {a_, 1, 5, 3});
  EXPECT_EQ(I32(a_ + kActorSpark), 70 + 5);
  EXPECT_EQ(I32(a_ + kActorDamageBase), 10);
  // A sound-class body chosen by the mode stores its sound and ends there.
  Set(a_ + kActorAttack, 0x8);
  Run(sub_00036AB0, {a_, 3, 5, 3});
  EXPECT_EQ(I32(a_ + kActorSpark), 75);
  // The total collects the scaled strengths of all the calls so far, 70 + 69 + 70 + 5 = 214. Mode
  // 3 added nothing to it.
  EXPECT_EQ(guest::Read16(a_ + kActorStrengthTotal), 70 + 69 + 70 + 5);
  EXPECT_EQ(I32(a_ + kActorHitSound), 273);
  Set(a_ + kActorSpark, 21);
  Set(a_ + kActorAttack, 0x38);  // above 32: by strength
  Run(sub_00036AB0, {a_, 9, 0, 0});
  EXPECT_EQ(I32(a_ + kActorHitSound), 273);
}

// A delay of 0 acts at once: the attack slot becomes 0, control flag 0x800 is set and the shapes
// are switched. A delay of -1 is stored as it is, without the scaling by 256.
TEST_F(FieldCommands, MoveTimers) {
  Set(a_ + kActorAttackShapes, 0x4000);
  Run(sub_00036C60, {a_, 1, 0, static_cast<uint32_t>(-1)});
  EXPECT_EQ(I32(a_ + kActorIdle), -1);
  EXPECT_EQ(I32(a_ + kActorTimer624), 0);
  EXPECT_EQ(I32(a_ + kActorControlFlags), 0x800);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), 0);
  EXPECT_EQ(I32(a_ + kActorTimer620), -1);
  EXPECT_THAT(CallsOf("switch"), testing::ElementsAre("switch 16384 2"));
  // Positive delays are scaled, 3 to 768 and 4 to 1024. The slot goes back to -1 until the first
  // delay has run out, and the hit sound waits for the same 768.
  Run(sub_00036C60, {a_, 0, 3, 4});
  EXPECT_EQ(I32(a_ + kActorTimer624), 768);
  EXPECT_EQ(I32(a_ + kActorTimer620), 1024);
  EXPECT_EQ(I32(a_ + kActorHitSoundDelay), 768);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), -1);
}

// The factor is the window's length over a divisor built with the 0.5 from the set-up: 4 - 1 = 3
// over 3 * 0.5 gives 2. The second worker divides by 4.5 for the same arguments.
TEST_F(FieldCommands, TimeWindows) {
  Run(sub_00036600, {a_, guest::F(1.0f), guest::F(4.0f), 3});
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowFactor), 3.0f / 1.5f);
  Run(sub_00036640, {a_, guest::F(1.0f), guest::F(4.0f), 3});
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowFactor), 3.0f / 4.5f);
  // While status bit 0x10 is set a new window is refused, so the end stays at 4 and does not
  // become 9.
  Set(a_ + kActorStatus, 0x10);
  Run(sub_00036600, {a_, guest::F(0.0f), guest::F(9.0f), 3});
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowEnd), 4.0f);
}

// With the opponent's script frames at -1 nothing is written, not even the status bit. Once the
// timing is there, the window runs from 2 to 8 and its factor is 6 / 3 = 2.
TEST_F(FieldCommands, OpponentWindowNeedsItsTiming) {
  Set(b_ + kActorScriptFrames, -1);
  Run(sub_00038130, {a_, 2});
  EXPECT_EQ(I32(a_ + kActorStatus), 0);
  EXPECT_EQ(I32(a_ + kActorWindowFactor), 0);
  Set(b_ + kActorScriptFrames, 3);
  Set(b_ + kActorScriptTiming, 1);
  SetF(motion_ + 12, 2.0f);
  SetF(key_ + 12, 8.0f);
  Run(sub_00038130, {a_, 2});
  EXPECT_EQ(I32(a_ + kActorStatus), 0x10);
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowStart), 2.0f);
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowEnd), 8.0f);
  EXPECT_FLOAT_EQ(F32(a_ + kActorWindowFactor), 6.0f / (6 * 0.5f));
}

// The move number carries flags above its low 12 bits: 8200 is 0x2008, so move 8 remains. Lock bit
// 0 is dropped, bit 1 survives and 256 is added. The command wraps in 12 bits as well: 12152
// becomes 3960.
TEST_F(FieldCommands, QueuedMoveStart) {
  Set(a_ + kActorMove, 8200);
  Set(a_ + kActorLocks, 0x3);  // bit 0 is a move's own lock
  Set(a_ + kActorScriptFrames, 5);
  EXPECT_EQ(Run(sub_00037FB0, {a_}), 1);
  EXPECT_EQ(I32(a_ + kActorMove), 8);
  EXPECT_EQ(I32(a_ + kActorLocks), 0x2 + 256);
  EXPECT_EQ(I32(a_ + kActorCommand), (8200 + 3952) & 0xFFF);
  EXPECT_EQ(I32(a_ + kActorScriptFrames), -1);
  EXPECT_EQ(I32(a_ + kActorIdle), -1);
  // 4100 is 0x1004: the 0x1000 bit, which 8200 did not have, turns into lock 0x10000000.
  Set(a_ + kActorMove, 4100);
  Run(sub_00037FB0, {a_});
  EXPECT_EQ(I32(a_ + kActorLocks) & 0x10000000, 0x10000000);
  // A move equal to the previous one changes nothing.
  Set(a_ + kActorMove, 12);
  Set(a_ + kActorPreviousMove, 12);
  Set(a_ + kActorMoveTime, 99);
  EXPECT_EQ(Run(sub_00037FB0, {a_}), 0);
  EXPECT_EQ(I32(a_ + kActorMoveTime), 99);
  // The queued move is taken over first.
  Set(a_ + kActorFlags, 0x801);
  Set(a_ + kActorQueuedMove, 14);
  EXPECT_EQ(Run(sub_00037FB0, {a_}), 1);
  EXPECT_EQ(I32(a_ + kActorMove), 14);
  EXPECT_EQ(I32(a_ + kActorFlags), 1);
}

// Word i holds 1000 + i, so a result names the index that was read. State 0x31 moves the first
// worker from word 8 to word 10. The second replaces only certain moves, depending on the state,
// and returns the others unchanged, such as 538 in state 0x31.
TEST_F(FieldCommands, MoveTableWords) {
  const uint32_t table = Alloc(64);
  for (uint32_t i = 0; i < 13; ++i) Set(table + 4 * i, static_cast<int32_t>(1000 + i));
  Set(a_ + kActorMoveTable, static_cast<int32_t>(table));
  EXPECT_EQ(Run(sub_00037330, {a_}), 1008);
  Set(a_ + kActorState, 0x31);
  EXPECT_EQ(Run(sub_00037330, {a_}), 1010);
  EXPECT_EQ(Run(sub_000373E0, {a_, 541}), 1003);
  EXPECT_EQ(Run(sub_000373E0, {a_, 538}), 538);
  Set(a_ + kActorState, 0x10);
  EXPECT_EQ(Run(sub_000373E0, {a_, 538}), 1000);
  EXPECT_EQ(Run(sub_000373E0, {a_, 541}), 1004);
  EXPECT_EQ(Run(sub_000373E0, {a_, 544}), 544);
  Set(0x14C1F4, static_cast<int32_t>(Alloc(4)));  // the random seed
  // Move 543 picks word 11 or 12 at random, so either result is right.
  const int32_t random = Run(sub_000373E0, {a_, 543});
  EXPECT_TRUE(random == 1011 || random == 1012);
}

}  // namespace
}  // namespace actors_test
