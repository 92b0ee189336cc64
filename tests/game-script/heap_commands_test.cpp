// The heap family on the real GameHeap: results in r19 and r21, ascending
// copies over an overlap, fills, stack words and inline texts.
#include <string>
#include <vector>

#include "tests/game-script/families_fixture.h"

namespace script_test {
namespace {

// Runs heap-family instructions one at a time: a test emits an instruction with img().Op, executes
// it with Call, then checks registers, the stack pointer and guest memory. Copies and fills take
// their byte count from the script stack, so PushWord has to come before the Call that pops it.
// SetUp empties g_hooked, a global that would otherwise carry over between tests, and points
// bytes_ at scratch memory 0x9000 above the image base.
std::vector<uint32_t> g_hooked;  // the empty hook's first argument

void FakeNothing(X86Context& ctx, uint8_t*) {
  g_hooked.push_back(guest::Arg(ctx, 0));
  ctx.eax = 0;
  guest::Return(ctx);
}

class HeapCommands : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    g_hooked.clear();
    RegisterGuest(0x5A940, FakeNothing);
    bytes_ = image() + 0x9000;
  }
  uint32_t bytes_ = 0;
};

TEST_F(HeapCommands, AllocateResizeAndFree) {
  const uint32_t free_before = LargestFree();
  Set(4, 100);
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9CC2, R(4)));
  const uint32_t block = Get(kResult);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(Get(kCompare), block);
  EXPECT_EQ(Get(4), 100u) << "B kept";

  Set(5, 400);
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9D71, Imm(block), R(5)));
  const uint32_t moved = Get(kResult);
  EXPECT_NE(moved, 0u);

  // A marker in the result register: a free that stored a result would overwrite the 77.
  Set(kResult, 77);
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9DB6, Imm(moved)));
  EXPECT_EQ(LargestFree(), free_before);
  EXPECT_EQ(Get(kResult), 77u) << "no result";

  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9DB6, Imm(0)));
  EXPECT_EQ(LargestFree(), free_before) << "a free of 0 does nothing";

  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9D34, NoOperand()));
  EXPECT_NE(Get(kResult), 0u) << "the largest block";

  const Emitted check = img().Op(kHeapFamily, 0xC9F42);
  Set(kResult, 5);
  EXPECT_EQ(Call(kHeapFamily, check), check.ip + 4);
  EXPECT_EQ(Get(kResult), 5u);
}

TEST_F(HeapCommands, CopiesAscendOverAnOverlap) {
  WriteString(bytes_, "abcdefg");
  PushWord(7);
  uint32_t sp = Sp();
  // Seven bytes move up by one. The first dword puts "abcd" at offsets 1 to 4, so offset 4 now
  // holds 'd'; the three single bytes then each read the 'd' just written. A copy that saved its
  // source first would give "abcdefg".
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9DF4, Imm(bytes_ + 1), Imm(bytes_)));
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(GuestText(bytes_ + 1), "abcdddd") << "a dword, then bytes, ascending";

  PushWord(0);
  sp = Sp();
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9DF4, Imm(bytes_), Imm(bytes_ + 4)));
  EXPECT_EQ(Sp(), sp + 4) << "n = 0 still pops";
  EXPECT_EQ(GuestText(bytes_), "aabcdddd");
}

TEST_F(HeapCommands, FillsWithTheLowByte) {
  guest::Fill(bytes_, 0, 8);
  PushWord(6);
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9E43, Imm(bytes_), Imm(0x12345678)));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(guest::Read8(bytes_ + i), 0x78u) << i;
  EXPECT_EQ(guest::Read8(bytes_ + 6), 0u);
}

TEST_F(HeapCommands, RangesPastTheTopDoNothing) {
  PushWord(2);
  // Two bytes from 0xFFFFFFFF, like eight from 0xFFFFFFFC below, run past 2^32.
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9E43, Imm(0xFFFFFFFF), Imm(0x11)));
  PushWord(8);
  const uint32_t sp = Sp();
  Call(kHeapFamily, img().Op(kHeapFamily, 0xC9DF4, Imm(bytes_), Imm(0xFFFFFFFC)));
  EXPECT_EQ(Sp(), sp + 4);
  // A refused range is logged once per process for each kind of access.
  EXPECT_EQ(ProcessLogCount("script heap fill"), 1);
  EXPECT_EQ(ProcessLogCount("script heap copy source"), 1);
}

TEST_F(HeapCommands, InlineTextsEndAfterTheirZeroByte) {
  struct Case {
    const char* text;
    uint32_t words;
  };
  for (const Case& c : {Case{"ab", 1}, Case{"abcd", 2}}) {
    // e.end is taken before the text is emitted, so the text's words are added to it below. With
    // the zero byte "ab" is 3 bytes, one word; "abcd" is 5 bytes, two words.
    const Emitted e = img().Op(kHeapFamily, 0xC9E99, Imm(0));
    img().String(c.text);
    Set(kResult, 9);
    EXPECT_EQ(Call(kHeapFamily, e), e.end + 4 * c.words) << c.text;
    EXPECT_EQ(Get(kResult), 0u);
    EXPECT_EQ(Get(kCompare), 0u);
  }
}

}  // namespace
}  // namespace script_test
