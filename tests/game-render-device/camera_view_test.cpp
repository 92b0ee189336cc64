// Camera views: application by clear mode with its four variants, the view
// matrix and its inverse, the up direction and roll, and the release by
// counts. Position objects, the projection by kind and the pool records are
// fakes at their guest addresses, written from what the views rely on.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/classes/class_registry.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/x87.h"
#include "tests/game-render-device/render_fixture.h"
#include "tests/harness/stand_ins.h"

// Builds camera views as 140-byte objects in guest memory, runs the view routines on them and
// compares the viewport cache, the uploaded projection rows and the view's own fields with
// expected values. NewView runs the constructor and then fills in rectangle, eye and depth range;
// Apply stores the clear mode and runs the routine that makes a view current. The current view,
// the caches and the uploaded rows live outside the views and carry over from one Apply to the
// next, which the tests of declined and kindless views rely on. The definitions at the end bind
// the fakes to the symbols the views call.
STAND_IN_ROUTINE(0005A1F0)

GUEST_DECLARE(00033210);
// Called below as (out, angle in degrees, aspect, near, far).
GUEST_DECLARE(000332B0);
// Takes the same arguments as 00033210, (out, top, bottom, left, right, near, far), but builds the
// orthographic form.
GUEST_DECLARE(00033330);

using namespace render_test;
using namespace game::render_device;
using namespace game::render_device::view;
using guest::F;
using testing::ElementsAre;

namespace {

using Vec4 = gpu::Vec4;

// Guest address of the fake position class. Each position object carries it in its first word,
// which leads a release to the slots filled in SetUp.
constexpr uint32_t kPositionClass = 0x62000;
constexpr uint32_t kPositionRelease = 0x62100, kPositionDelete = 0x62110;
constexpr uint32_t kParentConstruct = 0x62200, kParentRelease = 0x62210, kParentReset = 0x62220;
// The only record RecordTake hands out, so two views with inverses in one test would share it.
constexpr uint32_t kInverseRecordA = 0x63000;

// The scene, overlay and float routines the views call by name; their
// strong fakes below record under these addresses.
constexpr uint32_t kPositionGet = 0x270B0;         // (object, out)
constexpr uint32_t kPositionSet = 0x26F50;         // (object, source): marks it changed
constexpr uint32_t kPositionFromRecord = 0x27260;  // (object, record)
constexpr uint32_t kPositionCreate = 0x26E30;      // () -> object
constexpr uint32_t kValueNodeFree = 0x119C0;       // (node)
constexpr uint32_t kRecordTake = 0x1C220;          // () -> 48-byte record
constexpr uint32_t kRecordGive = 0x1C230;          // (record)
constexpr uint32_t kDeferredReset = 0x14AB0;       // ()

// Grows by 32 bytes per object and is never set back, so objects from different tests do not share
// an address.
uint32_t s_next_position = 0x64000;

// Position objects: +4 count, +8 flags (bit 0x2 changed), +12 the position.
void PositionGet(X86Context& ctx, uint8_t*) {
  // A null object or output is accepted and leaves the output as it was.
  const uint32_t object = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  if (object != 0 && out != 0) {
    for (uint32_t i = 0; i < 3; ++i)
      guest::Write32(out + 4 * i, guest::Read32(object + 12 + 4 * i));
  }
  guest::Return(ctx);
}
void PositionSet(X86Context& ctx, uint8_t*) {
  const uint32_t object = guest::Arg(ctx, 0), in = guest::Arg(ctx, 1);
  if (object != 0 && in != 0) {
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(object + 12 + 4 * i, guest::Read32(in + 4 * i));
    // Clears the two low bits, then sets the changed bit. The tests read this bit to see whether a
    // view has taken in the move.
    guest::Write32(object + 8, (guest::Read32(object + 8) & ~3u) | 2);
  }
  guest::Return(ctx);
}
void PositionCreate(X86Context& ctx, uint8_t*) {
  const uint32_t at = s_next_position;
  s_next_position += 32;
  // The zero fill puts a new object at the origin, which is why NewView has to write only the eye.
  guest::Fill(at, 0, 32);
  guest::Write32(at, kPositionClass);
  ctx.eax = at;
  guest::Return(ctx);
}
void RecordTake(X86Context& ctx, uint8_t*) {
  ctx.eax = kInverseRecordA;
  guest::Return(ctx);
}
// The projection by the view's kind, as the overlay module writes it.
void ProjectionByKind(X86Context& ctx, uint8_t*) {
  // The arguments arrive in eax and edx, not on the stack. The offsets are near and far at 56 and
  // 60, p0 to p3 at 64 to 76 and the kind at 80.
  const uint32_t v = ctx.eax, out = ctx.edx;
  const uint32_t p0 = guest::Read32(v + 64), p1 = guest::Read32(v + 68);
  const uint32_t p2 = guest::Read32(v + 72), p3 = guest::Read32(v + 76);
  const uint32_t n = guest::Read32(v + 56), f = guest::Read32(v + 60);
  // A kind outside 1 to 3 writes no matrix and leaves eax holding the view's address.
  switch (guest::Read8(v + 80)) {
    case 1:
      guest::Call(ctx, sub_000332B0, {out, p0, p1, n, f});
      ctx.eax = 0;
      break;
    case 2:
      guest::Call(ctx, sub_00033210, {out, p0, p1, p2, p3, n, f});
      ctx.eax = 0;
      break;
    case 3:
      guest::Call(ctx, sub_00033330, {out, p0, p1, p2, p3, n, f});
      // The result tells orthographic (1) from perspective (0); the tests find it again as a float
      // in kProjectionCache.
      ctx.eax = 1;
      break;
  }
  guest::Return(ctx);
}
void Atan2(X86Context& ctx, uint8_t*) {
  // A floating-point result is returned on the x87 stack, not in eax.
  x87::Push(ctx, std::atan2(guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1)));
  guest::Return(ctx);
}

constexpr uint32_t kNewInstance = 0x62300;
// What the next instance request returns; 0 plays a failed allocation.
uint32_t s_instance = 0;
void NewInstance(X86Context& ctx, uint8_t*) {
  ctx.eax = s_instance;
  guest::Return(ctx);
}

// Supplies the class slots, constants and display size the views read, and helpers to build, apply
// and inspect a view.
class CameraViewTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RegisterGuest(kPositionRelease, &Recorder<kPositionRelease, 1>);
    RegisterGuest(kPositionDelete, &Recorder<kPositionDelete, 1>);
    RegisterGuest(kParentConstruct, &Recorder<kParentConstruct, 1>);
    RegisterGuest(kParentRelease, &Recorder<kParentRelease, 1>);
    RegisterGuest(kParentReset, &Recorder<kParentReset, 1>);
    const game::classes::Descriptor position{kPositionClass}, parent{game::classes::kNodeBaseClass};
    // Dropping the last hold on a position calls slot 2 and slot 3; both only record here, so the
    // object's memory can still be read afterwards.
    position.slot(2) = kPositionRelease;
    position.slot(3) = kPositionDelete;
    parent.slot(1) = kParentConstruct;
    parent.slot(2) = kParentRelease;
    parent.slot(4) = kParentReset;
    // Modes 0..3: whole view, display-scaled, upper band, lower band.
    WriteTable(0x14468, {0x14400, 0x14410, 0x14420, 0x14430});
    // These two turn a full angle in degrees into half of it in radians.
    guest::WriteF64(0x13FD10, 0.5);
    guest::WriteF64(0x13FD20, M_PI / 180.0);
    guest::WriteF64(0x13FD08, 1e-6);
    guest::WriteF64(0x13FD38, 1.0);
    guest::WriteF64(0x13FD30, 1e-3);
    WriteFloats(0x13FD2C, {1e-3f});
    WriteFloats(kReferenceUp, {0, 1, 0});
    // Display size and units agree, so the display-scaled mode has a factor of 1 until a test
    // changes the size.
    guest::Write16(display::kWidth, 640);
    guest::Write16(display::kHeight, 480);
    guest::Write32(kUnitsWide, 640);
    guest::Write32(kUnitsHigh, 480);
  }

  // A constructed view looking from (0, 0, 10) at the origin, roll 0.
  uint32_t NewView(float left, float right, float top, float bottom) {
    const uint32_t v = Data(140);
    guest::Fill(v, 0, 140);
    guest::Write32(v, kClass);
    // The constructor creates the eye and target objects, so the eye can be placed only after this
    // call.
    CallCdecl(sub_00013650, {v});
    WriteFloats(v + kLeft, {left, right, top, bottom});
    // The position is written straight into the object, which sets no changed mark.
    WriteFloats(guest::Read32(v + kEye) + 12, {0, 0, 10});
    WriteFloats(v + kNear, {1.0f, 100.0f});
    return v;
  }
  // A kind-1 view uses p0 as the angle in degrees and p1 as the aspect; p2 and p3 play no part.
  static void Kind1(uint32_t v, float angle, float aspect) {
    guest::Write8(v + kKind, 1);
    WriteFloats(v + kP0, {angle, aspect});
  }
  // The mode is a global word, not an argument, so it must be stored before the call. The result
  // is 1 when the view was set up and 0 when it was declined.
  uint32_t Apply(uint32_t view, uint32_t mode) {
    guest::Write32(kClearMode, mode);
    return CallCdecl(sub_000143F0, {view});
  }
  // Indexes 0 to 3 are left, top, width and height.
  static int32_t Cached(int i) {
    return static_cast<int32_t>(guest::Read32(kViewportCache + 4 * i));
  }
  // The projection rows an off-centre or orthographic frustum would upload.
  std::array<Vec4, 4> Frustum(bool ortho, float top, float bottom, float left, float right) {
    const uint32_t m = Data(64);
    // Near 1 and far 100 match what NewView writes; a view with another range needs other values
    // here.
    CallCdecl(ortho ? sub_00033330 : sub_00033210,
              {m, F(top), F(bottom), F(left), F(right), F(1.0f), F(100.0f)});
    std::array<Vec4, 4> rows;
    for (int r = 0; r < 4; ++r) rows[r] = guest::Read<Vec4>(m + 16 * r);
    return rows;
  }
  // The projection occupies constants 184 to 187, one row each.
  static std::array<Vec4, 4> Uploaded() {
    return {Constant(184), Constant(185), Constant(186), Constant(187)};
  }
  // The band's extents are computed at the guest's precision, the goldens in
  // floats.
  static void ExpectNear(const std::array<Vec4, 4>& a, const std::array<Vec4, 4>& b) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-5) << r << "," << c;
    }
  }
};

TEST_F(CameraViewTest, WholeViewSetsViewportClipProjectionAndMatrix) {
  const uint32_t v = NewView(10, 330, 20, 260);
  Kind1(v, 60, 4.0f / 3);
  // The clip is given as left, right, top, bottom. The note checked below reports it as corner and
  // size: (1, 2), then 5 - 1 = 4 by 9 - 2 = 7.
  CallCdecl(sub_00013470, {v, 1, 5, 2, 9});
  EXPECT_EQ(Apply(v, 0), 1u);
  EXPECT_EQ(CallCdecl(sub_000135D0), v);
  EXPECT_EQ(CallsTo(kDeferredReset).size(), 1u);
  EXPECT_EQ(Cached(0), 10);
  EXPECT_EQ(Cached(1), 20);
  // The rectangle holds edges while the cache holds sizes: 330 - 10 = 320 and 260 - 20 = 240.
  EXPECT_EQ(Cached(2), 320);
  EXPECT_EQ(Cached(3), 240);
  EXPECT_THAT(Args(CallsTo(game::kEmptyRoutine).back(), 4), ElementsAre(1u, 2u, 4u, 7u));
  const uint32_t m = Data(64);
  CallCdecl(sub_000332B0, {m, F(60), F(4.0f / 3), F(1.0f), F(100.0f)});
  EXPECT_EQ(Constant(184), guest::Read<Vec4>(m));
  EXPECT_EQ(guest::ReadF32(kProjectionCache), 0.0f);
  // Looking down -z from (0, 0, 10): the identity rotation, moved back by 10.
  EXPECT_EQ(guest::ReadF32(v + kMatrix), 1.0f);
  // Offset 44 is the last element of the third row, the translation along z.
  EXPECT_EQ(guest::ReadF32(v + kMatrix + 44), -10.0f);
  // Building the matrix clears its own stale bit and leaves the inverse marked for a later
  // rebuild.
  EXPECT_EQ(guest::Read32(v + kFlags) & 0xC0000000, kInverseStale);
  EXPECT_EQ(guest::Read32(guest::Read32(v + kEye) + 8) & 2, 0u);
}

TEST_F(CameraViewTest, UpperBandShowsThePartAboveTheDisplayHeight) {
  const uint32_t v = NewView(0, 640, 400, 600);
  Kind1(v, 60, 2);
  EXPECT_EQ(Apply(v, 2), 1u);
  EXPECT_EQ(Cached(1), 400);
  // The display ends at 480, so 80 of the view's 200 lines are visible, a share of 0.4.
  EXPECT_EQ(Cached(3), 80);
  // Half the height of the near plane: near 1 times tan 30 degrees, about 0.577.
  const float t = static_cast<float>(1.0 * std::tan(60 * 0.5 * M_PI / 180.0));
  // The frustum spans 2t, so cutting it to 0.4 moves the bottom edge to t - 0.8t. The sides are t
  // times the aspect of 2.
  ExpectNear(Uploaded(), Frustum(false, t, t * (1.0f - 0.8f), -2 * t, 2 * t));

  // Kind 2: bottom = p0 - (p0 - p1) v.
  guest::Write8(v + kKind, 2);
  WriteFloats(v + kP0, {1.0f, -1.0f, -2.0f, 2.0f});
  Apply(v, 2);
  // The same share gives 1 - 2 * 0.4 = 0.2 for the bottom edge.
  ExpectNear(Uploaded(), Frustum(false, 1.0f, 1.0f - 2.0f * 0.4f, -2.0f, 2.0f));
}

TEST_F(CameraViewTest, LowerBandShowsThePartBelowTheLineMovedUp) {
  const uint32_t v = NewView(0, 640, 400, 600);
  guest::Write8(v + kKind, 3);
  WriteFloats(v + kP0, {1.0f, -1.0f, -2.0f, 2.0f});
  CallCdecl(sub_00013470, {v, 0, 640, 400, 600});
  EXPECT_EQ(Apply(v, 3), 1u);
  EXPECT_EQ(Cached(1), 0);
  // The line lies 8 above the display height, at 472, so 600 - 472 = 128 lines remain, drawn from
  // the top of the screen.
  EXPECT_EQ(Cached(3), 128);
  // 128 of 200 lines is 0.64 of a span of 2, so the top edge is 1.28 - 1 = 0.28 and the bottom
  // edge stays.
  ExpectNear(Uploaded(), Frustum(true, 2.0f * 0.64f - 1.0f, -1.0f, -2.0f, 2.0f));
  EXPECT_EQ(guest::ReadF32(kProjectionCache), 1.0f);
  // The clip rectangle is cut and moved up in the same way as the viewport.
  EXPECT_THAT(Args(CallsTo(game::kEmptyRoutine).back(), 4), ElementsAre(0u, 0u, 640u, 128u));
}

TEST_F(CameraViewTest, DeclinedViewBecomesCurrentAndKeepsThePreviousSetUp) {
  const uint32_t first = NewView(0, 640, 0, 480);
  Kind1(first, 60, 1);
  Apply(first, 0);
  const auto projection = Uploaded();
  const uint32_t v = NewView(0, 640, 10, 300);
  Kind1(v, 90, 1);
  struct Case {
    uint32_t mode, height;
  };
  // Upper band: the view starts below H. Lower band: it ends above H - 8;
  // with H below 8 the line wraps and every view declines.
  for (const Case& c : {Case{2, 8}, Case{3, 480}, Case{3, 4}}) {
    SCOPED_TRACE(c.mode);
    guest::Write16(display::kHeight, static_cast<uint16_t>(c.height));
    // Puts the first view back, so each case shows the declined view taking over as current.
    guest::Write32(kCurrent, first);
    EXPECT_EQ(Apply(v, c.mode), 0u);
    EXPECT_EQ(CallCdecl(sub_000135D0), v);
    // 480 is the first view's height; the declined one is 290 high.
    EXPECT_EQ(Cached(3), 480);
    EXPECT_EQ(Uploaded(), projection);
    // Declining comes before the matrix is built, so the view still owes that work.
    EXPECT_EQ(guest::Read32(v + kFlags) & kMatrixStale, kMatrixStale);
  }
}

TEST_F(CameraViewTest, ViewWithoutAProjectionKindKeepsTheUploadedOne) {
  const uint32_t first = NewView(0, 640, 0, 480);
  Kind1(first, 60, 1);
  Apply(first, 0);
  const auto projection = Uploaded();
  const uint32_t v = NewView(5, 105, 5, 55);
  for (uint32_t mode : {0u, 1u, 2u}) {
    EXPECT_EQ(Apply(v, mode), 1u);
    EXPECT_EQ(Cached(2), 100);
    EXPECT_EQ(Uploaded(), projection);
  }
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("has no projection"));
}

TEST_F(CameraViewTest, ClearModeAboveThreeIsReportedAndSetsNothingUp) {
  const uint32_t v = NewView(0, 640, 0, 480);
  Kind1(v, 60, 1);
  EXPECT_EQ(Apply(v, 4), 0u);
  EXPECT_EQ(CallCdecl(sub_000135D0), v);
  // The view becomes current, yet the cache and the constants keep the zeros they had at the
  // start.
  EXPECT_EQ(Cached(2), 0);
  EXPECT_EQ(Constant(184), (Vec4{0, 0, 0, 0}));
}

TEST_F(CameraViewTest, FrozenViewKeepsItsMatrixAndTheEyeItsMark) {
  const uint32_t v = NewView(0, 640, 0, 480);
  // Builds the matrix once, so the frozen view has an earlier one to keep.
  CallCdecl(sub_00014330, {v});
  const float before = guest::ReadF32(v + kMatrix + 44);
  CallCdecl(sub_000135B0, {v, kFrozen});
  const uint32_t eye = guest::Read32(v + kEye), to = Data(12);
  WriteFloats(to, {0, 0, 20});
  CallCdecl(sub_00013360, {v, to});
  // Reports a change that is still waiting: the eye moved and no matrix has taken it in.
  EXPECT_EQ(CallCdecl(sub_00013FA0, {v}), 1u);
  const uint32_t out = Data(48);
  CallCdecl(sub_00014600, {v, out});
  EXPECT_EQ(guest::ReadF32(out + 44), before);
  // The mark has to survive the freeze, or the move would be lost on thawing.
  EXPECT_EQ(guest::Read32(eye + 8) & 2, 2u);

  // With the freeze lifted, the next request rebuilds from the waiting mark, gives -20 and clears
  // the mark.
  guest::Write32(v + kFlags, guest::Read32(v + kFlags) & ~kFrozen);
  CallCdecl(sub_00014600, {v, out});
  EXPECT_EQ(guest::ReadF32(out + 44), -20.0f);
  EXPECT_EQ(guest::Read32(eye + 8) & 2, 0u);
  EXPECT_EQ(CallCdecl(sub_00013FA0, {v}), 0u);
}

TEST_F(CameraViewTest, InverseIsBuiltOnceAfterAChangeAndSurvivesASingularMatrix) {
  const uint32_t v = NewView(0, 640, 0, 480);
  EXPECT_EQ(CallCdecl(sub_000144A0, {v}), kInverseRecordA);
  // The inverse carries the eye's own position, so z is 10 where the matrix has -10.
  EXPECT_EQ(guest::ReadF32(kInverseRecordA + 44), 10.0f);
  // A planted value: a rebuild would overwrite it with 10.
  guest::WriteF32(kInverseRecordA + 44, 99.0f);
  CallCdecl(sub_000144A0, {v});
  EXPECT_EQ(guest::ReadF32(kInverseRecordA + 44), 99.0f);  // not rebuilt

  // A singular matrix: the old inverse stays.
  guest::Fill(v + kMatrix, 0, 48);
  guest::Write32(v + kFlags, guest::Read32(v + kFlags) | kInverseStale);
  EXPECT_EQ(CallCdecl(sub_00013FD0, {v}), kInverseRecordA);
  EXPECT_EQ(guest::ReadF32(kInverseRecordA + 44), 99.0f);
  // The stale bit is cleared even though nothing was built, so the same singular matrix is not
  // tried again on each request.
  EXPECT_EQ(guest::Read32(v + kFlags) & kInverseStale, 0u);
}

TEST_F(CameraViewTest, RollAndUpDirection) {
  const uint32_t v = NewView(0, 640, 0, 480);
  CallCdecl(sub_00014330, {v});
  // Clears both stale bits, so any set below come from the call under test.
  guest::Write32(v + kFlags, 0);
  CallCdecl(sub_00014070, {v, F(0.0f)});
  EXPECT_EQ(guest::Read32(v + kFlags) & 0xC0000000, 0u);  // the same roll
  CallCdecl(sub_00014070, {v, F(0.5f)});
  EXPECT_EQ(guest::Read32(v + kFlags) & 0xC0000000, 0xC0000000u);
  EXPECT_FLOAT_EQ(static_cast<float>(CallFloat(sub_00014020, {v})), 0.5f);
  guest::WriteF32(v + kRoll, std::nanf(""));
  guest::Write32(v + kFlags, 0);
  CallCdecl(sub_00014070, {v, F(0.0f)});
  EXPECT_EQ(guest::Read32(v + kFlags) & 0xC0000000, 0xC0000000u);  // unordered: different

  // Roll 0 looking down -z: up is +y.
  const uint32_t up = Data(16);
  EXPECT_EQ(CallCdecl(sub_00013EB0, {v, up}), 1u);
  EXPECT_NEAR(guest::ReadF32(up + 4), 1.0f, 1e-6);

  // An explicit up vector: normalised, and a degenerate one changes nothing.
  guest::Write32(v + kFlags, kExplicitUp);
  const uint32_t given = Data(16);
  WriteFloats(given, {0, 3, 0});
  // The up vector is stored from kRoll on, so kRoll + 4 is its y; (0, 3, 0) is kept as (0, 1, 0).
  CallCdecl(sub_00013F00, {v, given});
  EXPECT_EQ(guest::ReadF32(v + kRoll + 4), 1.0f);
  EXPECT_EQ(guest::Read32(v + kFlags), kExplicitUp | 0xC0000000);
  guest::Write32(v + kFlags, kExplicitUp);
  // The comparison is made after normalising: (0, 3, 0) equals the stored (0, 1, 0), so no stale
  // bit is set.
  CallCdecl(sub_00013F00, {v, given});
  EXPECT_EQ(guest::Read32(v + kFlags), kExplicitUp);  // unchanged vector
  WriteFloats(given, {0, 0, 0});
  CallCdecl(sub_00013F00, {v, given});
  EXPECT_EQ(guest::Read32(v + kFlags), kExplicitUp);
  EXPECT_EQ(guest::ReadF32(v + kRoll + 4), 1.0f);
  // With an explicit up vector the roll is worked out from it; +y agrees with the reference up,
  // which gives 0.
  EXPECT_NEAR(CallFloat(sub_00014020, {v}), 0.0, 1e-6);

  // Without a direction (eye at the target) a roll on such a view changes nothing.
  WriteFloats(guest::Read32(v + kEye) + 12, {0, 0, 0});
  CallCdecl(sub_00014070, {v, F(1.0f)});
  EXPECT_EQ(guest::Read32(v + kFlags), kExplicitUp);
  EXPECT_EQ(guest::ReadF32(v + kRoll + 4), 1.0f);
}

TEST_F(CameraViewTest, ReleaseDropsEyeAndTargetByTheirCounts) {
  struct Case {
    uint16_t count, after;
    bool destroyed;
  };
  // Dropping a count of 0 destroys the object and leaves 0xFFFF; a count of 0xFFFF destroys it too
  // and is not lowered further. A count of 3 only falls to 2.
  for (const Case& c : {Case{0, 0xFFFF, true}, Case{0xFFFF, 0xFFFF, true}, Case{3, 2, false}}) {
    SCOPED_TRACE(c.count);
    Calls().clear();
    const uint32_t v = NewView(0, 640, 0, 480);
    const uint32_t eye = guest::Read32(v + kEye), target = guest::Read32(v + kTarget);
    guest::Write16(eye + 4, c.count);
    // A count of 1 falls to 0 and the target survives, so any release recorded below is the eye's.
    guest::Write16(target + 4, 1);
    guest::Write32(v + kValueNode, 0x65000);
    guest::Write32(v + kInverse, kInverseRecordA);
    CallCdecl(sub_000144F0, {v});
    EXPECT_EQ(guest::Read16(eye + 4), c.after);
    EXPECT_EQ(guest::Read16(target + 4), 0u);
    const auto released = CallsTo(kPositionRelease);
    EXPECT_EQ(released.size(), c.destroyed ? 1u : 0u);
    // Release and delete go together, once each for a destroyed object.
    EXPECT_EQ(CallsTo(kPositionDelete).size(), released.size());
    EXPECT_THAT(CallsTo(kValueNodeFree).at(0).args, ElementsAre(0x65000u));
    EXPECT_THAT(CallsTo(kRecordGive).at(0).args, ElementsAre(kInverseRecordA));
    EXPECT_THAT(CallsTo(kParentRelease).at(0).args, ElementsAre(v));
  }
}

// Releasing the current view is the game's own order at a mode change, not a
// fault: one information line, never an error.
TEST_F(CameraViewTest, ReleasedCurrentViewStaysCurrentAndIsLoggedOnce) {
  const uint32_t v = NewView(0, 640, 0, 480), w = NewView(0, 640, 0, 480);
  Apply(v, 0);
  // The second view is released under the same condition, yet the message must not appear again.
  CallCdecl(sub_000144F0, {v});
  Apply(w, 0);
  CallCdecl(sub_000144F0, {w});
  EXPECT_EQ(CallCdecl(sub_000135D0), w);
  const std::string log = harness::LogText();
  const auto first = log.find("released while it is the current view");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("released while it is the current view", first + 1), std::string::npos);
  // Finds the start of the message's line. On the first line rfind gives npos, and adding 1 wraps
  // it to 0, which is still right.
  const size_t line = log.rfind('\n', first) + 1;
  EXPECT_EQ(log.substr(line, first - line).find("error:"), std::string::npos)
      << log.substr(line, first - line);
  // Only the class reset forgets the current view.
  CallCdecl(sub_00013690, {kClass});
  EXPECT_EQ(CallCdecl(sub_000135D0), 0u);
}

TEST_F(CameraViewTest, CreationFromARecordAndItsFailure) {
  const game::classes::Descriptor d{kClass};
  d.flags() = 1;
  d.instance_size() = 140;
  // Slot 0 supplies the memory, slot 1 is the constructor NewView calls directly, and slot 5 fills
  // the view from the record.
  d.slot(0) = kNewInstance;
  d.slot(1) = 0x13650;
  d.slot(5) = 0x140D0;
  RegisterGuest(kNewInstance, &NewInstance);
  const uint32_t record = Data(64);
  guest::Fill(record, 0, 64);
  guest::Write16(record + 6, 2);
  // Each word packs two 16-bit values, low half first: the rectangle reads 10, 20, 30, 40 as left,
  // right, top, bottom, so the top is 30. The clip words are copied as they are.
  WriteTable(record + 8, {(20u << 16) | 10u, (40u << 16) | 30u, 0x00070001, 0x00080002});
  // Near and far come first, then p0 to p3, so p3 is 4.
  WriteFloats(record + 40, {2.0f, 50.0f, 1, 2, 3, 4});
  EXPECT_EQ(CallCdecl(sub_00013600, {0}), 0u);

  s_instance = Data(140);
  const uint32_t v = CallCdecl(sub_00013600, {record});
  ASSERT_EQ(v, s_instance);
  EXPECT_EQ(guest::ReadF32(v + kTop), 30.0f);
  EXPECT_EQ(guest::Read32(v + kClipLeft), 0x00070001u);
  EXPECT_EQ(guest::Read32(v + kClipTop), 0x00080002u);
  EXPECT_EQ(guest::Read8(v + kKind), 2u);
  EXPECT_EQ(guest::ReadF32(v + kP0 + 12), 4.0f);
  EXPECT_EQ(guest::ReadF32(v + kNear), 2.0f);
  EXPECT_EQ(guest::Read32(v + kFlags), 0u);  // the record's flags; the roll of 0 is no change
  // One call each for the eye and the target.
  EXPECT_EQ(CallsTo(kPositionFromRecord).size(), 2u);

  // CreateInstance fails: no view and no initialisation.
  Calls().clear();
  s_instance = 0;
  EXPECT_EQ(CallCdecl(sub_00013600, {record}), 0u);
  EXPECT_TRUE(CallsTo(kPositionFromRecord).empty());
}

TEST_F(CameraViewTest, DisplayScaledViewAndTheKeptViewport) {
  guest::Write16(display::kWidth, 1280);
  guest::Write16(display::kHeight, 960);
  const uint32_t v = NewView(10, 330, 20, 260);
  CallCdecl(sub_00013470, {v, 1, 5, 2, 9});
  EXPECT_EQ(Apply(v, 1), 1u);
  // 1280 over 640 and 960 over 480 both give a factor of 2, which applies to corners and sizes
  // alike.
  EXPECT_EQ(Cached(0), 20);
  EXPECT_EQ(Cached(1), 40);
  EXPECT_EQ(Cached(2), 640);
  EXPECT_EQ(Cached(3), 480);
  EXPECT_THAT(Args(CallsTo(game::kEmptyRoutine).back(), 4), ElementsAre(2u, 4u, 8u, 14u));

  // The present parameters ask the views to leave the viewport cache alone.
  guest::Write8(display::kKeepViewport, 1);
  WriteFloats(v + kLeft, {0, 100, 0, 100});
  Calls().clear();
  EXPECT_EQ(Apply(v, 1), 1u);
  // The cache keeps the 640 from before, though the view is now 200 wide on the display.
  EXPECT_EQ(Cached(2), 640);
  EXPECT_EQ(CallsTo(kZeroRoutine).size(), 1u);
  const auto notes = CallsTo(game::kEmptyRoutine);
  ASSERT_EQ(notes.size(), 2u);
  // The first note still carries the computed viewport: 100 * 2 = 200 each way.
  EXPECT_THAT(Args(notes[0], 6), ElementsAre(F(0), F(0), F(200), F(200), F(0), F(1)));
}

TEST_F(CameraViewTest, PropertiesByNumber) {
  // Numbers 1..12: eye x, y, z, target x, roll, p0, near, far, then empty.
  for (uint32_t i = 0; i < 12; ++i)
    guest::Write32(0x142FC + 4 * i, 0x14210 + 0x10 * std::min(i, 8u));
  const uint32_t v = NewView(0, 640, 0, 480);
  Kind1(v, 60, 1);
  const uint32_t eye = guest::Read32(v + kEye), target = guest::Read32(v + kTarget);
  const uint32_t value = Data(4);
  const auto set = [&](uint32_t number, float f) {
    guest::WriteF32(value, f);
    // The routine takes the address of the value, not the value itself.
    CallCdecl(sub_00014200, {v, number, value});
  };
  // Clears the mark so that the one checked below comes from setting the property.
  guest::Write32(eye + 8, 0);
  set(2, 5.0f);
  EXPECT_EQ(guest::ReadF32(eye + 16), 5.0f);
  // Setting y alone must keep the other coordinates; z is still the 10 that NewView wrote.
  EXPECT_EQ(guest::ReadF32(eye + 20), 10.0f);
  EXPECT_EQ(guest::Read32(eye + 8) & 2, 2u);
  set(4, -3.0f);
  EXPECT_EQ(guest::ReadF32(target + 12), -3.0f);
  set(5, 0.25f);
  EXPECT_EQ(guest::ReadF32(v + kRoll), 0.25f);
  set(6, 45.0f);
  EXPECT_EQ(guest::ReadF32(v + kP0), 45.0f);
  set(7, 2.0f);
  set(8, 300.0f);
  EXPECT_EQ(guest::ReadF32(v + kNear), 2.0f);
  EXPECT_EQ(guest::ReadF32(v + kFar), 300.0f);

  uint8_t before[140], after[140];
  guest::ReadBytes(v, before, sizeof before);
  // 0 and 13 lie outside the table, while 9 and 12 reach its empty entry.
  for (uint32_t number : {0u, 9u, 12u, 13u}) set(number, 77.0f);
  guest::Write8(v + kKind, 2);
  // Repeats the kind change in the saved copy, so the comparison shows only what the property
  // calls altered.
  before[kKind] = 2;
  set(6, 77.0f);  // p0 only for a kind-1 view
  guest::ReadBytes(v, after, sizeof after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

}  // namespace

extern "C" {
// These definitions carry the guest routines' symbol names, so calls made by name reach the fakes;
// each passes its context on unchanged.
void sub_000270B0(X86Context& ctx, uint8_t* base) {
  PositionGet(ctx, base);
}
void sub_00026F50(X86Context& ctx, uint8_t* base) {
  PositionSet(ctx, base);
}
// Only recorded: a view created from a record keeps its positions as the constructor left them.
void sub_00027260(X86Context& ctx, uint8_t* base) {
  Recorder<kPositionFromRecord, 2>(ctx, base);
}
void sub_00026E30(X86Context& ctx, uint8_t* base) {
  PositionCreate(ctx, base);
}
void sub_0001C220(X86Context& ctx, uint8_t* base) {
  RecordTake(ctx, base);
}
void sub_0001C230(X86Context& ctx, uint8_t* base) {
  Recorder<kRecordGive, 1>(ctx, base);
}
void sub_000119C0(X86Context& ctx, uint8_t* base) {
  Recorder<kValueNodeFree, 1>(ctx, base);
}
void sub_00014AB0(X86Context& ctx, uint8_t* base) {
  Recorder<kDeferredReset, 0>(ctx, base);
}
// The register arguments are still in the context here, so nothing may change eax or edx before
// the fake runs.
void sub_000B4C70(X86Context& ctx, uint8_t* base) {
  ProjectionByKind(ctx, base);
}
void sub_00012260(X86Context& ctx, uint8_t* base) {
  Atan2(ctx, base);
}
void sub_0005A940(X86Context& ctx, uint8_t* base) {
  Recorder<kZeroRoutine, 0>(ctx, base);
}
}
