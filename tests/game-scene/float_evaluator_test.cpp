// The float evaluator over synthetic dispatch tables (opcode n runs the n-th
// step, in the order of the operation table), link nodes from a counting
// fake pool, and the real reports, random numbers and run-time library.
#include "game/scene/float_evaluator.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/debug/debug_print.h"
#include "game/lights/lights.h"
#include "game/random/lcg_random.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/harness/stand_ins.h"

namespace {

namespace ev = game::scene::evaluator;
using testing::HasSubstr;

// Opcodes of the synthetic tables: 0..57 are the steps in table order.
enum : uint8_t {
  kNop = 0,
  kByte = 1,
  kToFloat = 5,
  kSine = 10,
  kFloatAbs = 18,
  kFloatAdd = 22,
  kFloatSub = 23,
  kFloatDiv = 25,
  kFloatRemainder = 26,
  kFloatPower = 27,
  kFloatMin = 28,
  kFloatMax = 29,
  kArcTangent2 = 30,
  kIntegerAdd = 31,
  kIntegerDiv = 34,
  kIntegerRemainder = 35,
  kFloatLess = 38,
  kFloatNotEqual = 43,
  kLogicalXor = 52,
  kRandomRange = 56,
  kEnd = 57,
  // Operand instructions, bound in SetUp over opcodes the tests leave alone.
  kPushB = 58,
  kPushD = 59,
  kVariableB = 60,
  kDropB = 11,
  kPickB = 12,
  kBranchIfTrueB = 13,
  kBranchD = 14,
  kBadWidthB = 15,
  kUnknownStep = 16,
};
constexpr auto& kStepAddresses = ev::kStepBodies;
constexpr auto& kActionAddresses = ev::kActionBodies;
using ev::kVariable, ev::kDrop, ev::kPick, ev::kBranchIfTrue, ev::kBranch, ev::kPushOperand,
    ev::kBadWidth, ev::kNoOperand;
// An address placed in the step table that is not among the known step bodies.
constexpr uint32_t kForeignStep = 0x13F200;

// Bookkeeping of the fake node pool: live counts nodes now handed out, taken counts allocations
// and never goes down, and free holds returned nodes for reuse, last one first.
struct Pool {
  uint32_t next_free = 0, live = 0, taken = 0;
  std::vector<uint32_t> free;
};
Pool& Nodes() {
  static Pool s_pool;
  return s_pool;
}
int& ForeignCalls() {
  static int s_calls = 0;
  return s_calls;
}

// Stack values are untyped 32-bit words, so floats are passed and compared by their bits: W(1.0f)
// is 0x3F800000.
uint32_t W(float f) {
  return std::bit_cast<uint32_t>(f);
}

class FloatEvaluator : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    // Only next_free gets a value; the counters start at 0. Nodes are carved from a part of the
    // scratch area above the program and the variables, so they do not overlap either.
    Nodes() = Pool{Scratch() + 0xA0000};
    ForeignCalls() = 0;
    // Hands out an 8-byte node with the two arguments in its words, taking a returned node before
    // carving a new one.
    harness::StandIn(0x19130, [](X86Context& ctx, uint8_t*) {
      Pool& p = Nodes();
      uint32_t node = p.next_free;
      if (!p.free.empty()) {
        node = p.free.back();
        p.free.pop_back();
      } else {
        p.next_free += 8;
      }
      guest::Write32(node, guest::Arg(ctx, 0));
      guest::Write32(node + 4, guest::Arg(ctx, 1));
      ++p.live;
      ++p.taken;
      ctx.eax = node;
      guest::Return(ctx);
    });
    // Returns the node's first word, the one given as first argument when it was taken, and puts
    // the node up for reuse.
    harness::StandIn(0x19160, [](X86Context& ctx, uint8_t*) {
      const uint32_t node = guest::Arg(ctx, 0);
      ctx.eax = guest::Read32(node);
      Nodes().free.push_back(node);
      --Nodes().live;
      guest::Return(ctx);
    });
    RegisterGuest(kForeignStep, [](X86Context& ctx, uint8_t*) {
      ++ForeignCalls();
      guest::Return(ctx);
    });
    // Opcodes from 58 up get the step of opcode 1 as a filler. The Bind calls must come after
    // these loops, which would otherwise overwrite them.
    for (uint32_t op = 0; op <= ev::kLastOpcode; ++op) {
      WriteTable(ev::kStepTable + 4 * op, {op < 58 ? kStepAddresses[op] : kStepAddresses[1]});
    }
    for (uint32_t i = 0; i < 8; ++i) WriteTable(ev::kOperandTable + 4 * i, {kActionAddresses[i]});
    // The operand bytes start at opcode 2, so 254 of them cover opcodes 2 to 255, and opcode 1 has
    // no byte of its own.
    for (uint32_t i = 0; i < 254; ++i) guest::Write8(ev::kOperandBytes + i, kNoOperand);
    Bind(kPushB, 1, kPushOperand);
    Bind(kPushD, 3, kPushOperand);
    Bind(kVariableB, 1, kVariable);
    Bind(kDropB, 1, kDrop);
    Bind(kPickB, 1, kPick);
    Bind(kBranchIfTrueB, 1, kBranchIfTrue);
    Bind(kBranchD, 3, kBranch);
    Bind(kBadWidthB, 1, kBadWidth);
    WriteTable(ev::kStepTable + 4 * kUnknownStep, {kForeignStep});
    WriteFloats(ev::kZero, {0.0f});
    WriteFloats(ev::kAngleOut, {1.0f});
    guest::WriteF64(ev::kAngleIn, std::numbers::pi / 180);
    WriteFloats(ev::kBelowAngle, {-1.5f, 1.5f});  // and kAboveAngle
    WriteString(ev::kReportFile, "expression.cpp");
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    program_ = Scratch() + 0x80000;
    // The selector receives the address of a word 16 bytes below the program, where writing
    // instructions cannot change it.
    guest::Write32(random_numbers::kSeedSelector, program_ - 16);
    guest::Write32(program_ - 16, 12345);
  }
  void TearDown() override {
    // Checked after each test, so runs that end early on a shallow stack or a failed pick must
    // return their nodes too.
    EXPECT_EQ(Nodes().live, 0u) << "every stack node goes back to the pool";
    EngineArenaTest::TearDown();
  }
  // Opcode `op` takes an operand through the width step `width_step` and
  // completes with operand action `action`.
  static void Bind(uint8_t op, uint32_t width_step, uint8_t action) {
    // Width step 1 takes a one-byte operand and step 3 a four-byte one. The action goes to index
    // op - 2, so op must be at least 2: opcode 58 uses byte 56.
    WriteTable(ev::kStepTable + 4 * op, {kStepAddresses[width_step]});
    guest::Write8(ev::kOperandBytes + op - 2, action);
  }
  // Encodes a four-byte operand with the most significant byte first: the value 7 becomes op, 0,
  // 0, 0, 7.
  static std::vector<uint8_t> D(uint8_t op, uint32_t v) {
    return {op, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  }
  // Runs the concatenated instructions; returns the result's 32-bit word.
  uint32_t Run(std::initializer_list<std::vector<uint8_t>> code, uint32_t variables = 0) {
    uint32_t at = program_;
    for (const auto& part : code) {
      for (uint8_t b : part) guest::Write8(at++, b);
    }
    // An integer result comes back as the float with the same bits. The word 40, for example, is a
    // tiny denormal that a double holds exactly, so narrowing restores the word.
    return W(static_cast<float>(CallFloat(sub_000122A0, {program_, variables, 0})));
  }

  uint32_t program_ = 0;
};

TEST_F(FloatEvaluator, OperationsTakeTheirOperandsInOrder) {
  const uint32_t nan = W(std::numeric_limits<float>::quiet_NaN());
  struct Case {
    const char* name;
    uint32_t a, b;
    uint8_t op;
    uint32_t result;
  };
  // The first operand is pushed first and lies below the second, so the subtraction is 5 - 2.
  // Integer division truncates towards zero: -7 / 2 gives -3 and leaves -1, with the sign of the
  // dividend.
  const Case cases[] = {
      {"float subtract", W(5), W(2), kFloatSub, W(3)},
      {"float divide", W(1), W(4), kFloatDiv, W(0.25f)},
      {"float remainder", W(7.5f), W(2), kFloatRemainder, W(1.5f)},
      {"float power", W(2), W(10), kFloatPower, W(1024)},
      {"integer remainder 7 % -2", 7, static_cast<uint32_t>(-2), kIntegerRemainder, 1},
      {"integer remainder -7 % 2", static_cast<uint32_t>(-7), 2, kIntegerRemainder,
       static_cast<uint32_t>(-1)},
      {"integer divide -7 / 2", static_cast<uint32_t>(-7), 2, kIntegerDiv,
       static_cast<uint32_t>(-3)},
      {"max with NaN below", nan, W(1), kFloatMax, nan},
      {"min with NaN below", nan, W(1), kFloatMin, nan},
      {"min of ordered", W(3), W(1), kFloatMin, W(1)},
      {"less with NaN", nan, W(1), kFloatLess, 0},
      {"not equal with NaN", nan, nan, kFloatNotEqual, 1},
      {"exclusive or", 0x80000000, 0, kLogicalXor, 1},
      {"random in range, lo = hi", 5, 5, kRandomRange, 5},
      {"arc tangent of two", W(1), W(1), kArcTangent2, W(static_cast<float>(std::atan2(1, 1)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({D(kPushD, c.a), D(kPushD, c.b), {c.op, kEnd}}), c.result);
  }
}

TEST_F(FloatEvaluator, ComputesAMixedExpression) {
  EXPECT_EQ(Run({{kPushB, 3, kToFloat}, D(kPushD, W(1.0f)), {kFloatAdd, kEnd}}), W(4.0f));
  EXPECT_EQ(Run({D(kPushD, W(-2.5f)), {kFloatAbs, kEnd}}), W(2.5f));
  // The sine takes degrees: 90 times the pi / 180 set in SetUp is a quarter turn.
  EXPECT_EQ(Run({{kPushB, 90, kToFloat, kSine, kEnd}}), W(1.0f));
  const uint32_t variables = Scratch() + 0x70000;
  WriteTable(variables, {10, 20, 30});
  // Variables are addressed by word index, so 2 and 0 fetch 30 and 10.
  EXPECT_EQ(Run({{kVariableB, 2, kVariableB, 0, kIntegerAdd, kEnd}}, variables), 40u);
  // Opcode 255 carries a one-byte operand of its own.
  guest::Write8(ev::kOperandBytes + 253, kPushOperand);
  EXPECT_EQ(Run({{0xFF, 9, kEnd}}), 9u);
}

TEST_F(FloatEvaluator, BranchesSkipOnAnyNonZeroWord) {
  struct Case {
    uint32_t tested, result;
  };
  // -0.0 is the word 0x80000000: true.
  for (const Case c : {Case{0x80000000, 7}, Case{1, 7}, Case{0, 9}}) {
    SCOPED_TRACE(c.tested);
    // The branch distance counts from the next instruction. Skipping 6 passes the five-byte push
    // of 9 and its kEnd, landing on the push of 7.
    EXPECT_EQ(
        Run({D(kPushD, c.tested), {kBranchIfTrueB, 6}, D(kPushD, 9), {kEnd}, D(kPushD, 7), {kEnd}}),
        c.result);
  }
  // A four-byte operand branches backwards: count 3 down to 0.
  EXPECT_EQ(Run({{kPushB, 3, kPushB, 1, 32, kPickB, 0},      // 2: n - 1, copied to test
                 {kBranchIfTrueB, 1, kEnd},                  // 7: on to 10 while non-zero
                 D(kBranchD, static_cast<uint32_t>(-13))}),  // 10: from 15 back to 2
            0u);
  // Drops pop what there is.
  EXPECT_EQ(Run({{kPushB, 1, kPushB, 2, kDropB, 1, kEnd}}), 1u);
  // Asking to drop three values with one on the stack removes that one and goes on; the later push
  // gives the result.
  EXPECT_EQ(Run({{kPushB, 1, kDropB, 3, kPushB, 4, kEnd}}), 4u);
}

TEST_F(FloatEvaluator, PicksReachDownToTheBottomOnly) {
  // Pick 0 copies the top and pick 1 the value below it. With two values, pick 2 reaches past the
  // bottom: it is reported and the top stays 2.
  EXPECT_EQ(Run({{kPushB, 1, kPushB, 2, kPickB, 0, kEnd}}), 2u);
  EXPECT_EQ(Run({{kPushB, 1, kPushB, 2, kPickB, 1, kEnd}}), 1u);
  const uint32_t taken = Nodes().taken;
  EXPECT_EQ(Run({{kPushB, 1, kPushB, 2, kPickB, 2, kEnd}}), 2u);
  EXPECT_EQ(Nodes().taken - taken, 2u);  // nothing pushed for the failed pick
  EXPECT_THAT(harness::LogText(), HasSubstr("expression.cpp(299)"));
}

TEST_F(FloatEvaluator, ReportsStrayOpcodesAndGoesOn) {
  // Opcode 61 has no operand action. After the report the kEnd behind it still runs, with the 4
  // untouched.
  EXPECT_EQ(Run({{kPushB, 4, 61, kEnd}}), 4u);
  EXPECT_THAT(harness::LogText(), HasSubstr("expression.cpp(693)"));
  EXPECT_EQ(Run({{kByte, 0, kPushB, 5, kEnd}}), 5u);  // opcode 1 has no operand action
  EXPECT_THAT(harness::LogText(), HasSubstr("expression.cpp(326)"));
  EXPECT_EQ(Run({{kBadWidthB, 0, kPushB, 6, kEnd}}), 6u);
  EXPECT_THAT(harness::LogText(), HasSubstr("expression.cpp(323)"));
  // A step address outside the known bodies is called as a guest function, and the run continues
  // after it returns.
  EXPECT_EQ(Run({{kPushB, 8, kUnknownStep, kEnd}}), 8u);
  EXPECT_EQ(ForeignCalls(), 1);
}

TEST_F(FloatEvaluator, ANullProgramReturnsTheConstantWithoutTheStack) {
  // A value other than 0 shows that the result is read from the image.
  WriteFloats(ev::kZero, {0.75f});
  EXPECT_EQ(CallFloat(sub_000122A0, {0, 0, 0}), 0.75);
  EXPECT_EQ(Nodes().taken, 0u);
}

TEST_F(FloatEvaluator, AShallowStackEndsTheRunWithZero) {
  WriteFloats(ev::kZero, {0.5f});
  // The first add leaves one value, too few for the second. The run stops there, so the push of 9
  // is never reached and the constant is returned.
  EXPECT_EQ(Run({{kPushB, 1, kPushB, 2, kFloatAdd, kFloatAdd, kPushB, 9, kEnd}}), W(0.5f));
  EXPECT_EQ(Run({{kEnd}}), W(0.5f));
  EXPECT_EQ(Run({{kBranchIfTrueB, 0, kPushB, 3, kEnd}}), W(0.5f));
  const std::string log = harness::LogText();
  // The three runs above each lack a value, yet the message may appear in the log a single time.
  const auto first = log.find("too few values");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("too few values", first + 1), std::string::npos) << "logged once";
}

TEST_F(FloatEvaluator, IntegerDivisionWithoutAQuotientGoesOnDefined) {
  const uint32_t int_min = 0x80000000, minus_one = 0xFFFFFFFF;
  struct Case {
    uint32_t a, b;
    uint8_t op;
    uint32_t result;
  };
  // Adding 5 afterwards shows that the program went on with a defined word: 0 for division or
  // remainder by zero, and for the minimum divided by -1 the minimum itself with remainder 0.
  for (const Case c : {Case{7, 0, kIntegerDiv, 5}, Case{7, 0, kIntegerRemainder, 5},
                       Case{int_min, minus_one, kIntegerDiv, int_min + 5},
                       Case{int_min, minus_one, kIntegerRemainder, 5}}) {
    EXPECT_EQ(Run({D(kPushD, c.a), D(kPushD, c.b), {c.op, kPushB, 5, kIntegerAdd, kEnd}}),
              c.result);
  }
  EXPECT_THAT(harness::LogText(), HasSubstr("integer division of 7 by 0"));
}

TEST_F(FloatEvaluator, ArcTangentOfTwoTakesTheConstantsOnTheYAxis) {
  WriteFloats(ev::kZero, {0.0f});
  struct Case {
    float y, x;
    double result;
  };
  // With x = 0 the result comes from the image: -1.5 for negative y, 1.5 for positive or zero y.
  // These differ from the true quarter turn of about 1.571, so a computed angle would be noticed.
  for (const Case c :
       {Case{-2, 0, -1.5}, Case{2, 0, 1.5}, Case{0, 0, 1.5}, Case{1, -1, std::atan2(1.0, -1.0)}}) {
    EXPECT_EQ(CallFloat(__imp__sub_00012260, {W(c.y), W(c.x)}), c.result);
  }
}

}  // namespace
