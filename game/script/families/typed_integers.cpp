// The typed integer commands on bytes (sub_000C6040), 16-bit words
// (sub_000C6750), 32-bit words (sub_000C5990) and 64-bit words
// (sub_000C6E90): moves, tests, arithmetic, shifts, bit operations, compare,
// conversion to a float, debug text and (below 64 bits) clamp and random.
// Every command wraps in the operand's width; the result also goes to r21,
// sign-extended, where the branch commands test it. Nothing ends the
// thread's turn.
//
// The four families share one command set; each routine has its own bodies,
// so a width lists the body of each command and the family finds the
// command by the body its table names.
//
// A divide by zero gives 0, and INT_MIN / -1 gives INT_MIN, each logged once
// per family: the game never divides by zero, and a script that does should
// not stop the game.
#include <cstdint>
#include <mutex>
#include <set>

#include "game/random/lcg_random.h"
#include "game/script/family.h"
#include "game/text_menu/text_menu.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/int64.h"

using namespace game::script;

namespace {

// One format address serves every width. NarrowBody passes the value twice as single words,
// WideBody passes its low and high halves twice.
constexpr uint32_t kFormat = 0x14A1A8;

// Width-independent commands. The numeric values index nothing: the lists below tie them to body
// addresses, so the order here is free.
enum Cmd {
  kText,
  kToFloat,
  kMove,
  kTest,
  kClearBits,
  kIncrement,
  kDecrement,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kShiftLeft,
  kShiftRight,
  kAnd,
  kOr,
  kXor,
  kNot,
  kDifference,
  kNegate,
  kWiden,
  kClamp,
  kRandom,
  // Steps past operands A and B and changes neither memory nor r21.
  kOperandsOnly,
  // CommandOf's answer for an address its list lacks; both bodies then treat it like
  // kOperandsOnly.
  kNoBody,
};

// The address is a search key. Several bodies may share one command, as the two kMove entries of
// k16 do.
struct BodyOf {
  uint32_t body;
  Cmd cmd;
};

// In each routine's own order of bodies.
constexpr BodyOf k32[] = {
    {0xC59B8, kText},       {0xC5A06, kToFloat},    {0xC5A41, kMove},      {0xC5A8F, kTest},
    {0xC5AD1, kClearBits},  {0xC5B25, kIncrement},  {0xC5B63, kDecrement}, {0xC5BA1, kAdd},
    {0xC5BEB, kSubtract},   {0xC5C35, kMultiply},   {0xC5C7E, kDivide},    {0xC5CC7, kShiftLeft},
    {0xC5D11, kShiftRight}, {0xC5D5B, kAnd},        {0xC5D90, kOr},        {0xC5DD0, kXor},
    {0xC5E10, kNot},        {0xC5E58, kDifference}, {0xC5E9A, kNegate},    {0xC5EE2, kWiden},
    {0xC5F29, kClamp},      {0xC5F73, kRandom}};
// The order differs from k32: kMove follows kNegate here instead of standing third, so a command
// must be found by address, not by position.
constexpr BodyOf k8[] = {
    {0xC6068, kText},       {0xC60B7, kToFloat},   {0xC60FD, kTest},      {0xC6141, kClearBits},
    {0xC618E, kIncrement},  {0xC61CE, kDecrement}, {0xC620E, kAdd},       {0xC6259, kSubtract},
    {0xC62A4, kMultiply},   {0xC62ED, kDivide},    {0xC633B, kShiftLeft}, {0xC6386, kShiftRight},
    {0xC63D1, kAnd},        {0xC641C, kOr},        {0xC6467, kXor},       {0xC64B2, kNot},
    {0xC64FB, kDifference}, {0xC653F, kNegate},    {0xC6588, kMove},      {0xC65CF, kClamp},
    {0xC6633, kRandom},     {0xC66AB, kWiden}};
constexpr BodyOf k16[] = {
    {0xC6778, kText},       {0xC67C7, kToFloat},    {0xC680D, kMove},      {0xC6839, kTest},
    {0xC687D, kClearBits},  {0xC68C9, kIncrement},  {0xC6906, kDecrement}, {0xC6943, kAdd},
    {0xC698C, kSubtract},   {0xC69D5, kMultiply},   {0xC6A22, kDivide},    {0xC6A71, kShiftLeft},
    {0xC6ABA, kShiftRight}, {0xC6B03, kAnd},        {0xC6B4C, kOr},        {0xC6B95, kXor},
    {0xC6BDE, kNot},        {0xC6C2A, kDifference}, {0xC6C6E, kNegate},    {0xC6CBA, kMove},
    {0xC6D03, kClamp},      {0xC6D6B, kRandom},     {0xC6DE5, kWiden}};
// No widen, clamp or random at this width; the last three bodies only consume their operands.
constexpr BodyOf k64[] = {
    {0xC6EB8, kText},        {0xC6F0B, kToFloat},      {0xC6F48, kMove},
    {0xC6FB5, kTest},        {0xC7006, kClearBits},    {0xC7073, kIncrement},
    {0xC70BB, kDecrement},   {0xC7103, kAdd},          {0xC715B, kSubtract},
    {0xC71B3, kMultiply},    {0xC7211, kDivide},       {0xC7253, kShiftLeft},
    {0xC7291, kShiftRight},  {0xC72CF, kAnd},          {0xC7328, kOr},
    {0xC7381, kXor},         {0xC73DA, kNot},          {0xC742E, kDifference},
    {0xC7470, kNegate},      {0xC74C7, kOperandsOnly}, {0xC74E4, kOperandsOnly},
    {0xC7501, kOperandsOnly}};

// Holds the body list twice: with commands for CommandOf, and as bare addresses for the jump
// table, which takes a plain address array.
template <size_t N>
struct Width {
  uint32_t bytes;
  BodyOf bodies[N];
  uint32_t addresses[N];
};
// Filling both arrays in one loop keeps addresses[i] equal to bodies[i].body, so the jump table
// and the command search cannot drift apart.
template <size_t N>
constexpr Width<N> MakeWidth(uint32_t bytes, const BodyOf (&bodies)[N]) {
  Width<N> w{bytes, {}, {}};
  for (size_t i = 0; i < N; ++i) {
    w.bodies[i] = bodies[i];
    w.addresses[i] = bodies[i].body;
  }
  return w;
}
constexpr auto kW32 = MakeWidth(4, k32);
constexpr auto kW8 = MakeWidth(1, k8);
constexpr auto kW16 = MakeWidth(2, k16);
constexpr auto kW64 = MakeWidth(8, k64);

constexpr guest::JumpTable kCases32{"script 32-bit integer commands", 0xC5FE4, kW32.addresses};
constexpr guest::JumpTable kCases8{"script 8-bit integer commands", 0xC66F4, kW8.addresses};
constexpr guest::JumpTable kCases16{"script 16-bit integer commands", 0xC6E2C, kW16.addresses};
constexpr guest::JumpTable kCases64{"script 64-bit integer commands", 0xC7534, kW64.addresses};
constexpr Family kFamily32{"32-bit integer", 0xC5990, 22, &kCases32};
// The count need not equal the length of the body list: this family gives 23 while k8 lists 22
// bodies.
constexpr Family kFamily8{"8-bit integer", 0xC6040, 23, &kCases8};
constexpr Family kFamily16{"16-bit integer", 0xC6750, 23, &kCases16};
constexpr Family kFamily64{"64-bit integer", 0xC6E90, 22, &kCases64};

// Linear search by address. For example, 0xC6CBA in kW16 gives kMove, while an address from
// another width's list gives kNoBody.
template <size_t N>
Cmd CommandOf(const Width<N>& w, uint32_t body) {
  for (const BodyOf& b : w.bodies)
    if (b.body == body) return b.cmd;
  return kNoBody;
}

// Once per family and kind of fault.
void DivideFault(const Family& f, const char* what) {
  static std::mutex s_lock;
  // The text is compared by pointer, not by content, so callers must pass string literals, whose
  // addresses stay valid and unchanged.
  static std::set<std::pair<uint32_t, const char*>> s_seen;
  std::lock_guard<std::mutex> hold(s_lock);
  // insert reports true only for a new pair, which limits the log to one line. The first letter of
  // the text selects the reported result, so a new kind starting with 'z' would be logged as
  // giving 0.
  if (s_seen.insert({f.address, what}).second)
    logx::Write(logx::kError, "script: %s divide of %s; the result is %s", f.name, what,
                what[0] == 'z' ? "0" : "the dividend");
}

// Values of 8, 16 and 32 bits, sign-extended to 32 on every read.
int32_t ReadNarrow(uint32_t address, uint32_t bytes) {
  switch (bytes) {
    case 1:
      return static_cast<int8_t>(guest::Read8(address));
    case 2:
      return static_cast<int16_t>(guest::Read16(address));
  }
  return static_cast<int32_t>(guest::Read32(address));
}
// Unlike WriteNarrow this leaves memory alone. In 8 bits 0x80 becomes -128.
int32_t SignExtend(uint32_t bytes, uint32_t v) {
  return bytes == 1   ? static_cast<int8_t>(v)
         : bytes == 2 ? static_cast<int16_t>(v)
                      : static_cast<int32_t>(v);
}
// Stores the width's low bits and gives them back sign-extended (r21's value).
int32_t WriteNarrow(uint32_t address, uint32_t bytes, uint32_t v) {
  // Higher bits in v are dropped here, which is where arithmetic wraps to the width: a byte 127 +
  // 1 arrives as 128, is stored as 0x80 and returns -128.
  switch (bytes) {
    case 1:
      guest::Write8(address, static_cast<uint8_t>(v));
      return static_cast<int8_t>(v);
    case 2:
      guest::Write16(address, static_cast<uint16_t>(v));
      return static_cast<int16_t>(v);
  }
  guest::Write32(address, v);
  return static_cast<int32_t>(v);
}

// One-operand commands are decoded first, because the operand form also decides where the next
// instruction starts. The rest read A and B; those that break out of the switch leave their result
// in v for the shared store at the end, and those that return early skip that store.
uint32_t NarrowBody(Command& c, const Family& f, uint32_t bytes, Cmd cmd) {
  if (cmd == kText || cmd == kIncrement || cmd == kDecrement) {
    const Operands o = Operands::B(c);
    const int32_t b = ReadNarrow(o.b, bytes);
    if (cmd == kText) {
      DebugText(c, kFormat, static_cast<uint32_t>(b), static_cast<uint32_t>(b));
    } else {
      // The -1 converts to 0xFFFFFFFF, so the unsigned sum wraps: decrementing a byte 0 stores
      // 0xFF and puts -1 in r21.
      const uint32_t v = static_cast<uint32_t>(b) + (cmd == kIncrement ? 1 : -1);
      R(c.bank, kCompare) = static_cast<uint32_t>(WriteNarrow(o.b, bytes, v));
    }
    return o.end;
  }
  const Operands o = Operands::AB(c);
  // Both operands are read before anything is written, so A and B may name the same location.
  const int32_t a = ReadNarrow(o.a, bytes), b = ReadNarrow(o.b, bytes);
  // Unsigned copies make add, subtract and multiply wrap; signed overflow would be undefined in
  // C++.
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  // Shift counts keep five bits at every narrow width, as x86 does for 32-bit shifts: 33 shifts by
  // 1, while 9 clears a byte shifted left.
  const uint32_t n = ub & 31;
  uint32_t v = 0;
  switch (cmd) {
    case kToFloat:
      // A receives a four-byte float whatever the width of B, and r21 keeps its old value.
      guest::WriteF32(o.a, static_cast<float>(b));
      return o.end;
    case kTest:
      R(c.bank, kCompare) = static_cast<uint32_t>(static_cast<int32_t>(ua & ub));
      return o.end;
    case kDifference:  // the difference in the width, sign-extended
      // The wrap can turn the sign: bytes -128 and 1 differ by -129, which gives 127.
      R(c.bank, kCompare) = static_cast<uint32_t>(SignExtend(bytes, ua - ub));
      return o.end;
    case kOperandsOnly:
    case kText:
    case kIncrement:
    case kDecrement:
    case kNoBody:
      return o.end;
    case kMove:
      v = ub;
      break;
    case kClearBits:
      v = ua & ~ub;
      break;
    case kAdd:
      v = ua + ub;
      break;
    case kSubtract:
      v = ua - ub;
      break;
    case kMultiply:
      v = ua * ub;
      break;
    case kDivide:
      // Both special cases must be caught before the division, which is undefined for them in C++
      // and faults on x86.
      if (b == 0) {
        DivideFault(f, "zero");
        v = 0;
      } else if (a == INT32_MIN && b == -1) {
        DivideFault(f, "INT_MIN by -1");
        v = ua;
      } else {
        // Rounds toward zero, so -7 / 2 gives -3. A byte -128 / -1 gives 128 here without a log
        // line, and the store wraps it to -128.
        v = static_cast<uint32_t>(a / b);
      }
      break;
    case kShiftLeft:
      v = ua << n;
      break;
    case kShiftRight:
      // The signed operand makes the shift copy the sign bit: -8 >> 1 gives -4.
      v = static_cast<uint32_t>(a >> n);
      break;
    case kAnd:
      v = ua & ub;
      break;
    case kOr:
      v = ua | ub;
      break;
    case kXor:
      v = ua ^ ub;
      break;
    case kNot:
      v = ~ub;
      break;
    case kNegate:
      v = 0 - ub;
      break;
    case kWiden: {
      // The 32-bit A takes B sign-extended; the 32-bit family reads B as 16 bits.
      const int32_t wide = bytes == 4 ? static_cast<int16_t>(guest::Read16(o.b)) : b;
      // Writes a full word even for 8- and 16-bit B, so it cannot use the shared store, which
      // writes only the operand's width.
      guest::Write32(o.a, static_cast<uint32_t>(wide));
      R(c.bank, kCompare) = static_cast<uint32_t>(wide);
      return o.end;
    }
    case kClamp: {
      // A is the value, B the lower bound, and the upper bound comes off the script stack as a
      // full signed word. It is popped even when the lower bound applies, which keeps the stack
      // balanced. With A 12, B 0 and upper 10, A becomes 10.
      const int32_t upper = static_cast<int32_t>(Pop(c.bank));
      v = ua;
      if (a < b) {
        v = ub;
      } else if (upper < a) {
        v = static_cast<uint32_t>(upper);
      }
      break;
    }
    case kRandom: {
      const uint32_t upper = Pop(c.bank);
      const uint32_t r = guest::Call(c.ctx, sub_0001D8D0);
      // Scales the random value to the span from B to the popped bound. With B 10, upper 20 and r
      // 32768, 10 * 32768 / 65536 is 5, giving 15. The product wraps at 32 bits and is divided as
      // signed.
      v = ub + static_cast<uint32_t>(static_cast<int32_t>((upper - ub) * r) / 65536);
      break;
    }
  }
  R(c.bank, kCompare) = static_cast<uint32_t>(WriteNarrow(o.a, bytes, v));
  return o.end;
}

// hi is widened before the shift, since shifting a 32-bit value by 32 is undefined. Pair(1, 2) is
// 0x200000001.
uint64_t Pair(uint32_t lo, uint32_t hi) {
  return uint64_t{hi} << 32 | lo;
}
// x86 code returns 64-bit integers in edx:eax. Read it straight after the call, before another
// guest call replaces the registers.
uint64_t Edx(const X86Context& ctx) {
  return Pair(ctx.eax, ctx.edx);
}

// Follows NarrowBody's layout, but multiply, divide and shifts go through guest routines. r21
// holds 32 bits, so it receives either the low half of the result or a truth value.
uint32_t WideBody(Command& c, Cmd cmd) {
  if (cmd == kText || cmd == kIncrement || cmd == kDecrement) {
    const Operands o = Operands::B(c);
    const uint64_t b = guest::Read64(o.b);
    const uint32_t lo = static_cast<uint32_t>(b), hi = static_cast<uint32_t>(b >> 32);
    if (cmd == kText) {
      DebugText(c, kFormat, {lo, hi, lo, hi});
    } else {
      const uint64_t v = b + (cmd == kIncrement ? 1 : ~uint64_t{0});
      guest::Write64(o.b, v);
      // Only the low half reaches r21: incrementing 0xFFFFFFFF stores 0x100000000 and leaves r21
      // at 0.
      R(c.bank, kCompare) = static_cast<uint32_t>(v);
    }
    return o.end;
  }
  const Operands o = Operands::AB(c);
  const uint64_t a = guest::Read64(o.a), b = guest::Read64(o.b);
  const uint32_t alo = static_cast<uint32_t>(a), ahi = static_cast<uint32_t>(a >> 32);
  const uint32_t blo = static_cast<uint32_t>(b), bhi = static_cast<uint32_t>(b >> 32);
  uint64_t v = 0;
  bool truth = false;  // r21 says whether the result is not 0
  switch (cmd) {
    case kToFloat:
      // Converts only the low word of B, as signed: 0x100000002 becomes 2.0.
      guest::WriteF32(o.a, static_cast<float>(static_cast<int32_t>(blo)));
      return o.end;
    case kTest:
      // Gives 1 or 0, not the AND itself as the narrow widths do, so a bit set only in the high
      // half still counts.
      R(c.bank, kCompare) = (a & b) != 0;
      return o.end;
    case kDifference:
      // Compares low halves only; values that differ just in their high halves give 0.
      R(c.bank, kCompare) = alo - blo;
      return o.end;
    case kMove:
      v = b;
      truth = true;
      break;
    case kClearBits:
      v = a & ~b;
      truth = true;
      break;
    case kAdd:
      v = a + b;
      break;
    case kSubtract:
      v = a - b;
      break;
    case kMultiply:
      guest::Call(c.ctx, sub_000E4150, {alo, ahi, blo, bhi}, {}, guest::Convention::kStdcall);
      v = Edx(c.ctx);
      break;
    case kDivide:
      if (b == 0) {
        DivideFault(kFamily64, "zero");
        v = 0;
      } else {
        guest::Call(c.ctx, sub_000E3CF0, {alo, ahi, blo, bhi}, {}, guest::Convention::kStdcall);
        v = Edx(c.ctx);
      }
      break;
    case kShiftLeft:
      // The value travels in edx:eax and the count in ecx, with nothing on the stack. The count is
      // B's low byte, not reduced further here.
      guest::Call(c.ctx, sub_000E4130, {}, {.eax = alo, .ecx = blo & 0xFF, .edx = ahi});
      v = Edx(c.ctx);
      break;
    case kShiftRight:
      guest::Call(c.ctx, sub_000E4100, {}, {.eax = alo, .ecx = blo & 0xFF, .edx = ahi});
      v = Edx(c.ctx);
      break;
    case kAnd:
      v = a & b;
      break;
    case kOr:
      v = a | b;
      break;
    case kXor:
      v = a ^ b;
      break;
    case kNot:
      v = ~b;
      break;
    case kNegate:
      v = 0 - b;
      break;
    default:
      return o.end;
  }
  guest::Write64(o.a, v);
  // The truth form matters when the low half is empty: moving 0x100000000 gives 1, where adding up
  // to the same value gives 0.
  R(c.bank, kCompare) = truth ? v != 0 : static_cast<uint32_t>(v);
  return o.end;
}

// The 32-bit move and the three bit operations tell the debug pages' watch
// first.
bool Watched(uint32_t body) {
  // Bodies from k32: move, clear bits, AND, OR and XOR. NOT is not among them.
  return body == 0xC5A41 || body == 0xC5AD1 || body == 0xC5D5B || body == 0xC5D90 ||
         body == 0xC5DD0;
}

uint32_t Body32(Command& c, uint32_t body) {
  // Runs before the command, so the call sees memory as it was before A is written.
  if (Watched(body)) guest::Call(c.ctx, sub_000451F0, {c.env, c.bank, c.ip});
  return NarrowBody(c, kFamily32, 4, CommandOf(kW32, body));
}
uint32_t Body8(Command& c, uint32_t body) {
  return NarrowBody(c, kFamily8, 1, CommandOf(kW8, body));
}
uint32_t Body16(Command& c, uint32_t body) {
  return NarrowBody(c, kFamily16, 2, CommandOf(kW16, body));
}
// Passes no family or width, since WideBody serves this family alone and names kFamily64 itself.
uint32_t Body64(Command& c, uint32_t body) {
  return WideBody(c, CommandOf(kW64, body));
}

}  // namespace

// The family and its body function must belong together: with another width's function the
// addresses would not be found, and commands would only step past their operands.
GUEST_FUNCTION(000C5990) {
  RunFamily(ctx, kFamily32, Body32);
}
GUEST_FUNCTION(000C6040) {
  RunFamily(ctx, kFamily8, Body8);
}
GUEST_FUNCTION(000C6750) {
  RunFamily(ctx, kFamily16, Body16);
}
GUEST_FUNCTION(000C6E90) {
  RunFamily(ctx, kFamily64, Body64);
}
