// Vibration gate, messages 20 and 21, the effect command and the sounds.
#include "game/actors/actor_messages.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-actors/actor_fixture.h"

namespace actors_test {
namespace {

using testing::ElementsAre;

// Drives the vibration gate, two message senders, the effect command and the move sounds, then
// judges them by the words left in guest memory and by the lines the fakes logged. SetUp writes
// the jump tables the effect command reads and fills in a_, so a test changes just the words it is
// about. State carries over between the calls of one test: the log keeps growing and the actors
// keep their flags, so the order of calls matters and expected counts are running totals.
class Messages : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // Kinds -1..7: none, the six spawning cases, none, none.
    WriteTable(0x37110,
               {0x37042, 0x36DD8, 0x36E46, 0x36EB4, 0x36F22, 0x36F90, 0x36FF5, 0x37042, 0x37042});
    // Kind 0's node table and its byte table (indexed by the sub-kind):
    // 10 -> node 10, 11 -> node 20, 12 -> no spawn.
    WriteTable(0x37134, {0x36DF2, 0x36E07, 0x36E1C, 0x36E31, 0x37042});
    // 0x3713E is a base biased by 10: sub-kind 10 reads 0x37148, the byte right after the five
    // pointers at 0x37134. The byte picks a pointer, so 3 leads to 0x36E31 and 4 to 0x37042, the
    // target of the kinds without a spawn.
    guest::Write8(0x3713E + 10, 0);
    guest::Write8(0x3713E + 11, 3);
    guest::Write8(0x3713E + 12, 4);
    guest::Write8(match_setup::kOptionsAFlags, 0x8);
    Set(a_ + kActorTimeStep, 256);
    Set(a_ + kActorKind, 0);
    // -1 leaves a timing to be worked out from the timers and the time step.
    for (int i = 0; i < 3; ++i) Set(a_ + kActorEffectTimings + 4 * i, -1);
    Set(a_ + kActorTimer624, 2560);
    Set(a_ + kActorTimer620, 1280);
    Set(a_ + kActorMove, 100);
    table_ = Alloc(64);
    Set(a_ + kActorMoveTable, static_cast<int32_t>(table_));
    Set(b_ + kActorMoveTable, static_cast<int32_t>(table_));
  }
  void Effect(uint32_t actor, uint32_t sub_kind, uint32_t q = 7) {
    CallCdecl(sub_00036D50, {actor, sub_kind, q});
  }
  uint32_t table_ = 0;
};

TEST_F(Messages, VibrationGate) {
  // A slot state of 3, 4 or 5 ends the call early and comes back as the answer, hence the
  // comparison with state itself.
  for (const uint32_t state : {3u, 4u, 5u}) {
    Answers()["slot"] = state;
    EXPECT_EQ(CallCdecl(sub_00036320, {b_, 0, 60}), state);
  }
  EXPECT_TRUE(CallsOf("vibrate").empty());
  Answers()["slot"] = 2;
  Answers()["vibrate"] = 9;
  EXPECT_EQ(CallCdecl(sub_00036320, {b_, 0, 60}), 9u);
  EXPECT_THAT(CallsOf("vibrate"), ElementsAre("vibrate 1 0 60"));  // the port, not the actor
  Set(b_ + kActorNoVibration, 1);
  CallCdecl(sub_00036320, {b_, 0, 60});
  EXPECT_EQ(CallsOf("vibrate").size(), 1u);
}

TEST_F(Messages, MessagesFillTheRecordAndReturnTheAnswer) {
  CallCdecl(sub_00036680, {b_, 5, 6});
  EXPECT_EQ(I32(message_ + 52), 20);
  EXPECT_EQ(I32(message_ + 56), 1);
  EXPECT_EQ(I32(message_ + 60), 5);
  EXPECT_EQ(I32(message_ + 64), 6);
  EXPECT_THAT(Calls(), ElementsAre("broadcast 256"));
  EXPECT_EQ(CallCdecl(sub_000366D0, {a_}), 21u);  // nobody answered
  // The hook runs inside the broadcast and writes over the 21, which shows that the answer is read
  // back from the record after sending.
  Hooks()["broadcast"] = [this](X86Context&) { Set(message_ + 52, 77); };
  EXPECT_EQ(CallCdecl(sub_000366D0, {a_}), 77u);
  guest::Write32(kMessageRecordPointer, 0);  // no record: nothing is sent
  EXPECT_EQ(CallCdecl(sub_000366D0, {a_}), 0u);
  EXPECT_EQ(CallsOf("broadcast").size(), 3u);
}

TEST_F(Messages, EffectTimingsDeriveFromTheMoveTimers) {
  Effect(a_, 10);
  EXPECT_THAT(Calls(), ElementsAre("spawn458A0 " + std::to_string(static_cast<int32_t>(a_)) +
                                   " 10 6 5 4 7"));
  Set(a_ + kActorEffectTimings, 3);  // whole frames at any step: 3 x 256 / 128
  Set(a_ + kActorEffectTimings + 8, 1);
  Set(a_ + kActorTimeStep, 128);
  Effect(a_, 11);
  // The middle timing is still -1, so it is derived and doubles from 5 to 10 as the step halves;
  // the last is 1 x 256 / 128 = 2.
  EXPECT_EQ(Calls().back(),
            "spawn458A0 " + std::to_string(static_cast<int32_t>(a_)) + " 20 6 10 2 7");
  Set(a_ + kActorTimeStep, 0);  // no step: every timing 0, no division
  Effect(a_, 10);
  EXPECT_EQ(Calls().back(),
            "spawn458A0 " + std::to_string(static_cast<int32_t>(a_)) + " 10 0 0 0 7");
}

TEST_F(Messages, NoSpawnStillMarksThePriorityImpact) {
  Set(a_ + kActorResetWord, 0x40000);
  for (const uint32_t k : {9u, 12u, 21u}) Effect(a_, k);
  EXPECT_TRUE(CallsOf("spawn").empty());
  EXPECT_EQ(guest::Read32(a_ + kActorAttack), 0x20000u);
  EXPECT_EQ(CallsOf("impact").size(), 3u);
  // One sound for three impacts, because neither the actor nor the impact word changes between
  // them.
  EXPECT_EQ(CallsOf("sound").size(), 1u);
}

TEST_F(Messages, ImpactSoundOncePerActorPerImpactWord) {
  Set(a_ + kActorAttack, 0x20000);
  Set(b_ + kActorAttack, 0x20000);
  guest::Write32(0x9BFB74, 5);
  Effect(a_, 10);
  Effect(a_, 10);
  EXPECT_EQ(CallsOf("sound"), std::vector<std::string>{"sound 768 292 32512 0"});
  Effect(b_, 10);  // another actor
  guest::Write32(0x9BFB74, 6);
  Effect(b_, 10);  // a new impact word
  EXPECT_EQ(CallsOf("sound").size(), 3u);
  // Move 287 and lock bit 7 take no impact.
  guest::Write32(0x9BFB74, 7);
  Set(a_ + kActorMove, 287);
  Effect(a_, 10);
  Set(a_ + kActorMove, 1);
  Set(a_ + kActorLocks, 0x80);
  Effect(a_, 10);
  // Two from a_ and two from b_; the last two commands add none even with a fresh impact word.
  EXPECT_EQ(CallsOf("impact").size(), 4u);
}

TEST_F(Messages, ShapeOnAStrikingNodeGivesPriority) {
  Set(a_ + kActorResetWord, 0x400000);
  const uint32_t set = NewShapeSet(2);
  Set(a_ + kActorAttackShapes, static_cast<int32_t>(set));
  Set(Shape(set, 0) + kShapeNode, 18);
  Set(Shape(set, 1) + kShapeFlags, 0);
  Set(Shape(set, 1) + kShapeNode, 18);
  Effect(a_, 9);
  EXPECT_EQ(guest::Read32(a_ + kActorAttack), 0u);
  // Just the second shape moves to node 19, so one matching shape is enough and the search has to
  // go past the first.
  Set(Shape(set, 1) + kShapeNode, 19);
  Effect(a_, 9);
  EXPECT_EQ(guest::Read32(a_ + kActorAttack), 0x20000u);
}

TEST_F(Messages, EffectsNeedTheOption) {
  // 0xF7 sets every bit but 0x8, so the missing option bit alone holds the effect back.
  guest::Write8(match_setup::kOptionsAFlags, 0xF7);
  Set(a_ + kActorResetWord, 0x40000);
  Effect(a_, 10);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(guest::Read32(a_ + kActorAttack), 0u);
}

TEST_F(Messages, MoveSoundsArePortSpecific) {
  // Words +0, +4, +8, +12, +20, +24, +28.
  WriteTable(table_, {0x210, 0x211, 0x212, 0x213, 0, 0x215, 0x216, 40});
  Set(b_ + kActorHitFlags, 0x8000000);
  CallCdecl(sub_00037200, {b_, 0x4000000, 1});  // a hit: word +8
  CallCdecl(sub_00037200, {b_, 0x4000000, 0});  // a swing: 282 then word +0
  Set(b_ + kActorHitFlags, 0x8000080);
  CallCdecl(sub_00037200, {b_, 0x4000000, 0});  // 283 then word +4
  Set(b_ + kActorState, 1);
  CallCdecl(sub_00037200, {b_, 0x4000000, 0});  // sub-state: word +12
  CallCdecl(sub_00037200, {b_, 0, 0});          // no swing before the frame
  CallCdecl(sub_00037360, {b_});
  // The ids for b_ are the table words plus 0x100: 0x212 is logged as 0x312, which is 786. The 40
  // at +28 is posted as it stands, and 0x215 at +20 would show as 789, so the pair took +24
  // instead.
  EXPECT_THAT(
      Calls(),
      ElementsAre("sound 768 786 32512 5", "sound 768 282 32512 0", "sound 768 784 32512 5",
                  "sound 768 283 32512 0", "sound 768 785 32512 5", "sound 768 283 32512 0",
                  "sound 768 787 32512 5", "sound 776 790 32512 0", "sound 776 40 32512 20"));
}

TEST_F(Messages, NegativeMoveSoundIsSkippedButThePairPostsIt) {
  WriteTable(table_, {0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  CallCdecl(sub_00037200, {a_, 0, 1});
  EXPECT_TRUE(Calls().empty());
  CallCdecl(sub_00037360, {a_});
  EXPECT_THAT(Calls(), ElementsAre("sound 776 -1 32512 0", "sound 776 -1 32512 20"));
}

}  // namespace
}  // namespace actors_test
