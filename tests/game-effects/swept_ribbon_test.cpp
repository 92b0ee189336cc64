// Swept ribbons: creation and its refusals, the warm-up, sweep and fade
// states, the owner checks and the targeted event, and the two looks.
#include "game/effects/swept_ribbon.h"
#include "runtime/hle/d3d8/frame.h"
#include "tests/game-effects/objects_fixture.h"

// These tests build ribbon records through the guest creator or the fixture's helpers, move the
// points' matrices, advance frames with Tick, and then read the record back from guest memory or
// inspect what DrawView recorded. Matrices have to be moved before the Tick that is to sample
// them, and by default the first Tick is spent on the warm-up, so a test needs two before anything
// can be drawn. Tests that loop over cases share one fixture; they finish each ribbon with message
// 1 and a Tick so that it does not draw or count in the next case.
GUEST_DECLARE(000A78B0);  // creator
GUEST_DECLARE(000A5C70);  // state handler

namespace objects_test {
namespace {

namespace rb = game::effects::ribbon;

class RibbonTest : public ObjectsTest {
 protected:
  // Sign-extends the 16-bit field, so an endless life reads as -1 and not as 65535.
  static int16_t Word(uint32_t r, uint32_t field) {
    return static_cast<int16_t>(guest::Read16(r + field));
  }
  // Moves every point's matrix to (i, y, 0).
  static void MoveTo(uint32_t r, float y) {
    // x carries the point's index and y the moment of the move, so a coordinate found later in a
    // ring or a vertex tells which point and which frame it came from.
    for (int i = 0; i < Word(r, rb::kCount); ++i)
      MoveMatrix(PointMatrix(r, static_cast<uint32_t>(i)), static_cast<float>(i), y, 0);
  }
  // Alpha goes in the top byte over fixed lower bytes: Colour(200) is 0xC80A141E.
  static uint32_t Colour(uint32_t alpha) { return alpha << 24 | 10 << 16 | 20 << 8 | 30; }
};

TEST_F(RibbonTest, CreatorFillsTheRecordAndCarvesPointsAndRings) {
  const uint32_t owner = Owner(3, 0x5555);
  // After the owner and the flags come the point count 3, the reference point 1, the rows 2 and
  // the samples per frame 3.
  const uint32_t r = CallCdecl(sub_000A78B0, {owner, 0x3, 3, 1, 2, 3});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + rb::kOwnerModel), 0x5555u);
  // The ring's capacity is rows times samples per frame, 2 × 3 = 6.
  EXPECT_EQ(Word(r, rb::kCap), 6);
  EXPECT_EQ(Word(r, rb::kPerFrame), 3);
  EXPECT_EQ(Word(r, rb::kReference), 1);
  EXPECT_EQ(Word(r, rb::kCount), 3);
  EXPECT_EQ(guest::ReadF32(r + rb::kTaper), 1.0f);
  EXPECT_EQ(guest::ReadF32(r + rb::kFade), 1.0f);
  EXPECT_EQ(guest::Read32(r + rb::kFadeFrames), 6u);
  // Points and rings share one block: the three point records come first, then one ring per point.
  // A ring takes 72 bytes, six samples of three floats each, so ring i starts 72 × i past the last
  // point record.
  const uint32_t block = guest::Read32(r + rb::kPoints);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t p = block + rb::kPointSize * i;
    EXPECT_EQ(guest::Read32(p + rb::kPointRecord), r);
    EXPECT_EQ(guest::Read32(p + rb::kPointRing), block + 3 * rb::kPointSize + 72 * i);
  }
  // Given no owner, the owner checks are off.
  const uint32_t lone = CallCdecl(sub_000A78B0, {0, 0xB, 2, 0, 1, 1});
  // Flags 0xB go in and 0x7 comes out: bit 8, which asks for the move-flag check, is dropped, and
  // bit 4, which turns the checks off, is set.
  EXPECT_EQ(guest::Read32(lone + ob::kFlags), 0x7u);
}

TEST_F(RibbonTest, CreatorRefusesRingsItCouldNotIndexAndReferencesOutsideItsPoints) {
  struct Case {
    uint32_t count, reference, rows, per_frame;
  };
  const uint32_t tasks = Tasks();
  // The first three cases give unusable capacities: 0 × 1 is empty, 0x100 × 0x100 = 0x10000 does
  // not fit 16 bits, and 0x8000 is negative as a signed word. The next two name reference points 2
  // and -1 where the valid ones are 0 and 1, and the last has no points at all.
  for (const Case& c : {Case{2, 0, 0, 1}, Case{2, 0, 0x100, 0x100}, Case{2, 0, 0x8000, 1},
                        Case{2, 2, 1, 1}, Case{2, 0xFFFFFFFF, 1, 1}, Case{0, 0, 1, 1}}) {
    EXPECT_EQ(CallCdecl(sub_000A78B0, {Owner(), 0, c.count, c.reference, c.rows, c.per_frame}), 0u)
        << c.count << " " << c.reference << " " << c.rows << " " << c.per_frame;
  }
  // A refusal must leave no task behind, so the count is the one taken before the loop.
  EXPECT_EQ(Tasks(), tasks);
}

TEST_F(RibbonTest, WarmUpFollowsTheNodesWithWriteIndexOneThenStartsAtZero) {
  RibbonSpec spec;
  spec.delay = 3;
  const uint32_t r = Ribbon(Owner(), spec);
  MoveTo(r, 5);
  Tick();
  // Point 1 is read because its x is 1, which cannot be mistaken for memory that was still zero.
  const uint32_t p1 = guest::Read32(r + rb::kPoints) + rb::kPointSize;
  EXPECT_EQ(State(r), 0);
  EXPECT_EQ(Word(r, rb::kHead), 1);
  EXPECT_EQ(guest::ReadF32(p1 + rb::kPointCurrent), 1.0f);
  EXPECT_EQ(guest::ReadF32(p1 + rb::kPointPrevious + 4), 5.0f);
  MoveTo(r, 6);
  Tick();
  EXPECT_EQ(Word(r, rb::kHead), 1);
  // The second move tells the two positions apart: current has gone on to 6 while previous is
  // still at 5.
  EXPECT_EQ(guest::ReadF32(p1 + rb::kPointPrevious + 4), 5.0f);
  EXPECT_EQ(guest::ReadF32(p1 + rb::kPointCurrent + 4), 6.0f);
  Tick();
  EXPECT_EQ(State(r), 1);
  // The third Tick uses up the delay. The write index drops from 1 to 0 and the ring is still
  // empty, so sampling starts in the first slot.
  EXPECT_EQ(Word(r, rb::kHead), 0);
  EXPECT_EQ(Word(r, rb::kFilled), 0);
  DrawView(1ull << 20);
  EXPECT_TRUE(Draws().empty());  // nothing sampled yet
}

TEST_F(RibbonTest, EachFrameWritesItsSamplesAndTheNewPositionAtTheHead) {
  RibbonSpec spec;
  spec.rows = 2;
  spec.per_frame = 2;
  const uint32_t r = Ribbon(Owner(), spec);
  MoveTo(r, 0);
  Tick();  // warm-up: previous = current = 0
  MoveTo(r, 8);
  Tick();
  const uint32_t ring = guest::Read32(guest::Read32(r + rb::kPoints) + rb::kPointRing);
  // From P0 = P1 = 0 to N = 8: 0.125 × 8, then 0.5 × 8.
  EXPECT_EQ(guest::ReadF32(ring + 4), 1.0f);
  EXPECT_EQ(guest::ReadF32(ring + 12 + 4), 4.0f);
  // The unsmoothed new position sits in the slot at the head, just past the two samples; it is not
  // counted in kFilled, and the next frame's first sample replaces it.
  EXPECT_EQ(guest::ReadF32(ring + 24 + 4), 8.0f);
  EXPECT_EQ(Word(r, rb::kHead), 2);
  EXPECT_EQ(Word(r, rb::kFilled), 2);
  Tick();
  Tick();
  // With a capacity of 4 the head goes 2, 0, 2 over the three sampling frames, while the filled
  // count goes 2, 4 and then stays at 4.
  EXPECT_EQ(Word(r, rb::kHead), 2);
  EXPECT_EQ(Word(r, rb::kFilled), 4);
}

TEST_F(RibbonTest, LifeRunsOutIntoAFadeOfFadeFramesPlusOneTicks) {
  RibbonSpec spec;
  spec.life = 2;
  spec.fade = 2;
  const uint32_t r = Ribbon(Owner(), spec);
  const uint32_t tasks = Tasks();
  std::vector<std::pair<int32_t, float>> seen;
  for (int i = 0; i < 6; ++i) {
    Tick();
    seen.emplace_back(State(r), guest::ReadF32(r + rb::kFade));
  }
  // The first Tick is the warm-up and already ends in state 1; two more use up the life and reach
  // 239. The fade then takes three Ticks for its two frames, at 1, 0.5 and 0.
  const std::vector<std::pair<int32_t, float>> expected = {{1, 1.0f},   {1, 1.0f},   {239, 1.0f},
                                                           {240, 1.0f}, {240, 0.5f}, {241, 0.0f}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(guest::Read32(r + rb::kEventCode), 0u);
  // State 241 still holds its task; the task goes away on the following Tick.
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(RibbonTest, LifeZeroBecomesEndless) {
  RibbonSpec spec;
  spec.life = 0;
  const uint32_t r = Ribbon(Owner(), spec);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(State(r), 1);
  // A life of 0 is stored as -1, so the countdown cannot end the ribbon.
  EXPECT_EQ(Word(r, rb::kLife), -1);
}

TEST_F(RibbonTest, OwnerChecksStartTheFade) {
  struct Case {
    uint32_t flags, model, move_flags;
    int32_t state;
  };
  // With flags 0x3 a changed owner model starts the fade, and bit 4 suppresses that. Bit 8 adds
  // the move flags: 0x3FFFFFFF has neither of the top two bits and fades, 0x40000000 has one and
  // stays. The last case lacks bit 8, so move flags of 0 do not matter.
  for (const Case& c : {Case{0x3, 0x6000, 0xC0000000, 240}, Case{0x7, 0x6000, 0xC0000000, 1},
                        Case{0xB, 0x5000, 0x3FFFFFFF, 240}, Case{0xB, 0x5000, 0x40000000, 1},
                        Case{0x3, 0x5000, 0, 1}}) {
    const uint32_t owner = Owner(3, 0x5000);
    RibbonSpec spec;
    spec.flags = c.flags;
    const uint32_t r = Ribbon(owner, spec);
    // This Tick runs while the owner still matches and takes the ribbon to state 1, so any fade
    // seen later comes from the words changed below.
    Tick();
    guest::Write32(owner + ob::kOwnerModel, c.model);
    guest::Write32(owner + ob::kOwnerMoveFlags, c.move_flags);
    Tick();
    EXPECT_EQ(State(r), c.state) << std::hex << c.flags << " " << c.model << " " << c.move_flags;
    Send(sub_000A5C70, r, 1);
    Tick();
  }
}

TEST_F(RibbonTest, TargetedEventStartsTheFadeOnlyWithAnOwner) {
  RibbonSpec spec;
  spec.event = 55;
  const uint32_t r = Ribbon(Owner(3), spec);
  const uint32_t lone = Ribbon(0, spec);
  Tick();
  // Both halves of the event must match. First the code is wrong, then the group, and only group 4
  // with code 55 is answered with 1; 4 is one more than the 3 the owner was made with.
  Event(4, 54);
  EXPECT_EQ(Send(sub_000A5C70, r, 0x800), 0u);
  Event(5, 55);
  EXPECT_EQ(Send(sub_000A5C70, r, 0x800), 0u);
  Event(4, 55);
  EXPECT_EQ(Send(sub_000A5C70, r, 0x800), 1u);
  EXPECT_EQ(State(r), ob::kFadeStart);
  // Without an owner there is no group to name: the event passes it by.
  Event(1, 55);
  EXPECT_EQ(Send(sub_000A5C70, lone, 0x800), 0u);
  EXPECT_EQ(State(lone), 1);
  Event(0, 0);
  Tick();
  EXPECT_EQ(State(r), ob::kFading);
  // The ribbon's own event code is zero once it is fading.
  EXPECT_EQ(guest::Read32(r + rb::kEventCode), 0u);
}

// Strips are drawn between neighbouring points, so one point has no partner. Its ring still fills,
// with three samples from four Ticks.
TEST_F(RibbonTest, SinglePointRunsItsStatesAndDrawsNothing) {
  RibbonSpec spec;
  spec.count = 1;
  const uint32_t r = Ribbon(Owner(), spec);
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(State(r), 1);
  EXPECT_EQ(Word(r, rb::kFilled), 3);
  DrawView(1ull << 20);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(RibbonTest, FullRingDrawsOldestToNewestWithRisingAlpha) {
  RibbonSpec spec;
  spec.taper = kU;  // full width
  const uint32_t r = Ribbon(Owner(), spec);
  for (int t = 0; t < 7; ++t) {
    MoveTo(r, static_cast<float>(t));
    Tick();
  }
  ASSERT_EQ(Word(r, rb::kFilled), 4);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  const draw_test::DrawCall& d = Draws()[0];
  EXPECT_EQ(d.primitive, 6u);
  EXPECT_EQ(d.count, 8u);
  EXPECT_EQ(d.stride, rb::kPlainStride);
  // One sample per frame lies midway between two successive positions: 3.5, 4.5 and 5.5. The last
  // pair is the live position 6, which has taken the head's slot and with it the place of the
  // oldest sample, 2.5.
  const float ys[4] = {3.5f, 4.5f, 5.5f, 6.0f};
  // Alpha rises as 200 × j / 3 and is truncated, so 66.7 becomes 66.
  const uint32_t alphas[4] = {0, 66, 133, 200};
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t side = 0; side < 2; ++side) {
      const uint32_t v = 2 * j + side;
      EXPECT_EQ(d.F(v, 0), static_cast<float>(side)) << v;
      EXPECT_EQ(d.F(v, 1), ys[j]) << v;
      EXPECT_EQ(d.W(v, 3), Colour(alphas[j])) << v;
    }
  }
}

TEST_F(RibbonTest, TaperPullsTheOldEndTowardTheReferencePoint) {
  RibbonSpec spec;
  spec.taper = 0.0f;  // b = (1 − f) × 1
  spec.count = 3;
  spec.reference = 0;
  Ribbon(Owner(), spec);
  for (int t = 0; t < 4; ++t) Tick();
  DrawView(1ull << 20);
  // Three points make two strips, one for each neighbouring pair.
  ASSERT_EQ(Draws().size(), 2u);
  // Pair (1, 2), samples f = 0, 0.5, 1: x = P + (0 − P)(1 − f).
  const draw_test::DrawCall& d = Draws()[1];
  const float xs[3][2] = {{0, 0}, {0.5f, 1}, {1, 2}};
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(d.F(2 * j, 0), xs[j][0]) << j;
    EXPECT_EQ(d.F(2 * j + 1, 0), xs[j][1]) << j;
  }
}

// Sample j of n fades by j / (n - 1), which has no value for n = 1; the lone sample takes alpha 0,
// as the oldest of a full ring does.
TEST_F(RibbonTest, OneSampleDrawsAsTheOldestWould) {
  const uint32_t r = Ribbon(Owner());
  Tick();
  Tick();
  ASSERT_EQ(Word(r, rb::kFilled), 1);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].count, 2u);
  EXPECT_EQ(Draws()[0].W(0, 3), Colour(0));
  EXPECT_EQ(Draws()[0].F(1, 0), 1.0f);
}

TEST_F(RibbonTest, PlainLookBlendsByTheFirstFlagThatMatches) {
  // 0x40040 also carries 0x40, and 0x60 also carries 0x20, so the first two rows show which flag
  // wins when several are set.
  for (const auto& [flags, blend] :
       std::vector<std::pair<uint32_t, std::string>>{{0x40040, "blend(1,1,1,1506)"},
                                                     {0x60, "blend(8006,302,303,1500)"},
                                                     {0x20, "blend(800A,302,301,1500)"},
                                                     {0x0, "blend(8006,302,1,1500)"}}) {
    Log().clear();
    RibbonSpec spec;
    spec.flags = flags;
    const uint32_t r = Ribbon(Owner(), spec);
    Tick();
    Tick();
    DrawView(1ull << 20);
    EXPECT_EQ(LogOf("blend"), std::vector<std::string>{blend}) << std::hex << flags;
    Send(sub_000A5C70, r, 1);
    Tick();
  }
}

TEST_F(RibbonTest, PlainLookSetUpRunsInOrder) {
  guest::Write32(rb::kColourWord, 0x11223344);
  Ribbon(Owner());
  Tick();
  Tick();
  // Cleared here so that bit 0x800, checked at the end, can only have been raised by the draw.
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Log().clear();
  DrawView(1ull << 20);
  const std::vector<std::string> expected = {"lighting(1)",    "combiner(4,11223344)",
                                             "depth(1,201,1)", "blend(8006,302,1,1500)",
                                             "alpha(207,0)",   "colourwrite(1)",
                                             "alphawrite(0)",  "viewmatrix(3F800000,41200000,0)",
                                             "state147(0)",    "setting()",
                                             "shader(0)"};
  EXPECT_EQ(SetupCalls(), expected);
  const std::vector<std::string> after = {"draw", "state147(901)", "restore(FFFFFFFF)"};
  EXPECT_EQ(std::vector<std::string>(Log().end() - 3, Log().end()), after);
  for (const auto& [state, value] :
       std::vector<std::pair<uint32_t, uint32_t>>{{12, 2}, {14, 0}, {16, 2}, {18, 0}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

TEST_F(RibbonTest, ScreenLookSamplesTheFrontBufferAndGivesItBack) {
  const uint32_t surface = Data(64);
  guest::Fill(surface, 0, 64);
  // The low half of the first word is the surface's reference count. It starts at 5 and must be 5
  // again after the draw.
  guest::Write32(surface, 5);
  d3d::g_buffers[0] = surface;
  d3d::g_buffer_count = 2;
  for (const auto& [flags, rising] :
       std::vector<std::pair<uint32_t, bool>>{{0x10000, false}, {0x30000, true}}) {
    Draws().clear();
    RibbonSpec spec;
    spec.flags = flags;
    const uint32_t r = Ribbon(Owner(), spec);
    for (int t = 0; t < 4; ++t) Tick();
    DrawView(1ull << 20);
    ASSERT_EQ(Draws().size(), 1u);
    const draw_test::DrawCall& d = Draws()[0];
    EXPECT_EQ(d.stride, rb::kScreenStride);
    EXPECT_EQ(d.texture, surface);
    EXPECT_EQ(d.stage0[0], 3u);
    EXPECT_EQ(d.stage0[1], 3u);
    EXPECT_EQ(d.stage0[12], 7u);
    // Without bit 0x20000 every sample has the full alpha; with it the oldest starts at 0. Four
    // Ticks leave three samples, so vertex 4 belongs to the newest and is 200 either way.
    EXPECT_EQ(d.W(0, 3), Colour(rising ? 0 : 200)) << flags;
    EXPECT_EQ(d.W(4, 3), Colour(200)) << flags;
    EXPECT_EQ(guest::Read32(surface) & 0xFFFF, 5u) << flags;
    EXPECT_EQ(LogOf("shader"), std::vector<std::string>{"shader(1)"});
    Log().clear();
    Send(sub_000A5C70, r, 1);
    Tick();
  }
  // The buffer count is a host variable outside guest memory, so it is put back by hand for later
  // tests.
  d3d::g_buffer_count = 0;
}

}  // namespace
}  // namespace objects_test
