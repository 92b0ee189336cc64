// Lens flares: creation and refusal, the show/hide events and the end, and
// the drawing: the light's screen position weighting the elements, the depth
// samples against a depth surface the tests write, and the cases that draw
// nothing. The camera's projection is a fake mapping world (x, y, z) to
// screen (320 + 100x, 240 + 100y) at depth 10 − z; the view rectangle is
// 640 × 480, and the depth read a fake over a depth surface in guest memory.
#include <cmath>
#include <limits>

#include "game/angles/angle_tables.h"
#include "game/effects/lens_flare.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/x87.h"
#include "tests/game-effects/objects_fixture.h"

GUEST_DECLARE(000A80D0);  // creator
GUEST_DECLARE(000A0FB0);  // state handler
GUEST_DECLARE(000A7380);  // draw handler
GUEST_DECLARE(000A76FD);  // resume entry in the draw handler's element loop
GUEST_DECLARE(000A44D9);  // resume entry at the inner ring of the occlusion test
GUEST_DECLARE(000A45C9);  // resume entry at the outer ring

namespace objects_test {
namespace {

namespace fl = game::effects::flare;

constexpr uint32_t kWidth = 640, kHeight = 480, kPitch = kWidth * 4;
// The depth surface's bits (32-bit words, depth in the top 24 bits).
uint32_t g_depth = 0;

constexpr float kDepthScale = 1000.0f, kLoss = 0.05f;

class FlareTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    cam_ = guest::Read32(game::render_device::view::kCurrent);
    WriteFloats(cam_ + 12, {0, 640, 0, 480});
    WriteFloats(fl::kSlant, {1.0f});
    WriteFloats(fl::kMargin, {40.0f});
    WriteFloats(fl::kEdgeFall, {0.01f});
    WriteFloats(fl::kWeightFloor, {0.2f});
    WriteFloats(fl::kDepthScale, {kDepthScale});
    WriteFloats(fl::kSampleLoss, {kLoss});
    // A 640 × 480 depth surface, everything far away.
    uint32_t base = 0, size = kPitch * kHeight;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    depth_ = base;
    guest::Fill(depth_, 0xFF, kPitch * kHeight);
    g_depth = depth_;
    // The game's arctangent table: 2049 angles for ratios 0 .. 1.
    const uint32_t atan = Data(2 * angles::kAtanEntries);
    for (uint32_t i = 0; i < angles::kAtanEntries; ++i)
      guest::Write16(atan + 2 * i,
                     static_cast<uint16_t>(std::atan(i / 2048.0) * 65536 / (2 * M_PI)));
    guest::Write32(angles::kAtanTablePointer, atan);
    WriteFloats(0x144FDC, {2048.0f});
    holder_ = Data(8);
    WriteTable(holder_, {0, 0x7800});
  }

  // Depth `v` over the square of half side `half` round (x, y).
  void Occluder(int x, int y, int half, uint32_t v) {
    for (int j = y - half; j <= y + half; ++j)
      for (int i = x - half; i <= x + half; ++i)
        guest::Write32(depth_ + kPitch * j + 4 * i, v << 8);
  }

  // A flare of two elements (the first at the light, the turned one at the
  // centre) with its light at (x, y, z), radius 0.2 (rings of 10 and 20
  // screen units), ticked once.
  uint32_t Flare(float x, float y, float z, uint32_t flags = 0x20000) {
    const uint32_t r = CallCdecl(sub_000A80D0, {holder_, flags, 2});
    WriteFloats(r + fl::kSource, {x, y, z});
    WriteFloats(r + fl::kRadius, {0.2f});
    const uint32_t block = guest::Read32(r + fl::kElements);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t e = block + fl::kElementBytes * i;
      guest::Write16(e + fl::kElementSize, 16);
      WriteFloats(e + fl::kElementPosition, {i == 0 ? 0.0f : 0.5f});
      guest::Write32(e + fl::kElementColour, 0xFF302010u);
    }
    Tick();
    return r;
  }

  static uint32_t Alpha(const draw_test::DrawCall& d) { return d.W(0, 3) >> 24; }

  uint32_t cam_ = 0, depth_ = 0, holder_ = 0;
};

TEST_F(FlareTest, CreatorLinksItsElementsAndRefusesNone) {
  const uint32_t r = CallCdecl(sub_000A80D0, {holder_, 0x80, 3});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(guest::Read32(r + ob::kFlags), 0x80u);
  EXPECT_EQ(guest::Read32(r + fl::kCount), 3u);
  const uint32_t block = guest::Read32(r + fl::kElements), head = r + fl::kElementList;
  EXPECT_EQ(guest::Read32(head + ob::kNodeNext), block);
  EXPECT_EQ(guest::Read32(head + ob::kNodePrevious), block + 2 * fl::kElementBytes);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = block + fl::kElementBytes * i;
    EXPECT_EQ(guest::Read32(e), e);
    EXPECT_EQ(guest::Read32(e + fl::kElementRecord), r);
    EXPECT_EQ(guest::Read32(e + fl::kElementColour), 0xFFFFFFFFu);
  }
  const uint32_t tasks = Tasks();
  EXPECT_EQ(CallCdecl(sub_000A80D0, {holder_, 0x80, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000A80D0, {holder_, 0x80, 0xFFFFFFFFu}), 0u);
  EXPECT_EQ(Tasks(), tasks);
}

TEST_F(FlareTest, CreatorWithoutAnElementBlockGivesBackItsTask) {
  const uint32_t tasks = Tasks();
  const std::vector<uint32_t> all = FillHeap();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(CallCdecl(sub_000A80D0, {holder_, 0x20000, 2}), 0u);
  EXPECT_EQ(Tasks(), tasks);
  FreeBlocks(all);
  DrawView(1ull << 44);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(FlareTest, FirstTickFindsTexturesAndAnEndMessageRemovesIt) {
  const uint32_t r = Flare(0, 0, 0);
  EXPECT_EQ(State(r), 1);
  const uint32_t e = guest::Read32(r + fl::kElements);
  EXPECT_NE(guest::Read32(e + fl::kElementTexture), 0u);
  const uint32_t tasks = Tasks();
  EXPECT_EQ(Send(sub_000A0FB0, r, 1), 1u);
  EXPECT_EQ(State(r), ob::kDestroy);
  Tick();
  EXPECT_EQ(Tasks(), tasks - 1);
}

TEST_F(FlareTest, HideAndShowOnlyWithTheFlagAndTargetZero) {
  struct Case {
    uint32_t flags, target, code;
    bool hidden;
  };
  for (const Case& c : {Case{0x80, 0, 1011, true}, Case{0x80, 1, 1011, false},
                        Case{0x00, 0, 1011, false}, Case{0x80, 0, 1001, false}}) {
    const uint32_t r = Flare(0, 0, 0, 0x20000 | c.flags);
    Event(c.target, c.code);
    EXPECT_EQ(Send(sub_000A0FB0, r, 0x800), 0u);
    EXPECT_EQ((guest::Read32(r + ob::kFlags) & fl::kHidden) != 0, c.hidden) << c.code;
    EXPECT_EQ(State(r), 1) << "events other than hiding never end a flare";
    Event(0, 1010);
    Send(sub_000A0FB0, r, 0x800);
    EXPECT_EQ(guest::Read32(r + ob::kFlags) & fl::kHidden, 0u);
    Send(sub_000A0FB0, r, 1);
    Tick();
  }
}

TEST_F(FlareTest, LightAtTheCentreGivesTheTurnedElementFullWeight) {
  Flare(0, 0, 0);
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 2u);
  // The turned (last) element first, at full alpha; the other has none.
  EXPECT_EQ(Alpha(Draws()[0]), 0xFFu);
  EXPECT_EQ(Draws()[0].W(0, 3) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(Alpha(Draws()[1]), 0u);
  // The first element sits on the light: an axis-aligned 16-unit square.
  EXPECT_EQ(Draws()[1].F(0, 0), 312.0f);
  EXPECT_EQ(Draws()[1].F(0, 1), 232.0f);
  EXPECT_EQ(Draws()[1].F(3, 0), 328.0f);
  EXPECT_EQ(Draws()[1].F(3, 1), 248.0f);
  EXPECT_EQ(Draws()[1].primitive, 6u);
  EXPECT_EQ(Draws()[1].count, 4u);
}

TEST_F(FlareTest, ElementsFollowTheLineThroughTheCentre) {
  // Light at (420, 240): 100 right of the centre, inside the margin.
  Flare(1, 0, 0);
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 2u);
  // The turned element at position 0.5 (the centre), turned by the light's
  // direction: its corners lie on the axes, 8 units out.
  const auto& turned = Draws()[0];
  EXPECT_NEAR(turned.F(0, 0), 328.0f, 1.0f);
  EXPECT_NEAR(turned.F(0, 1), 240.0f, 1.0f);
  // edge = 100 / (320 − 40); w = 1 − 100 / 320.
  EXPECT_EQ(Alpha(turned), static_cast<uint32_t>(255 * (1 - 100.0 / 320)));
  EXPECT_EQ(Alpha(Draws()[1]), static_cast<uint32_t>(255 * (100.0 / 280)));
  EXPECT_EQ(Draws()[1].F(0, 0), 412.0f);
}

TEST_F(FlareTest, OcclusionCapsAtTheCentreThenEachRingSampleSubtracts) {
  // The light lies at depth 10 × 1000; an occluder hides it only when more
  // than 1000 in front.
  struct Case {
    uint32_t centre, ring;  // depth at the centre sample, on the rings
    double vis;
  };
  const uint32_t far = 0xFFFFFF;
  for (const Case& c : {Case{far, far, 1.0}, Case{8999, far, 0.9}, Case{9000, far, 1.0},
                        Case{8999, 8999, 0.9 - 12 * kLoss}, Case{far, 8999, 1.0 - 12 * kLoss}}) {
    guest::Fill(depth_, 0xFF, kPitch * kHeight);
    Occluder(320, 240, 25, c.ring);
    Occluder(320, 240, 0, c.centre);
    const uint32_t r = Flare(0, 0, 0);
    Draws().clear();
    DrawView(1ull << 44);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_NEAR(Alpha(Draws()[0]), 255 * c.vis, 1.0) << c.centre << " " << c.ring;
    Send(sub_000A0FB0, r, 1);
    Tick();
  }
}

TEST_F(FlareTest, RingSamplesOffTheViewCountAsHidden) {
  // 5 units from the left edge: the rings' samples left of it (2 inner, at
  // 135 and 225 degrees; 3 outer, at 135, 180 and 225) fall outside.
  Flare(-3.15f, 0, 0);
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 2u);
  const double vis = 1.0 - 5 * kLoss;
  // The light is in the edge margin: w falls under its floor and is 0.4.
  EXPECT_NEAR(Alpha(Draws()[0]), 255 * 0.4 * vis, 1.0);
}

TEST_F(FlareTest, NothingIsDrawnOffScreenBehindOrWithoutASource) {
  struct Case {
    float x, z;
    uint32_t flags, pass;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c :
       {Case{4, 0, 0x20000, 2}, Case{0, 20, 0x20000, 2}, Case{0, 0, 0, 2}, Case{0, 0, 0x30000, 2},
        Case{0, 0, 0x20000, 1}, Case{nan, 0, 0x20000, 2} /* a screen point that is no number */}) {
    const uint32_t r = Flare(c.x, 0, c.z, c.flags);
    Draws().clear();
    CallCdecl(sub_000A7380, {guest::Read32(r + fl::kEntry), c.pass});
    EXPECT_TRUE(Draws().empty()) << c.x << " " << c.z << " " << c.flags;
    Send(sub_000A0FB0, r, 1);
    Tick();
  }
}

TEST_F(FlareTest, MatrixSourceUsesTheTranslation) {
  const uint32_t r = CallCdecl(sub_000A80D0, {holder_, 0x80000, 1});
  guest::Write32(r + fl::kSource, Matrix(0, 0, 0));
  WriteFloats(r + fl::kRadius, {0.2f});
  guest::Write16(guest::Read32(r + fl::kElements) + fl::kElementSize, 16);
  Tick();
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(guest::ReadF32(r + fl::kScreen), 320.0f);
}

TEST_F(FlareTest, RenderSetUpRunsInOrder) {
  Flare(0, 0, 0);
  guest::Write32(d3d::guest_data::kDirtyFlags, 0);
  Log().clear();
  DrawView(1ull << 44);
  // Three empty steps, depth and writes off, additive blending, the identity
  // into the constants before the view matrix, then the texture of the
  // first drawn element.
  const std::vector<std::string> expected = {"lighting(1)",
                                             "empty()",
                                             "empty()",
                                             "empty()",
                                             "depth(0,207,0)",
                                             "blend(8006,302,1,1500)",
                                             "alpha(207,0)",
                                             "empty()",
                                             "colourwrite(1)",
                                             "alphawrite(0)",
                                             "constants(3F800000,1E,1)",
                                             "viewmatrix(3F800000,41200000,0)",
                                             "empty()",
                                             "state147(0)",
                                             "setting()",
                                             "shader(1)",
                                             "addref(7818)"};
  EXPECT_EQ(SetupCalls(), expected);
  for (const auto& [state, value] :
       std::vector<std::pair<uint32_t, uint32_t>>{{12, 4}, {14, 2}, {16, 4}, {18, 2}})
    EXPECT_EQ(StageShadow(0, state), value) << state;
  EXPECT_EQ(StageShadow(1, 12), 1u);
  EXPECT_EQ(guest::Read32(d3d::guest_data::kDirtyFlags) & 0x800, 0x800u);
}

TEST_F(FlareTest, ElementLoopResumesAtTheGivenElement) {
  // Three elements at 0, 0.25 and 0.5 along the line; the light at (420,
  // 240), its mirror point (220, 240).
  const uint32_t r = CallCdecl(sub_000A80D0, {holder_, 0x20000, 3});
  WriteFloats(r + fl::kSource, {1, 0, 0});
  WriteFloats(r + fl::kRadius, {0.2f});
  const uint32_t block = guest::Read32(r + fl::kElements);
  for (uint32_t i = 0; i < 3; ++i) {
    guest::Write16(block + fl::kElementBytes * i + fl::kElementSize, 16);
    WriteFloats(block + fl::kElementBytes * i + fl::kElementPosition, {0.25f * i});
  }
  Tick();
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 3u);
  Draws().clear();
  Log().clear();
  const uint32_t depth = ctx().fpu_top;
  x87::Push(ctx(), 0.5);
  guest::Registers regs;
  regs.edi = block + fl::kElementBytes;
  CallCdecl(sub_000A76FD, {guest::Read32(r + fl::kEntry), 2}, regs);
  EXPECT_EQ(ctx().fpu_top, depth) << "the weight is taken off the x87 stack";
  // The middle element at 0.25 × 220 + 0.75 × 420, then the first on the
  // light, both at half their alpha; then the draw state given back.
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0].F(0, 0), 370.0f - 8);
  EXPECT_EQ(Draws()[1].F(0, 0), 420.0f - 8);
  for (const auto& d : Draws()) EXPECT_EQ(Alpha(d), 127u);
  EXPECT_EQ(Log().back(), "restore(FFFFFFFF)");
}

TEST_F(FlareTest, RingLoopsResumeWithTheVisibilitySoFar) {
  // As above, 5 units from the left edge: 2 inner and 3 outer samples fall
  // off the view.
  const uint32_t r = Flare(-3.15f, 0, 0);
  DrawView(1ull << 44);
  ASSERT_EQ(Draws().size(), 2u);
  struct Case {
    X86Function entry;
    int lost;
  };
  for (const Case& c : {Case{sub_000A44D9, 5}, Case{sub_000A45C9, 3}}) {
    const uint32_t depth = ctx().fpu_top;
    x87::Push(ctx(), 0.9);
    guest::Registers regs;
    regs.eax = r;
    CallCdecl(c.entry, {r + fl::kSource, cam_}, regs);
    ASSERT_EQ(ctx().fpu_top, (depth - 1) & 7) << "the visibility replaces the value so far";
    const double vis = x87::Pop(ctx());
    EXPECT_NEAR(vis, 0.9 - c.lost * kLoss, 1e-6) << c.lost;
  }
}

}  // namespace
}  // namespace objects_test

// The depth read, from the tests' depth surface; far outside it.
extern "C" void sub_00035940(X86Context& ctx, uint8_t*) {
  const uint32_t x = guest::Arg(ctx, 0) & 0xFFFF, y = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t out = guest::Arg(ctx, 2);
  guest::Write32(out,
                 x < objects_test::kWidth && y < objects_test::kHeight
                     ? guest::Read32(objects_test::g_depth + objects_test::kPitch * y + 4 * x) >> 8
                     : 0xFFFFFFu);
  ctx.eax = out;
  guest::Return(ctx);
}

// The main view's camera, and its projection: (x, y, z) to (320 + 100x,
// 240 + 100y) at depth 10 − z.
extern "C" {
void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Read32(game::render_device::view::kCurrent);
  guest::Return(ctx);
}
void sub_0008FE50(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), p = guest::Arg(ctx, 2);
  guest::WriteF32(out, 320 + 100 * guest::ReadF32(p));
  guest::WriteF32(out + 4, 240 + 100 * guest::ReadF32(p + 4));
  guest::WriteF32(out + 8, 10 - guest::ReadF32(p + 8));
  guest::Return(ctx);
}
void sub_0005A1F0(X86Context& ctx, uint8_t*) {
  draw_test::RecordCall(ctx, "empty", 0);
}
void sub_00035670(X86Context& ctx, uint8_t*) {
  draw_test::Log().push_back("constants(" + draw_test::Hex(guest::Read32(guest::Arg(ctx, 0))) +
                             "," + draw_test::Hex(guest::Arg(ctx, 1)) + "," +
                             draw_test::Hex(guest::Arg(ctx, 2)) + ")");
  guest::Return(ctx);
}
}
