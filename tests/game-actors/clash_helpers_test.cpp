// The clash reaction and the attack and probe shape helpers.
#include "tests/game-actors/actor_fixture.h"

// Calls six small attack and probe routines and checks the actor words they write, the values they
// return and the neighbours they call. SetUp plants the float constants the clash reaction
// computes with, chosen so that its results can be worked out by hand. The shape switch, the
// ground height and the contact test are fakes, so a test supplies heights and depths as answers,
// and a shape flag that changes was written by the routine itself.
GUEST_DECLARE(0004C6A0);
GUEST_DECLARE(0004C790);
GUEST_DECLARE(0004C7B0);
GUEST_DECLARE(0004C810);
GUEST_DECLARE(0004C880);
GUEST_DECLARE(0004C930);

namespace actors_test {
namespace {

using testing::ElementsAre;

class Clash : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x142AB8, {0.5f});
    WriteFloats(0x1419DC, {1.0f});
    WriteFloats(0x142AB0, {2.0f});
    WriteFloats(0x142AAC, {100.0f});
    Set(b_ + kActorWeight, 64);
  }
};

TEST_F(Clash, ClashReaction) {
  Set(a_ + kActorDamageBase, 10);
  Set(a_ + kActorYaw0, 0x7000);
  Set(a_ + kActorYaw1, 0x2000);
  Set(a_ + kActorAttackSlot, 3);
  const uint32_t point = Alloc(16);
  // The two actors arrive in ecx and edi, with two more arguments on the stack; both registers
  // must come back unchanged.
  CallCdecl(sub_0004C6A0, {256, point}, {.ecx = a_, .edi = b_});
  EXPECT_EQ(ctx().ecx, a_);
  EXPECT_EQ(ctx().edi, b_);
  // The two yaws of a_ add up, 0x7000 + 0x2000, which is past 0x7FFF and so turns negative as a
  // 16-bit angle.
  EXPECT_EQ(I32(b_ + kActorLaunchAngle), -0x7000);  // i16 of 0x9000
  EXPECT_EQ(I32(a_ + kActorPitch), 0x4000);
  EXPECT_EQ(guest::Read32(a_ + kActorHitFlags), 0x40000000u);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), -1);
  EXPECT_THAT(CallsOf("vibrate"), ElementsAre("vibrate 0 0 30"));
  // V = 20: (20 x 128 + 1280) x 0.5 = 1920, then x 2 / 64.
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 60.0f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorDamping), 0.8125f);
  // Past the limit the rise is 7.5.
  WriteFloats(0x142AAC, {50.0f});
  // The same inputs give 60 again, now over the limit of 50.
  CallCdecl(sub_0004C6A0, {256, point}, {.ecx = a_, .edi = b_});
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 7.5f);
}

TEST_F(Clash, ZeroRiseLeavesTheSecondHalfAlone) {
  // A zero factor makes the rise 0; the 3.0 planted in the damping shows that it is not rewritten
  // then.
  WriteFloats(0x142AB8, {0.0f});
  SetF(b_ + kActorDamping, 3.0f);
  CallCdecl(sub_0004C6A0, {128, 0}, {.ecx = a_, .edi = b_});
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 0.0f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorDamping), 3.0f);
}

TEST_F(Clash, AttackResetAndShapesOff) {
  // Plain marker numbers do as set addresses, since the switch is a fake; 0x500 shows up in its
  // lines as 1280.
  Set(a_ + kActorAttackShapes, 0x500);
  Set(a_ + kActorHurtShapes, 0x600);
  Set(a_ + kActorBodyShapes, 0x700);
  Set(a_ + kActorHitMarker, 9);
  guest::Write16(a_ + kActorChain, 4);
  FloatAnswers()["ground"] = 12.5;
  Set(a_ + kActorFlags, 0x4);  // keeps the hurt and body sets
  CallCdecl(sub_0004C7B0, {a_});
  EXPECT_EQ(I32(a_ + kActorHurtShapes), 0x600);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), -1);
  EXPECT_EQ(I32(a_ + kActorHitMarker), 0);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 0);
  EXPECT_FLOAT_EQ(F32(a_ + kActorHeight), 12.5f);
  Set(a_ + kActorFlags, 0);
  CallCdecl(sub_0004C7B0, {a_});
  EXPECT_EQ(I32(a_ + kActorHurtShapes), 0);
  EXPECT_EQ(I32(a_ + kActorBodyShapes), 0);
  Answers()["switch"] = 6;
  EXPECT_EQ(CallCdecl(sub_0004C790, {a_}), 6u);
  EXPECT_THAT(Calls(), ElementsAre("ground 0", "switch 1280 2", "ground 0", "switch 1280 2",
                                   "switch 1280 2"));
}

TEST_F(Clash, ProbeShapesSwitchOnButTheFirstFive) {
  const uint32_t set = NewShapeSet(2);  // the five are set whatever the count
  Set(a_ + kActorBodyShapes, static_cast<int32_t>(set));
  CallCdecl(sub_0004C810, {a_});
  EXPECT_THAT(Calls(), ElementsAre("switch " + std::to_string(static_cast<int32_t>(set)) + " 1"));
  // The faked switch changes no flags, so the ones on shapes 0 to 4 are written by sub_0004C810
  // itself.
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(guest::Read32(Shape(set, k)), 1u);
  EXPECT_EQ(guest::Read32(Shape(set, 5)), 0u);
}

TEST_F(Clash, ProbeContactDepth) {
  const uint32_t none = NewShapeSet(0);
  Set(b_ + kActorBodyShapes, static_cast<int32_t>(none));
  EXPECT_EQ(CallFloat(sub_0004C880, {b_}), 0.0);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0u);

  const uint32_t set = NewShapeSet(3);
  Set(b_ + kActorBodyShapes, static_cast<int32_t>(set));
  // Shapes 0 and 2 touch, so best is asked twice and gives 0.25, then 0.75; the result is 0.75,
  // not their sum.
  Hooks()["test"] = [](X86Context& c) { Answers()["test"] = guest::Arg(c, 1) != 1 ? 1 : 0; };
  double depths[] = {0.25, 0.75};
  int call = 0;
  Hooks()["best"] = [&](X86Context&) { FloatAnswers()["best"] = depths[call++]; };
  EXPECT_EQ(CallFloat(sub_0004C880, {b_}), 0.75);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0x800000u);  // the opponent too
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0x800000u);
  const std::string s = std::to_string(static_cast<int32_t>(set));
  EXPECT_THAT(CallsOf("test"),
              ElementsAre("test " + s + " 0 64 1024 10228448", "test " + s + " 1 64 1024 10228448",
                          "test " + s + " 2 64 1024 10228448"));
}

TEST_F(Clash, AttackPrintout) {
  Set(a_ + kActorAttackSlot, -2);
  guest::Write16(a_ + kActorChain2, 0xFFFF);
  CallCdecl(sub_0004C930, {a_});
  // 1321668 is 0x142AC4, the address of the format. The 16-bit 0xFFFF is printed as -1, so it is
  // sign-extended.
  EXPECT_THAT(Calls(), ElementsAre(testing::StartsWith("print 1321668 -2 0 0 -1")));
}

}  // namespace
}  // namespace actors_test
