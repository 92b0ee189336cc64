// The actor utility routines: pooled-list pop and push, time to frame index
// and the four collision-shape fillers.
#include <bit>
#include <limits>

#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

// Runs the list, time and shape routines on hand-built guest memory and checks the words they
// leave behind. Float constants are placed at fixed guest addresses before each test, because the
// expected numbers depend on them. The list tests lay out their nodes at offsets from data_. The
// shape tests fill the block at data_ itself, which starts out as 0xEE bytes so that a word the
// routine skips can be recognised.
GUEST_DECLARE(000377D0);
GUEST_DECLARE(000377F0);
GUEST_DECLARE(00037820);
GUEST_DECLARE(00037860);
GUEST_DECLARE(00037900);
GUEST_DECLARE(00037950);
GUEST_DECLARE(000379A0);

namespace floatcmds_test {
namespace {

class ActorUtility : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    WriteFloats(0x1417FC, {0.5f});  // time to frames
    WriteFloats(0x13FD00, {0.5f});  // rounding half-step
    WriteFloats(0x13FC68, {0.0f});
    shape_ = data_;
    guest::Fill(shape_, 0xEE, 64);
  }
  uint32_t Flags() const { return guest::Read32(shape_); }
  uint32_t shape_ = 0;
};

// A node's first word links to the next node, and the caller receives the address just after it,
// hence n1 + 4. The head takes over the popped node's link. An empty list gives plain 0, not 0 +
// 4, so callers can test for it.
TEST_F(ActorUtility, PopFromTheFreeList) {
  const uint32_t head = data_ + 0x100, n1 = data_ + 0x110, n2 = data_ + 0x120;
  guest::Write32(head, n1);
  guest::Write32(n1, n2);
  guest::Write32(n2, 0);
  EXPECT_EQ(CallCdecl(sub_000377D0, {head}), n1 + 4);
  EXPECT_EQ(CallCdecl(sub_000377D0, {head}), n2 + 4);
  EXPECT_EQ(CallCdecl(sub_000377D0, {head}), 0u);
  EXPECT_EQ(guest::Read32(head), 0u);
}

// The list is circular: an empty owner points to itself at +4 and +8. A push appends at the end,
// so after a and b the owner's +8 names b, b's +8 leads back to a and a's +4 leads on to b.
TEST_F(ActorUtility, PushOntoASentinelOwner) {
  const uint32_t owner = data_ + 0x100, a = data_ + 0x140, b = data_ + 0x160;
  guest::Write32(owner + 4, owner);
  guest::Write32(owner + 8, owner);
  CallCdecl(sub_000377F0, {7, a, owner});
  EXPECT_EQ(guest::Read32(a), 7u);
  EXPECT_EQ(guest::Read32(a + 4), owner);
  EXPECT_EQ(guest::Read32(a + 8), owner);
  EXPECT_EQ(guest::Read32(owner + 4), a);
  EXPECT_EQ(guest::Read32(owner + 8), a);
  CallCdecl(sub_000377F0, {8, b, owner});
  EXPECT_EQ(guest::Read32(owner + 8), b);
  EXPECT_EQ(guest::Read32(b + 8), a);
  EXPECT_EQ(guest::Read32(a + 4), b);

  // An owner without a list links nothing.
  const uint32_t bare = data_ + 0x200;
  guest::Write32(bare + 8, 0);
  CallCdecl(sub_000377F0, {9, b, bare});
  EXPECT_EQ(guest::Read32(bare + 8), 0u);
  // The node still holds 8 from the earlier push, so even the value 9 is not stored when the owner
  // has no list.
  EXPECT_EQ(guest::Read32(b), 8u);
}

TEST_F(ActorUtility, TimeToFrameIndexIsNeverNegative) {
  struct Case {
    float x;
    uint32_t want;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 1}, {5, 2}, {-6, 0}, {20, 9}};
  // The wanted values fit x * 0.5 - 0.5 with the fraction dropped: 5 gives 2, and 20 gives 9.5 and
  // so 9. For -6 the sum is -3.5, which is raised to 0.
  for (const Case& c : cases) EXPECT_EQ(CallCdecl(sub_00037820, {guest::F(c.x)}), c.want) << c.x;
}

TEST_F(ActorUtility, SphereFlagsForZeroRadiusAndUnevenCentre) {
  struct Case {
    float x, y, z, r;
    uint32_t flags;
  } cases[] = {
      {1, 1, 1, 2, 0x4},    // x = y and z = 1.0
      {1, 1, 0, 2, 0x804},  // z differs from 1.0
      {1, 2, 0, 2, 0x4},    // x != y: z compared with 0.0
      {1, 2, 1, 0, 0xC04},
      {1, 1, 1, 0, 0x404},
      {1, 1, std::numeric_limits<float>::quiet_NaN(), 2, 0x804},
  };
  // Each sphere carries 0x4. An unequal z comparison adds 0x800 and a zero radius adds 0x400, so
  // {1, 2, 1, 0} has both and ends as 0xC04. NaN compares unequal to 1.0 and therefore gets 0x800.
  for (const Case& c : cases) {
    EXPECT_EQ(CallCdecl(sub_00037860,
                        {shape_, 0, guest::F(c.x), guest::F(c.y), guest::F(c.z), guest::F(c.r)}),
              guest::F(c.r));
    EXPECT_EQ(Flags(), c.flags) << c.x << " " << c.y << " " << c.z << " " << c.r;
  }
  EXPECT_EQ(guest::Read32(shape_ + 4), 0xEEEEEEEEu);  // matrix 0 leaves the word
  CallCdecl(sub_00037860, {shape_, 0x1234, guest::F(3), guest::F(4), guest::F(5), guest::F(6)});
  EXPECT_EQ(guest::Read32(shape_ + 4), 0x1234u);
  EXPECT_EQ(guest::ReadF32(shape_ + 36), 4.0f);
  EXPECT_EQ(guest::ReadF32(shape_ + 44), 6.0f);
}

TEST_F(ActorUtility, TwoPointShapes) {
  CallCdecl(sub_00037900, {shape_, 0x1000, guest::F(1), guest::F(2), guest::F(3), guest::F(4),
                           guest::F(5), guest::F(6), 0x77, guest::F(9)});
  EXPECT_EQ(Flags(), 8u);
  EXPECT_EQ(guest::Read32(shape_ + 4), 0x1000u);
  EXPECT_EQ(guest::Read32(shape_ + 12), 0x1000u);
  EXPECT_EQ(guest::ReadF32(shape_ + 32), 1.0f);
  EXPECT_EQ(guest::ReadF32(shape_ + 56), 6.0f);
  EXPECT_EQ(guest::ReadF32(shape_ + 44), 9.0f);

  // The refill removes the first shape's matrix and radius, which would otherwise hide that the
  // next routine leaves those words alone.
  guest::Fill(shape_, 0xEE, 64);
  CallCdecl(sub_00037950, {shape_, 0, guest::F(1), guest::F(2), guest::F(3), guest::F(4),
                           guest::F(5), guest::F(6), 0x3});
  // The last argument is merged into the shape's own bit: 0x10 with 0x3 gives 0x13, and below 0x20
  // with 0x1 gives 0x21.
  EXPECT_EQ(Flags(), 0x13u);
  EXPECT_EQ(guest::Read32(shape_ + 4), 0xEEEEEEEEu);
  EXPECT_EQ(guest::Read32(shape_ + 44), 0xEEEEEEEEu);  // no radius
  EXPECT_EQ(guest::ReadF32(shape_ + 48), 4.0f);
  CallCdecl(sub_000379A0, {shape_, 0x2000, guest::F(1), guest::F(2), guest::F(3), guest::F(4),
                           guest::F(5), guest::F(6), 0x1});
  EXPECT_EQ(Flags(), 0x21u);
  EXPECT_EQ(guest::Read32(shape_ + 4), 0x2000u);
  // There is no refill between the last two calls, so this word shows that neither of them wrote a
  // second matrix.
  EXPECT_EQ(guest::Read32(shape_ + 12), 0xEEEEEEEEu);
}

}  // namespace
}  // namespace floatcmds_test
