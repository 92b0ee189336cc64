// Glow ribbons: creation and refusal, the spline ring with its occlusion
// flags, where each look starts drawing, the widths and alphas along the
// ribbon, the head cap, the states with life, stop word and fade, and the
// events. The anchor moves along x under a camera looking down z, so the
// ribbon's sides lie along y. Whether a point is seen is scripted.
#include <utility>

#include "game/effects/glow_ribbon.h"
#include "game/render_device/camera_view.h"
#include "tests/game-effects/objects_fixture.h"

GUEST_DECLARE(000A81C0);  // creator
GUEST_DECLARE(000A4A20);  // state handler
GUEST_DECLARE(000A7820);  // draw handler

namespace objects_test {

// What the point test answers next (1: not seen).
uint32_t g_point_hidden = 0;

namespace {

namespace gl = game::effects::glow;

constexpr uint32_t kCore = 0x0A141E, kEdge = 0x28323C;  // the looks' RGB as drawn

class GlowTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    guest::Write32(gl::kPool, CallCdecl(sub_0007BD90, {24, gl::kRecordSize}));
    WriteTable(0xA4C30, {0xA4B49, 0xA4BBD, 0xA4BF2, 0xA4C1F, 0xA4C2B});
    for (uint32_t s = 0; s < 242; ++s) {
      const uint32_t body = s <= 1 ? s : s >= 240 ? s - 238 : 4;
      guest::Write8(0xA4C44 + s, static_cast<uint8_t>(body));
    }
    WriteFloats(gl::kNudge, {0.0f});
    WriteFloats(gl::kCapSweep, {180.0f});
    WriteFloats(gl::kDegreeUnits, {65536.0f / 360});
    g_point_hidden = 0;
  }

  struct Spec {
    uint32_t flags = 0x3, length = 4, steps = 1;
    int16_t attach = 2, life = -1;
    int32_t fade = 2;
    float width = 2.0f, tail = 1.0f;
  };
  // A ribbon behind matrix_ with core colour (10, 20, 30, 200) and edge
  // colour (40, 50, 60, 100).
  uint32_t Glow(uint32_t owner, const Spec& spec) {
    matrix_ = Matrix(0, 0, 0);
    const uint32_t r =
        CallCdecl(sub_000A81C0, {owner, matrix_, spec.flags, spec.length, spec.steps});
    if (r == 0) return 0;
    guest::Write16(r + gl::kAttachFrames, static_cast<uint16_t>(spec.attach));
    guest::Write16(r + gl::kLife, static_cast<uint16_t>(spec.life));
    guest::Write32(r + gl::kFadeFrames, static_cast<uint32_t>(spec.fade));
    guest::WriteBytes(r + gl::kCoreColour, std::vector<uint8_t>{10, 20, 30, 200}.data(), 4);
    guest::WriteBytes(r + gl::kEdgeColour, std::vector<uint8_t>{40, 50, 60, 100}.data(), 4);
    WriteFloats(r + gl::kWidth, {spec.width, spec.tail});
    return r;
  }
  uint32_t Glow(uint32_t owner) { return Glow(owner, Spec{}); }

  // The anchor at x = t before tick t. The two attach ticks take x = 0 and
  // 1; tick t ≥ 2 writes the spline point t − 0.5 and the anchor t.
  void Travel(int from, int to) {
    for (int t = from; t < to; ++t) {
      MoveMatrix(matrix_, static_cast<float>(t), 0, 0);
      Tick();
    }
  }
  static int16_t Word(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }
  static float X(uint32_t r, int i) {
    return guest::ReadF32(guest::Read32(r + gl::kPointRing) + 12 * static_cast<uint32_t>(i));
  }
  static uint32_t Flag(uint32_t r, int i) {
    return guest::Read32(guest::Read32(r + gl::kFlagRing) + 4 * static_cast<uint32_t>(i));
  }
  // The draws of primitive `primitive`.
  static std::vector<draw_test::DrawCall> Of(uint32_t primitive) {
    std::vector<draw_test::DrawCall> out;
    for (const auto& d : Draws())
      if (d.primitive == primitive) out.push_back(d);
    return out;
  }

  uint32_t matrix_ = 0;
};

TEST_F(GlowTest, CreatorFillsTheRecordAndRefusesAnEmptyRing) {
  const uint32_t owner = Owner(3, 0x5151);
  const uint32_t r = CallCdecl(sub_000A81C0, {owner, 0x1234, 0x10F, 5, 3});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + ob::kFlags), 0x10Fu);
  EXPECT_EQ(guest::Read32(r + gl::kOwner), owner);
  EXPECT_EQ(guest::Read32(r + gl::kOwnerModel), 0x5151u);
  EXPECT_EQ(guest::Read32(r + gl::kMatrix), 0x1234u);
  EXPECT_EQ(Word(r + gl::kCapacity), 15);
  EXPECT_EQ(Word(r + gl::kSteps), 3);
  EXPECT_EQ(guest::Read32(r + gl::kFadeFrames), 15u);
  EXPECT_EQ(guest::Read32(r + gl::kStopWordAddress), r + gl::kStopWord);
  EXPECT_EQ(guest::ReadF32(r + gl::kTailFactor), 1.0f);
  EXPECT_EQ(guest::ReadF32(r + gl::kFade), 1.0f);
  EXPECT_EQ(guest::Read32(r + gl::kFlagRing), guest::Read32(r + gl::kPointRing) + 15 * 12);
  EXPECT_EQ(guest::Read32(CallCdecl(sub_000A81C0, {0, 0x1234, 0x10F, 5, 3}) + ob::kFlags), 0x107u);
  const uint32_t tasks = Tasks();
  // No points, none per frame, a product past 16 bits, a negative length.
  for (const auto& [length, steps] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, 3}, {5, 0}, {0x8000, 2}, {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, 0xFFFFFFFFu}})
    EXPECT_EQ(CallCdecl(sub_000A81C0, {owner, 0x1234, 0, length, steps}), 0u) << length;
  EXPECT_EQ(Tasks(), tasks);
}

TEST_F(GlowTest, AttachTicksFollowTheAnchorThenTheRingFills) {
  const uint32_t r = Glow(Owner());
  Travel(0, 2);
  EXPECT_EQ(State(r), 1);
  EXPECT_EQ(Word(r + gl::kHead), 0);
  EXPECT_EQ(guest::ReadF32(r + gl::kAnchorBefore), 0.0f);
  EXPECT_EQ(guest::ReadF32(r + gl::kAnchorNow), 1.0f);
  Travel(2, 5);
  EXPECT_EQ(Word(r + gl::kFilled), 3);
  EXPECT_EQ(Word(r + gl::kHead), 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(X(r, i), i < 3 ? i + 1.5f : 4.0f) << i;
  Travel(5, 6);
  EXPECT_EQ(Word(r + gl::kFilled), 4);
  EXPECT_EQ(Word(r + gl::kHead), 0);
  EXPECT_EQ(X(r, 3), 4.5f);
  EXPECT_EQ(X(r, 0), 5.0f);
}

TEST_F(GlowTest, EachLookStartsWhereItsRingSays) {
  struct Case {
    uint32_t flags;
    int ticks;
    std::vector<float> xs;  // the centres drawn, oldest first
  };
  // A filling ring: the two-colour look from ring[1] to the head, the
  // single-colour look from ring[0], one short of it. A full ring: both from
  // after the head.
  for (const Case& c :
       {Case{0x3, 5, {2.5f, 3.5f, 4.0f}}, Case{0x20003, 5, {1.5f, 2.5f, 3.5f}},
        Case{0x3, 6, {2.5f, 3.5f, 4.5f, 5.0f}}, Case{0x20003, 6, {2.5f, 3.5f, 4.5f, 5.0f}}}) {
    Spec spec;
    spec.flags = c.flags;
    const uint32_t r = Glow(Owner(), spec);
    Travel(0, c.ticks);
    Draws().clear();
    DrawView(1ull << 20);
    std::vector<float> xs;
    if (c.flags & gl::kSingleColour) {
      const auto strips = Of(6);
      ASSERT_EQ(strips.size(), 1u);
      for (uint32_t v = 0; v < strips[0].count; v += 2) xs.push_back(strips[0].F(v, 0));
    } else {
      for (const auto& d : Of(6)) {
        ASSERT_EQ(d.count, 6u);
        if (xs.empty()) xs.push_back(d.F(2, 0));
        xs.push_back(d.F(3, 0));
      }
    }
    EXPECT_EQ(xs, c.xs) << c.flags << " " << c.ticks;
    EXPECT_EQ(Of(7).size(), 1u) << "the cap";
    Send(sub_000A4A20, r, 1);
    Tick();
  }
}

TEST_F(GlowTest, TwoColourSegmentsCarryCoreAndEdgeAlphasAlongTheRibbon) {
  Glow(Owner());
  Travel(0, 5);
  DrawView(1ull << 20);
  const auto segments = Of(6);
  ASSERT_EQ(segments.size(), 2u);
  // s = 0, 0.5, 1 at the three points; core alpha 200 s, edge 100 s.
  const uint32_t core[3] = {0, 100, 200}, edge[3] = {0, 50, 100};
  for (uint32_t j = 0; j < 2; ++j) {
    const auto& d = segments[j];
    EXPECT_EQ(d.stride, 16u);
    EXPECT_EQ(d.W(0, 3), edge[j] << 24 | kEdge) << j;
    EXPECT_EQ(d.W(1, 3), edge[j + 1] << 24 | kEdge) << j;
    EXPECT_EQ(d.W(2, 3), core[j] << 24 | kCore) << j;
    EXPECT_EQ(d.W(3, 3), core[j + 1] << 24 | kCore) << j;
    EXPECT_EQ(d.W(4, 3), edge[j] << 24 | kEdge) << j;
    // Full width (tail factor 1) on both sides of the centre line.
    EXPECT_EQ(d.F(0, 1), 2.0f) << j;
    EXPECT_EQ(d.F(2, 1), 0.0f) << j;
    EXPECT_EQ(d.F(5, 1), -2.0f) << j;
  }
}

TEST_F(GlowTest, SingleColourWidthTapersAndTheNewestPairNarrows) {
  struct Case {
    float tail;
    float half[3];  // half widths at s = 0, 0.5 and the newest pair
  };
  // Tail factor 1 keeps the full width and collapses the newest pair.
  for (const Case& c : {Case{1.0f, {2, 2, 0}}, Case{0.5f, {1, 1.5f, 1}}}) {
    Spec spec;
    spec.flags = 0x20003;
    spec.tail = c.tail;
    const uint32_t r = Glow(Owner(), spec);
    Travel(0, 5);
    Draws().clear();
    DrawView(1ull << 20);
    const auto strips = Of(6);
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].count, 6u);
    const uint32_t alphas[3] = {0, 100, 200};
    for (uint32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(strips[0].F(2 * j, 1), c.half[j]) << c.tail << " " << j;
      EXPECT_EQ(strips[0].F(2 * j + 1, 1), -c.half[j]) << c.tail << " " << j;
      EXPECT_EQ(strips[0].W(2 * j, 3), alphas[j] << 24 | kCore) << j;
    }
    Send(sub_000A4A20, r, 1);
    Tick();
  }
}

TEST_F(GlowTest, CapIsAHalfDiscAheadOfTheNewestPoint) {
  Glow(Owner());
  Travel(0, 5);
  DrawView(1ull << 20);
  const auto fans = Of(7);
  ASSERT_EQ(fans.size(), 1u);
  const auto& f = fans[0];
  // 2 × steps + 4 rim segments: the centre and 7 rim points, 30° apart,
  // from one side through straight ahead to the other.
  ASSERT_EQ(f.count, 8u);
  EXPECT_EQ(f.F(0, 0), 4.0f);
  EXPECT_EQ(f.W(0, 3), 200u << 24 | kCore);
  const std::pair<float, float> rim[] = {{4, -2}, {6, 0}, {4, 2}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t v = 1 + 3 * i;
    EXPECT_NEAR(f.F(v, 0), rim[i].first, 1e-5) << v;
    EXPECT_NEAR(f.F(v, 1), rim[i].second, 1e-5) << v;
    EXPECT_EQ(f.W(v, 3), 100u << 24 | kCore) << v;
  }
}

TEST_F(GlowTest, OccludedPointsDrawTransparentAndAHiddenHeadDropsTheCap) {
  Spec spec;
  spec.flags = 0x40003;
  const uint32_t r = Glow(Owner(), spec);
  Travel(0, 4);
  g_point_hidden = 1;
  Travel(4, 5);
  // The anchor at x = 4 is not seen; the spline point before it still takes
  // the flag of the step before.
  EXPECT_EQ(Flag(r, 2), 0u);
  EXPECT_EQ(Flag(r, 3), 1u);
  DrawView(1ull << 20);
  EXPECT_EQ(Of(6).size(), 2u);
  EXPECT_TRUE(Of(7).empty());
  g_point_hidden = 0;
  Travel(5, 6);
  EXPECT_EQ(Flag(r, 3), 1u);
  EXPECT_EQ(Flag(r, 0), 0u);
  Draws().clear();
  DrawView(1ull << 20);
  // Points 2.5, 3.5, 4.5 (occluded) and 5: the segments meeting at 4.5 go
  // transparent there.
  const auto segments = Of(6);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[1].W(3, 3), kCore);
  EXPECT_EQ(segments[1].W(1, 3), kEdge);
  EXPECT_EQ(segments[2].W(2, 3), kCore);
  EXPECT_EQ(segments[2].W(3, 3), 200u << 24 | kCore);
  EXPECT_EQ(Of(7).size(), 1u);
}

TEST_F(GlowTest, LifeStopWordAndOwnerChangeStartTheFade) {
  struct Case {
    int16_t life;
    bool stop, owner_change;
    int running_ticks;  // ticks of state 1 before the fade
  };
  for (const Case& c : {Case{2, false, false, 2}, Case{-1, true, false, 1},
                        Case{-1, false, true, 0}, Case{1, false, false, 1}}) {
    Spec spec;
    spec.life = c.life;
    spec.fade = 2;
    const uint32_t owner = Owner();
    const uint32_t r = Glow(owner, spec);
    Travel(0, 2);
    ASSERT_EQ(State(r), 1);
    if (c.stop) guest::Write32(r + gl::kStopWord, 1);
    if (c.owner_change) guest::Write32(owner + ob::kOwnerModel, 0x6000);
    int ticks = 0;
    for (; State(r) == 1 && ticks < 5; ++ticks) Tick();
    // An owner change fades in the same tick; the others leave state 1 at
    // the end of their last running tick.
    EXPECT_EQ(ticks - (c.owner_change ? 1 : 0), c.running_ticks) << c.life;
    EXPECT_EQ(State(r), ob::kFading) << c.life;
    const uint32_t tasks = Tasks();
    const float fades[] = {c.owner_change ? 0.5f : 1.0f, c.owner_change ? 0.0f : 0.5f};
    for (const float f : fades) {
      Tick();
      EXPECT_EQ(guest::ReadF32(r + gl::kFade), f) << c.life;
    }
    for (int t = 0; t < 3 && Tasks() == tasks; ++t) Tick();
    EXPECT_EQ(Tasks(), tasks - 1) << c.life;
  }
}

TEST_F(GlowTest, PauseHoldsTheRunningStatesAndTheFade) {
  Spec spec;
  spec.fade = 4;
  const uint32_t r = Glow(Owner(), spec);
  Travel(0, 3);
  Pause(true);
  Travel(3, 5);
  EXPECT_EQ(Word(r + gl::kFilled), 1);
  Pause(false);
  guest::Write32(r + gl::kStopWord, 1);
  Tick();
  ASSERT_EQ(State(r), ob::kFading);
  Pause(true);
  Tick();
  EXPECT_EQ(Word(r + gl::kLife), 4);
  EXPECT_EQ(guest::ReadF32(r + gl::kFade), 1.0f);
}

TEST_F(GlowTest, MessagesEndHideAndShow) {
  struct Case {
    uint32_t flags, message, target, code;
    uint32_t result;
    int32_t state;
    bool hidden;
  };
  for (const Case& c :
       {Case{0x3, 0x801, 0, 1001, 1, ob::kDestroy, false},
        Case{0x3, 0x800, 7, 1001, 1, ob::kDestroy, false}, Case{0x103, 0x800, 0, 1001, 0, 1, false},
        Case{0x183, 0x800, 0, 1011, 0, 1, true}, Case{0x83, 0x800, 2, 1011, 0, 1, false},
        Case{0x3, 0x800, 0, 1011, 0, 1, false}}) {
    Spec spec;
    spec.flags = c.flags;
    const uint32_t r = Glow(Owner(), spec);
    Travel(0, 2);
    Event(c.target, c.code);
    EXPECT_EQ(Send(sub_000A4A20, r, c.message), c.result) << c.flags << " " << c.code;
    EXPECT_EQ(State(r), c.state) << c.flags << " " << c.code;
    EXPECT_EQ((guest::Read32(r + ob::kFlags) & gl::kHidden) != 0, c.hidden) << c.code;
    Event(0, 1010);
    Send(sub_000A4A20, r, 0x800);
    EXPECT_EQ(guest::Read32(r + ob::kFlags) & gl::kHidden, 0u);
    Event(0, 0);
    Send(sub_000A4A20, r, 1);
    Tick();
  }
}

TEST_F(GlowTest, OwnerByteHidesOnlyWithTheFlagAndAnOwner) {
  struct Case {
    bool owned;
    uint32_t flags;
    uint8_t byte;
    bool drawn;
  };
  for (const Case& c : {Case{true, 0x100003, 2, false}, Case{true, 0x100003, 1, true},
                        Case{true, 0x3, 2, true}, Case{false, 0x100003, 2, true}}) {
    Spec spec;
    spec.flags = c.flags;
    const uint32_t owner = Owner();
    guest::Write8(owner + gl::kOwnerHideByte, c.byte);
    const uint32_t r = Glow(c.owned ? owner : 0, spec);
    Travel(0, 4);
    Draws().clear();
    DrawView(1ull << 20);
    EXPECT_EQ(!Draws().empty(), c.drawn) << c.owned << " " << c.flags << " " << int{c.byte};
    Send(sub_000A4A20, r, 1);
    Tick();
  }
}

TEST_F(GlowTest, RenderSetUpRunsInOrder) {
  Spec spec;
  spec.flags = 0x2;
  Glow(Owner(), spec);
  Travel(0, 3);
  guest::Write32(gl::kColourRegister, 0x11223344);
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Log().clear();
  DrawView(1ull << 20);
  const std::vector<std::string> expected = {"lighting(1)",    "combiner(4,11223344)",
                                             "depth(0,207,1)", "blend(8006,302,1,1500)",
                                             "alpha(207,0)",   "colourwrite(1)",
                                             "alphawrite(0)",  "viewmatrix(3F800000,41200000,0)",
                                             "state147(0)",    "setting()",
                                             "shader(0)"};
  EXPECT_EQ(SetupCalls(), expected);
  EXPECT_EQ(Log().end()[-2], "state147(901)");
  EXPECT_EQ(Log().back(), "restore(FFFFFFFF)");
  for (const auto& [state, value] :
       std::vector<std::pair<uint32_t, uint32_t>>{{12, 2}, {14, 0}, {16, 2}, {18, 0}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

}  // namespace
}  // namespace objects_test

// The point test: scripted by the tests.
extern "C" {
void sub_0008FCB0(X86Context& ctx, uint8_t*) {
  ctx.eax = objects_test::g_point_hidden;
  guest::Return(ctx);
}
void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Read32(game::render_device::view::kCurrent);
  guest::Return(ctx);
}
}
