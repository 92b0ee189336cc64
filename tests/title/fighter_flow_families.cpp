#include "tests/title/fighter_flow_families.h"

#include <bit>
#include <iterator>

#include "tests/title/script_tables.h"

namespace title {

namespace {

using scriptbuild::Imm;
using scriptbuild::kFlowFamily;
using scriptbuild::kMoveFamily;
using scriptbuild::kWordFamily;
using scriptbuild::Label;
using scriptbuild::Operand;
using scriptbuild::R;
using scriptbuild::ScriptImage;

// The flow family's bodies with an inline target, its returns, its loop
// and its switches.
constexpr uint32_t kCall = 0xC7F40, kJumpTo = 0xC7F54, kReturn = 0xC7FD3;
constexpr uint32_t kLoopSetUp = 0xC80A1, kLoopEnd = 0xC80D7, kCountedLoop = 0xC7F15;
constexpr uint32_t kSwitchJump = 0xC80FE, kSwitchCall = 0xC8145;
// Thread starts and stops, by a number in the instruction or operand B.
constexpr uint32_t kStartThread = 0xC7CCB, kStartThreadB = 0xC7D62, kStopThread = 0xC7E0A,
                   kStopThreadB = 0xC7E2D;
// The character program's one thread.
constexpr uint16_t kOwnThread = 1;
// Each condition on r21 with a value that meets it and one that does not,
// and the jump, call and return that test it.
struct Condition {
  int32_t meets, fails;
  uint32_t jump, call, ret;
};
constexpr Condition kConditions[] = {
    {0, 1, 0xC7EBD, 0xC7F6A, 0xC7FE7},   // = 0
    {-2, 0, 0xC7ED4, 0xC7F7B, 0xC8006},  // != 0
    {3, 0, 0xC7EE1, 0xC7F8C, 0xC8025},   // > 0
    {0, 4, 0xC7EEE, 0xC7F9D, 0xC8082},   // <= 0
    {-5, 0, 0xC7EFB, 0xC7FAE, 0xC8063},  // < 0
    {0, -6, 0xC7F08, 0xC7FBF, 0xC8044},  // >= 0
};

// The integer vector family.
constexpr uint32_t kIntVectorFamily = 0xC8CD0, kIntDebugText = 0xC8CF8, kIntToFloats = 0xC8D4D,
                   kIntColumnCopy = 0xC8DA6, kIntSum = 0xC8DFF, kIntDifference = 0xC8E76,
                   kIntPush = 0xC8EEF, kIntPop = 0xC8F56;
// The heap, word, move and float bodies around them.
constexpr uint32_t kHeapFamily = 0xC9CA0, kHeapTake = 0xC9CC2, kHeapFree = 0xC9DB6;
constexpr uint32_t kSubtract = 0xC8539, kPushValue = 0xC832A;
constexpr uint32_t kFloatFamily = 0xC7590, kToInteger = 0xC760A;
// The float vectors' bodies that move four words through the stack, divide
// by a vector on the stack itself, pop a vector and clamp one.
constexpr uint32_t kVectorFamily = 0xC8FE0, kPushFour = 0xC968E, kPopFour = 0xC970B,
                   kDivideByStack = 0xC91E8, kPopVector = 0xC933E, kClamp = 0xC95B1;

// The block: three vectors in a column's rows (16 bytes apart), the column
// copied after them, and that copy as floats one word on; then four floats,
// their copy, four ones and a vector to pop into.
constexpr uint32_t kBlockSize = 160, kFirst = 0, kSecond = 16, kThird = 32, kColumn = 48,
                   kFloats = 52, kFour = 96, kFourCopy = 112, kOnes = 128, kPopped = 144;
constexpr float kFourRest[] = {2.0f, 4.0f, 8.0f}, kClampHigh = 1000.0f;
constexpr uint32_t kY = 4, kZ = 8, kRow = 16;
constexpr int32_t kFirstY = 3, kFirstZ = 5;
// What any wrong answer adds to the count.
constexpr int32_t kWrong = 1000;

void Poison(ScriptImage& img, const Operand& count) {
  img.Op(kWordFamily, kAdd, count, Imm(static_cast<uint32_t>(kWrong)));
}

void FlowJump(ScriptImage& img, uint32_t body, Label target) {
  img.Op(kFlowFamily, body);
  img.Target(target);
}

void SetTest(ScriptImage& img, int32_t value) {
  img.Op(kWordFamily, kAssign, R(kTestRegister), Imm(static_cast<uint32_t>(value)));
}

// count := the count in `held`, carried through the integer vectors.
void ThroughIntegerVectors(ScriptImage& img, const Operand& held, const Operand& count) {
  const Operand block = R(16);
  img.Op(kHeapFamily, kHeapTake, Imm(kBlockSize));
  img.Op(kWordFamily, kAssign, block, R(kResultRegister));
  // first := (held, 3, 5); second := first through the script stack.
  img.Op(kWordFamily, kAssign, At(block, kFirst), held);
  img.Op(kWordFamily, kAssign, At(block, kFirst + kY), Imm(kFirstY));
  img.Op(kWordFamily, kAssign, At(block, kFirst + kZ), Imm(kFirstZ));
  img.Op(kIntVectorFamily, kIntPush, At(block, kFirst));
  img.Op(kIntVectorFamily, kIntPop, At(block, kSecond));
  // third := second + first, then third - first: the first again.
  img.Op(kMoveFamily, kPushValue, block);
  img.Op(kIntVectorFamily, kIntSum, At(block, kThird), At(block, kSecond));
  img.Op(kMoveFamily, kPushValue, block);
  img.Op(kIntVectorFamily, kIntDifference, At(block, kThird), At(block, kThird));
  img.Op(kIntVectorFamily, kIntDebugText, At(block, kThird));
  // The column of the three x's, copied and made floats; the last of them
  // back to an integer (below), with the third's y and z added and taken
  // off.
  img.Op(kIntVectorFamily, kIntColumnCopy, At(block, kColumn), At(block, kFirst));
  img.Op(kIntVectorFamily, kIntToFloats, At(block, kFloats), At(block, kColumn));
  // The last of them, beside three more floats, pushed and popped as four
  // (whole numbers: unchanged), divided by ones and clamped to 0..1000.
  img.Op(kWordFamily, kAssign, At(block, kFour), At(block, kFloats + 2 * kRow));
  for (uint32_t i = 0; i < 3; ++i)
    img.Op(kWordFamily, kAssign, At(block, kFour + 4 * (i + 1)),
           Imm(std::bit_cast<uint32_t>(kFourRest[i])));
  for (uint32_t i = 0; i < 4; ++i)
    img.Op(kWordFamily, kAssign, At(block, kOnes + 4 * i), Imm(std::bit_cast<uint32_t>(1.0f)));
  img.Op(kVectorFamily, kPushFour, At(block, kFour));
  img.Op(kVectorFamily, kPopFour, At(block, kFourCopy));
  // The division takes its divisor from the stack's top three words and
  // drops one; the other two and a third go as a popped vector.
  img.Op(kVectorFamily, kPushFour, At(block, kOnes));
  img.Op(kVectorFamily, kDivideByStack, At(block, kFourCopy), At(block, kFourCopy));
  img.Op(kVectorFamily, kPopVector, At(block, kPopped));
  PushWord(img, std::bit_cast<uint32_t>(kClampHigh));
  img.Op(kVectorFamily, kClamp, At(block, kFourCopy), Imm(std::bit_cast<uint32_t>(0.0f)));
  img.Op(kFloatFamily, kToInteger, count, At(block, kFourCopy));
  img.Op(kWordFamily, kAdd, count, At(block, kThird + kY));
  img.Op(kWordFamily, kAdd, count, At(block, kThird + kZ));
  img.Op(kWordFamily, kAdd, count, Imm(static_cast<uint32_t>(-(kFirstY + kFirstZ))));
  img.Op(kHeapFamily, kHeapFree, block);
}

}  // namespace

void HoldThroughFlowFamilies(ScriptImage& img, const Operand& held) {
  const Operand count = R(17), sum = R(18), loop = R(20);
  // The thread starts itself again just past each start, which resets its
  // stack (empty at the top of its frame, where this runs) and goes on at
  // once; a stop that names the thread itself does not stop it.
  const Label restarted = img.NewLabel(), started_again = img.NewLabel();
  img.Imm16(kFlowFamily, kStartThread, kOwnThread);
  img.Target(restarted);
  img.Bind(restarted);
  img.Op(kFlowFamily, kStartThreadB, Imm(kOwnThread));
  img.Target(started_again);
  img.Bind(started_again);
  img.Imm16(kFlowFamily, kStopThread, kOwnThread);
  img.Op(kFlowFamily, kStopThreadB, Imm(kOwnThread));
  ThroughIntegerVectors(img, held, count);

  // The subroutines, jumped over.
  const Label start = img.NewLabel(), wrong = img.NewLabel(), done = img.NewLabel();
  FlowJump(img, kJumpTo, start);
  // Doubles the sum.
  const Label twice = img.Here();
  img.Op(kWordFamily, kAdd, sum, sum);
  img.Op(kFlowFamily, kReturn);
  // Adds one to the sum.
  const Label one_more = img.Here();
  img.Op(kWordFamily, kAdd, sum, Imm(1));
  img.Op(kFlowFamily, kReturn);
  // Per condition: its return is not taken on a value that fails it, and
  // is on one that meets it.
  Label returns[std::size(kConditions)];
  for (size_t i = 0; i < std::size(kConditions); ++i) {
    returns[i] = img.Here();
    SetTest(img, kConditions[i].fails);
    img.Op(kFlowFamily, kConditions[i].ret);
    SetTest(img, kConditions[i].meets);
    img.Op(kFlowFamily, kConditions[i].ret);
    Poison(img, sum);
    img.Op(kFlowFamily, kReturn);
  }
  img.Bind(start);

  // sum := count, doubled by a call; then count taken off: count.
  img.Op(kWordFamily, kAssign, sum, count);
  FlowJump(img, kCall, twice);
  img.Op(kWordFamily, kSubtract, sum, count);
  // A loop of two passes: the word after its set-up runs once (sum +=
  // count), the body twice (sum += count); a counted loop then takes the
  // count off twice.
  img.Op(kFlowFamily, kLoopSetUp, Imm(2));
  img.Op(kWordFamily, kAdd, sum, count);  // two plain registers: one word
  img.Op(kWordFamily, kAdd, sum, count);
  img.Op(kFlowFamily, kLoopEnd);
  img.Op(kWordFamily, kAssign, loop, Imm(2));
  const Label take_off = img.Here();
  img.Op(kWordFamily, kSubtract, sum, count);
  FlowJump(img, kCountedLoop, take_off);
  img.Op(kWordFamily, kSubtract, sum, count);

  // Every conditional jump: not taken on a failing value, taken on a
  // meeting one (past a wrong answer); every conditional call: one pass
  // each way, adding one when taken; every conditional return.
  for (const Condition& c : kConditions) {
    SetTest(img, c.fails);
    FlowJump(img, c.jump, wrong);
    const Label past = img.NewLabel();
    SetTest(img, c.meets);
    FlowJump(img, c.jump, past);
    Poison(img, sum);
    img.Bind(past);
    SetTest(img, c.fails);
    FlowJump(img, c.call, one_more);
    SetTest(img, c.meets);
    FlowJump(img, c.call, one_more);
  }
  for (const Label& r : returns) FlowJump(img, kCall, r);
  img.Op(kWordFamily, kAdd, sum,
         Imm(static_cast<uint32_t>(-static_cast<int32_t>(std::size(kConditions)))));

  // A switch jump to its second entry; one past its table goes on after
  // it; a switch call of its first entry adds one, an empty entry calls
  // nothing.
  const Label switched = img.NewLabel();
  img.Op(kFlowFamily, kSwitchJump, Imm(1));
  img.SwitchTable({wrong, switched, wrong});
  img.Bind(switched);
  img.Op(kFlowFamily, kSwitchJump, Imm(3));
  img.SwitchTable({wrong, wrong, wrong});
  img.Op(kFlowFamily, kSwitchCall, Imm(0));
  img.SwitchTable({one_more, scriptbuild::kNoTarget});
  img.Op(kFlowFamily, kSwitchCall, Imm(1));
  img.SwitchTable({one_more, scriptbuild::kNoTarget});
  img.Op(kWordFamily, kAdd, sum, Imm(static_cast<uint32_t>(-1)));
  FlowJump(img, kJumpTo, done);

  img.Bind(wrong);
  Poison(img, sum);
  img.Bind(done);
  img.Op(kWordFamily, kAssign, held, sum);
}

}  // namespace title
