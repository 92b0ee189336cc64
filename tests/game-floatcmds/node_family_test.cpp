// The node family and its operand-index twin on a group of small models.
// The camera view and the axis rotation of the camera library are fakes at
// their guest addresses; the maths, part lookup and direction routines are
// the real ones.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/group_fixture.h"

// 00096CF0 is the node family, 0009A0F0 its twin, and 0009D8C0 the direction routine that the
// shell tests call for their expected values.
GUEST_DECLARE(00096CF0);
GUEST_DECLARE(0009A0F0);
GUEST_DECLARE(0009D8C0);

namespace floatcmds_test {
namespace {

using x87::Real;

constexpr uint8_t kOp = 3;

// Sub-ops of the test's tables: the runs the bodies test themselves, the
// other bodies one each.
enum : uint8_t {
  kNodeFlags = 0,
  kIdentity = 1,
  kCopyMatrix = 2,
  kCopyColumn = 3,
  kSetColumn = 4,
  kPoint = 5,
  kJitterPosition = 24,
  kJitterScaled = 27,
  kRandomZ = 28,
  kItemFlags = 29,
  kFollow = 30,
  kGround = 31,
  kFaceCamera = 32,
  kSetSelected = 33,
  kAdd = 34,
  kSubtract = 35,
  kRandomMasked = 36,
  kAddColumn = 37,
  kSceneNodeOf = 38,
  kCameraColumns = 39,
  kPartColumn = 40,
  kLocalOf = 41,
  kShell = 42,
  kRotate = 43
};

// The rotation about an axis letter by a binary angle, as the camera
// library builds it.
void AxisRotation(X86Context& c, uint8_t*) {
  // The arguments are the output address, the axis as a character and the angle.
  const uint32_t out = guest::Arg(c, 0), letter = guest::Arg(c, 1);
  // The angle's low 16 bits are signed, with 65536 to the turn: 0x4000 is a quarter turn and
  // 0xC000 is minus a quarter.
  const double a = static_cast<int16_t>(guest::Arg(c, 2)) * kTurn / 65536;
  const float s = static_cast<float>(std::sin(a)), co = static_cast<float>(std::cos(a));
  float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // p and q are the two axes that the rotation mixes: Y and Z for 'X', X and Y for 'Z', and X and
  // Z for any other letter.
  const int p = letter == 'X' ? 1 : 0, q = letter == 'Z' ? 1 : 2;
  // m has three rows of four, so m[4 * row + column]; the fourth column stays zero.
  m[4 * p + p] = co;
  m[4 * p + q] = -s;
  m[4 * q + p] = s;
  m[4 * q + q] = co;
  for (int i = 0; i < 12; ++i) guest::WriteF32(out + 4 * i, m[i]);
  guest::Return(c);
}

// The address that the fake camera routine returns; SetUp gives each test a fresh view.
uint32_t g_view = 0;

class NodeFamily : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    // The jump table is indexed by body class, not by sub-op; the byte table below maps one to the
    // other.
    const uint32_t bodies[] = {0x96D1A, 0x96DC1, 0x96E30, 0x96EBA, 0x96F66, 0x96FFF, 0x97088,
                               0x97206, 0x97321, 0x9749A, 0x97622, 0x9771B, 0x97AC1, 0x97B5A,
                               0x97D02, 0x97E16, 0x97E86, 0x97F6D, 0x98981, 0x9943D, 0x99878,
                               0x9991C, 0x99985, 0x99BA2, 0x99C75, 0x99CCE, 0x99E90};
    for (uint32_t i = 0; i < 27; ++i) guest::Write32(0x9A04C + 4 * i, bodies[i]);
    // 44 sub-ops fold onto the 27 bodies: sub-op 13 has class 7 and runs 0x97206, and 34 and 35
    // share class 18, whose body has to tell them apart itself.
    const uint8_t classes[44] = {0,  1,  2,  3,  4,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,
                                 8,  8,  8,  9,  9,  9,  9,  10, 10, 11, 11, 11, 11, 12, 13,
                                 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    for (uint32_t i = 0; i < 44; ++i) guest::Write8(0x9A0B8 + i, classes[i]);
    // The twin has five sub-ops, and the first three share a body.
    Cases(0x9A33C, {0x9A113, 0x9A113, 0x9A113, 0x9A213, 0x9A2BB});
    // S is 0.5 and not 1, so a value that wrongly gets or misses the factor shows in the results.
    WriteFloats(0x13FD04, {0.5f});          // S
    WriteFloats(0x140B78, {1.0f / 65536});  // R
    WriteFloats(0x1419E0, {1.0f});          // K: float angle = binary angle
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x13FC68, {0.0f});
    SineTable();
    // The view's matrix starts at +84 and has twelve floats, hence 84 + 48 bytes.
    g_view = Alloc(84 + 48);
  }
  uint32_t Nodes(uint32_t ip) { return Run(sub_00096CF0, ip); }
  // Reads float i of a node field. Position is at +4, scale at +20 and a third field at +52, four
  // floats each; the local matrix at +116 has three rows of four.
  static float Field(uint32_t node, uint32_t offset, uint32_t i) {
    return guest::ReadF32(node + offset + 4 * i);
  }
  static void SetField(uint32_t node, uint32_t offset, std::initializer_list<float> v) {
    WriteFloats(node + offset, v);
  }
};

TEST_F(NodeFamily, NodeSelectorsAndFlags) {
  AddMember(3, 1, 2);  // the source has two nodes: "all" means nodes 0 and 1
  Program p(code_);
  const uint32_t all = p.One(kOp, kNodeFlags, Inline(0));
  // After the operand come the node selector, the flags to switch on and those to switch off. In
  // that order 0x30 and 0x10 leave 0x20; the other way round 0x30 would remain.
  for (uint32_t w : {0xFFFFFFFFu, 0x30u, 0x10u}) p.Word(w);
  EXPECT_EQ(Nodes(all), p.Here());
  EXPECT_EQ(guest::Read32(MemberNode(0, 0)), 0x20u);
  EXPECT_EQ(guest::Read32(MemberNode(0, 1)), 0x20u);
  // The attached instance does have a node 2, but the source's two nodes set the limit.
  EXPECT_EQ(guest::Read32(MemberNode(0, 2)), 0u);
  const uint32_t none = p.One(kOp, kNodeFlags, Inline(0));
  // 0x7FFFFFFF selects no node, so 0xFF must not arrive anywhere.
  for (uint32_t w : {0x7FFFFFFFu, 0xFFu, 0u}) p.Word(w);
  Nodes(none);
  EXPECT_EQ(guest::Read32(MemberNode(0, 2)), 0u);
}

TEST_F(NodeFamily, ItemFlagsSetClearThenToggle) {
  AddMember(2);
  const uint32_t it = AddItem(MemberNode(0, 0));
  guest::Write32(it + 20, 0x0C);
  Program p(code_);
  // Bit 0 in set and toggle ends clear; bit 2 in clear and toggle ends set.
  const uint32_t ip = p.One(kOp, kItemFlags, Inline(0));
  // Node selector, item selector, set, clear, toggle. 0x0C becomes 0x0D with bit 0 set, 0x09 with
  // bit 2 cleared, and 0x0C again after toggling both. Node 1 has no items.
  for (uint32_t w : {0xFFFFFFFFu, 0xFFFFFFFFu, 0x1u, 0x4u, 0x5u}) p.Word(w);
  EXPECT_EQ(Nodes(ip), p.Here());
  EXPECT_EQ(guest::Read32(it + 20), 0x0Cu);
  // Item 1 is missing: the node is skipped.
  const uint32_t missing = p.One(kOp, kItemFlags, Inline(0));
  for (uint32_t w : {0u, 1u, 0xFFu, 0u, 0u}) p.Word(w);
  Nodes(missing);
  EXPECT_EQ(guest::Read32(it + 20), 0x0Cu);
}

TEST_F(NodeFamily, FourFloatFieldsBySubOp) {
  AddMember(1);
  AddMember(1);
  const uint32_t n0 = MemberNode(0, 0), n1 = MemberNode(1, 0);
  // B is read from slots 8 to 11.
  WriteFloats(SlotAddress(8), {2, 4, 6, 8});
  for (uint32_t n : {n0, n1}) {
    SetField(n, 4, {1, 1, 1, 1});
    SetField(n, 52, {1, 1, 1, 1});
  }
  Program p(code_);
  // 10: position x, y, z from B; 13: the +52 field, four words, times S.
  uint32_t ip = p.Pair(kOp, 10, Inline(0xFFFFFFFF), Slot(8));
  // The word after the operands selects the node, here node 0; the first operand selects the
  // member, with 0xFFFFFFFF for both.
  p.Word(0);
  EXPECT_EQ(Nodes(ip), p.Here());
  ip = p.Pair(kOp, 13, Inline(1), Slot(8));
  p.Word(0);
  Nodes(ip);
  EXPECT_EQ(Field(n0, 4, 2), 6.0f);
  // Sub-op 10 writes three words, so the fourth keeps its 1.
  EXPECT_EQ(Field(n0, 4, 3), 1.0f);
  // 8 * 0.5, in member 1 only; member 0 still has the 1 it started with.
  EXPECT_EQ(Field(n1, 52, 3), 4.0f);
  EXPECT_EQ(Field(n0, 52, 0), 1.0f);
  // 17 adds q x S to the +52 field; 21 assigns B x S.
  ip = p.One(kOp, 17, Inline(0));
  p.Word(0);
  for (float q : {2.0f, 2.0f, 2.0f, 2.0f}) p.Float(q);
  EXPECT_EQ(Nodes(ip), p.Here());
  // 1 + 2 * 0.5.
  EXPECT_EQ(Field(n0, 52, 0), 2.0f);
  ip = p.Pair(kOp, 21, Inline(0), Slot(8));
  p.Word(0);
  Nodes(ip);
  EXPECT_EQ(Field(n0, 52, 3), 4.0f);
  // 22 scales all four position words; 15 adds to the scale.
  SetF(12, 3.0f);
  ip = p.Pair(kOp, 22, Inline(0), Slot(12));
  p.Word(0);
  Nodes(ip);
  // x was 2 after sub-op 10 and the fourth word 1, so a factor of 3 gives 6 and 3.
  EXPECT_EQ(Field(n0, 4, 0), 6.0f);
  EXPECT_EQ(Field(n0, 4, 3), 3.0f);
  // 9 writes the +52 field from inline words times S; 7 copies the scale.
  ip = p.One(kOp, 9, Inline(0));
  p.Word(0);
  for (float w : {1.0f, 2.0f, 3.0f, 4.0f}) p.Float(w);
  EXPECT_EQ(Nodes(ip), p.Here());
  EXPECT_EQ(Field(n0, 52, 0), 0.5f);
  EXPECT_EQ(Field(n0, 52, 3), 2.0f);
  ip = p.One(kOp, 7, Inline(0));
  p.Word(0);
  for (float w : {5.0f, 6.0f, 7.0f, 8.0f}) p.Float(w);
  Nodes(ip);
  // Sub-op 7 copies without S, so 8 arrives as 8.
  EXPECT_EQ(Field(n0, 20, 3), 8.0f);
}

TEST_F(NodeFamily, SelectedComponents) {
  AddMember(1);
  const uint32_t n0 = MemberNode(0, 0);
  SetField(n0, 20, {1, 1, 1, 1});
  SetField(n0, 52, {1, 1, 1, 1});
  SetF(8, 2.0f);
  Program p(code_);
  uint32_t ip = p.Pair(kOp, kSetSelected, Inline(0), Slot(8));
  p.Word(0);
  // The low half names the field: 0x40 position, 0x80 scale, 0x100 the +52 field. The upper half
  // has one bit for each component, so 5 is x and z.
  p.Word(0x00050080);  // scale x and z
  EXPECT_EQ(Nodes(ip), p.Here());
  EXPECT_EQ(Field(n0, 20, 0), 2.0f);
  EXPECT_EQ(Field(n0, 20, 1), 1.0f);
  EXPECT_EQ(Field(n0, 20, 2), 2.0f);
  // 34 adds, 35 subtracts; on the +52 field the value goes times S.
  for (uint8_t sub : {kAdd, kSubtract}) {
    ip = p.Pair(kOp, sub, Inline(0), Slot(8));
    p.Word(0);
    p.Word(0x00020100);  // +52 y
    Nodes(ip);
  }
  ip = p.Pair(kOp, kAdd, Inline(0), Slot(8));
  p.Word(0);
  p.Word(0x00010080);
  Nodes(ip);
  // The loop added 2 * 0.5 to y and took it off again: 1, 2, 1. The scale takes the value without
  // S, so x goes from 2 to 4.
  EXPECT_EQ(Field(n0, 52, 1), 1.0f);
  EXPECT_EQ(Field(n0, 20, 0), 4.0f);
  ip = p.Pair(kOp, kSubtract, Inline(0), Slot(8));
  p.Word(0);
  p.Word(0x00010080);
  Nodes(ip);
  EXPECT_EQ(Field(n0, 20, 0), 2.0f);
}

TEST_F(NodeFamily, GroundHeightFromTheDefaultActor) {
  AddMember(2);
  const uint32_t actor = Alloc(344);
  guest::WriteF32(actor + 340, 7.5f);
  // The group's actor pointer is at +8, and the height is read from the actor's +340.
  guest::Write32(group_ + 8, actor);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kGround, Inline(0));
  p.Word(1);
  EXPECT_EQ(Nodes(ip), p.Here());
  // +144 is the local matrix at +116 plus 28, the fourth float of its second row, so this is the y
  // position.
  EXPECT_EQ(F(MemberNode(0, 1) + 144), 7.5f);
}

// ---- random values ----

TEST_F(NodeFamily, JitterDrawsFourPerMemberInOrder) {
  for (int i = 0; i < 3; ++i) AddMember(1);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kJitterPosition, Inline(0xFFFFFFFF));
  p.Word(0);
  p.Float(-1.0f);
  p.Float(3.0f);
  EXPECT_EQ(Nodes(ip), p.Here());
  // Draws go member by member, four components each; another nesting would hand the same numbers
  // to different fields.
  for (int m = 0; m < 3; ++m) {
    for (uint32_t i = 0; i < 4; ++i) {
      // low + draw * range * R: with bounds -1 and 3 a draw of 32768 gives 1. The sum is formed in
      // x87::Real, since the comparison is exact.
      const Real want =
          Real(ctx(), -1.0) + Real(ctx(), Draw()) * Real(ctx(), 4.0) * Real(ctx(), 1.0f / 65536);
      EXPECT_EQ(Field(MemberNode(m, 0), 4, i), want.f32()) << m << " " << i;
    }
  }
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);  // twelve draws, no more
}

TEST_F(NodeFamily, EqualBoundsStillDraw) {
  AddMember(1);
  Program p(code_);
  const uint32_t ip = p.One(kOp, kJitterScaled, Inline(0));
  p.Word(0);
  p.Float(4.0f);
  p.Float(4.0f);
  Nodes(ip);
  // 4 + draw * 0 is 4, and S makes it 2.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Field(MemberNode(0, 0), 52, i), 2.0f);
  // The numbers don't affect the result, but four draws must still be used up, or later random
  // values would shift.
  for (int i = 0; i < 4; ++i) Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);
}

TEST_F(NodeFamily, MaskedComponentsDrawComponentByComponent) {
  AddMember(1);
  AddMember(1);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kRandomMasked, Inline(0xFFFFFFFF), Slot(0));
  p.Word(0);
  p.Word(0x00050040);  // position x and z
  p.Float(0.0f);
  // A range of 65536 cancels R, so each field receives the draw itself.
  p.Float(65536.0f);
  EXPECT_EQ(Nodes(ip), p.Here());
  // Here the component is the outer loop: x of both members, then z of both, unlike the jitter
  // above. The declaration draws from left to right, so its order matters.
  const float m0x = Draw(), m1x = Draw(), m0z = Draw(), m1z = Draw();
  EXPECT_EQ(Field(MemberNode(0, 0), 4, 0), m0x);
  EXPECT_EQ(Field(MemberNode(1, 0), 4, 0), m1x);
  EXPECT_EQ(Field(MemberNode(0, 0), 4, 2), m0z);
  EXPECT_EQ(Field(MemberNode(1, 0), 4, 2), m1z);
  EXPECT_EQ(Field(MemberNode(0, 0), 4, 1), 0.0f);
}

// A point on a shell around the centre in slots 4 to 6. Radius, first angle and second angle take
// one draw each, and equal bounds pin the first and the last, so only the second draw matters.
TEST_F(NodeFamily, ShellAnglesRoundTowardZero) {
  AddMember(1);
  WriteFloats(SlotAddress(4), {10, 20, 30});
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kShell, Inline(0), Slot(4));
  p.Word(0);
  p.Float(2.0f);  // radius 2..2
  p.Float(2.0f);
  p.Float(0.0f);  // first angle 0 .. -3 (negative range)
  p.Float(-3.0f);
  p.Float(16384.0f);  // second angle fixed at a quarter turn
  p.Float(16384.0f);
  EXPECT_EQ(Nodes(ip), p.Here());
  Draw();
  const uint32_t r2 = Draw();
  Draw();
  // The division truncates and a right shift would not: for a draw of 30000, -90000 / 65536 is -1,
  // while shifting by 16 gives -2.
  const int32_t a = static_cast<int32_t>(r2 * -3u) / 65536;  // toward zero
  // The real direction routine: out = unit direction of (a, b).
  const uint32_t dir = Alloc(16);
  CallCdecl(sub_0009D8C0, {dir, static_cast<uint32_t>(a), 16384});
  const uint32_t m = MemberNode(0, 0) + 116;
  for (uint32_t i = 0; i < 3; ++i) {
    const Real want = Real(ctx(), guest::ReadF32(SlotAddress(4 + i))) +
                      Real(ctx(), guest::ReadF32(dir + 4 * i)) * Real(ctx(), 2.0);
    // The position is the fourth float of each matrix row, at +12, +28 and +44.
    EXPECT_EQ(F(m + 12 + 16 * i), want.f32());
  }
}

TEST_F(NodeFamily, ShellAnglesFromBoundsPastTheIntegerRangeWrap) {
  AddMember(1);
  WriteFloats(SlotAddress(4), {10, 20, 30});
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kShell, Inline(0), Slot(4));
  p.Word(0);
  p.Float(2.0f);
  p.Float(2.0f);
  p.Float(2147483648.0f);  // first angle from 2^31, whose low 32 bits are 0x80000000, to 100
  p.Float(100.0f);
  p.Float(16384.0f);
  p.Float(16384.0f);
  EXPECT_EQ(Nodes(ip), p.Here());
  Draw();
  const uint32_t r2 = Draw();
  Draw();
  // The range 100 - 0x80000000 and the sum wrap at 32 bits.
  const uint32_t range = 100u - 0x80000000u;
  // The range is 0x80000064. A draw of 1 makes the product -2147483548, which divides to -32767,
  // and adding 0x80000000 gives 0x7FFF8001; a draw of 2 wraps the product to 200, and the angle
  // stays 0x80000000.
  const auto a = static_cast<uint32_t>(static_cast<int32_t>(r2 * range) / 65536) + 0x80000000u;
  const uint32_t dir = Alloc(16);
  CallCdecl(sub_0009D8C0, {dir, a, 16384});
  const uint32_t m = MemberNode(0, 0) + 116;
  for (uint32_t i = 0; i < 3; ++i) {
    const Real want = Real(ctx(), guest::ReadF32(SlotAddress(4 + i))) +
                      Real(ctx(), guest::ReadF32(dir + 4 * i)) * Real(ctx(), 2.0);
    EXPECT_EQ(F(m + 12 + 16 * i), want.f32());
  }
}

// ---- matrices and addresses ----

class NodeMatrices : public NodeFamily {
 protected:
  static void SetMatrix(uint32_t m, std::initializer_list<float> v) { WriteFloats(m, v); }
  // Collects the three rows of four so that two matrices can be compared as a whole.
  static std::vector<float> Matrix(uint32_t m) {
    std::vector<float> v(12);
    for (uint32_t i = 0; i < 12; ++i) v[i] = guest::ReadF32(m + 4 * i);
    return v;
  }
};

TEST_F(NodeMatrices, CameraColumnsWithW2EqualTheRowCopy) {
  AddMember(1);
  AddMember(1);
  // Columns 0 to 2 are the view's axes; its fourth column, 4, 8, 12, must not reach the nodes.
  SetMatrix(g_view + 84, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  for (int m = 0; m < 2; ++m)
    SetMatrix(MemberNode(m, 0) + 116, {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9});
  Program p(code_);
  // Member 0 takes the first sub-op and member 1 the other, so both results can be compared at the
  // end.
  const uint32_t rows = p.One(kOp, kFaceCamera, Inline(0));
  p.Word(0);
  EXPECT_EQ(Nodes(rows), p.Here());
  const uint32_t columns = p.One(kOp, kCameraColumns, Inline(1));
  p.Word(0);
  p.Word(2);
  EXPECT_EQ(Nodes(columns), p.Here());
  // The view's first column 1, 5, 9 becomes the node's first row, which makes it the transpose,
  // and each node keeps its own 7, 8, 9 as position.
  EXPECT_EQ(Matrix(MemberNode(0, 0) + 116),
            (std::vector<float>{1, 5, 9, 7, 2, 6, 10, 8, 3, 7, 11, 9}));
  EXPECT_EQ(Matrix(MemberNode(0, 0) + 116), Matrix(MemberNode(1, 0) + 116));
}

TEST_F(NodeMatrices, FollowingWithW1KeepsOnlyThePosition) {
  AddMember(1);
  const uint32_t own = Instance(3), actor = Alloc(272);
  guest::Write32(group_ + 8, actor);
  // The actor's instance hangs at +264; the followed matrix is at +68 of the scene node of its
  // node 2.
  guest::Write32(actor + 264, own);
  const uint32_t scene = guest::Read32(NodeAt(own, 2) + 168);
  SetMatrix(scene + 68, {0, 1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6});
  const uint32_t local = MemberNode(0, 0) + 116;
  // Nines in each place show any word that the sub-op fails to write.
  SetMatrix(local, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  Program p(code_);
  const uint32_t ip = p.One(kOp, kFollow, Inline(0));
  // The words are the member's node, the actor's node and W. With W = 1 the rotation becomes the
  // identity and just 4, 5, 6 are taken over; with W = 0 the whole matrix is copied.
  for (uint32_t w : {0u, 2u, 1u}) p.Word(w);
  EXPECT_EQ(Nodes(ip), p.Here());
  EXPECT_EQ(Matrix(local), (std::vector<float>{1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6}));
  const uint32_t copy = p.One(kOp, kFollow, Inline(0));
  for (uint32_t w : {0u, 2u, 0u}) p.Word(w);
  Nodes(copy);
  EXPECT_EQ(Matrix(local), Matrix(scene + 68));
}

TEST_F(NodeMatrices, RotatingTwiceComposesTwiceTheAngle) {
  AddMember(1);
  const uint32_t local = MemberNode(0, 0) + 116;
  SetMatrix(local, {0, 0, 1, 1, 0, 1, 0, 2, -1, 0, 0, 3});
  const std::vector<float> start = Matrix(local);
  // A binary angle, 3000 / 65536 of a turn or about 16.5 degrees; K is 1, so it isn't scaled.
  SetF(8, 3000.0f);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kRotate, Inline(0), Slot(8));
  p.Word(1);
  p.Word(0 | 2u << 16);  // node 0, axis Z
  EXPECT_EQ(Nodes(ip), p.Here());
  // The same instruction runs again on the matrix it has just rotated, so the angles add up to
  // 6000.
  Nodes(ip);
  const double a = 2 * 3000.0 * kTurn / 65536, c = std::cos(a), s = std::sin(a);
  const double r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  const std::vector<float> got = Matrix(local);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double want = 0;
      // The rotation is multiplied on the right, so it turns about the node's own axis and not the
      // parent's.
      for (int k = 0; k < 3; ++k) want += start[4 * row + k] * r[k][col];
      // Needs a tolerance because two float products were rounded on the way; the position is not
      // touched and is compared exactly.
      EXPECT_NEAR(got[4 * row + col], want, 1e-5) << row << col;
    }
    EXPECT_EQ(got[4 * row + 3], start[4 * row + 3]);
  }
  // An axis past Z leaves the matrix alone.
  const uint32_t bad = p.Pair(kOp, kRotate, Inline(0), Slot(8));
  p.Word(1);
  p.Word(0 | 3u << 16);
  // A bad axis must still step over its words, or the thread would read them as an instruction.
  EXPECT_EQ(Nodes(bad), p.Here());
  EXPECT_EQ(Matrix(local), got);
}

TEST_F(NodeMatrices, AddressOfOneNodesMatrixCopiesItToAnother) {
  AddMember(2);
  AddMember(2);
  SetMatrix(MemberNode(1, 1) + 116, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Program p(code_);
  // Stores the address of member 1's local matrix for node 1 in slot 6, at bank offset 24.
  const uint32_t address = p.Pair(kOp, kLocalOf, Slot(6), Inline(1));
  p.Word(1);
  EXPECT_EQ(Nodes(address), p.Here());
  EXPECT_EQ(Word(24), MemberNode(1, 1) + 116);
  // Slot 6 now serves as the source pointer, so this works only after the step above has run.
  const uint32_t copy = p.Pair(kOp, kCopyMatrix, Inline(0), Slot(6));
  p.Word(0);
  EXPECT_EQ(Nodes(copy), p.Here());
  EXPECT_EQ(Matrix(MemberNode(0, 0) + 116), Matrix(MemberNode(1, 1) + 116));
  const uint32_t scene = p.Pair(kOp, kSceneNodeOf, Slot(7), Inline(1));
  // This sub-op takes its node as a third operand, not as a word after the operands.
  p.More(Inline(0));
  EXPECT_EQ(Nodes(scene), p.Here());
  EXPECT_EQ(Word(28), guest::Read32(MemberNode(1, 0) + 168));
}

// ---- the operand-index twin ----

TEST_F(NodeFamily, OperandIndexesReachTheSameFields) {
  AddMember(2, 1, 2);
  AddMember(2, 1, 2);
  const uint32_t n = MemberNode(0, 1);
  SetField(n, 20, {0, 0, 0, 9});
  WriteFloats(SlotAddress(8), {2, 2, 2, 2});
  Program p(code_);
  // The twin takes the node as its second operand: here node 1 of both members.
  const uint32_t scale = p.Pair(kOp, 1, Inline(0xFFFFFFFF), Inline(1));
  p.More(Slot(8));
  EXPECT_EQ(Run(sub_0009A0F0, scale), p.Here());
  EXPECT_EQ(Field(MemberNode(1, 1), 20, 0), 2.0f);
  EXPECT_EQ(Field(n, 20, 2), 2.0f);
  // The scale write covers three words, so the 9 in the fourth survives.
  EXPECT_EQ(Field(n, 20, 3), 9.0f);
  // Sub-op 2 here and sub-op 13 of the node family agree on three words.
  const uint32_t twin = p.Pair(kOp, 2, Inline(0), Inline(1));
  p.More(Slot(8));
  Run(sub_0009A0F0, twin);
  const uint32_t node13 = p.Pair(kOp, 13, Inline(1), Slot(8));
  p.Word(1);
  Nodes(node13);
  // Both give 2 * 0.5 = 1 in three words. The fourth tells them apart: the twin leaves it 0, while
  // sub-op 13 writes it.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Field(n, 52, i), Field(MemberNode(1, 1), 52, i));
  EXPECT_EQ(Field(n, 52, 3), 0.0f);
  EXPECT_EQ(Field(MemberNode(1, 1), 52, 3), 1.0f);
  // Flags through a node selector operand: -1 every node, 0x7FFFFFFF none.
  const uint32_t all = p.Pair(kOp, 3, Inline(0), Inline(0xFFFFFFFF));
  // 0x11 on and then 0x10 off leaves 1. If the second instruction reached a node, its 0x2 would
  // turn that into 3.
  p.Word(0x11);
  p.Word(0x10);
  EXPECT_EQ(Run(sub_0009A0F0, all), p.Here());
  const uint32_t none = p.Pair(kOp, 3, Inline(0), Inline(0x7FFFFFFF));
  p.Word(0x2);
  p.Word(0);
  Run(sub_0009A0F0, none);
  EXPECT_EQ(guest::Read32(MemberNode(0, 0)), 1u);
  EXPECT_EQ(guest::Read32(MemberNode(0, 1)), 1u);
  // Past the bound: the thread holds.
  EXPECT_EQ(Run(sub_0009A0F0, p.Bare(kOp, 5)), 0u);
}

}  // namespace
}  // namespace floatcmds_test

// The camera's view and its axis rotation (exact, where the game's reads the
// sine table), standing in for the camera's own.
extern "C" void sub_0003E210(X86Context& c, uint8_t*) {
  // Stands at global scope under the guest routine's own name, so that the guest code's call is
  // linked to it.
  c.eax = floatcmds_test::g_view;
  guest::Return(c);
}
extern "C" void sub_0003C5C0(X86Context& c, uint8_t* base) {
  // Forwards to the host rotation above, which writes twelve floats to the address in argument 0.
  floatcmds_test::AxisRotation(c, base);
}
