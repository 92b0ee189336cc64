// The path camera: eased points, the attach matrix from model nodes and the
// per-frame eye and target blocks.
#include <gtest/gtest.h>

#include "tests/game-camera/camera_fixture.h"
#include "tests/game-camera/scripted_neighbours.h"

GUEST_DECLARE(0003C7B0);
GUEST_DECLARE(0003DB00);
GUEST_DECLARE(0003E370);
GUEST_DECLARE(00079E00);

namespace {

using namespace camera;
using camera_test::Point;

constexpr uint32_t kCurveTable = 0x3CC14;

class PathCamera : public camera_test::CameraTest {
 protected:
  void SetUp() override {
    camera_test::CameraTest::SetUp();
    camera_test::g_status_height = 0.0f;
    // Entry kind + 6: kind 0 the first curve in code order (s = r), kind -6
    // the last (s = e^8).
    for (uint32_t i = 0; i < 7; ++i) guest::Write32(kCurveTable + 4 * i, 0x3C900 + 0x10 * (6 - i));
    from_ = Put({64, 0, 8});
    to_ = Put({0, 128, -8});
    out_ = Put({});
  }
  Point Eased(int32_t t0, int32_t t1, int32_t kind, int32_t t) {
    CallCdecl(sub_0003C7B0,
              {out_, from_, to_, uint32_t(t0), uint32_t(t1), uint32_t(kind), uint32_t(t)});
    return Get(out_);
  }
  // An actor whose model has `count` nodes, node k's world matrix at World(k).
  uint32_t NewActor(int count) {
    const uint32_t actor = Take(0x200), model = Take(64), table = Take(16),
                   nodes = Take(180 * count);
    guest::Write32(actor + kActorModel, model);
    guest::Write32(model + kModelNodeTable, table);
    guest::Write16(table, static_cast<uint16_t>(count));
    guest::Write32(model + kModelNodes, nodes);
    for (int k = 0; k < count; ++k) {
      const uint32_t scene = Take(128);
      guest::Write32(nodes + 180 * k + kNodeScene, scene);
      WriteFloats(scene + kSceneWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    }
    return actor;
  }
  static uint32_t World(uint32_t actor, int k) {
    const uint32_t nodes = guest::Read32(guest::Read32(actor + kActorModel) + kModelNodes);
    return guest::Read32(nodes + 180 * k + kNodeScene) + kSceneWorld;
  }
  static std::vector<float> Matrix(uint32_t at) {
    std::vector<float> m(12);
    guest::ReadBytes(at, m.data(), 48);
    return m;
  }
  uint32_t from_ = 0, to_ = 0, out_ = 0;
};

TEST_F(PathCamera, ThePowerCurvesInCodeOrder) {
  // t0 0, t1 4, frame 1: r = 0.75 and e = 0.25; from (1, 0, 0) to 0 shows s.
  Set(from_, {1, 0, 0});
  Set(to_, {0, 0, 0});
  const float r = 0.75f, e = 0.25f;
  struct Case {
    int32_t kind;
    float s;
  } cases[] = {{0, r},
               {-1, r * r},
               {-2, (r * r) * (r * r)},
               {-3, ((r * r) * (r * r)) * ((r * r) * (r * r))},
               {-4, e * e},
               {-5, (e * e) * (e * e)},
               {-6, ((e * e) * (e * e)) * ((e * e) * (e * e))}};
  for (const Case& c : cases) EXPECT_EQ(Eased(0, 4, c.kind, 1).x, c.s) << c.kind;
  // Before the start the point is `from`, at or after the end `to`.
  EXPECT_EQ(Eased(10, 20, 0, 3), Get(from_));
  EXPECT_EQ(Eased(10, 20, -3, 20), Get(to_));
  EXPECT_EQ(Eased(10, 20, 7, 25), Get(to_));
}

TEST_F(PathCamera, AnEntryOutsideTheCurvesRunsThatCode) {
  uint32_t seen = 0;
  static uint32_t* s_seen;
  s_seen = &seen;
  RegisterGuest(0x50000, [](X86Context& ctx, uint8_t*) {
    *s_seen = guest::Arg(ctx, 0);
    guest::Return(ctx);
  });
  guest::Write32(kCurveTable + 4 * 6, 0x50000);
  Eased(0, 4, 0, 1);
  EXPECT_EQ(seen, out_);
}

TEST_F(PathCamera, TheRampAcceleratesCruisesAndDecelerates) {
  // Frames 0..20, ramp 4: A = (to - from) / 2 / ((20 - 4) 4) = (-0.5, 1, -0.125).
  const Point a{-0.5f, 1, -0.125f}, from = Get(from_), to = Get(to_);
  for (int t = 0; t <= 20; ++t) {
    Point want{};
    if (t < 4) {
      const float k = float(t * t);
      want = {from.x + a.x * k, from.y + a.y * k, from.z + a.z * k};
    } else if (t < 16) {
      const float k = float(8 * (t - 10));
      want = {32 + a.x * k, 64 + a.y * k, 0 + a.z * k};
    } else {
      const float k = -float((t - 20) * (t - 20));
      want = {to.x + a.x * k, to.y + a.y * k, to.z + a.z * k};
    }
    EXPECT_EQ(Eased(0, 20, 4, t), want) << t;
  }
  // Continuous where the phases meet: the cruise at 4 and 16 equals the ramps there.
  EXPECT_EQ(Eased(0, 20, 4, 4), (Point{from.x + a.x * 16, from.y + a.y * 16, from.z + a.z * 16}));
  EXPECT_EQ(Eased(0, 20, 4, 16), (Point{to.x - a.x * 16, to.y - a.y * 16, to.z - a.z * 16}));
}

TEST_F(PathCamera, ARampFillingTheSpanMovesLinearly) {
  // (8 - 8) x 8 = 0 would divide by zero: frame 2 of 0..8 moves as s = r = 0.75.
  const Point p = Eased(0, 8, 8, 2);
  EXPECT_EQ(p, (Point{48, 32, 4}));
}

TEST_F(PathCamera, TheEyePathRunsFromStartToEndFrame) {
  const uint32_t r = NewRecord();
  Set(r + kEyeFrom, {0, 0, 0});
  Set(r + kEyeTo, {10, 20, 40});
  for (uint32_t at : {kEyePathStart, kEyePathFrame}) guest::Write32(r + at, 10);
  guest::Write32(r + kEyePathEnd, 20);
  guest::Write32(r + kEyePathKind, 0);
  guest::Write32(r + kPathFlags, kEyeBlock | kEyeRunning);
  for (int frame = 10; frame <= 20; ++frame) {
    EXPECT_EQ(guest::Read32(r + kPathFlags) & kEyeRunning, uint32_t{kEyeRunning}) << frame;
    CallCdecl(sub_0003E370, {r, 0});
    const Point eye = Get(r + kEye);
    const float s = float(frame - 10) / 10;
    if (frame % 5 == 0) {
      EXPECT_EQ(eye, (Point{10 * s, 20 * s, 40 * s})) << frame;
    }
  }
  EXPECT_EQ(guest::Read32(r + kPathFlags), uint32_t{kEyeBlock});
  EXPECT_EQ(Word(r + kEyePathFrame), 20);
  EXPECT_EQ(Get(r + kTarget), (Point{0, 10, 0}));  // no target block
}

TEST_F(PathCamera, TheEyeFollowsEyeToWithoutAPath) {
  camera_test::g_status_height = 2.5f;  // both nodes -1: identity lifted by it
  const uint32_t r = NewRecord();
  WriteFloats(r + kEyeToPolar, {0, 0, 10});
  guest::Write32(r + kPathFlags, kEyeBlock | kEyeToFollows);
  CallCdecl(sub_0003E370, {r, 0});
  EXPECT_EQ(Matrix(r + kAttachMatrix), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 2.5f, 0, 0, 1, 0}));
  const uint32_t d = Put({});
  CallCdecl(sub_00079E00, {d, 0, 0, guest::F(10)});
  const Point dir = Get(d), want{dir.x, dir.y + 2.5f, dir.z};
  EXPECT_EQ(Get(r + kEyeTo), want);
  EXPECT_EQ(Get(r + kEye), want);
  // The start point is taken from its polar form once.
  WriteFloats(r + kEyeFromPolar, {0, 0, 10});
  guest::Write32(r + kPathFlags, kEyeBlock | kEyeFromOnce);
  CallCdecl(sub_0003E370, {r, 0});
  EXPECT_EQ(Get(r + kEyeFrom), want);
  EXPECT_EQ(guest::Read32(r + kPathFlags), uint32_t{kEyeBlock});
}

TEST_F(PathCamera, TwoNodesFrameTheLineBetweenThem) {
  const uint32_t a = NewActor(4), b = NewActor(4), m = Take(48);
  guest::Write32(a + kActorOpponent, b);
  WriteFloats(World(a, 2) + 12, {0});
  WriteFloats(World(b, 3), {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
  CallCdecl(sub_0003DB00, {m, a, 2, 3, 0});
  EXPECT_EQ(Matrix(m), (std::vector<float>{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(PathCamera, OneNodeTakesTheRootRotationAndTheMirror) {
  const uint32_t a = NewActor(3), m = Take(48), mirror = Take(16);
  WriteFloats(World(a, 0), {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
  WriteFloats(World(a, 2), {1, 0, 0, 11, 0, 1, 0, 12, 0, 0, 1, 13});
  CallCdecl(sub_0003DB00, {m, a, 2, 9, 0});  // no opponent
  EXPECT_EQ(Matrix(m), (std::vector<float>{3, 1, 2, 11, 6, 4, 5, 12, 9, 7, 8, 13}));
  guest::Write32(a + kActorMirrorByte, mirror);
  guest::Write8(mirror, 4);
  CallCdecl(sub_0003DB00, {m, a, 2, 9, 0});
  EXPECT_EQ(Matrix(m), (std::vector<float>{-3, 1, 2, 11, -6, 4, 5, 12, -9, 7, 8, 13}));
  // Upright: node 2's own columns moved, then stood up about world y.
  guest::Write8(mirror, 0);
  WriteFloats(World(a, 2), {0, 0, 1, 11, 0, 1, 0, 12, -1, 0, 0, 13});
  CallCdecl(sub_0003DB00, {m, a, 2, 0xFFFFFFFFu, 1});
  EXPECT_EQ(Matrix(m), (std::vector<float>{1, 0, 0, 11, 0, 1, 0, 12, 0, 0, 1, 13}));
}

TEST_F(PathCamera, WithoutASourceNodeTheMatrixIsKept) {
  const uint32_t a = NewActor(2), m = Take(48);
  guest::Fill(m, 0x3C, 48);
  CallCdecl(sub_0003DB00, {m, a, 5, 0, 0});  // node 5 invalid, no opponent
  EXPECT_EQ(Bytes(m, 48), std::vector<uint8_t>(48, 0x3C));
  guest::Write32(a + kActorModel, 0);  // a combatant without a model
  CallCdecl(sub_0003DB00, {m, a, 1, 0, 0});
  CallCdecl(sub_0003DB00, {m, 0, 1, 0, 0});  // no actor at all
  EXPECT_EQ(Bytes(m, 48), std::vector<uint8_t>(48, 0x3C));
}

}  // namespace
