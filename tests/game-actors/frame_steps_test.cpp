// The fighter's own steps of the per-frame chains.
#include "game/actors/scene_object.h"
#include "game/tasks/broadcast.h"
#include "tests/game-actors/decision_fixture.h"
#include "tests/harness/stand_ins.h"

GUEST_DECLARE(000379F0);
GUEST_DECLARE(00036350);
GUEST_DECLARE(00037B20);
GUEST_DECLARE(00036460);
GUEST_DECLARE(000364F0);
GUEST_DECLARE(00036580);
GUEST_DECLARE(000367B0);
GUEST_DECLARE(000389C0);

namespace actors_test {
namespace {

// The ground probe: answers from probe_bits in turn (the last one repeats),
// finding ground at height 4.
std::vector<uint32_t> g_probe_bits;
size_t g_probes = 0;
// The height goes out through the pointer in argument 1 and the result bits through eax. The list
// must hold at least one entry, since size() - 1 would wrap for an empty one.
void GroundProbe(X86Context& ctx, uint8_t*) {
  guest::WriteF32(guest::Arg(ctx, 1), 4.0f);
  ctx.eax = g_probe_bits[std::min(g_probes++, g_probe_bits.size() - 1)];
  guest::Return(ctx);
}

class FrameSteps : public DecisionTest {
 protected:
  // The probe list and its position are globals, so they are reset for every test. The factor
  // 1/256 turns the actor's fixed-point times into frames, which is why a move time of 256 later
  // shows as 1.0 in the motion.
  void SetUp() override {
    DecisionTest::SetUp();
    harness::StandIn(0x6A1B0, GroundProbe);
    g_probe_bits = {0};
    g_probes = 0;
    motion_ = Alloc(64);
    Set(a_ + kActorPartMap, static_cast<int32_t>(motion_));
    guest::WriteF64(0x1416E0, 1.0 / 256);
  }
  void Step(X86Function fn) { CallCdecl(fn, {a_, 0}); }
  // Rewinding g_probes makes each check start at the first entry of its own list, however many
  // probes the last check used.
  int32_t GroundCheck(std::vector<uint32_t> bits) {
    g_probe_bits = std::move(bits);
    g_probes = 0;
    return static_cast<int32_t>(CallCdecl(sub_00037B20, {a_}));
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& c : CallsOf("broadcast")) out.push_back(c);
    return out;
  }
  uint32_t motion_ = 0;
};

// The record is filled with 0x5A first, so a field that the reset does not write reads 0x5A5A5A5A
// and cannot pass for a zero that was already there.
TEST_F(FrameSteps, ResetWhateverTheRecordHeld) {
  guest::Fill(a_ + 280, 0x5A, 0x200);
  Set(a_ + kActorFlags, static_cast<int32_t>(0xFFFFFFFF));
  Step(sub_000379F0);
  EXPECT_EQ(I32(a_ + kActorTimeStep), 256);
  for (uint32_t f : {540u, 544u, 548u, 556u, 560u, 564u}) EXPECT_EQ(I32(a_ + f), -1) << f;
  EXPECT_EQ(I32(a_ + kActorAttackLock), 7680);
  EXPECT_EQ(I32(a_ + kActorMoveTime), 0);
  EXPECT_EQ(I32(a_ + kActorMoveFlags), 0);
  EXPECT_EQ(I32(a_ + kActorInterceptCount), 0);
  EXPECT_EQ(I32(a_ + kActorWeight), 520);
  // From all ones, only bits 15 to 20 are cleared; the other flags must survive a reset.
  EXPECT_EQ(guest::Read32(a_ + kActorFlags), 0xFFE07FFFu);
  EXPECT_EQ(I32(a_ + kActorQueuedMove), 0x5A5A5A5A);  // not a reset field
}

// A countdown of 1 runs out in this step and drops the command to -1. A countdown of 0 means none
// is running, so the command set again below survives three steps.
TEST_F(FrameSteps, CountdownsExpireAtOne) {
  guest::Write16(a_ + kActorMatchValidity, 1);
  Set16(a_ + kActorMatchedCommand, 9);
  Step(sub_00036350);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorMatchedCommand)), -1);
  Set16(a_ + kActorMatchedCommand, 9);
  for (int i = 0; i < 3; ++i) Step(sub_00036350);
  EXPECT_EQ(guest::Read16(a_ + kActorMatchedCommand), 9);  // validity 0 never expires
  // A held event countdown waits.
  guest::Write16(a_ + kActorEventCountdown, 1);
  // Bit 0x8000 in the event holds its countdown, so the step does not expire it at 1 and move A
  // keeps its 3.
  guest::Write16(a_ + kActorEvent, 0x8000);
  Set16(a_ + kActorEventMoveA, 3);
  Step(sub_00036350);
  EXPECT_EQ(guest::Read16(a_ + kActorEventMoveA), 3);
  // Leaving the command moves empties the queue.
  guest::Write16(a_ + kActorQueueRead, 3);
  guest::Write16(a_ + kActorQueueWrite, 5);
  Step(sub_00036350);
  EXPECT_EQ(guest::Read16(a_ + kActorQueueWrite), 0);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorQueueFollowed)), -1);
}

// A step takes 256 off the timer. From 300 that leaves 44, less than another step, and the timer
// counts as finished: it is set to 0 and the attack begins. From 600 it leaves 344, so the timer
// keeps running.
TEST_F(FrameSteps, TimerOf300RunsOutInTheFirstStep) {
  Set(a_ + kActorTimer624, 300);
  Set(a_ + kActorAttackSlot, -1);
  Step(sub_000367B0);
  EXPECT_EQ(I32(a_ + kActorTimer624), 0);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), 0);
  EXPECT_EQ(I32(a_ + kActorControlFlags) & 0x800, 0x800);
  EXPECT_EQ(I32(a_ + kActorMoveTime), 256);
  EXPECT_FLOAT_EQ(F32(motion_ + 16), 1.0f);
  Set(a_ + kActorTimer624, 600);
  Step(sub_000367B0);
  EXPECT_EQ(I32(a_ + kActorTimer624), 344);
}

// Timer 620 ends the attack, setting the slot to -1, where timer 624 above starts it. An idle
// count of 0 is running and grows by 256.
TEST_F(FrameSteps, TimersAndDelayedSounds) {
  Set(a_ + kActorTimer620, 256);
  Set(a_ + kActorIdle, 0);
  Set(a_ + kActorHitSound, 272);
  Set(a_ + kActorHitSoundDelay, 100);
  Set(a_ + kActorSound, 0x201);
  Set(a_ + kActorSoundDelay, 256);
  Set(a_ + kActorPort, 1);
  Step(sub_000367B0);
  EXPECT_EQ(I32(a_ + kActorTimer620), 0);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), -1);
  EXPECT_EQ(I32(a_ + kActorIdle), 256);
  // The hit sound waits for a command move; the other sound is port-specific.
  EXPECT_THAT(CallsOf("sound"), testing::ElementsAre("sound 768 769 32512 0"));
  EXPECT_EQ(I32(a_ + kActorHitSoundDelay), 0);
}

TEST_F(FrameSteps, ContactEventOncePerRisingEdge) {
  // Node 5 finds ground; node 3's contact scan reports contact bits.
  GiveModel(a_, 1.0f);
  // The contact bits are on in frames 0, 1 and 3 and off in frame 2. Only frames 0 and 3 are
  // rising edges, so four checks send two events.
  for (uint32_t frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(GroundCheck({0, frame == 2 ? 0u : 0x1000u, 0}), 0);
  }
  EXPECT_EQ(Events().size(), 2u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 0x8000u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 12u);
  EXPECT_FLOAT_EQ(F32(a_ + kActorHeight), 4.0f);
}

// The first check off the ground returns 1 and sends the event; the second gives the same probe
// answer but returns 0 and sends nothing. Status bit 0x80000 is set after leaving the ground.
TEST_F(FrameSteps, LeavingTheGroundSendsEvent0Once) {
  GiveModel(a_, 1.0f);
  Set(a_ + kActorProtection, 2);  // cannot be knocked out
  EXPECT_EQ(GroundCheck({1}), 1);
  EXPECT_EQ(GroundCheck({1}), 0);
  EXPECT_THAT(Events(), testing::ElementsAre("broadcast 512"));
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 0u);
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x80000, 0x80000);
  EXPECT_EQ(I32(a_ + kActorFlags) & 0x10, 0);
  EXPECT_FLOAT_EQ(F32(a_ + kActorRise), 2.0f);
  // Without the protection the fall knocks the actor out.
  Set(a_ + kActorProtection, 0);
  GroundCheck({1});
  // Both flag bits 0x10 and 0x20 must be set now; while protected, 0x10 stayed clear.
  EXPECT_EQ(I32(a_ + kActorFlags) & 0x30, 0x30);
  EXPECT_EQ(I32(a_ + kActorDamage), -1);
  EXPECT_EQ(I32(a_ + kActorDownTimer), -1);
}

// The first step has a queue entry waiting, but the lock keeps move 3 in place. With the lock gone
// and an idle time of 1, queue entry 5 becomes move 5 + 144 = 149 and status bit 0x40 is set.
TEST_F(FrameSteps, DecisionStepInstallsTheMove) {
  Set(a_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
  Set(a_ + kActorLocks, 0x10000);  // straight to the tail's command exit
  Set16(a_ + kActorQueueWrite, 1);
  Set(a_ + kActorMove, 3);
  Step(sub_00036580);
  EXPECT_EQ(I32(a_ + kActorMove), 3);
  Set(a_ + kActorLocks, 0);
  Set(a_ + kActorIdle, 1);
  Set16(a_ + kActorQueue, 5);
  Step(sub_00036580);
  EXPECT_EQ(I32(a_ + kActorMove), 5 + 144);
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x40, 0x40);
}

// Starting from all ones shows what is cleared. The first constant lacks the bits the step may
// rewrite; 0x1000 and 0xA00 are set again because of the opponent's move flags. Bits 0, 1, 14 and
// 28 stay off.
TEST_F(FrameSteps, OpponentFlags) {
  Set(a_ + kActorStatus, static_cast<int32_t>(0xFFFFFFFF));
  Set(b_ + kActorMoveFlags, static_cast<int32_t>(0x80010000));
  Step(sub_000364F0);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0xEFFFA5FCu | 0x1000 | 0xA00);
}

// The model has 101 nodes so that state entry 100 exists; entries are 128 bytes each. The target
// is word 168 of the opponent's node 6, with 180 bytes per node, and it goes to entry 6 as well.
TEST_F(FrameSteps, AimTargetsGoToEntries97And100) {
  GiveModel(a_, 0.0f, 101);
  GiveModel(b_, 0.0f);
  const uint32_t states = Alloc(128 * 101);
  Set(guest::Read32(a_ + kActorInstance) + 256, static_cast<int32_t>(states));
  const uint32_t target =
      guest::Read32(guest::Read32(guest::Read32(b_ + kActorInstance) + 56) + 180 * 6 + 168);
  Set(a_ + kActorStatus, 0x10000);
  Step(sub_000389C0);
  EXPECT_EQ(guest::Read32(states + 128 * 97 + 16), target);
  EXPECT_EQ(guest::Read32(states + 128 * 100 + 16), target);
  EXPECT_EQ(guest::Read32(states + 128 * 6 + 16), target);
  const uint32_t node6 = guest::Read32(guest::Read32(a_ + kActorInstance) + 56) + 180 * 6;
  EXPECT_EQ(guest::Read32(node6) & 1, 1u);
  // Bit 0 of node 6 follows status bit 0x10000 both ways, so ending the aim must clear it again.
  Set(a_ + kActorStatus, 0);
  Step(sub_000389C0);
  EXPECT_EQ(guest::Read32(node6) & 1, 0u);
}

// A model of fewer nodes has fewer states: the step writes nothing past the
// state array and the node array, and aims at nothing on an opponent whose
// model has no node 6.
TEST_F(FrameSteps, AimTargetsStayInsideASmallModel) {
  GiveModel(a_, 0.0f, 7);
  GiveModel(b_, 0.0f, 7);
  // Only the first 7 entries belong to the model. The other 100 are a painted guard area that
  // covers entries 97 and 100, so a write there changes the pattern instead of hitting unrelated
  // memory.
  const uint32_t states = Alloc(128 * 7 + 128 * 100);
  for (uint32_t i = 0; i < 128 * 107; i += 4) guest::Write32(states + i, 0xA5A5A5A5);
  Set(guest::Read32(a_ + kActorInstance) + 256, static_cast<int32_t>(states));
  Set(a_ + kActorStatus, 0x10000);
  Step(sub_000389C0);
  for (uint32_t i = 128 * 7; i < 128 * 107; i += 4)
    ASSERT_EQ(guest::Read32(states + i), 0xA5A5A5A5u) << "past the array at +" << i;
  EXPECT_NE(guest::Read32(states + 128 * 6 + 16), 0xA5A5A5A5u) << "node 6 has its state";
  GiveModel(b_, 0.0f, 6);
  GiveModel(a_, 0.0f, 6);
  // GiveModel gave the actor a new instance, so the state array has to be attached again.
  Set(guest::Read32(a_ + kActorInstance) + 256, static_cast<int32_t>(states));
  // The first run wrote node 6's state, so the whole array is painted again before checking that a
  // model of six nodes gets no write at all.
  for (uint32_t i = 0; i < 128 * 107; i += 4) guest::Write32(states + i, 0xA5A5A5A5);
  Step(sub_000389C0);
  for (uint32_t i = 0; i < 128 * 107; i += 4)
    ASSERT_EQ(guest::Read32(states + i), 0xA5A5A5A5u) << "a model without node 6, at +" << i;
}

}  // namespace
}  // namespace actors_test
