// Projection parameters, point projection and the hidden-point test, with
// the camera's view matrix, the projection routine and the depth read as
// fakes that hand back what each case sets.
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "tests/game-object-scripts/object_scripts_fixture.h"
#include "tests/harness/stand_ins.h"

// Calls the guest projection routines directly on hand-built cameras and matrices and checks their
// results in guest memory. The fixture replaces the view-matrix, projection and depth-read calls,
// so a case first fills Answer() and then runs the routine, which receives those values back
// whatever point it passes in. Cameras differ mainly in the kind byte, which decides whether a
// projection exists; output buffers are prefilled with a marker where a case must prove that
// nothing was written.
GUEST_DECLARE(0008FB30);
GUEST_DECLARE(0008FBA0);
GUEST_DECLARE(0008FC40);
GUEST_DECLARE(0008FE50);
GUEST_DECLARE(0008FCB0);
GUEST_DECLARE(0008FFA0);
GUEST_DECLARE(000332B0);
GUEST_DECLARE(00033210);
GUEST_DECLARE(00033330);

namespace objscript_test {
namespace {

using testing::ElementsAre;

// Projected z is multiplied by the float here and cut to an integer before it is compared with the
// stored depth.
constexpr uint32_t kDepthScale = 0x1488A8;

// What the fakes answer.
struct Screen {
  float x = 0, y = 0, z = 0;
  uint32_t depth = 0;
  int depth_reads = 0;
};
// The fakes capture nothing, so they share each case's values through this one static; SetUp
// resets it to keep one test's answers out of the next.
Screen& Answer() {
  static Screen s_screen;
  return s_screen;
}

class Projection : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Answer() = Screen{};
    next_ = Scratch();
    WriteFloats(kDepthScale, {256.0f});
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x13FD00, {0.5f});
    // Writes 1 to 12 through the second argument, so the caller gets a filled 3x4 matrix; no
    // expectation here depends on those numbers.
    harness::StandIn(0x14600, [](X86Context& ctx, uint8_t*) {
      for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(guest::Arg(ctx, 1) + 4 * i, 1.0f + i);
      guest::Return(ctx);
    });
    // Arguments 6 to 8 are the output pointers for x, y and z. The inputs are ignored, which is
    // why the points in these tests can stay zero.
    harness::StandIn(0x351B0, [](X86Context& ctx, uint8_t*) {
      guest::WriteF32(guest::Arg(ctx, 6), Answer().x);
      guest::WriteF32(guest::Arg(ctx, 7), Answer().y);
      guest::WriteF32(guest::Arg(ctx, 8), Answer().z);
      guest::Return(ctx);
    });
    harness::StandIn(0x35940, [](X86Context& ctx, uint8_t*) {
      // Counted so that a test can prove the depth buffer was left alone.
      ++Answer().depth_reads;
      guest::Write32(guest::Arg(ctx, 2), Answer().depth);
      guest::Return(ctx);
    });
  }
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    // Rounds up to 16 bytes, so a 12-byte point advances next_ by 16.
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  // A view rectangle (10..100) x (20..200) and projection kind `kind`.
  uint32_t Camera(uint8_t kind) {
    const uint32_t cam = Alloc(160);
    WriteFloats(cam + 12, {10, 100, 20, 200});
    // Offsets 56 to 76 hold six different values, so a builder handed two of them in the wrong
    // order gives a different matrix.
    WriteFloats(cam + 56, {1, 100, 60, 1.5f, -2, 2});
    guest::Write8(cam + 80, kind);
    return cam;
  }
  static std::vector<float> Floats(uint32_t at, int count) {
    std::vector<float> v(count);
    guest::ReadBytes(at, v.data(), 4 * count);
    return v;
  }
  uint32_t next_ = 0;
};

TEST_F(Projection, ParametersForPerspectiveAndOrthographic) {
  const uint32_t m = Alloc(64), out = Alloc(32);
  // Element i holds 100 + i, so each output shows its source index: 105 came from element 5.
  // Selector 0 takes elements 2 and 6 where selector 1 takes 3 and 7.
  for (uint32_t i = 0; i < 16; ++i) guest::WriteF32(m + 4 * i, 100.0f + i);
  CallCdecl(sub_0008FC40, {out, m, 0});
  EXPECT_THAT(Floats(out, 7), ElementsAre(0, 100, 102, 105, 106, 110, 111));
  CallCdecl(sub_0008FC40, {out, m, 1});
  EXPECT_THAT(Floats(out, 7), ElementsAre(1, 100, 103, 105, 107, 110, 111));
  WriteFloats(out, {-1, -1, -1, -1, -1, -1, -1});
  CallCdecl(sub_0008FC40, {out, m, 2});
  EXPECT_THAT(Floats(out, 7), ElementsAre(-1, -1, -1, -1, -1, -1, -1));
}

TEST_F(Projection, TheBuilderFollowsTheProjectionKind) {
  const uint32_t out = Alloc(64);
  struct Case {
    uint8_t kind;
    uint32_t result;
  };
  // Kinds 1 and 2 give 0, kind 3 gives 1, and the values on either side, 0 and 4, give 2 with the
  // output untouched.
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{0, 2}, Case{4, 2}}) {
    guest::Fill(out, 0xEE, 64);
    EXPECT_EQ(CallCdecl(sub_0008FBA0, {Camera(c.kind), out}), c.result) << int(c.kind);
    EXPECT_EQ(guest::Read32(out) == 0xEEEEEEEEu, c.result == 2) << int(c.kind);
  }
  // Each builder receives the camera's floats in its own order.
  const uint32_t cam = Camera(1), expected = Alloc(64);
  // Reads raw bits, so the floats reach the builders unconverted.
  auto f = [cam](uint32_t offset) { return guest::Read32(cam + offset); };
  struct Builder {
    uint8_t kind;
    X86Function fn;
    std::vector<uint32_t> offsets;
  };
  for (const Builder& b : {Builder{1, sub_000332B0, {64, 68, 56, 60}},
                           Builder{2, sub_00033210, {64, 68, 72, 76, 56, 60}},
                           Builder{3, sub_00033330, {64, 68, 72, 76, 56, 60}}}) {
    guest::Write8(cam + 80, b.kind);
    // Only the length of the offset list matters here: it picks the four- or six-argument call.
    if (b.offsets.size() == 4) {
      CallCdecl(b.fn, {expected, f(64), f(68), f(56), f(60)});
    } else {
      CallCdecl(b.fn, {expected, f(64), f(68), f(72), f(76), f(56), f(60)});
    }
    CallCdecl(sub_0008FBA0, {cam, out});
    EXPECT_EQ(Floats(out, 16), Floats(expected, 16)) << int(b.kind);
  }
}

TEST_F(Projection, ProjectPointWritesScreenAndDepthOnlyForAProjectingCamera) {
  Answer() = {12, 34, 0.5f};
  const uint32_t point = Alloc(12), out = Alloc(12);
  CallCdecl(sub_0008FE50, {out, Camera(1), point});
  EXPECT_THAT(Floats(out, 3), ElementsAre(12, 34, 0.5f));
  WriteFloats(out, {-1, -1, -1});
  // Kind 0 has no projection, so the -1 markers must survive.
  CallCdecl(sub_0008FE50, {out, Camera(0), point});
  EXPECT_THAT(Floats(out, 3), ElementsAre(-1, -1, -1));
}

TEST_F(Projection, HiddenOffTheRectangle) {
  const uint32_t point = Alloc(12), cam = Camera(1);
  struct Case {
    float x, y;
    uint32_t hidden;
  };
  // The edges count as inside: x = 10 and x = 100 are visible, 9.99 and 100.01 are not. Depth, z
  // and tolerance are all zero, so only the rectangle can hide the point.
  for (const Case c : {Case{10, 20, 0}, Case{100, 200, 0}, Case{9.99f, 50, 1}, Case{100.01f, 50, 1},
                       Case{50, 19.99f, 1}, Case{50, 200.01f, 1}}) {
    Answer() = {c.x, c.y, 0.0f, 0};
    EXPECT_EQ(CallCdecl(sub_0008FCB0, {cam, point, 0}), c.hidden) << c.x << "," << c.y;
  }
}

TEST_F(Projection, HiddenBehindTheDepthBufferBeyondTheTolerance) {
  const uint32_t point = Alloc(12), cam = Camera(2);
  // q = integer part of 4.0 * 256 = 1024.
  struct Case {
    uint32_t stored, tolerance, hidden;
  };
  // A point is hidden when stored depth plus tolerance falls short of q: 1000 + 24 reaches 1024,
  // 1000 + 23 does not. The 0xFFFFFFFF case shows the tolerance is unsigned, since -1 would hide
  // the point.
  for (const Case c : {Case{1024, 0, 0}, Case{2000, 0, 0}, Case{1000, 24, 0}, Case{1000, 23, 1},
                       Case{0, 0xFFFFFFFF, 0}, Case{0, 1023, 1}}) {
    Answer() = {50, 60, 4.0f, c.stored};
    EXPECT_EQ(CallCdecl(sub_0008FCB0, {cam, point, c.tolerance}), c.hidden)
        << c.stored << " " << c.tolerance;
  }
  Answer().depth_reads = 0;
  // A camera without a projection reports hidden even at the largest tolerance, and does so before
  // any depth read.
  EXPECT_EQ(CallCdecl(sub_0008FCB0, {Camera(0), point, 0xFFFFFFFF}), 1u);
  EXPECT_EQ(Answer().depth_reads, 0);
}

TEST_F(Projection, PackTextureAddressAndMatrixColumn) {
  const uint32_t out = Alloc(12);
  EXPECT_EQ(CallCdecl(sub_0008FB30, {out, 0x5000, 3}), out);
  // A 24-byte header plus three 20-byte entries.
  EXPECT_EQ(guest::Read32(out), 0x5000u + 24 + 60);
  const uint32_t m = Alloc(48);
  for (uint32_t i = 0; i < 12; ++i) guest::Write32(m + 4 * i, i);
  // Rows are four words long, so column 3 is words 3, 7 and 11.
  CallCdecl(sub_0008FFA0, {out, 3, m});
  EXPECT_THAT(
      (std::vector<uint32_t>{guest::Read32(out), guest::Read32(out + 4), guest::Read32(out + 8)}),
      ElementsAre(3u, 7u, 11u));
}

}  // namespace
}  // namespace objscript_test
