// Blade trails: creation and its refusals, strands sampled into base and tip
// rings with the head adjusted, the band of quads with its head quad, the
// life, stop word and owner checks, and the two blends.
#include "game/effects/blade_trail.h"
#include "tests/game-effects/objects_fixture.h"

GUEST_DECLARE(000A79E0);  // creator
GUEST_DECLARE(000A6120);  // state handler

namespace objects_test {
namespace {

namespace bl = game::effects::blade;

// Reads a blade task straight from guest memory: the strand records lie in line inside the task,
// and a strand holds the addresses of its base ring and its tip ring.
class BladeTest : public ObjectsTest {
 protected:
  static uint32_t Strand(uint32_t r, uint32_t j) { return r + bl::kStrands + bl::kStrandSize * j; }
  // Signed, so that a life word of 0xFFFF reads as −1, the value the life check below compares
  // with.
  static int16_t Word(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }
  // `ring` is the offset of the strand's pointer field, kRingA or kRingB, not an index. A point is
  // three floats, 12 bytes, so i = 2 reads from 24 bytes into the ring.
  static std::vector<float> Ring(uint32_t r, uint32_t j, uint32_t ring, int32_t i) {
    const uint32_t at = guest::Read32(Strand(r, j) + ring) + 12 * static_cast<uint32_t>(i);
    return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
  }
  // The node moves to (0, y, 0) before each of `ticks` ticks, y = 0, 1, ...
  void Swing(int ticks) {
    // y starts over at 0 with each call, so a second Swing jumps the node back instead of carrying
    // the sweep on.
    for (int t = 0; t < ticks; ++t) {
      MoveMatrix(blade_matrix_, 0, static_cast<float>(t), 0);
      Tick();
    }
  }
};

TEST_F(BladeTest, CreatorCarvesTwoRingsPerStrandAndRefusesWhatItCannotHold) {
  const uint32_t owner = Owner(3, 0x5252);
  const uint32_t r = Blade(owner);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + ob::kFlags), 9u);
  EXPECT_EQ(guest::Read32(r + bl::kOwnerModel), 0x5252u);
  EXPECT_EQ(Word(r + bl::kCap), 8);
  EXPECT_EQ(guest::Read32(r + bl::kStopWord), r + bl::kNeverStop);
  const uint32_t block = guest::Read32(r + bl::kRingBlock);
  for (uint32_t j = 0; j < 3; ++j) {
    // Eight rows of 12 bytes make a ring of 96 bytes and a strand's pair 192, so strand 2 has its
    // rings at 384 and 480.
    EXPECT_EQ(guest::Read32(Strand(r, j) + bl::kRingA), block + 192 * j);
    EXPECT_EQ(guest::Read32(Strand(r, j) + bl::kRingB), block + 192 * j + 96);
  }
  // A refusal must return 0 and also leave no task behind, which the equal counts before and after
  // show.
  const uint32_t tasks = Tasks();
  // 0xFFFFFFFF is −1 as a signed number, so an upper limit alone, compared signed, would let it
  // through.
  for (const auto& [strands, rows] :
       std::vector<std::pair<uint32_t, uint32_t>>{{0, 8}, {4, 8}, {0xFFFFFFFF, 8}, {3, 0}})
    EXPECT_EQ(CallCdecl(sub_000A79E0, {0, owner, Matrix(0, 0, 0), strands, rows, 1}), 0u)
        << strands << " " << rows;
  EXPECT_EQ(Tasks(), tasks);
  // A missing owner is no reason to refuse: the task is made, with flags 5 instead of the 9 of an
  // owned blade.
  EXPECT_EQ(guest::Read32(CallCdecl(sub_000A79E0, {0, 0, Matrix(0, 0, 0), 1, 1, 1}) + ob::kFlags),
            5u);
}

TEST_F(BladeTest, WarmUpFollowsTheNodeAndSamplingAdjustsTheHead) {
  const uint32_t r = Blade(Owner());
  Swing(1);
  EXPECT_EQ(State(r), 1);
  EXPECT_EQ(Word(Strand(r, 0) + bl::kHead), 0);
  // Base (1, 0, 0) on a node at the origin: the tip lies 2 further out.
  EXPECT_EQ(Ring(r, 1, bl::kRingA, 0), (std::vector<float>{1, 1, 0}));
  // Entry 0 of the tip ring holds the base point too; at this stage the tip stands in the strand's
  // kTip, x = 1 + 2 = 3 for strand 0.
  EXPECT_EQ(Ring(r, 1, bl::kRingB, 0), (std::vector<float>{1, 1, 0}));
  EXPECT_FLOAT_EQ(guest::ReadF32(Strand(r, 0) + bl::kTip), 3.0f);
  MoveMatrix(blade_matrix_, 0, 2, 0);
  Tick();
  // From (1, 0) to (1, 2): the sample between, the head at the new base and
  // its tip straight out (a straight swing keeps the tip's direction).
  EXPECT_EQ(Ring(r, 0, bl::kRingA, 0), (std::vector<float>{1, 1, 0}));
  EXPECT_EQ(Ring(r, 0, bl::kRingA, 1), (std::vector<float>{1, 2, 0}));
  EXPECT_EQ(Ring(r, 0, bl::kRingB, 1), (std::vector<float>{3, 2, 0}));
  EXPECT_EQ(Word(Strand(r, 0) + bl::kHead), 1);
  // The first tick adds no sample and the second gives one, so Swing(4) leaves 3 samples, Swing(3)
  // leaves 2 and Swing(2) leaves 1. The drawing tests below rest on this.
  EXPECT_EQ(Word(Strand(r, 0) + bl::kFilled), 1);
}

TEST_F(BladeTest, OnlyTheCreatedStrandsAreSampledAndDrawn) {
  for (const uint32_t strands : {1u, 2u}) {
    Draws().clear();
    BladeSpec spec;
    spec.strands = strands;
    const uint32_t r = Blade(Owner(), spec);
    Swing(4);
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(Word(Strand(r, j) + bl::kFilled), j < strands ? 3 : 0) << strands << j;
    DrawView(1ull << 20);
    // Per strand one band quad (three samples) and the head quad.
    EXPECT_EQ(Draws().size(), 2 * strands) << strands;
    // Ends this blade before the next round, whose draw count would otherwise include its quads.
    Send(sub_000A6120, r, 1);
    Tick();
  }
}

TEST_F(BladeTest, ThreeSamplesDrawABandQuadThenTheHeadQuad) {
  const uint32_t r = Blade(Owner(), BladeSpec{1});
  Swing(4);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 2u);
  // A reference into the vector behind Draws(): a further recorded draw may move the elements, so
  // nothing may be drawn while it is in use.
  const draw_test::DrawCall& band = Draws()[0];
  EXPECT_EQ(band.count, 4u);
  // A[1], B[1] with alpha 0; A[2], B[2] with alpha 255.
  EXPECT_EQ(band.F(0, 0), 1.0f);
  EXPECT_EQ(band.F(1, 0), 3.0f);
  EXPECT_EQ(band.W(0, 3), 0x00808080u);
  EXPECT_EQ(band.W(2, 3), 0xFF808080u);
  EXPECT_EQ(band.F(0, 4), 1.0f);
  EXPECT_EQ(band.F(0, 5), 1.0f);
  EXPECT_EQ(band.F(3, 4), 0.0f);
  EXPECT_EQ(band.F(3, 5), 0.0f);
  EXPECT_EQ(band.F(2, 1), Ring(r, 0, bl::kRingA, 2)[1]);
  // The head quad from index 2 to the head, 3.
  EXPECT_EQ(Draws()[1].F(0, 1), Ring(r, 0, bl::kRingA, 2)[1]);
  EXPECT_EQ(Draws()[1].F(2, 1), Ring(r, 0, bl::kRingA, 3)[1]);
}

TEST_F(BladeTest, TwoSamplesDrawOnlyTheHeadQuadWithTheAlphasThreeWouldGive) {
  const uint32_t r = Blade(Owner(), BladeSpec{2});
  Swing(3);
  // Half the fade halves the far alpha: 0.5 × 255 = 127.5, cut to 127 (0x7F). The near edge stays
  // at 0.
  WriteFloats(r + bl::kFade, {0.5f});
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 2u);
  for (const draw_test::DrawCall& d : Draws()) {
    EXPECT_EQ(d.W(0, 3), 0x00808080u);
    EXPECT_EQ(d.W(2, 3), 0x7F808080u);
  }
}

TEST_F(BladeTest, NothingIsDrawnUntilEveryStrandHoldsTwoSamples) {
  Blade(Owner());
  Swing(2);
  DrawView(1ull << 20);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(BladeTest, LifeStopWordAndOwnerModelEndTheSweep) {
  {
    BladeSpec spec;
    spec.life = 0;
    const uint32_t r = Blade(Owner(), spec);
    Swing(5);
    EXPECT_EQ(State(r), 1);
    // A life of 0 has not ended the sweep after five ticks, so the stop word is what ends it
    // below.
    EXPECT_EQ(Word(r + bl::kLife), -1);
    const uint32_t stop = Data(4);
    guest::Write32(stop, 1);
    guest::Write32(r + bl::kStopWord, stop);
    Tick();
    EXPECT_EQ(State(r), ob::kFading);
    // The stop word changes the state but leaves the fade's count of 2 untouched in that tick;
    // compare the owner case below, which already reads 1.
    EXPECT_EQ(Word(r + bl::kLife), 2);
  }
  {
    BladeSpec spec;
    spec.life = 2;
    const uint32_t r = Blade(Owner(), spec);
    // A life of 2 lasts through two ticks, and the third turns the sweep into the fade.
    Swing(2);
    EXPECT_EQ(State(r), 1);
    Swing(1);
    EXPECT_EQ(State(r), ob::kFading);
  }
  {
    const uint32_t owner = Owner(3, 0x5000);
    const uint32_t r = Blade(owner);
    Swing(2);
    // The task keeps the model its owner had at creation, here 0x5000; a different value in the
    // owner counts as the owner being gone.
    guest::Write32(owner + ob::kOwnerModel, 0x5001);
    Tick();
    // Straight into the fade, whose first tick runs at once.
    EXPECT_EQ(State(r), ob::kFading);
    EXPECT_EQ(Word(r + bl::kLife), 1);
    EXPECT_EQ(guest::ReadF32(r + bl::kFade), 1.0f);
  }
}

TEST_F(BladeTest, RenderSetUpBlendsByFlagFive) {
  guest::Write32(bl::kColourWord, 0x55667788);
  for (const auto& [flags, state19, blend] :
       std::vector<std::tuple<uint32_t, uint32_t, std::string>>{
           {0x9, 0, "blend(8006,302,1,1500)"}, {0x29, 16, "blend(8006,306,302,1500)"}}) {
    const uint32_t r = Blade(Owner(), BladeSpec{1});
    // 0x29 is 0x9 with bit 5 (0x20) added, so the two rounds differ in that flag alone.
    guest::Write32(r + ob::kFlags, flags);
    Swing(4);
    Log().clear();
    DrawView(1ull << 20);
    // Floats are logged as their bit patterns: 3F800000 is 1.0 and 41200000 is 10.0.
    const std::vector<std::string> expected = {
        "bind(7900,0,0,0)", "bind(7900,1,0,1)",
        "lighting(1)",      "combiner(4,55667788)",
        "depth(1,201,0)",   blend,
        "alpha(207,0)",     "colourwrite(1)",
        "alphawrite(0)",    "viewmatrix(3F800000,41200000,0)",
        "state147(0)",      "setting()",
        "shader(1)"};
    EXPECT_EQ(SetupCalls(), expected) << flags;
    // The texture is bound again between the band quad and the head quad, and the states are put
    // back after the last draw.
    const std::vector<std::string> after = {"draw", "bind(7900,0,0,0)", "draw", "state147(901)",
                                            "restore(FFFFFFFF)"};
    EXPECT_EQ(std::vector<std::string>(Log().end() - 5, Log().end()), after) << flags;
    EXPECT_EQ(StageShadow(0, 19), state19) << flags;
    EXPECT_EQ(StageShadow(0, 16), 4u);
    Send(sub_000A6120, r, 1);
    Tick();
  }
}

}  // namespace
}  // namespace objects_test
