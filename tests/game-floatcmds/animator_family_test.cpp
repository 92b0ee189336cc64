// The value-animator family on a group of small models: the pool, the
// group's list, cancel and clear, and the records each creating command
// writes and links. The camera library's vector helpers are fakes at their
// guest addresses doing the same arithmetic; the rest is real.
#include <bit>
#include <cmath>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/group_fixture.h"

// Drives one command family through programs written word by word, and checks the animator records
// it leaves. A test appends a command with Program, Anim runs it and returns the address of the
// next instruction, and Word(92) gives the handle of a record the command reports. List walks the
// group's live records while FreeCount walks the pool, so together they show whether a refused
// command kept an element. Commands that use random numbers are checked by repeating their draws
// with Draw in the same order, which makes the order of those statements part of the expectation.
GUEST_DECLARE(0009A350);
GUEST_DECLARE(0009D830);
GUEST_DECLARE(00079AB0);
GUEST_DECLARE(00094920);  // the animator walk: eax = list head

namespace floatcmds_test {
namespace {

using x87::Real;

constexpr uint8_t kOp = 4;
// The values index the case table that SetUp installs. Sub-ops 4, 6, 14, 24 and 25 have no name
// here: each shares its body with the sub-op before it, and tests reach some of them as a name
// plus one or two.
enum : uint8_t {
  kRecordPair = 0,
  kItemFloats = 1,
  kItemColours = 2,
  kNodeRampInline = 3,
  kNodeRampOperand = 5,
  kNodeMotion = 7,
  kNodeMotionOperands = 8,
  kIntegerRamp = 9,
  kFloatRamp = 10,
  kIntegerAccel = 11,
  kFloatAccel = 12,
  kParameterRamp = 13,
  kCancel = 15,
  kClear = 16,
  kOrbit = 17,
  kRandomAxes = 18,
  kRandomLaunch = 19,
  kLaunch = 20,
  kCone = 21,
  kBallistic = 22,
  kNodeRampBySubOp = 23,
  kVectorRamp = 26
};

class Animators : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    // One entry per sub-op, 0 to 26, so position matters. Repeated addresses are bodies serving
    // several sub-ops, such as 0x9C692 for 23, 24 and 25, which must tell them apart by the sub-op
    // itself.
    Cases(0x9C8F8,
          {0x9A37D, 0x9A448, 0x9A71B, 0x9AB93, 0x9AB93, 0x9AD0D, 0x9AD0D, 0x9AE8F, 0x9B1F6,
           0x9B598, 0x9B61E, 0x9B69E, 0x9B71B, 0x9B799, 0x9B799, 0x9B8EF, 0x9B965, 0x9B9AB,
           0x9BBD4, 0x9BE03, 0x9C032, 0x9C212, 0x9C464, 0x9C692, 0x9C692, 0x9C692, 0x9C855});
    // An empty list is a head whose two links point back to itself. The head holds 1 where a
    // linked record holds its own address, and List stops on that 1, so the word must be set
    // before a list is walked.
    guest::Write32(group_ + 88, 1);
    guest::Write32(group_ + 92, group_ + 88);
    guest::Write32(group_ + 96, group_ + 88);
    WriteFloats(0x13FD18, {1.0f});          // N
    WriteFloats(0x13FD04, {0.5f});          // S
    WriteFloats(0x13FC68, {0.0f});          // Z
    WriteFloats(0x140B78, {1.0f / 65536});  // Kr
    WriteFloats(0x1419E0, {1.0f});          // float angle = binary angle
    SineTable();
    Pool(8);
    // Slot 23 is the word at offset 92, where a command leaves its handle. The marker lets a test
    // tell "no handle written" from a handle of 0.
    SetW(23, 0xCAFE);
  }
  // A pool of `count` free animators, 100 bytes apart.
  void Pool(uint32_t count) {
    // Each call makes a new header and new elements. Records already in the group's list stay
    // there, but free elements of the earlier pool are no longer counted, which lets a test shrink
    // the pool midway.
    header_ = Alloc(16);
    guest::Write32(0x9BF9C4, header_);
    const uint32_t elements = Alloc(100 * count);
    // The first word of a free element links to the next one and the last holds 0. With a count of
    // 3 the chain is e, e + 100, e + 200, 0; with a count of 0 the header itself is 0.
    guest::Write32(header_, count ? elements : 0);
    for (uint32_t i = 0; i < count; ++i)
      guest::Write32(elements + 100 * i, i + 1 < count ? elements + 100 * (i + 1) : 0);
  }
  uint32_t Anim(uint32_t ip) { return Run(sub_0009A350, ip); }
  // The animators of the group's list, newest first.
  std::vector<uint32_t> List() const {
    // Links point at the node inside a record, 4 bytes past the handle, not at the handle. The
    // node's first word is the handle and the word 8 bytes further on is the next node, so the
    // walk collects first words and follows +8.
    std::vector<uint32_t> out;
    for (uint32_t node = guest::Read32(group_ + 96); guest::Read32(node) != 1;
         node = guest::Read32(node + 8))
      out.push_back(guest::Read32(node));
    return out;
  }
  uint32_t FreeCount() const {
    uint32_t n = 0;
    for (uint32_t link = guest::Read32(header_); link != 0; link = guest::Read32(link)) ++n;
    return n;
  }
  static uint16_t Kind(uint32_t x) { return guest::Read16(x); }
  static uint32_t W(uint32_t x, uint32_t offset) { return guest::Read32(x + offset); }
  static float Fl(uint32_t x, uint32_t offset) { return guest::ReadF32(x + offset); }
  uint32_t header_ = 0;
};

// ---- pool, list, cancel and clear ----

TEST_F(Animators, The401stIsRefusedAndItsCommandEndsNormally) {
  // The pool holds exactly 400, so the loop empties it and the next command finds no free element.
  // It must still return the address after its words, or the script would go on in the middle of
  // its data.
  Pool(400);
  Program p(code_);
  SetW(4, 0);
  const uint32_t ip = p.Pair(kOp, kIntegerAccel, Inline(3), Slot(4));
  p.Word(1);
  p.Word(0);
  const uint32_t end = p.Here();
  uint32_t last = 0;
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(Anim(ip), end);
    last = Word(92);
  }
  EXPECT_EQ(List().size(), 400u);
  EXPECT_EQ(List().front(), last);
  EXPECT_EQ(Anim(ip), end);
  EXPECT_EQ(List().size(), 400u);
  // A refused command leaves slot 23 alone, so it still names the 400th record, not 0.
  EXPECT_EQ(Word(92), last);
}

TEST_F(Animators, NewestFirstAndCancelAndClear) {
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kIntegerAccel, Inline(3), Slot(4));
  p.Word(1);
  p.Word(0);
  Anim(ip);
  const uint32_t first = Word(92);
  Anim(ip);
  const uint32_t second = Word(92);
  EXPECT_EQ(List(), (std::vector<uint32_t>{second, first}));
  // Offsets here count from the handle: +4 is the record's own address, +8 the previous node and
  // +12 the next. The newest record's previous node is the head, and the head's own previous link,
  // at group_ + 92, is the oldest record's node.
  EXPECT_EQ(W(second, 4), second);
  EXPECT_EQ(W(second, 8), group_ + 88);
  EXPECT_EQ(W(first, 8), second + 4);
  EXPECT_EQ(guest::Read32(group_ + 92), first + 4);

  // An unknown handle (and 0) finds nothing.
  for (uint32_t h : {0u, 0x1234u}) {
    SetW(5, h);
    const uint32_t cancel = p.One(kOp, kCancel, Slot(5));
    EXPECT_EQ(Anim(cancel), cancel + 4);
    EXPECT_EQ(List().size(), 2u);
  }
  // A kind past 9 is still cancelled, and goes back to the pool.
  guest::Write16(first, 12);
  SetW(5, first);
  const uint32_t cancel = p.One(kOp, kCancel, Slot(5));
  const uint32_t free_before = FreeCount();
  Anim(cancel);
  EXPECT_EQ(List(), std::vector<uint32_t>{second});
  // A handle lies 4 bytes into its pool element, after the free link, so the element returned is
  // first - 4. It goes to the front of the free list and will be the next one handed out.
  EXPECT_EQ(guest::Read32(header_), first - 4);
  EXPECT_EQ(FreeCount(), free_before + 1);

  const uint32_t clear = p.Bare(kOp, kClear);
  EXPECT_EQ(Anim(clear), clear + 4);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(guest::Read32(group_ + 96), group_ + 88);
  EXPECT_EQ(FreeCount(), 8u);
  EXPECT_EQ(Anim(clear), clear + 4);  // an empty list stays empty
  EXPECT_EQ(FreeCount(), 8u);
}

// ---- ramps on addresses ----

TEST_F(Animators, RecordPairMakesBothOrNone) {
  const uint32_t q = Alloc(16);
  guest::Write32(q + 4, 5);
  guest::WriteF32(q + 12, 1.0f);
  SetW(4, q);
  Program p(code_);
  // Further calls append to the same program, so p.Here() equals the end of a command just until
  // the next one is written. Each result is therefore compared before pair is called again.
  auto pair = [&](uint32_t n) {
    const uint32_t ip = p.Pair(kOp, kRecordPair, Inline(n), Slot(4));
    p.Word(15);
    p.Float(3.0f);
    return ip;
  };
  uint32_t ip = pair(4);
  EXPECT_EQ(Anim(ip), p.Here());
  const std::vector<uint32_t> made = List();
  ASSERT_EQ(made.size(), 2u);
  const uint32_t x2 = made[0], x1 = made[1];  // X2 is the newer: it steps first
  EXPECT_EQ(Kind(x1), 1);
  EXPECT_EQ(W(x1, 16), 2u);  // (15 - 5) / 4: ends 2 short
  EXPECT_EQ(W(x1, 20), q + 4);
  EXPECT_EQ(W(x1, 24), 4u);
  EXPECT_EQ(Kind(x2), 2);
  // The float starts at 1 and must reach 3 in 4 steps, so its step is (3 - 1) / 4 = 0.5. Unlike
  // the integer step it loses nothing to truncation.
  EXPECT_EQ(Fl(x2, 16), 0.5f);
  EXPECT_EQ(W(x2, 20), q + 12);
  EXPECT_EQ(Word(92), 0xCAFEu);  // no handle

  // A count of 0 makes nothing; one free animator makes nothing either.
  ip = pair(0);
  EXPECT_EQ(Anim(ip), p.Here());
  // The command needs two elements. With one free it must give up without keeping that one, which
  // the free count of 1 shows, and the two records made earlier stay in the list.
  Pool(1);
  ip = pair(4);
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_EQ(List().size(), 2u);
  EXPECT_EQ(FreeCount(), 1u);
}

// The records the family makes, stepped by the group's animator walk: the
// kind table in kind order (vector, integer, float, the two accelerations,
// vector acceleration, colour, orbit, matrix motion, ballistic).
TEST_F(Animators, TheWalkStepsThePairToItsEndAndGivesItBack) {
  WriteTable(0x94C94, {0x94953, 0x94994, 0x949A8, 0x949BE, 0x949E1, 0x94A00, 0x94A77, 0x94AD6,
                       0x94B40, 0x94B9F});
  const uint32_t q = Alloc(16);
  guest::Write32(q + 4, 5);
  guest::WriteF32(q + 12, 1.0f);
  SetW(4, q);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kRecordPair, Inline(4), Slot(4));
  p.Word(15);
  p.Float(3.0f);
  Anim(ip);
  ASSERT_EQ(List().size(), 2u);
  // The walk takes the list head in eax rather than as a stack argument. Four calls use up the
  // count of 4: the word goes 5, 7, 9, 11, 13 and the float 1, 1.5, 2, 2.5, 3, after which both
  // records are back in the pool.
  for (int frame = 0; frame < 4; ++frame) CallCdecl(sub_00094920, {}, {.eax = group_ + 88});
  EXPECT_EQ(guest::Read32(q + 4), 13u) << "four steps of 2: two short of 15";
  EXPECT_EQ(guest::ReadF32(q + 12), 3.0f);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(FreeCount(), 8u);
}

TEST_F(Animators, RampsOnAWordAFloatAndAVector) {
  Program p(code_);
  SetF(4, 2.0f);
  uint32_t ip = p.Pair(kOp, kIntegerRamp, Inline(4), Slot(4));  // the word read as a float
  p.Float(9.0f);
  EXPECT_EQ(Anim(ip), p.Here());
  uint32_t x = Word(92);
  EXPECT_EQ(Kind(x), 1);
  EXPECT_EQ(W(x, 16), 1u);  // trunc(7 / 4)
  EXPECT_EQ(W(x, 20), SlotAddress(4));
  EXPECT_EQ(W(x, 24), 4u);

  // The same start, target and count as the integer ramp, but the step keeps its fraction: (9 - 2)
  // / 4 = 1.75, where the integer record held 1.
  ip = p.Pair(kOp, kFloatRamp, Inline(4), Slot(4));
  p.Float(9.0f);
  Anim(ip);
  EXPECT_EQ(Fl(Word(92), 16), 1.75f);

  // An acceleration has no target: the two floats go into the record unchanged as first step and
  // change of step. That moves the address to +24 and the count to +28, against +20 and +24 in a
  // ramp.
  ip = p.Pair(kOp, kFloatAccel, Inline(6), Slot(4));
  p.Float(1.5f);
  p.Float(-0.25f);
  EXPECT_EQ(Anim(ip), p.Here());
  x = Word(92);
  EXPECT_EQ(Kind(x), 4);
  EXPECT_EQ(Fl(x, 16), 1.5f);
  EXPECT_EQ(Fl(x, 20), -0.25f);
  EXPECT_EQ(W(x, 24), SlotAddress(4));
  EXPECT_EQ(W(x, 28), 6u);

  WriteFloats(SlotAddress(8), {1, 2, 3});
  ip = p.Pair(kOp, kVectorRamp, Inline(3), Slot(8));
  for (float t : {4.0f, 2.0f, 0.0f}) p.Float(t);
  EXPECT_EQ(Anim(ip), p.Here());
  x = Word(92);
  EXPECT_EQ(Kind(x), 0);
  EXPECT_EQ(W(x, 28), SlotAddress(8));
  EXPECT_EQ(W(x, 32), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    // The difference is rounded to a float before it is multiplied by the reciprocal of the count.
    // The test repeats that order, since dividing the difference by 3 directly could differ in the
    // last bit and the comparison is exact. The steps come out near 1, 0 and -1.
    const float d = (Real(ctx(), std::vector<float>{4, 2, 0}[i]) - Real(ctx(), 1.0 + i)).f32();
    EXPECT_EQ(Fl(x, 16 + 4 * i), (Real(ctx(), d) * (Real(ctx(), 1.0) / Real(ctx(), 3.0))).f32());
  }
}

// The count 7 has no exact reciprocal, so the last bits of a step depend on the rounding in force.
// Both the command and the Real arithmetic must run under the same setting, which is why
// SinglePrecision comes first in the loop.
TEST_F(Animators, VectorRampStepsFollowThePrecision) {
  for (bool single : {false, true}) {
    SinglePrecision(single);
    WriteFloats(SlotAddress(8), {0.1f, 0.2f, 0.3f});
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, kVectorRamp, Inline(7), Slot(8));
    const float target[] = {1.7f, -2.9f, 3.3f};
    for (float t : target) p.Float(t);
    EXPECT_EQ(Anim(ip), p.Here());
    const uint32_t x = Word(92);
    const Real k = Real(ctx(), 1.0) / Real(ctx(), 7.0);
    for (uint32_t i = 0; i < 3; ++i) {
      // The start values can still be read from the slots here, because creating a ramp does not
      // move its target; that is left to the walk.
      const float d =
          (Real(ctx(), target[i]) - Real(ctx(), guest::ReadF32(SlotAddress(8 + i)))).f32();
      EXPECT_EQ(Fl(x, 16 + 4 * i), (Real(ctx(), d) * k).f32()) << single << " " << i;
    }
  }
}

// ---- ramps on the group's models ----

TEST_F(Animators, ItemFloatRampsOnePerItemAndTheCopyBit) {
  AddMember(2, 0);
  AddMember(1, 0);
  const uint32_t a = AddItem(MemberNode(0, 1)), b = AddItem(MemberNode(0, 1));
  const uint32_t c = AddItem(MemberNode(1, 0));
  guest::WriteF32(FirstBlock(b) + 12, 2.0f);
  Program p(code_);
  // 0xFFFFFFFF in the member operand and in the node and item words selects all of them, so the
  // three items on two members give three records. The second item starts at 2 and must reach 6 in
  // 2 steps, hence its step of 2.
  uint32_t ip = p.Pair(kOp, kItemFloats, Inline(2), Inline(0xFFFFFFFF));
  for (uint32_t w : {0xFFFFFFFFu, 0xFFFFFFFFu}) p.Word(w);
  p.Float(6.0f);
  EXPECT_EQ(Anim(ip), p.Here());
  const std::vector<uint32_t> made = List();
  ASSERT_EQ(made.size(), 3u);  // member, node, item order, newest first
  EXPECT_EQ(W(made[2], 20), FirstBlock(a) + 12);
  EXPECT_EQ(W(made[1], 20), FirstBlock(b) + 12);
  EXPECT_EQ(W(made[0], 20), FirstBlock(c) + 12);
  EXPECT_EQ(Fl(made[1], 16), 2.0f);
  EXPECT_EQ(Word(92), made[0]);
  EXPECT_EQ(guest::Read32(Member(0)), 1u);
  EXPECT_EQ(guest::Read32(Member(1)), 1u);

  // Item 2 of a two-item node: nothing, and the handle stays.
  SetW(23, 0xCAFE);
  // Items count from 0, so a node with two items has 0 and 1. Asking for 2 is not an error: the
  // command steps over its words and makes no record.
  ip = p.Pair(kOp, kItemFloats, Inline(2), Inline(0));
  for (uint32_t w : {1u, 2u}) p.Word(w);
  p.Float(6.0f);
  Anim(ip);
  EXPECT_EQ(List().size(), 3u);
  EXPECT_EQ(Word(92), 0xCAFEu);
}

TEST_F(Animators, ColourRampStepsFromTheCurrentBytes) {
  AddMember(1, 0);
  const uint32_t it = AddItem(MemberNode(0, 0));
  // The word is split into bytes from the low end: 0x10FF8000 gives 0, 128, 255, 16, and the
  // target 0x20004080 gives 128, 64, 0, 32. Over 4 steps the changes are 128 / 4 = 32, -64 / 4 =
  // -16, -255 / 4 = -63.75 and 16 / 4 = 4.
  guest::Write32(FirstBlock(it) + 4, 0x10FF8000);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kItemColours, Inline(4), Inline(0));
  for (uint32_t w : {0u, 0u}) p.Word(w);
  p.Word(0x20004080);  // target bytes 0x80, 0x40, 0x00, 0x20
  EXPECT_EQ(Anim(ip), p.Here());
  const uint32_t x = Word(92);
  EXPECT_EQ(Kind(x), 6);
  EXPECT_EQ(W(x, 48), FirstBlock(it) + 4);
  EXPECT_EQ(W(x, 52), 4u);
  const float channels[] = {0, 128, 255, 16}, steps[] = {32, -16, -63.75f, 4};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Fl(x, 16 + 4 * i), channels[i]);
    EXPECT_EQ(Fl(x, 32 + 4 * i), steps[i]);
  }
}

TEST_F(Animators, ParameterRampSkipsMembersWithoutTheItem) {
  AddMember(1);
  AddMember(1);
  AddItem(MemberNode(1, 0));
  const uint32_t it = AddItem(MemberNode(1, 0));
  Program p(code_);
  for (uint8_t sub : {uint8_t(kParameterRamp), uint8_t(kParameterRamp + 1)}) {
    const uint32_t ip = p.Pair(kOp, sub, Inline(2), Inline(0xFFFFFFFF));
    // One word carries both indices, the node in the low half and the item in the high half.
    // Member 0 has no items and is passed over, so each of the two commands makes one record, on
    // member 1.
    p.Word(1u << 16);  // node 0, item 1
    p.Float(4.0f);
    EXPECT_EQ(Anim(ip), p.Here());
  }
  const std::vector<uint32_t> made = List();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(W(made[1], 20), Parameters(it) + 4);
  EXPECT_EQ(W(made[0], 20), Parameters(it) + 16);
  EXPECT_EQ(Fl(made[0], 16), 2.0f);
}

TEST_F(Animators, NodeVectorRamps) {
  AddMember(2);
  const uint32_t node = MemberNode(0, 1);
  WriteFloats(node + 52, {1, 1, 1});
  WriteFloats(SlotAddress(8), {4, 8, 12});
  Program p(code_);
  // Sub-op 25 ramps the +52 field toward T x S.
  uint32_t ip = p.Pair(kOp, kNodeRampBySubOp + 2, Inline(2), Inline(0));
  // In this form the node index and the target are both operands, unlike sub-op 3, where they
  // follow as plain words. The target (4, 8, 12) times 0.5 is (2, 4, 6); less the start of 1 and
  // over 2 steps that gives 0.5, 1.5 and 2.5.
  p.More(Inline(1));
  p.More(Slot(8));
  EXPECT_EQ(Anim(ip), p.Here());
  uint32_t x = Word(92);
  EXPECT_EQ(W(x, 28), node + 52);
  EXPECT_EQ(Fl(x, 16), 0.5f);
  EXPECT_EQ(Fl(x, 20), 1.5f);
  EXPECT_EQ(Fl(x, 24), 2.5f);
  // Sub-ops 3 and 5 ramp the position, 4 and 6 the scale.
  ip = p.Pair(kOp, kNodeRampInline, Inline(1), Inline(0));
  p.Word(1);
  for (float t : {1.0f, 2.0f, 3.0f}) p.Float(t);
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_EQ(W(Word(92), 28), node + 4);
  ip = p.Pair(kOp, kNodeRampOperand + 1, Inline(1), Inline(0));
  p.More(Slot(8));
  p.Word(1);
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_EQ(W(Word(92), 28), node + 20);
  // The step equals the operand's 12 with a count of 1, so the scale ramp takes its target as
  // given, without the factor of 0.5 that sub-op 25 applies.
  EXPECT_EQ(Fl(Word(92), 24), 12.0f);
  // Nothing selected: no animator, the handle stays.
  SetW(23, 0xCAFE);
  // With this word zero, the operand for all members finds none to work on.
  guest::Write32(group_ + 84, 0);
  ip = p.Pair(kOp, kNodeRampInline, Inline(1), Inline(0xFFFFFFFF));
  p.Word(1);
  for (float t : {1.0f, 2.0f, 3.0f}) p.Float(t);
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_EQ(Word(92), 0xCAFEu);
  EXPECT_EQ(List().size(), 3u);
}

TEST_F(Animators, NodeRampBySubOpNamesOnlyThreeVectors) {
  AddMember(1);
  guest::Write32(0x9C8F8 + 4 * 4, 0x9C692);  // sub-op 4 reaches the body too
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, 4, Inline(2), Inline(0));
  p.More(Inline(0));
  p.More(Slot(8));
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_TRUE(List().empty());
  // A full pool matters as much as the empty list: a body that took an element before looking at
  // the sub-op would leave the list empty too, but with 7 free.
  EXPECT_EQ(FreeCount(), 8u);
}

// ---- accelerated node-vector motion ----

TEST_F(Animators, SeparateAxesAndWholeVector) {
  AddMember(1);
  AddMember(1);
  const uint32_t n0 = MemberNode(0, 0);
  Program p(code_);
  // M = 5 on member 0: x and z, each with W; F = 0x140: the position, S-scaled.
  uint32_t ip = p.Pair(kOp, kNodeMotion, Inline(9), Inline(0));
  p.Word(0x140u << 16);
  // The mask picks axes by bit, 1 for x, 2 for y and 4 for z, and 5 gives two separate float
  // records. The values are read in pairs per chosen axis: 2 and 4 for x, 6 and 8 for z, each
  // halved before it is stored.
  p.Word(5);
  for (float v : {2.0f, 4.0f, 6.0f, 8.0f}) p.Float(v);
  EXPECT_EQ(Anim(ip), p.Here());
  std::vector<uint32_t> made = List();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(Kind(made[1]), 4);
  EXPECT_EQ(W(made[1], 24), n0 + 4);
  EXPECT_EQ(W(made[0], 24), n0 + 12);
  EXPECT_EQ(W(made[0], 28), 9u);
  EXPECT_EQ(Fl(made[1], 16), 1.0f);
  EXPECT_EQ(Fl(made[0], 16), 3.0f);
  EXPECT_EQ(Fl(made[0], 20), 4.0f);

  // M = 7: one VectorAccel per member, acceleration along V times W.
  ip = p.Pair(kOp, kNodeMotion, Inline(9), Inline(0xFFFFFFFF));
  p.Word(0x80u << 16);
  p.Word(7);
  // The vector is normalised before it is scaled: (3, 0, 4) has length 5, so an acceleration of 10
  // along it is (6, 0, 8). The speed part stays (3, 0, 4) as given.
  for (float v : {3.0f, 0.0f, 4.0f, 10.0f}) p.Float(v);
  EXPECT_EQ(Anim(ip), p.Here());
  made = List();
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(Kind(made[0]), 5);
  EXPECT_EQ(W(made[0], 40), MemberNode(1, 0) + 20);
  EXPECT_EQ(Fl(made[0], 16), 3.0f);
  EXPECT_EQ(Fl(made[0], 28), 6.0f);
  EXPECT_EQ(Fl(made[0], 36), 8.0f);

  // A V of no length: no acceleration. Through operands here.
  WriteFloats(SlotAddress(8), {0, 0, 0});
  SetF(12, 5.0f);
  ip = p.Pair(kOp, kNodeMotionOperands, Inline(9), Inline(0));
  p.More(Slot(8));
  p.More(Slot(12));
  p.Word(0x40u << 16);
  p.Word(7);
  EXPECT_EQ(Anim(ip), p.Here());
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Fl(Word(92), 28 + 4 * i), 0.0f);

  // F without 0x40, 0x80 or 0x100 moves nothing.
  ip = p.Pair(kOp, kNodeMotion, Inline(9), Inline(0));
  p.Word(0x10u << 16);
  p.Word(7);
  for (float v : {3.0f, 0.0f, 4.0f, 10.0f}) p.Float(v);
  EXPECT_EQ(Anim(ip), p.Here());
  EXPECT_EQ(List().size(), 5u);
}

TEST_F(Animators, RandomAxesKeepTheRatioOrTakeE) {
  AddMember(1);
  Program p(code_);
  auto axes = [&](float lo, float hi, float e) {
    const uint32_t ip = p.Pair(kOp, kRandomAxes, Inline(2), Inline(0));
    p.Word(0x40u << 16);
    p.Word(2);  // y only
    p.More(Imm(lo));
    p.More(Imm(hi));
    p.More(Imm(e));
    EXPECT_EQ(Anim(ip), p.Here());
    return Word(92);
  };
  // With equal bounds the value is certain, yet one random number is still used, so Draw has to
  // follow. The acceleration keeps the ratio of value to lower bound: 3 / 3 x 6 = 6.
  uint32_t x = axes(3.0f, 3.0f, 6.0f);
  Draw();
  EXPECT_EQ(Fl(x, 16), 3.0f);
  EXPECT_EQ(Fl(x, 20), 6.0f);
  EXPECT_EQ(W(x, 24), MemberNode(0, 0) + 8);
  // A lower bound of 0 would make that ratio a division by zero, so the acceleration is taken as
  // given. A range of 65536 cancels the 1/65536 scale, which makes the value the drawn number
  // itself.
  x = axes(0.0f, 65536.0f, 6.0f);  // lo = Z: the acceleration is E
  EXPECT_EQ(Fl(x, 16), static_cast<float>(Draw()));
  EXPECT_EQ(Fl(x, 20), 6.0f);
  x = axes(1.0f, 65537.0f, 2.0f);
  const float v = static_cast<float>(1 + Draw());
  EXPECT_EQ(Fl(x, 16), v);
  EXPECT_EQ(Fl(x, 20), (Real(ctx(), v) / Real(ctx(), 1.0) * Real(ctx(), 2.0)).f32());
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);
}

// ---- launches and orbits of node matrices ----

TEST_F(Animators, RandomLaunchDrawsTheAnglesThenTheSpeed) {
  AddMember(1);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kRandomLaunch, Inline(5), Inline(0));
  p.Word(0);
  p.More(Imm(2.0f));
  p.More(Imm(2.0f + 65536.0f));
  p.More(Imm(1.0f));
  for (float f : {0.0f, 1000.0f, 0.0f, 65536.0f}) p.Float(f);
  EXPECT_EQ(Anim(ip), p.Here());
  const uint32_t x = Word(92);
  EXPECT_EQ(Kind(x), 8);
  EXPECT_EQ(W(x, 40), MemberNode(0, 0) + 116);
  EXPECT_EQ(W(x, 44), 5u);
  // The three draws must stay in this order: first angle, second angle, speed. Folding them into
  // one call's arguments would leave their order to the compiler.
  const float a = (Real(ctx(), Draw()) * Real(ctx(), 1000.0) * Real(ctx(), 1.0f / 65536)).f32();
  const float b = static_cast<float>(Draw());
  const float speed = static_cast<float>(2 + Draw());
  const uint32_t u = Alloc(16);
  // The expected direction comes from the guest routine that turns two angles into a vector, so
  // the test pins how speed and acceleration scale it: by the speed, and by speed / 2, the lower
  // bound, times 1.
  CallCdecl(sub_0009D830, {u, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b)});
  for (uint32_t i = 0; i < 3; ++i) {
    const Real ui(ctx(), guest::ReadF32(u + 4 * i));
    EXPECT_EQ(Fl(x, 16 + 4 * i), (ui * Real(ctx(), speed)).f32());
    EXPECT_EQ(Fl(x, 28 + 4 * i), (ui * (Real(ctx(), speed) / Real(ctx(), 2.0))).f32());
  }
}

TEST_F(Animators, ConeWithoutSpreadFollowsItsAxis) {
  AddMember(1);
  // The axis is 2 long while the speed is 3. The expected z of 3 rather than 6 shows that the axis
  // is normalised first.
  WriteFloats(SlotAddress(8), {0, 0, 2});
  guest::WriteF64(0x1488E0, 1.0);
  guest::WriteF64(0x1488D8, 0.001);
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kCone, Inline(5), Inline(0));
  p.Word(0);
  p.More(Imm(3.0f));
  p.More(Imm(3.0f));
  p.More(Imm(0.0f));
  p.More(Slot(8));
  p.Float(0.0f);
  p.Float(0.0f);
  EXPECT_EQ(Anim(ip), p.Here());
  const uint32_t x = Word(92);
  EXPECT_NEAR(Fl(x, 16), 0.0f, 1e-6);
  EXPECT_NEAR(Fl(x, 20), 0.0f, 1e-6);
  EXPECT_NEAR(Fl(x, 24), 3.0f, 1e-6);
  // Zero spread and equal speed bounds still use three random numbers, so the sequence seen by
  // later commands does not depend on those values.
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);
}

TEST_F(Animators, LaunchesAlongNoDirectionMakeNothing) {
  AddMember(1);
  // Without a direction there is nothing to normalise. Both commands must notice this before
  // drawing or linking anything, and still step over operands of different lengths.
  WriteFloats(SlotAddress(8), {0, 0, 0});
  Program p(code_);
  const uint32_t along = p.Pair(kOp, kLaunch, Inline(5), Inline(0));
  p.Word(0);
  for (float f : {1.0f, 2.0f, 3.0f}) p.More(Imm(f));
  p.More(Slot(8));
  EXPECT_EQ(Anim(along), p.Here());
  const uint32_t thrown = p.Pair(kOp, kBallistic, Inline(5), Inline(0));
  p.Word(0);
  for (float f : {1.0f, 2.0f, 3.0f}) p.More(Imm(f));
  p.More(Slot(8));
  p.More(Imm(0.0f));
  p.More(Imm(1.0f));
  for (uint32_t w : {0u, 0u, 0u}) p.Word(w);
  EXPECT_EQ(Anim(thrown), p.Here());
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(Word(92), 0xCAFEu);
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);  // no draw
}

TEST_F(Animators, BallisticRecordAndItsLandingScript) {
  AddMember(1);
  WriteFloats(SlotAddress(8), {0, 4, 0});
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kBallistic, Inline(30), Inline(0));
  p.Word(0);
  p.More(Imm(2.0f));
  p.More(Imm(2.0f));
  p.More(Imm(1.0f));
  p.More(Slot(8));
  p.More(Imm(-1.5f));
  p.More(Imm(0.25f));
  p.Float(0.125f);  // gravity
  p.Float(0.5f);    // bounce factor
  const uint32_t offset_word = p.Here();
  p.Word(16);
  EXPECT_EQ(Anim(ip), p.Here());
  const uint32_t x = Word(92);
  EXPECT_EQ(Kind(x), 9);
  EXPECT_EQ(W(x, 16), bank_);
  EXPECT_EQ(W(x, 20), offset_word + 16);  // X bytes after the offset word
  EXPECT_EQ(Fl(x, 24), -1.5f);
  EXPECT_EQ(Fl(x, 28), 0.25f);
  EXPECT_EQ(Fl(x, 32), 0.125f);
  EXPECT_EQ(Fl(x, 36), 0.5f);
  EXPECT_EQ(Fl(x, 44), 2.0f);
  // The direction (0, 4, 0) is normalised, so the y speed is 2 and the y acceleration is 2 / 2 x 1
  // = 1.
  EXPECT_EQ(Fl(x, 56), 1.0f);  // (speed / lo) x e
  EXPECT_EQ(W(x, 64), MemberNode(0, 0) + 116);
  EXPECT_EQ(W(x, 68), 30u);
}

TEST_F(Animators, OrbitTakesItsRadiusAndSpeedsFromTheCommand) {
  AddMember(1);
  // The arctangent table: 2049 binary angles for the ratios 0..1.
  const uint32_t atan = Alloc(2 * 2049 + 2);
  for (uint32_t i = 0; i <= 2048; ++i)
    guest::Write16(atan + 2 * i, static_cast<uint16_t>(std::atan(i / 2048.0) * 65536 / kTurn));
  guest::Write32(0x9C125C, atan);
  // The node's matrix has rows of four floats, so its translation is the last float of each row,
  // at +12, +28 and +44. The orbit takes the node's present place from there.
  const uint32_t m = MemberNode(0, 0) + 116;
  guest::WriteF32(m + 12, 4.0f);
  guest::WriteF32(m + 28, 9.0f);
  guest::WriteF32(m + 44, 3.0f);
  WriteFloats(SlotAddress(8), {1, 9, 7});
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, kOrbit, Inline(5), Inline(0));
  p.Word(0);
  p.More(Slot(8));
  p.More(Imm(300.0f));
  p.More(Imm(300.0f));
  p.More(Imm(2.5f));
  EXPECT_EQ(Anim(ip), p.Here());
  const uint32_t x = Word(92);
  EXPECT_EQ(Kind(x), 7);
  EXPECT_EQ(W(x, 44), m);
  EXPECT_EQ(W(x, 48), 5u);
  EXPECT_EQ(Fl(x, 20), 9.0f);
  EXPECT_EQ(Fl(x, 28), 5.0f);  // |(1 - 4, 9 - 9, 7 - 3)|
  EXPECT_EQ(W(x, 32), CallCdecl(sub_00079AB0,
                                {std::bit_cast<uint32_t>(-3.0f), std::bit_cast<uint32_t>(4.0f)}));
  // Equal bounds fix the first speed at 300. The second keeps the ratio to the lower bound, 300 /
  // 300 x 2.5, and is cut to the integer 2. The draw is spent all the same.
  EXPECT_EQ(W(x, 36), 300u);
  EXPECT_EQ(W(x, 40), 2u);  // trunc(1 x 2.5)
  Draw();
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);
}

}  // namespace
}  // namespace floatcmds_test
