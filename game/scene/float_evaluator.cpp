// The float evaluator. Programs are game data, so the machine guards what a
// malformed one could do: a step that finds too few values on the stack, or
// an end with nothing on it, stops the run with the zero constant and every
// node handed back; integer division by 0 (and INT_MIN / -1) gives a defined
// result and the run goes on. Each is logged once.
#include "game/scene/float_evaluator.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cmath>

#include "game/debug/debug_print.h"
#include "game/lights/lights.h"
#include "game/maths/guest_floats.h"
#include "game/random/lcg_random.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_remainder.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/maths.h"
#include "runtime/hle/crt/power.h"

// Runs byte-coded programs on a stack of 32-bit words and leaves the result on the x87 stack. The
// entry point builds one machine per call; its loop reads a byte at a time and either runs an
// operator on the top one or two words, or first collects operand bytes and then acts on them. A
// word carries no type, so the opcode alone decides whether it is read as float or integer. The
// stack nodes come from guest calls and go back before the run returns.
GUEST_DECLARE(0001D920);  // RandomBelow(n) -> 0..n-1

using namespace game::scene::evaluator;
using maths::Fld;
using x87::Real;

namespace {

// The steps in the order of the operation table.
enum Step : int {
  kNop,
  kByteOperand,
  kWordOperand,
  kDwordOperand,
  kToInteger,
  kToFloat,
  kFloatNegate,
  kIntegerNegate,
  kRandomBit,
  kRandomFloat,
  kSine,
  kCosine,
  kTangent,
  kArcSine,
  kArcCosine,
  kArcTangent,
  kLog,
  kExp,
  kFloatAbs,
  kIntegerAbs,
  kSquareRoot,
  // Last step that works on one value: Step() compares against it to choose Unary or Binary, so
  // the order of this list also fixes operand counts.
  kNot,
  kFloatAdd,
  kFloatSub,
  kFloatMul,
  kFloatDiv,
  kFloatRemainder,
  kFloatPower,
  kFloatMin,
  kFloatMax,
  kArcTangent2,
  kIntegerAdd,
  kIntegerSub,
  kIntegerMul,
  kIntegerDiv,
  kIntegerRemainder,
  kIntegerMin,
  kIntegerMax,
  kFloatLess,
  kFloatGreater,
  kFloatLessEqual,
  kFloatGreaterEqual,
  kFloatEqual,
  kFloatNotEqual,
  kIntegerLess,
  kIntegerGreater,
  kIntegerLessEqual,
  kIntegerGreaterEqual,
  kIntegerEqual,
  kIntegerNotEqual,
  kLogicalAnd,
  kLogicalOr,
  kLogicalXor,
  kBitAnd,
  kBitOr,
  kBitXor,
  kRandomRange,
  kEnd,
};

std::atomic<uint32_t> s_shallow_reports{0}, s_division_reports{0};

// Reinterprets the bits without converting: 0x3F800000 becomes 1.0f, and Word() does the reverse.
float AsFloat(uint32_t w) {
  return std::bit_cast<float>(w);
}
uint32_t Word(float f) {
  return std::bit_cast<uint32_t>(f);
}
// Comparisons yield the integer 1, not 1.0f; a program needs kToFloat before using it in float
// arithmetic.
uint32_t Truth(bool b) {
  return b ? 1 : 0;
}

// State of one run. depth_ equals the number of nodes linked from top_; a node holds the link to
// the one below at +0 and its value at +4.
class Machine {
 public:
  Machine(X86Context& ctx, uint32_t program, uint32_t variables)
      : ctx_(ctx), cursor_(program), variables_(variables) {}

  double Run();

 private:
  void Push(uint32_t v) {
    top_ = guest::Call(ctx_, sub_00019130, {top_, v});
    ++depth_;
  }
  void Pop() {
    // Popping an empty stack does nothing, which keeps the unsigned depth_ from wrapping below 0.
    if (top_ == 0) return;
    top_ = guest::Call(ctx_, sub_00019160, {top_});
    --depth_;
  }
  void Clear() {
    while (top_ != 0) Pop();
  }
  uint32_t Top() const { return guest::Read32(top_ + 4); }
  uint32_t Next() const { return guest::Read32(guest::Read32(top_) + 4); }
  void SetTop(uint32_t v) { guest::Write32(top_ + 4, v); }
  // Pops the top and leaves `v` in the node below.
  void Replace2(uint32_t v) {
    Pop();
    SetTop(v);
  }
  Real F(uint32_t w) const { return Real(ctx_, AsFloat(w)); }
  void Report(uint32_t line, uint32_t text) {
    guest::Call(ctx_, sub_000147D0, {kReportFile, line, text});
  }
  // True when the stack holds fewer than `n` values: the run stops.
  bool TooShallow(uint32_t n) {
    if (depth_ >= n) return false;
    if (logx::FirstFew(s_shallow_reports, 1)) {
      logx::Write(logx::kError, "float evaluator: a step found too few values; result 0");
    }
    // The stop applies at every shallow step, though only the first one is logged; Run() sees the
    // flag at its next loop test.
    stopped_ = true;
    return true;
  }
  double OnX87(double v, X86Function fn) {
    x87::Push(ctx_, v);
    guest::Call(ctx_, fn);
    return x87::Pop(ctx_);
  }
  double OnX87(double x, double y, X86Function fn) {
    // x goes first, so the routine finds y in ST(0) and x in ST(1).
    x87::Push(ctx_, x);
    x87::Push(ctx_, y);
    guest::Call(ctx_, fn);
    return x87::Pop(ctx_);
  }
  bool DivisionDefined(int32_t a, int32_t b) {
    // INT_MIN / -1 is excluded because its quotient, 2147483648, does not fit in an int32_t.
    if (b != 0 && !(a == INT_MIN && b == -1)) return true;
    if (logx::FirstFew(s_division_reports, 1)) {
      logx::Write(logx::kError, "float evaluator: integer division of %d by %d", a, b);
    }
    return false;
  }

  bool Step(uint32_t opcode);  // false at the end step
  void Unary(int step);
  void Binary(int step);
  void OperandAction(uint32_t opcode);

  X86Context& ctx_;
  uint32_t cursor_, variables_;
  uint32_t top_ = 0, depth_ = 0;
  // The opcode waiting for its operand, the operand bytes still to come, and the operand gathered
  // so far.
  uint32_t opcode_ = 0, pending_ = 0, q_ = 0;
  bool stopped_ = false;
};

double Machine::Run() {
  while (!stopped_) {
    const uint32_t b = guest::Read8(cursor_++);
    if (pending_ != 0) {
      // Operands are stored high byte first: 01 then 02 gives 0x0102, or 258.
      q_ = (q_ << 8) | b;
      if (--pending_ == 0) OperandAction(opcode_);
      continue;
    }
    opcode_ = b;
    if (b == kOperandOpcode) {
      pending_ = 1;
      q_ = 0;
    } else if (b > kLastOpcode) {
      // An opcode out of range is reported and skipped; the run goes on with the next byte.
      Report(693, kOpcodeText);
    } else if (!Step(b)) {
      if (TooShallow(1)) break;
      // The value must be copied before Clear() hands its node back.
      const double result = AsFloat(Top());
      Clear();
      return result;
    }
  }
  Clear();
  return guest::ReadF32(kZero);
}

bool Machine::Step(uint32_t opcode) {
  const int step = kStepCases.Case(opcode);
  switch (step) {
    case kNop:
      return true;
    case kByteOperand:
    case kWordOperand:
    case kDwordOperand:
      pending_ = step == kByteOperand ? 1 : step == kWordOperand ? 2 : 4;
      q_ = 0;
      return true;
    case kEnd:
      return false;
    case guest::JumpTable::kUnknown:
      kStepCases.Call(ctx_, opcode, {});
      return true;
    default:
      break;
  }
  // Steps without stack operands have returned above, so what remains needs one value up to kNot
  // and two after it.
  if (step <= kNot) {
    if (!TooShallow(1)) Unary(step);
  } else if (!TooShallow(2)) {
    Binary(step);
  }
  // Also returned after a shallow stack: false is kept for the end step, and stopped_ ends the run
  // instead.
  return true;
}

// Overwrites the top value in place, so the depth stays the same. The two random steps come here
// too and therefore need a value to replace.
void Machine::Unary(int step) {
  const uint32_t w = Top();
  const int32_t i = static_cast<int32_t>(w);
  const Real x = F(w);
  // Angles in a program use their own unit: they are scaled on the way into sine, cosine and
  // tangent, and inverse results are scaled back by kAngleOut.
  const auto angle = [&] { return (x * Real(ctx_, guest::ReadF64(kAngleIn))).value(); };
  const auto scaled = [&](double v) { return (Real(ctx_, v) * Fld(ctx_, kAngleOut)).f32(); };
  uint32_t r = w;
  switch (step) {
    case kToInteger:
      r = crt::TruncateToInt(ctx_, x.value());
      break;
    case kToFloat:
      r = Word(static_cast<float>(i));
      break;
    case kFloatNegate:
      r = Word((-x).f32());
      break;
    case kIntegerNegate:
      // Unsigned negation wraps instead of overflowing: 0x80000000 stays 0x80000000, as it does in
      // kIntegerAbs.
      r = 0u - w;
      break;
    case kRandomBit:
      r = guest::Call(ctx_, sub_0001D920, {2});
      break;
    case kRandomFloat:
      r = Word(static_cast<float>(guest::CallFloat(ctx_, sub_0001D8F0)));
      break;
    case kSine:
      r = Word(static_cast<float>(std::sin(angle())));
      break;
    case kCosine:
      r = Word(static_cast<float>(std::cos(angle())));
      break;
    case kTangent:
      r = Word(static_cast<float>(std::tan(angle())));
      break;
    case kArcSine:
      r = Word(scaled(OnX87(x.value(), sub_000E3864)));
      break;
    case kArcCosine:
      r = Word(scaled(OnX87(x.value(), sub_000E3798)));
      break;
    case kArcTangent:
      r = Word(scaled(std::atan(x.value())));
      break;
    case kLog:
      r = Word(static_cast<float>(std::log(x.value())));
      break;
    case kExp:
      r = Word(static_cast<float>(std::exp(x.value())));
      break;
    case kFloatAbs:
      r = x < Fld(ctx_, kZero) ? Word((-x).f32()) : w;
      break;
    case kIntegerAbs:
      r = i < 0 ? 0u - w : w;
      break;
    case kSquareRoot:
      r = Word(Sqrt(x).f32());
      break;
    case kNot:
      // Tests the raw word, so 0.0f gives 1 but -0.0f, whose sign bit is set, gives 0.
      r = Truth(w == 0);
      break;
  }
  SetTop(r);
}

void Machine::Binary(int step) {
  // The right operand is on top: pushing 7 and then 2 makes a = 7 and b = 2, and subtracting gives
  // 5.
  const uint32_t bw = Top(), aw = Next();
  const int32_t a = static_cast<int32_t>(aw), b = static_cast<int32_t>(bw);
  const Real x = F(aw), y = F(bw);
  uint32_t r = 0;
  switch (step) {
    case kFloatAdd:
      r = Word((x + y).f32());
      break;
    case kFloatSub:
      r = Word((x - y).f32());
      break;
    case kFloatMul:
      r = Word((x * y).f32());
      break;
    case kFloatDiv:
      r = Word((x / y).f32());
      break;
    case kFloatRemainder:
      r = Word(static_cast<float>(OnX87(x.value(), y.value(), sub_000E3496)));
      break;
    case kFloatPower:
      r = Word(static_cast<float>(OnX87(x.value(), y.value(), sub_000E3584)));
      break;
    case kFloatMin:
      // Picks one of the original words, so no rounding occurs; on a tie the lower one stays.
      r = x > y ? bw : aw;
      break;
    case kFloatMax:
      r = x < y ? bw : aw;
      break;
    case kArcTangent2: {
      // The lower value is y and the top value is x; the callee's angle is unscaled, so it is
      // converted here.
      const double t = guest::CallFloat(ctx_, sub_00012260, {aw, bw});
      r = Word((Real(ctx_, t) * Fld(ctx_, kAngleOut)).f32());
      break;
    }
    case kIntegerAdd:
      r = aw + bw;
      break;
    case kIntegerSub:
      r = aw - bw;
      break;
    case kIntegerMul:
      r = aw * bw;
      break;
    case kIntegerDiv:
      // Division by 0 gives 0, and INT_MIN / -1 gives INT_MIN back; the remainder is 0 in both
      // cases.
      r = DivisionDefined(a, b) ? static_cast<uint32_t>(a / b) : (b == 0 ? 0 : aw);
      break;
    case kIntegerRemainder:
      r = DivisionDefined(a, b) ? static_cast<uint32_t>(a % b) : 0;
      break;
    case kIntegerMin:
      r = b < a ? bw : aw;
      break;
    case kIntegerMax:
      r = a < b ? bw : aw;
      break;
    case kFloatLess:
      r = Truth(x < y);
      break;
    case kFloatGreater:
      r = Truth(x > y);
      break;
    case kFloatLessEqual:
      r = Truth(x <= y);
      break;
    case kFloatGreaterEqual:
      r = Truth(x >= y);
      break;
    case kFloatEqual:
      r = Truth(x == y);
      break;
    case kFloatNotEqual:
      r = Truth(!(x == y));
      break;
    case kIntegerLess:
      r = Truth(a < b);
      break;
    case kIntegerGreater:
      r = Truth(a > b);
      break;
    case kIntegerLessEqual:
      r = Truth(a <= b);
      break;
    case kIntegerGreaterEqual:
      r = Truth(a >= b);
      break;
    case kIntegerEqual:
      r = Truth(a == b);
      break;
    case kIntegerNotEqual:
      r = Truth(a != b);
      break;
    case kLogicalAnd:
      r = Truth(aw != 0 && bw != 0);
      break;
    case kLogicalOr:
      r = Truth(aw != 0 || bw != 0);
      break;
    case kLogicalXor:
      r = Truth((aw != 0) != (bw != 0));
      break;
    case kBitAnd:
      r = aw & bw;
      break;
    case kBitOr:
      r = aw | bw;
      break;
    case kBitXor:
      r = aw ^ bw;
      break;
    case kRandomRange:
      // Both ends are included: 3 and 7 ask for a number below 5, giving 3 to 7.
      r = aw + guest::Call(ctx_, sub_0001D920, {bw - aw + 1});
      break;
  }
  Replace2(r);
}

// Called by Run() once the last operand byte is in, so q_ is complete here.
void Machine::OperandAction(uint32_t opcode) {
  // The byte table starts at opcode 2; a smaller opcode would wrap the index below.
  if (opcode < 2) {
    Report(326, kOperandText);
    return;
  }
  const uint32_t entry = guest::ByteTableEntry(kOperandBytes, opcode - 2);
  switch (kActionCases.Case(entry)) {
    case kVariable:
      // Variables are four-byte words by index: q_ = 3 reads at variables_ + 12.
      Push(guest::Read32(variables_ + 4 * q_));
      break;
    case kDrop:
      // A count above the depth just empties the stack.
      for (uint32_t i = 0; i < q_; ++i) Pop();
      break;
    case kPick: {
      // Copies the value q_ places below the top, 0 being the top itself, so q_ must be less than
      // the depth. Otherwise nothing is pushed and the run continues.
      if (depth_ <= q_) {
        Report(299, kOpcodeText);
        break;
      }
      uint32_t node = top_;
      for (uint32_t i = 0; i < q_; ++i) node = guest::Read32(node);
      Push(guest::Read32(node + 4));
      break;
    }
    case kBranchIfTrue: {
      if (TooShallow(1)) break;
      const uint32_t w = Top();
      // The condition is consumed whether or not the branch is taken.
      Pop();
      if (w != 0) cursor_ += q_;
      break;
    }
    case kBranch:
      // The cursor is already past the operand, so the offset counts from the next opcode: with
      // the operand ending at 102, an offset of 4 continues at 107. One- and two-byte operands are
      // not sign-extended and only jump forward.
      cursor_ += q_;
      break;
    case kPushOperand:
      // Pushed as raw bits; a single byte 0x80 becomes 128, not -128.
      Push(q_);
      break;
    case kBadWidth:
      Report(323, kWidthText);
      Report(326, kOperandText);
      break;
    case kNoOperand:
      Report(326, kOperandText);
      break;
    default:
      kActionCases.Call(ctx_, entry, {});
      break;
  }
}

}  // namespace

GUEST_FUNCTION(000122A0) {
  const uint32_t program = guest::Arg(ctx, 0);
  // A null program gives the zero constant without starting a machine.
  double result = guest::ReadF32(kZero);
  if (program != 0) result = Machine(ctx, program, guest::Arg(ctx, 1)).Run();
  x87::Push(ctx, result);
  guest::Return(ctx);
}

GUEST_FUNCTION(00012260) {
  const float y = guest::ArgF32(ctx, 0), x = guest::ArgF32(ctx, 1);
  const float zero = guest::ReadF32(kZero);
  double r;
  // On the vertical axis the angle comes from two constants; y equal to zero takes kAboveAngle, so
  // the origin has a fixed result too.
  if (x == zero) {
    r = guest::ReadF32(y < zero ? kBelowAngle : kAboveAngle);
  } else {
    r = std::atan2(static_cast<double>(y), static_cast<double>(x));
  }
  x87::Push(ctx, r);
  guest::Return(ctx);
}
