// Lightning trails: the strides that bridge the anchor's path, the strip of
// a filling and of a full ring, the states with their life and fade, and the
// events. The game's random word is scripted (0 unless lined up).
#include "game/effects/lightning_trail.h"
#include "tests/game-effects/fake_random.h"
#include "tests/game-effects/objects_fixture.h"

GUEST_DECLARE(000A7C60);  // creator
GUEST_DECLARE(000A6B40);  // state handler

namespace objects_test {
namespace {

namespace lt = game::effects::lightning;

class LightningTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    effects_test::RandomWords().clear();
  }
  static uint32_t FirstStrand(uint32_t r) {
    return guest::Read32(r + lt::kStrandList + ob::kNodeNext);
  }
  static int16_t Word(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }
  // Slot i counts from the start of the ring, not from the oldest point. Each slot is three floats
  // with x first, so slot 2 is read 24 bytes in.
  static float PointX(uint32_t strand, int32_t i) {
    return guest::ReadF32(guest::Read32(strand + lt::kRing) + 12 * static_cast<uint32_t>(i));
  }
  // The anchor moves to (x, 0, 0) before each tick, x = 0, 1, ...
  void Travel(int ticks) {
    // Lightning() must have run first, since it makes lightning_matrix_. Travel(3) ticks with the
    // anchor at x = 0, 1 and 2; after two Lightning() calls only the later trail's anchor moves.
    for (int t = 0; t < ticks; ++t) {
      MoveMatrix(lightning_matrix_, static_cast<float>(t), 0, 0);
      Tick();
    }
  }
};

TEST_F(LightningTest, CreatorLinksStrandsAndRefusesAnEmptyRing) {
  const uint32_t owner = Owner(3, 0x5353);
  const uint32_t r = CallCdecl(sub_000A7C60, {0xF, 0x1234, owner, 2, 8, 3});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + ob::kFlags), 0xFu);
  EXPECT_EQ(guest::Read32(r + lt::kEventTarget), 4u);
  EXPECT_EQ(guest::Read32(r + lt::kOwnerModel), 0x5353u);
  EXPECT_EQ(guest::Read32(r + lt::kFadeFrames), 8u);
  const uint32_t first = FirstStrand(r);
  EXPECT_EQ(first, guest::Read32(r + lt::kStrands));
  EXPECT_EQ(guest::Read32(first + lt::kRing), first + lt::kStrandHeader);
  // Strands lie back to back: a 64-byte header, then 8 points of 12 bytes, so the second strand
  // starts 160 bytes after the first.
  EXPECT_EQ(guest::Read32(first + ob::kNodeNext), first + 64 + 96);
  // Without an owner the creator drops flag 8, turning 0xF into 0x7.
  EXPECT_EQ(guest::Read32(CallCdecl(sub_000A7C60, {0xF, 0x1234, 0, 1, 8, 3}) + ob::kFlags), 0x7u);
  const uint32_t tasks = Tasks();
  EXPECT_EQ(CallCdecl(sub_000A7C60, {0, 0x1234, owner, 1, 0, 3}), 0u);
  // 0xFFFF is -1 as a signed 16-bit count and is refused like 0; neither refusal may leave a task
  // behind.
  EXPECT_EQ(CallCdecl(sub_000A7C60, {0, 0x1234, owner, 1, 0xFFFF, 3}), 0u);
  EXPECT_EQ(Tasks(), tasks);
}

TEST_F(LightningTest, StridesBridgeTheGapToEachSplinePoint) {
  const uint32_t r = Lightning(Owner());
  Travel(3);
  const uint32_t s = FirstStrand(r);
  // Strides of 0.5 (the shortest, random 0) from 0 toward the spline point
  // 1.5, then the anchor at the head.
  EXPECT_EQ(Word(s + lt::kFilled), 3);
  EXPECT_EQ(Word(s + lt::kHead), 3);
  EXPECT_EQ(PointX(s, 0), 0.0f);
  EXPECT_EQ(PointX(s, 1), 0.5f);
  EXPECT_EQ(PointX(s, 2), 1.0f);
  EXPECT_EQ(PointX(s, 3), 2.0f);
  // The longest stride (random 65535) is just short of the stride bound.
  effects_test::RandomWords() = {65535, 65535, 65535, 65535};
  MoveMatrix(lightning_matrix_, 3, 0, 0);
  Tick();
  EXPECT_EQ(Word(s + lt::kFilled), 4);
  // Slot 3 held the anchor at 2.0 and is overwritten by the new stride, 1.0 + 0.9999924. The
  // tolerance of 1e-6 is tight enough to tell the two apart.
  EXPECT_NEAR(PointX(s, 3), 1.0f + (0.5f + 0.5f * 65535 / 65536), 1e-6);
}

TEST_F(LightningTest, FillingStrandDrawsFilledPlusOnePointsWithMirroredU) {
  const uint32_t r = Lightning(Owner());
  Travel(3);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  const draw_test::DrawCall& d = Draws()[0];
  ASSERT_EQ(d.count, 8u);
  // The odd points carry half the length of the segment before them (0.5 gives 0.25, 1 gives 0.5)
  // and the even ones return to 0, so the texture runs forth and back.
  const float xs[4] = {0, 0.5f, 1, 2}, us[4] = {0, 0.25f, 0, 0.5f};
  const uint32_t alphas[4] = {0, 127, 255, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.F(2 * i, 0), xs[i]) << i;
    EXPECT_EQ(d.F(2 * i, 1), 1.0f) << i;  // camera along z, strand along x: side y
    EXPECT_EQ(d.F(2 * i + 1, 1), -1.0f) << i;
    EXPECT_EQ(d.F(2 * i, 4), us[i]) << i;
    EXPECT_EQ(d.W(2 * i, 3), alphas[i] << 24 | 0xFFFFFF) << i;
  }
  EXPECT_EQ(guest::Read32(r + ob::kState), 2u);
}

TEST_F(LightningTest, FullStrandDrawsItsPointsFromAfterTheHead) {
  LightningSpec spec;
  spec.points = 4;
  const uint32_t r = Lightning(Owner(), spec);
  Travel(4);
  const uint32_t s = FirstStrand(r);
  // The fourth tick aims for the spline point 2.5: it puts 1.5 in slot 3, 2.0 in slot 0 and the
  // anchor 3.0 in slot 1. The fill count stops at the ring's 4 points.
  ASSERT_EQ(Word(s + lt::kFilled), 4);
  ASSERT_EQ(Word(s + lt::kHead), 1);
  DrawView(1ull << 20);
  ASSERT_EQ(Draws().size(), 1u);
  const draw_test::DrawCall& d = Draws()[0];
  ASSERT_EQ(d.count, 8u);
  // Read from slot 2, the one after the head, round to the head in slot 1.
  const float xs[4] = {1.0f, 1.5f, 2.0f, 3.0f};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(d.F(2 * i, 0), xs[i]) << i;
}

TEST_F(LightningTest, LifeOfZeroOrOneStartsTheFadeWhenStateTwoIsReached) {
  for (const int16_t life : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{-1}}) {
    LightningSpec spec;
    spec.life = life;
    spec.attach = 2;
    const uint32_t r = Lightning(Owner(), spec);
    Tick();
    EXPECT_EQ(State(r), 1) << life;
    Tick();
    // Two attach frames keep the trail in state 1 for the first tick. On the second, a life of 0
    // or 1 goes straight to the fade, while 2 and -1 settle in state 2.
    EXPECT_EQ(State(r), life == 0 || life == 1 ? ob::kFadeStart : 2) << life;
    Send(sub_000A6B40, r, 1);
    Tick();
  }
}

TEST_F(LightningTest, EndAllRemovesWithoutAFadeATargetedEventFades) {
  LightningSpec spec;
  spec.event = 21;
  spec.fade = 3;
  const uint32_t r = Lightning(Owner(3), spec);
  const uint32_t other = Lightning(Owner(5), spec);
  Tick();
  const uint32_t tasks = Tasks();
  Event(4, 21);
  // The event target is the owner's group plus one, so groups 3 and 5 listen for 4 and 6. The
  // event for 4 is taken by r (result 1) and passed over by other (result 0).
  EXPECT_EQ(Send(sub_000A6B40, r, 0x800), 1u);
  EXPECT_EQ(Send(sub_000A6B40, other, 0x800), 0u);
  Event(0, 0);
  Tick();
  EXPECT_EQ(State(r), ob::kFading);
  EXPECT_EQ(guest::ReadF32(r + lt::kFade), 1.0f);
  // Target 9 belongs to neither trail, yet code 1001 is taken and sets the destroy state at once,
  // with no fade.
  Event(9, 1001);
  EXPECT_EQ(Send(sub_000A6B40, other, 0x800), 1u);
  EXPECT_EQ(State(other), ob::kDestroy);
  Event(0, 0);
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(LightningTest, RenderSetUpRunsInOrder) {
  Lightning(Owner());
  Travel(2);
  // Cleared so that the 0x800 bit tested at the end must come from this draw; emptying the log
  // likewise leaves out earlier calls.
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Log().clear();
  DrawView(1ull << 20);
  // The view matrix entry shows 1.0 and 10.0 as raw float bits, the latter from the camera at z =
  // 10. In the bind entry, 7A00 is the holder's second word and 2 the texture index, both set by
  // Lightning().
  const std::vector<std::string> expected = {"lighting(1)",
                                             "depth(0,207,0)",
                                             "blend(8006,302,1,1500)",
                                             "alpha(207,0)",
                                             "colourwrite(1)",
                                             "alphawrite(0)",
                                             "viewmatrix(3F800000,41200000,0)",
                                             "state147(0)",
                                             "setting()",
                                             "shader(1)",
                                             "bind(7A00,2,0,0)"};
  EXPECT_EQ(SetupCalls(), expected);
  EXPECT_EQ(Log().back(), "restore(FFFFFFFF)");
  for (const auto& [state, value] :
       std::vector<std::pair<uint32_t, uint32_t>>{{12, 2}, {14, 2}, {16, 2}, {18, 0}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

}  // namespace
}  // namespace objects_test
