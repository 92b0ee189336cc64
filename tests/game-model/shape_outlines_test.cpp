// Shape outlines, with the overlay's sphere, line and box primitives
// replaced by recording fakes.
#include <sstream>
#include <string>

#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

// The global extern "C" fakes and the tests share this one log, filled in call order. It lives as
// long as the process, so entries stay until something clears them.
std::vector<std::string>& Drawn() {
  static std::vector<std::string> s_drawn;
  return s_drawn;
}

std::string Point(uint32_t at) {
  std::ostringstream s;
  s << "(" << guest::ReadF32(at) << " " << guest::ReadF32(at + 4) << " " << guest::ReadF32(at + 8)
    << ")";
  return s.str();
}

}  // namespace
}  // namespace collision_test

using collision_test::Drawn;
using collision_test::Point;

extern "C" void sub_000B56B0(X86Context& ctx, uint8_t*) {
  std::ostringstream s;
  // std::hex changes integers only, so the radius still prints as 1 or 0.25 and just the colour
  // comes out in hex.
  s << "sphere " << Point(guest::Arg(ctx, 1)) << " " << guest::ArgF32(ctx, 2) << " " << std::hex
    << guest::Arg(ctx, 3);
  Drawn().push_back(s.str());
  guest::Return(ctx);
}
extern "C" void sub_000B5570(X86Context& ctx, uint8_t*) {
  std::ostringstream s;
  s << "line " << Point(guest::Arg(ctx, 1)) << " " << Point(guest::Arg(ctx, 2)) << " " << std::hex
    << guest::Arg(ctx, 3);
  Drawn().push_back(s.str());
  guest::Return(ctx);
}
extern "C" void sub_000B8730(X86Context& ctx, uint8_t*) {
  std::ostringstream s;
  // Hex stays in force for the rest of this stream, while Point formats its coordinates in a
  // stream of its own.
  s << "box " << std::hex << guest::Arg(ctx, 1) << " " << Point(guest::Arg(ctx, 2)) << " "
    << Point(guest::Arg(ctx, 3)) << " " << guest::Arg(ctx, 4) << " " << guest::Arg(ctx, 5);
  Drawn().push_back(s.str());
  guest::Return(ctx);
}

namespace collision_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Outlines : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    // Without this, the checks would also see primitives logged by an earlier test in the same
    // process.
    Drawn().clear();
  }
};

TEST_F(Outlines, EachKindDrawsItsPrimitives) {
  const uint32_t set = NewSet(6);
  const uint32_t moved = Moved({10, 0, 0});
  Sphere(Shape(set, 0), 0, {5, 5, 5}, 1);  // no matrix: at the origin
  // The quarter turn scaled by 2 takes (1, 0, 0) to (0, 2, 0), and kScaledRadius doubles 0.5 to 1.
  Sphere(Shape(set, 1), Turned(2, {0, 0, 0}), {1, 0, 0}, 0.5f, kScaledRadius);
  Capsule(Shape(set, 2), moved, {0, 0, 0}, {1, 0, 0}, 0);              // radius 0: only the line
  // The first point moves to (10, 0, 0), but the second is not shifted to (17, 7, 7). The non-zero
  // radius adds a sphere at both ends, after the line.
  Capsule(Shape(set, 3), moved, {0, 0, 0}, {7, 7, 7}, 0.25f, kSwept);  // drawn as stored
  Box(Shape(set, 4), 0, {0, 0, 0}, {1, 2, 3}, kBoxInterior | kMinX);
  // This shape is off, so the expected list has no entry for it.
  Sphere(Shape(set, 5), moved, {0, 0, 0}, 1, kOff);
  CallCdecl(sub_0006F7D0, {set, 0xFF4040C8});
  const std::string box = "box 9bfb40 (0 0 0) (1 2 3) ff4040c8 " + [] {
    std::ostringstream s;
    s << std::hex << (kBoxInterior | kMinX);
    return s.str();
  }();
  EXPECT_THAT(Drawn(),
              ElementsAre("sphere (0 0 0) 1 ff4040c8", "sphere (0 2 0) 1 ff4040c8",
                          "line (10 0 0) (11 0 0) ff4040c8", "line (10 0 0) (7 7 7) ff4040c8",
                          "sphere (10 0 0) 0.25 ff4040c8", "sphere (7 7 7) 0.25 ff4040c8", box));
  // Drawing leaves a swept capsule's stored point alone.
  EXPECT_EQ(Get(Shape(set, 3) + kShapeSecond, 3), (std::vector<float>{7, 7, 7}));
}

TEST_F(Outlines, AListDrawsTheSetsItsFilterPasses) {
  const uint32_t list = ListRecord(1);
  // Under the filter {1, 2}, a passes with 1, while b has 3 and is refused for its bit 2. The
  // empty set c passes like a but has nothing to draw.
  const uint32_t a = NewSet(1, list, 1), b = NewSet(1, list, 3), c = NewSet(0, list, 1);
  Sphere(Shape(a, 0), 0, {0, 0, 0}, 1);
  Sphere(Shape(b, 0), 0, {0, 0, 0}, 2);
  static_cast<void>(c);
  CallCdecl(sub_0006FA90, {1, 2, 0x10, list});
  EXPECT_THAT(Drawn(), ElementsAre("sphere (0 0 0) 1 10"));
  Drawn().clear();
  // Neither 1 nor 3 contains bit 4, so no set passes.
  CallCdecl(sub_0006FA90, {4, 0, 0x10, list});
  EXPECT_THAT(Drawn(), IsEmpty());
}

}  // namespace
}  // namespace collision_test
