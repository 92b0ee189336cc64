// Emitters: start, accumulation, life, tick mask, ending, serials, starts
// during the tick, node following and the one-shot placement.
#include "tests/game-effects/scripted_fixture.h"

namespace effects_test {
namespace {

// A function despite the k name: each call builds a new two-byte program, which Rate() stores in
// place of the one-byte halted default of Tpl.
std::vector<uint8_t> kLongWait() {
  return {0x3F, 0xFF};
}

class EmittersTest : public ScriptedTest {
 protected:
  // The mask picks groups to hold still; the default 0 holds none, and 0x10000 stops group 0 while
  // group 1 runs on.
  void Tick(uint32_t mask = 0) { CallCdecl(sub_0002AB20, {mask}); }
  // Gives the emitter's record address, or 0 when the group, bank or template index is refused.
  uint32_t Start(uint32_t group, uint32_t bank, uint32_t index = 0) {
    return CallCdecl(sub_0002AC00, {group, bank, index});
  }
  // A negative rate adds its magnitude to the accumulator every tick, so -0.25 leaves 0.25 after
  // one tick.
  static Tpl Rate(float rate, uint32_t flags = 0, uint16_t life = 0, uint16_t control = 0) {
    Tpl t;
    t.rate = rate;
    t.flags = flags;
    t.life = life;
    t.control = control;
    t.program = kLongWait();
    return t;
  }
};

// The last two fields are the live totals expected once all the ticks have run, not the numbers
// started.
struct RateCase {
  const char* name;
  float rate;
  uint32_t flags;
  uint16_t life, control;
  int ticks;
  uint32_t particles, emitters;
};

// Each case counts from zero. At -0.5 the accumulator reaches a whole particle every second tick,
// so four ticks leave 2 and a single tick leaves none.
TEST_F(EmittersTest, RatesStartRulesAndLives) {
  const RateCase cases[] = {
      {"-0.5: one every second tick", -0.5f, 0, 0, 0, 4, 2, 1},
      {"-0.5: none after one tick", -0.5f, 0, 0, 0, 1, 0, 1},
      {"0 with 0x100: never", 0.0f, 0x100, 0, 0, 6, 0, 1},
      {"-1: one a tick", -1.0f, 0, 0, 0, 3, 3, 1},
      {"-1 with 0x100: the first at once", -1.0f, 0x100, 0, 0, 1, 1, 1},
      {"life 1 ends after its first tick", -0.5f, 0, 1, 0, 1, 0, 0},
      {"life 2, kept alive by its particle", -1.0f, 0, 2, 0, 2, 2, 1},
      {"0x80 releases its particles and ends", -1.0f, 0, 2, 0x80, 2, 0, 0},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before StartSystem in each pass: the totals below are absolute, so nothing from
    // the previous case may still be live.
    CallCdecl(sub_000AB540);
    StartSystem(64, 8, 8);
    LoadBank(1, {Rate(c.rate, c.flags, c.life, c.control)});
    const uint32_t e = Start(0, 1);
    ASSERT_NE(e, 0u);
    if (c.rate == 0.0f) {
      // Compared as bits because the value lies just under 1.0 (about 0.9999999): a zero rate adds
      // nothing, so the accumulator never gets to 1 and no particle starts.
      EXPECT_EQ(guest::Read32(e + em::kAccumulator), 0x3F7FFFFEu);
    }
    for (int i = 0; i < c.ticks; ++i) Tick();
    EXPECT_EQ(LiveParticles(), c.particles);
    EXPECT_EQ(LiveEmitters(), c.emitters);
  }
}

TEST_F(EmittersTest, StartCopiesTheTemplateAndSetsUpTheKind) {
  Tpl t = Rate(2.0f, 0x20000, 7, 0x3);
  t.texture_set = 0x102;
  t.particle_life = 9;
  t.velocity[0] = 3;
  // Three texture sets, because the template's 0x102 is reduced to its low byte, 2, which has to
  // name an existing set.
  LoadBank(2, {t}, 3, 4, 0, 1);
  // The start takes this value as the accumulator's first content, since the rate is positive.
  RandomFloats() = {0.25f};
  const uint32_t e = Start(5, 2);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(guest::Read8(e + em::kGroup), 5u);
  EXPECT_EQ(guest::Read8(e + em::kBank), 2u);
  EXPECT_EQ(guest::Read8(e + em::kTextureSet), 2u);
  EXPECT_EQ(guest::Read16(e + em::kLife), 7u);
  EXPECT_EQ(guest::Read16(e + em::kParticleLife), 9u);
  EXPECT_EQ(guest::Read32(e + em::kFlags), 0x8020000u | pf::kMarked);
  EXPECT_EQ(F32(e + em::kAccumulator), 0.25f) << "a random phase";
  // Kind 3 is a ring: an angle range of 0, 0 becomes the full circle.
  EXPECT_EQ(F32(e + em::kKind + 4), 6.2831855f);
  // Flag 0x20000: an attachment owned by the emitter.
  const uint32_t a = guest::Read32(e + em::kAttachment);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(guest::Read32(a + at::kOwner), e);
  EXPECT_EQ(guest::Read8(a + at::kFromEmitter), 1u);
  EXPECT_EQ(guest::Read16(a + at::kSerial), guest::Read16(e + em::kSerial));
  // The template's control word 3 is kept and the start adds 0x100.
  EXPECT_EQ(guest::Read16(e + em::kControl), 0x103u);
  // Refusals change nothing.
  EXPECT_EQ(Start(8, 2), 0u);
  EXPECT_EQ(Start(0, 64), 0u);
  // The bank holds one template, so index 1 is the first past the end; 0xFFFFFFFF would read as -1
  // in a signed comparison.
  EXPECT_EQ(Start(0, 2, 1), 0u);
  EXPECT_EQ(Start(0, 2, 0xFFFFFFFF), 0u);
  EXPECT_EQ(LiveEmitters(), 1u);
}

// The box's three extents become three edge vectors, one per axis. The sphere's velocity becomes a
// speed and angles: (3, 4, 0) has length 5.
TEST_F(EmittersTest, BoxAndSphereKindsSetUpTheirBlocks) {
  Tpl box = Rate(0);
  box.control = 5;
  box.kind[0] = -2, box.kind[1] = 3, box.kind[2] = -4;
  Tpl sphere = Rate(0);
  sphere.control = 8;
  sphere.velocity[0] = 3, sphere.velocity[1] = 4;
  sphere.kind[0] = -0.5f, sphere.kind[1] = 7;
  LoadBank(3, {box, sphere});
  const uint32_t b = Start(0, 3, 0);
  EXPECT_THAT(Vec(b + em::kBox), testing::ElementsAre(-2, 0, 0));
  EXPECT_THAT(Vec(b + em::kBox + 12), testing::ElementsAre(0, 3, 0));
  EXPECT_THAT(Vec(b + em::kBox + 24), testing::ElementsAre(0, 0, -4));
  // One bit per negative extent: -2 on x sets bit 0 and -4 on z sets bit 2, giving 1 + 4 = 5.
  EXPECT_EQ(guest::Read16(b + em::kBoxSigns), 5u);
  const uint32_t s = Start(0, 3, 1);
  EXPECT_EQ(F32(s + em::kKind), -5.0f) << "a negative cone turns the speed";
  EXPECT_NEAR(F32(s + em::kKind + 4), std::atan2(4.0, 3.0), 1e-6);
  EXPECT_EQ(F32(s + em::kKind + 8), 0.5f);
  EXPECT_NEAR(F32(s + em::kAzimuth), 0.0, 1e-6);
  EXPECT_EQ(F32(s + em::kSphereB), 7.0f);
}

TEST_F(EmittersTest, TickMaskFreezesOnlyItsGroup) {
  LoadBank(1, {Rate(-1.0f)});
  const uint32_t e0 = Start(0, 1), e1 = Start(1, 1);
  Tick(0x10000);
  // The rate of -1 would have added 1 in a tick, so 0 shows that the emitter was skipped
  // altogether. Its particles would have gone to the list numbered like its group.
  EXPECT_EQ(F32(e0 + em::kAccumulator), 0.0f);
  EXPECT_TRUE(List(0).empty());
  EXPECT_EQ(List(1).size(), 1u);
  (void)e1;
}

TEST_F(EmittersTest, SerialsWrapTo256) {
  LoadBank(1, {Rate(0)});
  // The next serial would overflow 16 bits; counting resumes at 256, so the wrap skips 0 to 255.
  guest::Write16(kEffectSerial, 65535);
  EXPECT_EQ(guest::Read16(Start(0, 1) + em::kSerial), 256u);
  EXPECT_EQ(guest::Read16(Start(0, 1) + em::kSerial), 257u);
}

// A creation hook that starts an emitter during the tick, once.
uint32_t& StartedDuringTick() {
  // The hook is a lambda without captures, so its result travels through this static, which
  // outlives the test and has to be reset before use.
  static uint32_t s_e = 0;
  return s_e;
}

TEST_F(EmittersTest, AnEmitterStartedDuringTheTickIsTickedAfterTheCurrentOne) {
  LoadBank(1, {Rate(-1.0f), Rate(-0.25f)});
  const uint32_t hooks = Alloc(12);
  // The creation hook is the first of the three words; the other two stay empty.
  WriteTable(hooks, {0x13C200, 0, 0});
  StartedDuringTick() = 0;
  RegisterGuest(0x13C200, [](X86Context& ctx, uint8_t*) {
    if (StartedDuringTick() == 0) StartedDuringTick() = guest::Call(ctx, sub_0002AC00, {2, 1, 1});
    guest::Return(ctx);
  });
  // Started first so that it stays the list head; the spawner goes in behind it and is therefore
  // ticked second.
  const uint32_t last = Start(0, 1, 1);
  const uint32_t spawner = Start(0, 1, 0);  // linked after the head
  const uint32_t first = guest::Read32(kEmitterList);
  ASSERT_EQ(first, last);
  CallCdecl(sub_0002B660, {spawner, hooks});
  Tick();
  const uint32_t fresh = StartedDuringTick();
  ASSERT_NE(fresh, 0u);
  // The new emitter is linked straight after the one being ticked, so the walk reaches it next.
  // Its rate of -0.25 then shows exactly one tick.
  EXPECT_EQ(guest::Read32(spawner + em::kNext), fresh);
  EXPECT_EQ(F32(fresh + em::kAccumulator), 0.25f) << "ticked in the same frame";
  EXPECT_EQ(guest::Read32(kEmitterCursor), fresh);
}

// Both calls take a reference on the node. The follower keeps its own and copies only the position
// each tick; the placed emitter is also turned, once, then lets the node go.
TEST_F(EmittersTest, NodesAreFollowedOrPlacedOnce) {
  Tpl t = Rate(0);
  t.velocity[0] = 2;
  t.control = 1;
  t.kind[0] = 1;
  LoadBank(1, {t});
  const uint32_t node = NewNode();
  // A quarter turn about z, scaled by 2, at (5, 6, 7).
  WriteFloats(node + game::scene::kWorld, {0, -2, 0, 5, 2, 0, 0, 6, 0, 0, 2, 7});
  guest::Write32(node + game::scene::kFlags, 0);
  const uint16_t refs = guest::Read16(node + 4);
  const uint32_t follows = CallCdecl(sub_0002B180, {0, 1, 0, node});
  const uint32_t placed = CallCdecl(sub_0002B060, {0, 1, 0, node});
  EXPECT_EQ(guest::Read16(node + 4), refs + 2);
  EXPECT_NE(guest::Read32(kPendingPlacements), 0u);
  Tick();
  EXPECT_THAT(Vec(follows + em::kPosition), testing::ElementsAre(5, 6, 7));
  EXPECT_THAT(Vec(placed + em::kPosition), testing::ElementsAre(5, 6, 7));
  // The turn takes x to y but the node's scale of 2 is left out: (2, 0, 0) becomes (0, 2, 0), not
  // (0, 4, 0).
  EXPECT_THAT(Vec(placed + em::kVelocity), testing::ElementsAre(0, 2, 0));
  EXPECT_THAT(Vec(placed + em::kKind), testing::ElementsAre(0, 1, 0));
  EXPECT_THAT(Vec(follows + em::kVelocity), testing::ElementsAre(2, 0, 0));
  EXPECT_EQ(guest::Read32(placed + em::kNode), 0u);
  EXPECT_EQ(guest::Read32(kPendingPlacements), 0u);
  EXPECT_EQ(guest::Read16(node + 4), refs + 1);
  // Byte 12 is the fourth float of the first row, the x translation, so only the follower should
  // move from 5 to 8.
  WriteFloats(node + game::scene::kWorld + 12, {8});
  Tick();
  EXPECT_EQ(F32(follows + em::kPosition), 8.0f);
  EXPECT_EQ(F32(placed + em::kPosition), 5.0f);
}

TEST_F(EmittersTest, EndingAPendingEmitterTakesItOffThePlacements) {
  LoadBank(1, {Rate(0)});
  const uint32_t node = NewNode();
  const uint16_t refs = guest::Read16(node + 4);
  const uint32_t e = CallCdecl(sub_0002B060, {0, 1, 0, node});
  // Ending before any tick has to undo both effects of the request: the pending entry and the node
  // reference.
  CallCdecl(sub_0002A780, {e});
  EXPECT_EQ(guest::Read32(kPendingPlacements), 0u);
  EXPECT_EQ(guest::Read16(node + 4), refs);
  EXPECT_EQ(LiveEmitters(), 0u);
  // The reused record is not placed by the old request.
  const uint32_t again = Start(0, 1);
  // The same address comes back, so a request left on the list would move this unrelated emitter
  // at the next tick.
  EXPECT_EQ(again, e);
  Tick();
  EXPECT_THAT(Vec(again + em::kPosition), testing::ElementsAre(0, 0, 0));
}

}  // namespace
}  // namespace effects_test
