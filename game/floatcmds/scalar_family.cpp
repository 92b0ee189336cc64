// The object scripts' single-float family. A is the destination, B the
// source, Q a third operand; arithmetic is the guest's x87 arithmetic, each
// result rounded to single precision when stored.
#include "game/angles/atan2_angle.h"
#include "game/floatcmds/float_family.h"
#include "game/nodeprog/angles.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

using x87::Real;

constexpr uint32_t kTolerance = 0x1416D8;
constexpr uint32_t kRandomScale = 0x140B78;
constexpr uint32_t kFixedScale = 0x13FD04;

// These 16 entries match the count given to kFamily, and each one has its own branch in Body, so
// the three have to change together.
constexpr uint32_t kBodies[] = {0x93DC1, 0x93DDC, 0x93E18, 0x93E89, 0x93EC9, 0x93F09,
                                0x93F49, 0x93F89, 0x93FB9, 0x94019, 0x94070, 0x940A9,
                                0x940FE, 0x9414F, 0x941A7, 0x941DA};
constexpr guest::JumpTable kCases{"object-script floats", 0x94210, kBodies};
constexpr Family kFamily{"object-script floats", 0x93DA0, 16, &kCases};

// Lists the bodies that read o[2]. Body resolves operands before its switch, so a case that uses a
// third operand has to appear here as well.
bool TakesThird(uint32_t body) {
  switch (body) {
    case 0x93E89:
    case 0x93EC9:
    case 0x93F09:
    case 0x93F49:
    case 0x93FB9:
    case 0x94019:
    case 0x940A9:
      return true;
  }
  return false;
}

// Returns the address of the next instruction, or what BadOperand gives when an operand fails to
// resolve. The lambda f reads memory afresh on each call, so a read after a store sees the new
// value.
uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  if (body == 0x93DC1) return o.Single() ? o.end() : BadOperand(kFamily, c);
  if (!o.Pair() || (TakesThird(body) && !o.Next())) return BadOperand(kFamily, c);
  X86Context& ctx = c.ctx;
  const uint32_t a = o[0];
  auto f = [&](int i) { return LoadF(ctx, o[i]); };
  switch (body) {
    case 0x93DDC:
      Store(a, Load(o[1]));
      // The result comes from rereading the destination. If A is below 0x10000 the store is
      // dropped and the result is 0.
      SetResult(c, crt::TruncateToInt(ctx, f(0).value()));
      return o.end();
    case 0x93E18: {
      const Real t = LoadF(ctx, kTolerance);
      int32_t r = 0;
      // A difference of exactly the tolerance counts as equal, and a NaN fails both tests, so
      // either leaves 0.
      if (f(0) - f(1) > t) {
        r = 1;
      } else if (f(1) - f(0) > t) {
        r = -1;
      }
      SetResult(c, static_cast<uint32_t>(r));
      return o.end();
    }
    case 0x93E89:
      StoreF(a, f(1) + f(2));
      return o.end();
    case 0x93EC9:
      StoreF(a, f(1) - f(2));
      return o.end();
    case 0x93F09:
      StoreF(a, f(1) * f(2));
      return o.end();
    case 0x93F49:
      StoreF(a, f(1) / f(2));
      return o.end();
    case 0x93F89:
      StoreF(a, -f(1));
      return o.end();
    case 0x93FB9:  // the lower bound first; a NaN stays
      // With crossed bounds the lower one wins: value 1 with bounds 5 and 3 becomes 5, as the
      // upper test is then skipped.
      if (f(0) < f(1)) {
        StoreF(a, f(1));
      } else if (f(0) > f(2)) {
        StoreF(a, f(2));
      }
      return o.end();
    case 0x94019: {
      const uint32_t r = guest::Call(ctx, sub_0001D8D0);
      // A draw of 0 gives f(1) itself.
      StoreF(a, (f(2) - f(1)) * Real(ctx, r) * LoadF(ctx, kRandomScale) + f(1));
      return o.end();
    }
    case 0x94070: {  // three inline floats, not scaled
      const uint32_t e = o.end();
      const Real x(ctx, guest::ReadF32(e)), y(ctx, guest::ReadF32(e + 4)),
          z(ctx, guest::ReadF32(e + 8));
      // With x = 9, y = 5, z = 32, a source of 100 gives 212.
      StoreF(a, x / y * f(1) + z);
      return e + 12;
    }
    case 0x940A9: {
      const int32_t angle =
          static_cast<int32_t>(guest::Call(ctx, sub_00079AB0, {Load(o[1]), Load(o[2])}));
      StoreF(a, nodeprog::FloatAngle(ctx, angle));
      return o.end();
    }
    case 0x940FE:
      StoreF(a, Real(ctx, nodeprog::NegatedSine(nodeprog::BinaryAngle(ctx, f(1)))));
      return o.end();
    case 0x9414F:
      StoreF(a, Real(ctx, nodeprog::Cosine(nodeprog::BinaryAngle(ctx, f(1)))));
      return o.end();
    case 0x941A7:
      // Stores an integer word, not a float: 2.75 leaves the bits of integer 2.
      Store(a, crt::TruncateToInt(ctx, f(1).value()));
      return o.end();
    case 0x941DA:
      StoreF(a, f(1) * LoadF(ctx, kFixedScale));
      return o.end();
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00093DA0) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
