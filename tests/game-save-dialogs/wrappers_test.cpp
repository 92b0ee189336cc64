// The storage wrappers: how each storage outcome becomes a message id.
#include "tests/game-save-dialogs/storage_fake.h"

namespace save_dialogs_test {
namespace {

// Calls the storage wrappers directly and checks the message id each gives for a scripted status
// word and operation result. The wrappers choose their case through switch tables in guest memory,
// so SetUp writes those tables after the base has mapped the image range. Each case then sets the
// fake unit's fields, makes one call and compares the answer, in places also the number of storage
// calls made.
class WrappersTest : public SaveDialogsTest {
 protected:
  void SetUp() override {
    SaveDialogsTest::SetUp();
    WriteWrapperTables();
  }
};

TEST_F(WrappersTest, ByteSumAndFlagAccessors) {
  const uint32_t at = Scratch();
  guest::Write8(at, 1);
  guest::Write8(at + 1, 2);
  guest::Write8(at + 2, 255);
  // 1 + 2 + 255 is 258, which shows that the sum is wider than a byte; a length of 0 gives 0.
  EXPECT_EQ(CallCdecl(sub_000BA4D0, {at, 3}), 258u);
  EXPECT_EQ(CallCdecl(sub_000BA4D0, {at, 0}), 0u);

  guest::Write32(kDialogFlags, 0x1F);
  EXPECT_EQ(CallCdecl(sub_000BA4C0, {8}), 8u);
  // This accessor ands the mask into the flag word and returns what is left: 0x1F without bit 8 is
  // 0x17. The one before it only reads.
  EXPECT_EQ(CallCdecl(sub_000BA4B0, {~8u}), 0x17u);
  EXPECT_EQ(guest::Read32(kDialogFlags), 0x17u);
}

TEST_F(WrappersTest, AbsentUnitFailsWithoutTouchingStorage) {
  unit().present = 0;
  EXPECT_EQ(CallCdecl(sub_000BA510, {0}), 67u);
  EXPECT_EQ(unit().Calls(unit::kCheck), 0);
  EXPECT_EQ(unit().Calls(unit::kStatus), 0);
  EXPECT_EQ(CallCdecl(sub_000BA4F0, {0}), 1u);
  unit().present = 1;
  EXPECT_EQ(CallCdecl(sub_000BA4F0, {0}), 0u);
}

TEST_F(WrappersTest, CheckAndOpenFollowTheImageSwitch) {
  struct Case {
    X86Function call;
    uint32_t status;
    int32_t r;
    uint32_t flag_bit1;
    std::vector<int32_t> settles;
    uint32_t want;
    int settle_calls;
  };
  const X86Function check = sub_000BA510;
  const X86Function open = sub_000BA620;
  // A settle answer of 0 ends a wait, and a wait gives up after ten answers of 1. Check status 2
  // waits twice: 1, 1, 0 and then 0 make four calls. Open status 1 with 0 and then only ones makes
  // 1 + 10 = 11 calls and fails with 67.
  const Case cases[] = {
      {check, 0, 0, 0, {}, 0, 0},
      {check, 1, 0, 0, {}, 67, 0},
      {check, 2, 0, 0, {1, 1, 0, 0}, 0, 4},  // both phases settle
      {check, 2, 0, 0, {}, 67, 10},          // the first never settles
      {check, 3, 0, 0, {1, 0}, 0, 2},
      {check, 3, 0, 0, {}, 67, 10},
      {check, 4, 0, 0, {}, 72, 0},
      {check, 13, -5, 1, {}, 71, 0},  // past the table
      {check, 5, -2, 1, {}, 70, 0},
      {check, 5, -9, 1, {}, 67, 0},
      {check, 5, -13, 0, {}, 69, 0},
      {check, 5, -9, 0, {}, 47, 0},
      {open, 0, 0, 0, {}, 0, 0},
      {open, 1, 0, 0, {0, 1, 1, 0}, 0, 4},
      {open, 1, 0, 0, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 67, 11},
      {open, 2, 0, 0, {}, 67, 10},
      {open, 3, 0, 0, {}, 72, 0},
      {open, 4, -5, 0, {}, 71, 0},
      {open, 4, -1, 0, {}, 67, 0},
      {open, 16, -5, 0, {}, 71, 0},
      {open, 16, 0, 0, {}, 67, 0},
  };
  for (const Case& c : cases) {
    // Clears the call count and any settle answers the case before left unread; both would spoil
    // the exact count below.
    RegisterStorage();
    unit().status = c.status;
    unit().result = c.r;
    unit().settles = c.settles;
    unit().flag_bit1 = c.flag_bit1;
    EXPECT_EQ(CallCdecl(c.call, {0}), c.want) << "status " << c.status << " r " << c.r;
    EXPECT_EQ(unit().Calls(unit::kSettle), c.settle_calls) << "status " << c.status;
  }
  // An open on a unit with flag bit 1 set fails before any operation.
  RegisterStorage();
  unit().flag_bit1 = 1;
  EXPECT_EQ(CallCdecl(sub_000BA620, {0}), 67u);
  EXPECT_EQ(unit().Calls(unit::kOpen), 0);
}

TEST_F(WrappersTest, OperationOutcomesBecomeMessages) {
  struct Case {
    X86Function fn;
    uint32_t status;
    int32_t r;
    uint32_t want;
  };
  // Rows with status 0 carry a nonzero result and still want 0, so the result counts only after a
  // failure. For sub_000BA7A0 the table index is the result plus 128: -127 is entry 1 and gives
  // 57, -3 is entry 125, the last, and gives 67. Results outside -128 to -3, such as -129, -2 and
  // 5, come back unchanged, as does -124.
  const Case cases[] = {
      {sub_000BA700, 0, -13, 0},
      {sub_000BA700, 1, -13, 69},
      {sub_000BA700, 1, -3, 67},
      {sub_000BA700, 1, 0, 68},
      {sub_000BA740, 0, -6, 0},
      {sub_000BA740, 16, 0, 36},
      {sub_000BA740, 26, 0, 64},
      {sub_000BA740, 1, -13, 69},
      {sub_000BA740, 1, -6, 68},
      {sub_000BA740, 1, 0, 67},
      {sub_000BA7A0, 0, -128, 0},
      {sub_000BA7A0, 1, 5, 5},
      {sub_000BA7A0, 1, -2, static_cast<uint32_t>(-2)},
      {sub_000BA7A0, 1, -129, static_cast<uint32_t>(-129)},
      {sub_000BA7A0, 1, -128, 67},
      {sub_000BA7A0, 1, -127, 57},
      {sub_000BA7A0, 1, -126, 59},
      {sub_000BA7A0, 1, -125, 71},
      {sub_000BA7A0, 1, -124, static_cast<uint32_t>(-124)},
      {sub_000BA7A0, 1, -3, 67},
      {sub_000BA8B0, 0, 9, 0},
      {sub_000BA8B0, 2, 0, 67},
      {sub_000BA8D0, 0, -5, 0},
      {sub_000BA8D0, 2, -5, 23},
      {sub_000BA8D0, 3, -5, 71},
      {sub_000BA8D0, 3, -1, 27},
      {sub_000BA930, 2, -1, 23},
      {sub_000BA930, 3, -5, 71},
      {sub_000BA930, 3, 0, 32},
  };
  for (const Case& c : cases) {
    unit().status = c.status;
    unit().result = c.r;
    // All wrappers get the same four arguments; under cdecl the caller clears the stack, so spare
    // ones do no harm. The second is a scratch address because the fake's read and write use it as
    // their buffer.
    EXPECT_EQ(CallCdecl(c.fn, {0, Scratch(), 1, 0}), c.want)
        << "status " << c.status << " r " << c.r;
  }
}

}  // namespace
}  // namespace save_dialogs_test
