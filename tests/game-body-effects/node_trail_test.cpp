// The trail along a model node: creation, the placing of effects along the
// smoothed path, warm-up and frame counts, pause, owner checks and events.
#include "game/effects/node_trail.h"
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/tasks/task_ring.h"
#include "tests/game-body-effects/body_fixture.h"

// Runs a trail both one step at a time and through its whole task. Trail creates one and
// overwrites the creator's defaults; a test then moves node_, and Step or Tick makes the trail
// read the new position. Both start routines are replaced by fakes that log to Starts() and return
// a plain record, where the trail writes the position the tests read back. Step bypasses the
// task's states, warm-up and owner checks, so those are tested through Tick and Send.
GUEST_DECLARE(000A82B0);  // creator
GUEST_DECLARE(000A7DB0);  // task handler
GUEST_DECLARE(000A6F90);  // trail step, esi = trail

namespace {

// Every emitter or particle the trail started, with what it was started as.
struct Started {
  std::string what;
  // Guest address of the record handed back, or 0 when NoneFree() made the start fail.
  uint32_t record;
};
std::vector<Started>& Starts() {
  static std::vector<Started> s_starts;
  return s_starts;
}
bool& NoneFree() {
  static bool s_none = false;
  return s_none;
}

void Start(X86Context& ctx, const char* kind) {
  // A refused start is still logged, so a test can count the attempts.
  const uint32_t record = NoneFree() ? 0 : body_test::BodyTest::Alloc(160);
  Starts().push_back({std::string(kind) + "(" + std::to_string(guest::Arg(ctx, 0)) + "," +
                          std::to_string(guest::Arg(ctx, 1)) + "," +
                          std::to_string(guest::Arg(ctx, 2)) + ")",
                      record});
  ctx.eax = record;
  guest::Return(ctx);
}

}  // namespace

extern "C" void sub_0002AC00(X86Context& ctx, uint8_t*) {
  Start(ctx, "emitter");
}
extern "C" void sub_0002B5C0(X86Context& ctx, uint8_t*) {
  Start(ctx, "particle");
}

namespace body_test {
namespace {

namespace nt = game::effects::node_trail;
namespace ef = game::effects;

class TrailTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    // The log and the switch are static and outlive a test, so each one must reset them.
    Starts().clear();
    NoneFree() = false;
    // Five 4-byte entries end at 0xA7FC4 + 20 = 0xA7FD8, where the state bytes begin. States 0 to
    // 2 choose their own entry and 241 the fourth; any other state, 240 included, gets the last.
    WriteTable(0xA7FC4, {0xA7E94, 0xA7EF6, 0xA7F5F, 0xA7FA2, 0xA7FBC});
    StateBytes(0xA7FD8, [](uint32_t s) { return s <= 2 ? s : s == 241 ? 3 : 4; });
    node_ = Matrix(0, 0, 0);
  }

  // A trail as the spawn layer places it: spacing 1, N sub-steps.
  uint32_t Trail(uint32_t owner, uint32_t flags = 0x20008, uint32_t n = 1, int16_t warm_up = 0,
                 int16_t frames = -1) {
    // The creator writes its own values, such as 8 sub-steps and flags 0, so the fields below must
    // be set after it.
    const uint32_t r = CallCdecl(sub_000A82B0, {owner, 2, 5, 7});
    EXPECT_NE(r, 0u);
    guest::Write32(r + nt::kFlags, flags);
    guest::Write32(r + nt::kMatrix, node_);
    guest::Write32(r + nt::kSubSteps, n);
    WriteFloats(r + nt::kSpacing, {1.0f});
    guest::Write16(r + nt::kWarmUp, static_cast<uint16_t>(warm_up));
    guest::Write16(r + nt::kFramesLeft, static_cast<uint16_t>(frames));
    return r;
  }
  // An owner whose flag word keeps the owner-flag check quiet.
  static uint32_t LiveOwner(uint32_t group = 3) {
    const uint32_t o = Owner(group);
    // The check passes while either of the top two bits is set; OwnerChecksEndTheTrail shows
    // 0x3FFFFFFF failing.
    guest::Write32(o + game::actors::kActorMoveFlags, 0x40000000);
    return o;
  }
  // The step takes its trail in esi and has no stack arguments.
  void Step(uint32_t r) { CallCdecl(sub_000A6F90, {}, {.esi = r}); }
  static std::vector<float> Point(uint32_t at) { return {F(at), F(at + 4), F(at + 8)}; }
  uint32_t Send(uint32_t r, uint32_t message) { return CallCdecl(sub_000A7DB0, {r, message}); }

  uint32_t node_ = 0;
};

TEST_F(TrailTest, CreatorRecordsItsOwnerAndRefusesNone) {
  const uint32_t owner = Owner(6, 0x5151);
  const uint32_t before = Tasks();
  // The high halves are there to be dropped: 0x10002, 0x20005 and 0x30007 must be stored as 2, 5
  // and 7.
  const uint32_t r = CallCdecl(sub_000A82B0, {owner, 0x10002, 0x20005, 0x30007});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(Tasks(), before + 1);
  EXPECT_EQ(guest::Read32(r + nt::kOwner), owner);
  // The event target is the owner's group plus one: 6 + 1 = 7.
  EXPECT_EQ(guest::Read32(r + nt::kEventTarget), 7u);
  EXPECT_EQ(guest::Read32(r + nt::kOwnerModel), 0x5151u);
  EXPECT_EQ(guest::Read32(r + nt::kSubSteps), 8u);
  EXPECT_EQ((std::vector<int16_t>{S16(r + nt::kGroup), S16(r + nt::kBank), S16(r + nt::kTemplate),
                                  S16(r + nt::kWarmUp), S16(r + nt::kFramesLeft)}),
            (std::vector<int16_t>{2, 5, 7, 0, -1}));
  EXPECT_EQ(guest::Read32(r + nt::kFlags), 0u);
  // No owner: its model would be read from guest address 264.
  EXPECT_EQ(CallCdecl(sub_000A82B0, {0, 2, 5, 7}), 0u);
  EXPECT_EQ(Tasks(), before + 1);
}

// One sub-step (S halfway between the current and new points, both at x):
// whole spacings strictly below the distance, one spacing apart.
TEST_F(TrailTest, PlacesWholeSpacingsStrictlyBelowTheDistance) {
  struct Case {
    float x;
    std::vector<float> placed;
  };
  for (const Case& c : {Case{3.0f, {1, 2}}, Case{3.5f, {1, 2, 3}}, Case{1.0f, {}}}) {
    Starts().clear();
    const uint32_t r = Trail(LiveOwner());
    MoveMatrix(node_, c.x, 0, 0);
    // With the current point already at the node, the halfway sample is x itself. At 3.0 that
    // gives 1 and 2, because 3 is not strictly below 3, while 3.5 also gives 3. At 1.0 nothing is
    // placed and the last placed point stays at 0.
    WriteFloats(r + nt::kCurrent, {c.x, 0, 0});
    Step(r);
    std::vector<float> placed;
    for (const Started& s : Starts()) {
      EXPECT_EQ(s.what, "emitter(2,5,7)");
      placed.push_back(F(s.record + ef::emitter::kPosition));
      EXPECT_EQ(F(s.record + ef::emitter::kPosition + 4), 0.0f);
    }
    EXPECT_EQ(placed, c.placed) << c.x;
    EXPECT_EQ(Point(r + nt::kLastPlaced)[0], c.placed.empty() ? 0.0f : c.placed.back());
    EXPECT_EQ(Point(r + nt::kPrevious), (std::vector<float>{c.x, 0, 0}));
  }
}

TEST_F(TrailTest, ParticleFlagMakesParticlesAndFailedStartsAreSkipped) {
  const uint32_t r = Trail(LiveOwner(), 0x10008);
  MoveMatrix(node_, 3, 0, 0);
  WriteFloats(r + nt::kCurrent, {3, 0, 0});
  NoneFree() = true;
  Step(r);
  ASSERT_EQ(Starts().size(), 2u);
  EXPECT_EQ(Starts()[0].what, "particle(2,5,7)");
  // The last placed point moves on even though both starts failed. The next step then measures
  // from 2 to 4 and places one particle at 3, without going back to fill the gap.
  EXPECT_EQ(Point(r + nt::kLastPlaced), (std::vector<float>{2, 0, 0}));
  NoneFree() = false;
  Starts().clear();
  MoveMatrix(node_, 4, 0, 0);
  WriteFloats(r + nt::kCurrent, {4, 0, 0});
  Step(r);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_EQ(F(Starts()[0].record + ef::particle::kPosition), 3.0f);
}

TEST_F(TrailTest, NoSubStepsOrNoSpacingPlaceNothingYetThePointsAdvance) {
  // n = 0 tests a trail without sub-steps, and n = 1 a spacing of zero. In both, the old current
  // point 5 becomes the previous one and the node's 9 becomes the current one.
  for (const uint32_t n : {0u, 1u}) {
    Starts().clear();
    const uint32_t r = Trail(LiveOwner(), 0x20008, n);
    if (n == 1) WriteFloats(r + nt::kSpacing, {0.0f});
    WriteFloats(r + nt::kCurrent, {5, 0, 0});
    MoveMatrix(node_, 9, 0, 0);
    Step(r);
    EXPECT_TRUE(Starts().empty()) << n;
    EXPECT_EQ(Point(r + nt::kPrevious), (std::vector<float>{5, 0, 0}));
    EXPECT_EQ(Point(r + nt::kCurrent), (std::vector<float>{9, 0, 0}));
  }
}

// Several sub-steps walk the spline samples: with the points at 0, 0 and
// then 8, the last sample (t = u) sits at 4 and two sub-steps reach 1 and 4.
TEST_F(TrailTest, SubStepsFollowTheSmoothedPath) {
  const uint32_t r = Trail(LiveOwner(), 0x20008, 2);
  MoveMatrix(node_, 8, 0, 0);
  // The earlier points are zero, so a sample is just the new point's weight times 8: 0.125·8 = 1,
  // then 0.5·8 = 4.
  Step(r);
  std::vector<float> placed;
  for (const Started& s : Starts()) placed.push_back(F(s.record + ef::emitter::kPosition));
  // t = 1/2: w1 = 0.75, w2 = 0.125 -> S = 1 (nothing strictly below 1);
  // t = 1: S = 4 -> 1, 2, 3.
  EXPECT_EQ(placed, (std::vector<float>{1, 2, 3}));
}

TEST_F(TrailTest, WarmUpTracksUntilItsLastFrameWhichAlreadyTrails) {
  struct Case {
    int16_t warm_up;
    int first_trailing_tick;
  };
  // The first Tick only starts the trail, and trailing begins at tick 1 + max(warm-up, 1).
  // Warm-ups of 0 and 1 therefore both give tick 2, and 3 gives tick 4.
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{3, 4}}) {
    MoveMatrix(node_, 0, 0, 0);
    const uint32_t r = Trail(LiveOwner(), 0x20008, 1, c.warm_up);
    Tick();  // start
    EXPECT_EQ(State(r), 1);
    int tick = 1;
    float x = 0;
    // The limit of ten ends the loop if the trail never leaves state 1; the check on tick then
    // fails.
    while (State(r) == 1 && tick < 10) {
      // A fresh point far away each frame: only a trail step places.
      x += 10;
      MoveMatrix(node_, x, 0, 0);
      // Cleared before each Tick, so what remains after the loop was placed by the very tick that
      // left state 1.
      Starts().clear();
      Tick();
      ++tick;
    }
    EXPECT_EQ(tick, c.first_trailing_tick) << c.warm_up;
    EXPECT_FALSE(Starts().empty()) << c.warm_up;
    // Ends this trail before the next case, so that it can't place anything there.
    Send(r, 1);
    Tick();
  }
}

TEST_F(TrailTest, FrameCountZeroTrailsOneFrameAndEndsTheHeadEmitter) {
  const uint32_t owner = LiveOwner();
  const uint32_t r = Trail(owner, 0x20008 | nt::kHasHead, 1, 0, 0);
  const uint32_t head = Alloc(160), attachment = Alloc(164);
  guest::Write32(r + nt::kHeadEmitter, head);
  guest::Write32(r + nt::kHeadAttachment, attachment);
  MoveMatrix(node_, 2, 3, 4);
  const uint32_t tasks = Tasks();
  Tick();
  EXPECT_EQ(Point(attachment + ef::attachment::kOrigin), (std::vector<float>{2, 3, 4}));
  MoveMatrix(node_, 5, 3, 4);
  // A count of 0 still allows one trailing frame. The head's origin follows the node in that frame
  // too, and the next Tick sets the head emitter's life to 1 and removes the task.
  Tick();  // warm-up 0: trails at once, and its one frame is used up
  EXPECT_EQ(State(r), ob::kDestroy);
  EXPECT_EQ(Point(attachment + ef::attachment::kOrigin), (std::vector<float>{5, 3, 4}));
  Tick();
  EXPECT_EQ(guest::Read16(head + ef::emitter::kLife), 1u);
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(TrailTest, PausedOnlyTheEndRuns) {
  const uint32_t owner = Owner();  // its flag word ends any owner-checked trail
  const uint32_t tasks = Tasks();
  const uint32_t r0 = Trail(owner);  // state 0
  const uint32_t r240 = Trail(owner);
  guest::Write32(r240 + nt::kState, 240);
  const uint32_t r241 = Trail(owner, 0x20008 | nt::kHasHead);
  const uint32_t head = Alloc(160);
  guest::Write32(r241 + nt::kHeadEmitter, head);
  // 241 is the ending state. Of the three trails it alone gets its work done while paused, so the
  // count ends at two above the start.
  guest::Write32(r241 + nt::kState, 241);
  guest::Write32(owner + game::actors::kActorInstance, 0x6000);
  Pause(true);
  Tick();
  EXPECT_EQ(State(r0), 0);
  EXPECT_EQ(State(r240), 240);
  EXPECT_EQ(guest::Read16(head + ef::emitter::kLife), 1u);
  EXPECT_EQ(Tasks(), tasks + 2);
  Pause(false);
  // The flag word and the changed model would each end these trails. Neither was acted on during
  // the pause, and state 240 is checked just like state 0.
  Tick();  // both owner checks end them now
  EXPECT_EQ(State(r0), ob::kDestroy);
  EXPECT_EQ(State(r240), ob::kDestroy);
}

TEST_F(TrailTest, OwnerChecksEndTheTrail) {
  struct Case {
    uint32_t flags, move_flags, model;
    bool ends;
  };
  // Flag 8 turns on the move-flag check: without it, a move word of 0 ends nothing. A changed
  // model ends a trail with flags 0x20008 but not one with 0x20004.
  for (const Case c :
       {Case{0x20008, 0x40000000, 0x5000, false}, Case{0x20008, 0x80000000, 0x5000, false},
        Case{0x20008, 0x3FFFFFFF, 0x5000, true}, Case{0x20000, 0, 0x5000, false},
        Case{0x20008, 0x40000000, 0x5001, true}, Case{0x20004, 0, 0x5001, false}}) {
    const uint32_t owner = Owner();
    guest::Write32(owner + game::actors::kActorMoveFlags, c.move_flags);
    const uint32_t r = Trail(owner, c.flags);
    guest::Write32(owner + game::actors::kActorInstance, c.model);
    Tick();
    EXPECT_EQ(State(r) == ob::kDestroy, c.ends) << std::hex << c.flags << " " << c.move_flags;
    Send(r, 1);
    Tick();
  }
}

TEST_F(TrailTest, MessagesAndEvents) {
  const uint32_t r = Trail(LiveOwner(3));
  // The code is a signed halfword compared with a 32-bit event code, so -5 has to match
  // 0xFFFFFFFB.
  guest::Write16(r + nt::kEventCode, static_cast<uint16_t>(-5));
  const uint32_t counter = tasks::kConsumedCounter;
  struct Case {
    uint32_t message, target, code, result, consumed;
    bool ends;
  };
  // The first three cases each miss by one thing: the code, the target (3 + 1 = 4) or the message.
  // The full match ends the trail and counts as consumed. Code 1001 ends it for a different target
  // without being consumed, and so does message 0x801.
  for (const Case c :
       {Case{0x800, 4, 6, 0, 0, false}, Case{0x800, 5, 0xFFFFFFFB, 0, 0, false},
        Case{0x2, 4, 0xFFFFFFFB, 0, 0, false}, Case{0x800, 4, 0xFFFFFFFB, 1, 1, true},
        Case{0x800, 9, 1001, 1, 0, true}, Case{0x801, 9, 0, 1, 0, true}}) {
    // An earlier case may have ended the trail, so the state is put back before each one.
    guest::Write32(r + nt::kState, 2);
    guest::Write32(counter, 0);
    Event(c.target, c.code);
    EXPECT_EQ(Send(r, c.message), c.result) << c.message << " " << c.code;
    EXPECT_EQ(guest::Read32(counter), c.consumed) << c.code;
    EXPECT_EQ(State(r) == ob::kDestroy, c.ends) << c.code;
  }
}

}  // namespace
}  // namespace body_test
