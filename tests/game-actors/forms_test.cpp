// The form switch, the powered reaction, its selector and the matched
// command.
#include "game/actors/forms.h"
#include "tests/game-actors/actor_fixture.h"

namespace actors_test {
namespace {

using testing::ElementsAre;

class Forms : public ActorTest {
 protected:
  // Each form's fields encode its number, for example model 0x1000 + f and values 10 * f + i, so
  // an expected number shows which form it came from. The rate is f + 1 because it is used as a
  // divisor and must not be 0.
  void SetUp() override {
    ActorTest::SetUp();
    const uint32_t link = Alloc(32);
    control_ = Alloc(128);
    Set(a_ + kActorModelLink, static_cast<int32_t>(link));
    Set(link + 24, static_cast<int32_t>(control_));
    for (uint32_t f = 0; f < 4; ++f) {
      const uint32_t r = Form(f);
      Set(r + kFormFlags, static_cast<int32_t>(0x40000 << f));
      Set(r + kFormModel, static_cast<int32_t>(0x1000 + f));
      Set(r + kFormMotion, static_cast<int32_t>(0x2000 + f));
      Set(r + kFormHurt, static_cast<int32_t>(0x3000 + f));
      Set(r + kFormBody, static_cast<int32_t>(0x4000 + f));
      Set(r + kFormRate, static_cast<int32_t>(f + 1));
      for (uint32_t i = 0; i < 4; ++i)
        Set(r + kFormValues + 4 * i, static_cast<int32_t>(10 * f + i));
    }
    WriteTable(0x38C7C, {0x38BC6, 0x38BE6, 0x38BF6, 0x38C06, 0x38C16, 0x38C26, 0x38C50});
    table_ = Alloc(64);
    Set(a_ + kActorMoveTable, static_cast<int32_t>(table_));
    Set(a_ + kActorFlags, 1);
    Set(a_ + kActorDamageLimit, 100);
  }
  // The form records lie inside the actor itself, one after another, so kActorForm can be compared
  // with an address in a_.
  uint32_t Form(uint32_t f) const { return a_ + kActorForms + kActorFormSize * f; }
  void Switch(int32_t state) { CallCdecl(sub_00038CA0, {a_, static_cast<uint32_t>(state)}); }
  // The actor is passed in esi; only the force argument goes on the stack.
  uint32_t Reaction(uint32_t force) { return CallCdecl(sub_00038AE0, {force}, {.esi = a_}); }
  uint32_t control_ = 0, table_ = 0;
};

// The high digit of the state is the form and the low digit the phase. An argument of -1 keeps the
// phase, so 0x31 becomes 0x21 when form 2 is chosen. The form otherwise follows the highest of the
// reset word's low bits: 6 has bits 1 and 2, which gives form 2.
TEST_F(Forms, StateAndResetWord) {
  struct Case {
    int32_t from, argument;
    uint32_t reset;
    int32_t state;
    uint32_t form, reset_after;
  } cases[] = {
      {0x31, -1, 0, 0x21, 2, 4},                              // keeps the phase
      {0x05, -1, 0, 0x00, 0, 1},   {0x00, 5, 8, 0x05, 0, 1},  // phase 0 needs form bit 0
      {0x00, 0x15, 1, 0x25, 2, 4}, {0x00, 0x15, 8, 0x35, 3, 8},
      {0x00, 0x13, 6, 0x23, 2, 6},  // the highest bit wins
  };
  for (const Case& c : cases) {
    // Switch rewrites both the state and the reset word, so each case has to set both again.
    Set(a_ + kActorState, c.from);
    Set(a_ + kActorResetWord, static_cast<int32_t>(c.reset));
    Switch(c.argument);
    EXPECT_EQ(I32(a_ + kActorState), c.state) << c.from << ' ' << c.argument;
    EXPECT_EQ(guest::Read32(a_ + kActorForm), Form(c.form));
    // The chosen form's own flags are added to the reset word: form 2 contributes 0x40000 << 2, or
    // 0x100000.
    EXPECT_EQ(guest::Read32(a_ + kActorResetWord), c.reset_after | (0x40000u << c.form));
  }
}

// The old values 0x900 to 0x903 are 2304 to 2307 in the log, and form 2's are 4098, 8194, 12290
// and 16386. Old shapes are switched off before new ones go on, and the pose and motion are then
// carried from the old model to the new one.
TEST_F(Forms, InstallsTheFormAndCarriesThePose) {
  Set(a_ + kActorInstance, 0x900);
  Set(a_ + kActorPartMap, 0x901);
  Set(a_ + kActorHurtShapes, 0x902);
  Set(a_ + kActorBodyShapes, 0x903);
  Set(a_ + kActorResetWord, 4);
  Switch(0x21);
  EXPECT_EQ(I32(a_ + kActorInstance), 0x1002);
  EXPECT_EQ(I32(a_ + kActorPartMap), 0x2002);
  EXPECT_EQ(I32(a_ + kActorHurtShapes), 0x3002);
  EXPECT_EQ(I32(a_ + kActorBodyShapes), 0x4002);
  // Form 2 has rate 3, so the drain rate is 256 / 3 + 1 = 85 + 1 = 86.
  EXPECT_EQ(I32(a_ + kActorDrainRate), 256 / 3 + 1);
  EXPECT_EQ(I32(a_ + kActorWeight), 20);
  EXPECT_EQ(I32(a_ + kActorDefenceFactor), 23);
  // The control record must follow the switch as well: it keeps its own copies of the form, the
  // model and the motion.
  EXPECT_EQ(guest::Read32(control_ + 40), Form(2));
  EXPECT_EQ(I32(control_ + 36), 0x1002);
  EXPECT_EQ(I32(control_ + 32), 0x2002);
  EXPECT_THAT(Calls(),
              ElementsAre("switch 2306 0", "switch 2307 0", "switch 12290 1", "switch 16386 1",
                          "pose 4098 2304 4", "motion 8194 2305 4 8 21"));
}

// With a low digit of 0 the actor belongs to form 2 but borrows form 0's model and body shapes.
TEST_F(Forms, SubStateZeroShowsFormZerosModel) {
  Set(a_ + kActorResetWord, 4);
  Switch(0x20);
  EXPECT_EQ(guest::Read32(a_ + kActorForm), Form(2));
  EXPECT_EQ(I32(a_ + kActorInstance), 0x1000);
  EXPECT_EQ(I32(a_ + kActorBodyShapes), 0x4000);
  Set(Form(0) + kFormModel, 0);  // no model: form 1's
  Switch(0x20);
  EXPECT_EQ(I32(a_ + kActorInstance), 0x1001);
}

TEST_F(Forms, SafeChoicesForBrokenData) {
  Set(Form(2) + kFormRate, 0);
  Set(a_ + kActorDrainRate, 77);
  Set(a_ + kActorResetWord, 4);
  Switch(0x21);
  EXPECT_EQ(I32(a_ + kActorDrainRate), 77);  // a divisor of 0 keeps the rate
  Set(a_ + kActorResetWord, 0x10);           // no form bit: the form stays
  Switch(0x15);
  EXPECT_EQ(guest::Read32(a_ + kActorForm), Form(2));
  // The argument's high digit is not used: the phase 5 comes from 0x15 and the 2 from the form
  // that was kept.
  EXPECT_EQ(I32(a_ + kActorState), 0x25);
}

// The option bits alone change nothing: the first switch leaves state 0x01 and an alternate step
// of 1, which is form 0's own value.
TEST_F(Forms, OptionOverridesNeedTheSetupWord) {
  guest::Write16(0x9BFB34, 0x20C0);
  guest::WriteF64(0x141950, 2.5);
  guest::WriteF64(0x141948, 0.5);
  Set(a_ + kActorResetWord, 1);
  Switch(0x01);
  EXPECT_EQ(I32(a_ + kActorState), 0x01);
  EXPECT_EQ(I32(a_ + kActorAltTimeStep), 1);
  // With this word set the options force form 3 and a gauge of 15359. Form 3's step is 10 * 3 + 1
  // = 31, and both factors start from that 31, so the last one written, 15, is what remains.
  guest::Write32(0x9C1F6C, 1);
  Switch(0x01);
  EXPECT_EQ(I32(a_ + kActorState), 0x31);
  EXPECT_EQ(I32(a_ + kActorGauge), 15359);
  EXPECT_EQ(guest::Read32(a_ + kActorResetWord) & 0xF, 8u);
  EXPECT_EQ(I32(a_ + kActorAltTimeStep), 15);  // 31 x 2.5 = 77, then 31 x 0.5
  guest::Write32(0x9C18EC, 6);                 // phase 6 blocks the forced form
  // The forced switch left form bit 8 in the reset word. Without this line that bit would select
  // form 3 by itself and hide the effect of the phase.
  Set(a_ + kActorResetWord, 1);
  Switch(0x01);
  EXPECT_EQ(I32(a_ + kActorState), 0x01);
}

// Table words 6 and 7 hold 0x11 and 0x12, which come back as sounds 17 and 18, the second with a
// last argument of 20. The reaction needs a direction along with the button: 0x200 alone is
// refused, 0x210 is accepted.
TEST_F(Forms, ReactionTest) {
  WriteTable(table_, {0, 0, 0, 0, 0, 0, 0x11, 0x12});
  Set(a_ + kActorResetWord, 8);
  guest::Write16(a_ + kActorInput, 0x210);
  guest::Write16(a_ + kActorRecentPress, 0x40);
  EXPECT_EQ(Reaction(0), 0u);  // already powered
  Set(a_ + kActorResetWord, 4);
  guest::Write16(a_ + kActorInput, 0x200);  // no direction
  EXPECT_EQ(Reaction(0), 0u);
  guest::Write16(a_ + kActorInput, 0x210);
  EXPECT_EQ(Reaction(0), 1u);
  EXPECT_EQ(guest::Read32(a_ + kActorResetWord), 8u);
  EXPECT_EQ(I32(a_ + kActorGauge), 15359);
  EXPECT_EQ(I32(a_ + kActorDamage), 80);
  EXPECT_THAT(Calls(), ElementsAre("slot -1", "vibrate 0 0 60", "sound 776 17 32512 0",
                                   "sound 776 18 32512 20"));
  Set(b_ + kActorLocks, 0x100);  // the opponent locked
  EXPECT_EQ(Reaction(1), 0u);
}

// Selector -1 decides by the gauge: 100 gives bit 4 and 15359 gives bit 8. The others name their
// form directly, whatever the gauge. Each case starts again from reset word 1, since the call
// changes it.
TEST_F(Forms, Selector) {
  struct Case {
    int32_t selector;
    int32_t gauge;
    uint32_t reset_after;
  } cases[] = {
      {-1, 100, 4}, {-1, 15359, 8}, {0, 0, 4}, {1, 0, 2},
      {2, 0, 4},    {3, 0, 8},      {4, 0, 4}, {6, 0, 1},
  };
  for (const Case& c : cases) {
    Set(a_ + kActorResetWord, 1);
    Set(a_ + kActorGauge, c.gauge);
    Set(a_ + kActorDamage, 0);
    CallCdecl(sub_00038BB0, {a_, static_cast<uint32_t>(c.selector)});
    EXPECT_EQ(guest::Read32(a_ + kActorResetWord), c.reset_after) << c.selector;
  }
  // Selector 5 with the buttons pressed lately enters the reaction.
  guest::Write16(a_ + kActorRecentPress, 0x220);
  Set(a_ + kActorResetWord, 1);
  // Selector 5 reports 1 and leaves bit 8, the same bit that the reaction test expects on success.
  EXPECT_EQ(CallCdecl(sub_00038BB0, {a_, 5}), 1u);
  EXPECT_EQ(guest::Read32(a_ + kActorResetWord), 8u);
}

// The result is the command plus 144, so 5 gives 149. Taking it also sets the command to -1,
// records it in the history and resets the queue's follow mark.
TEST_F(Forms, MatchedCommand) {
  guest::Write16(a_ + kActorMatchedCommand, 5);
  Set(a_ + kActorMatchFlags, 0x100001);
  EXPECT_EQ(CallCdecl(sub_00038A50, {a_}), 149u);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorMatchedCommand)), -1);
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags), 0x100u);
  EXPECT_EQ(CallsOf("history").size(), 1u);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorQueueFollowed)), -1);
  // Move flags bit 4 asks for match bit 1.
  Set(a_ + kActorMoveFlags, 0x10);
  // 0x100001 has bits 0 and 20 but not bit 1, so the match is refused with -1, and control flag
  // 0x100 from the earlier success is cleared.
  EXPECT_EQ(CallCdecl(sub_00038A50, {a_}), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags), 0u);
  Set(a_ + kActorMoveFlags, 0x800);
  Set(a_ + kActorMatchFlags, 0x8);
  EXPECT_EQ(CallCdecl(sub_00038A50, {a_}), 143u);  // the command is now -1
}

}  // namespace
}  // namespace actors_test
