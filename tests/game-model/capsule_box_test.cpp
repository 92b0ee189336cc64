// Capsules against boxes: where the segment passes through a face, as a
// world point with depth 1.0.
#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

// Both tests of a kind reuse one set of two shapes, the capsule at index 0 and the box at index 1,
// so each case must rewrite both before it calls a routine.
class CapsuleBox : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    set_ = NewSet(2);
    capsule_ = Shape(set_, 0);
    box_ = Shape(set_, 1);
    // The start values tell three outcomes apart: {1, 2, 3, -7} means nothing was written, {1, 2,
    // 3, 1} a contact that set only the depth, and other coordinates a crossing point.
    out_ = Put({1, 2, 3, -7});
  }
  uint32_t Solid() { return CallCdecl(sub_00071140, {capsule_, box_, out_}); }
  uint32_t Interior() { return CallCdecl(sub_00071890, {capsule_, box_, out_}); }
  // The capsule sits on the identity matrix, so p0 and p1 are world coordinates even when the box
  // has been moved.
  void Segment(V3 p0, V3 p1, float r) { Capsule(capsule_, Identity(), p0, p1, r); }
  std::vector<float> Out() const { return Get(out_, 4); }
  uint32_t FaceField() const { return Flags(box_) & kFaceField; }
  uint32_t set_ = 0, capsule_ = 0, box_ = 0, out_ = 0;
};

// Here result is the expected return value and field the expected face bits in the box's flags,
// with 0 where no crossing is recorded.
struct Case {
  const char* what;
  uint32_t faces;
  V3 p0, p1;
  float r;
  uint32_t result, field;
  std::vector<float> out;
};

// The face bits add up over the faces crossed. The bare line from x = -3 to -2 extends through x =
// 0 and x = 4, giving 0x800000 | 0x2000000 = 0x2800000, while the point kept is the one at x = 4.
TEST_F(CapsuleBox, SolidBox) {
  const std::vector<float> untouched{1, 2, 3, -7};
  const Case cases[] = {
      {"both ends beyond max y", kAllFaces, {1, 5, 1}, {3, 6, 3}, 1, 0, 0, untouched},
      {"both ends beyond a disabled max y",
       kAllFaces & ~kMaxY,
       {1, 5, 1},
       {3, 6, 3},
       1,
       0,
       0,
       untouched},
      {"entering through min x", kAllFaces, {-2, 2, 2}, {2, 2, 2}, 1, 1, 0x800000, {0, 2, 2, 1}},
      // Inside: a contact without a crossing point.
      {"wholly inside", kAllFaces, {1, 1, 1}, {3, 3, 3}, 1, 1, 0, {1, 2, 3, 1}},
      // A bare line counts where its extension crosses; the later face wins.
      {"a bare line's extension", kAllFaces, {-3, 2, 2}, {-2, 2, 2}, 0, 1, 0x2800000, {4, 2, 2, 1}},
      {"the same segment with a radius", kAllFaces, {-3, 2, 2}, {-2, 2, 2}, 1, 0, 0, untouched},
      {"a crossing on an edge", kAllFaces, {-1, -1, 2}, {1, 1, 2}, 1, 1, 0x4800000, {0, 0, 2, 1}},
  };
  for (const Case& c : cases) {
    Segment(c.p0, c.p1, c.r);
    // Box writes the whole flag word, so a case starts without face bits from the one before.
    Box(box_, 0, {0, 0, 0}, {4, 4, 4}, kSolidBox | c.faces);
    WriteFloats(out_, {1, 2, 3, -7});
    EXPECT_EQ(Solid(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
    EXPECT_EQ(FaceField(), c.field) << c.what;
  }
}

TEST_F(CapsuleBox, PointsComeBackIntoTheWorld) {
  // A box moved to x = 10: the crossing and the bare contact both come out
  // through its matrix.
  Box(box_, Moved({10, 0, 0}), {0, 0, 0}, {4, 4, 4}, kSolidBox | kAllFaces);
  Segment({8, 2, 2}, {12, 2, 2}, 1);
  EXPECT_EQ(Solid(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{10, 2, 2, 1}));
  // In the box's space this runs from (1, 1, 1) to (3, 3, 3), wholly inside. The box is not
  // rewritten, so the final check also shows that the call drops the face bit of the earlier
  // crossing.
  Segment({11, 1, 1}, {13, 3, 3}, 1);
  WriteFloats(out_, {1, 2, 3, -7});
  EXPECT_EQ(Solid(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{11, 2, 3, 1}));
  EXPECT_EQ(FaceField(), 0u);
}

// The results are turned round from the solid box: staying inside gives 0, and passing or lying
// beyond an enabled wall gives 1.
TEST_F(CapsuleBox, BoxInterior) {
  const std::vector<float> untouched{1, 2, 3, -7};
  const Case cases[] = {
      {"wholly inside", kAllFaces, {1, 1, 1}, {3, 3, 3}, 1, 0, 0, untouched},
      {"wholly beyond one wall", kAllFaces, {5, 1, 1}, {6, 3, 3}, 1, 1, 0, {1, 2, 3, 1}},
      {"leaving through max x", kAllFaces, {2, 2, 2}, {6, 2, 2}, 1, 1, 0x2000000, {4, 2, 2, 1}},
      {"a bare line is always a contact", kAllFaces, {1, 1, 1}, {1, 1, 1}, 0, 1, 0, {1, 2, 3, 1}},
      {"beyond a wall that is not enabled",
       kAllFaces & ~kMaxX,
       {5, 1, 1},
       {6, 3, 3},
       1,
       0,
       0,
       untouched},
  };
  for (const Case& c : cases) {
    Segment(c.p0, c.p1, c.r);
    Box(box_, 0, {0, 0, 0}, {4, 4, 4}, kBoxInterior | c.faces);
    WriteFloats(out_, {1, 2, 3, -7});
    EXPECT_EQ(Interior(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
    EXPECT_EQ(FaceField(), c.field) << c.what;
  }
}

}  // namespace
}  // namespace collision_test
