// The 16-bit and 8-bit twins of the integer family: the same operations on
// the low halfword or byte of the words the operands address. Stores write
// only that halfword or byte (the float conversions write the whole word);
// register 22 receives the result sign-extended.
#include "game/floatcmds/division.h"
#include "game/floatcmds/float_family.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kHalfBodies[] = {0x935B2, 0x935CE, 0x93609, 0x9363F, 0x93675, 0x936BB, 0x936F9,
                                    0x93734, 0x9376F, 0x937AE, 0x937EF, 0x9382A, 0x93865, 0x93888,
                                    0x938C3, 0x938FE, 0x9393C, 0x9397A, 0x939E9, 0x93A57};
constexpr guest::JumpTable kHalfCases{"object-script halfwords", 0x93A90, kHalfBodies};
constexpr Family kHalfFamily{"object-script halfwords", 0x93590, 20, &kHalfCases};

// The byte family has copy, difference, AND test, float conversion, bit operations and negation,
// but no sum, product, division, shift, clamp or random row.
constexpr uint32_t kByteBodies[] = {0x93B01, 0x93B1C, 0x93B54, 0x93B89, 0x93BBE, 0x93C03,
                                    0x93C41, 0x93C7D, 0x93CB9, 0x93CF5, 0x93D2F};
constexpr guest::JumpTable kByteCases{"object-script bytes", 0x93D6C, kByteBodies};
constexpr Family kByteFamily{"object-script bytes", 0x93AE0, 11, &kByteCases};

// The cast to int16_t makes the widening copy the sign: 0xFFFF becomes -1 and 0x8000 becomes
// -32768.
int32_t H(uint32_t address) {
  return static_cast<int16_t>(Load16(address));
}
int32_t B8(uint32_t address) {
  return static_cast<int8_t>(Load8(address));
}

// The whole word A = the narrow value as a float; register 22 = it truncated.
uint32_t ToFloat(Command& c, const OperandList& o, int32_t v) {
  // The caller has already read v, so A may overlap the source. The store covers the whole word at
  // A, even when the source is a halfword or a byte.
  StoreF(o[0], x87::Real(c.ctx, v));
  SetResult(c, crt::TruncateToInt(c.ctx, LoadF(c.ctx, o[0]).value()));
  return o.end();
}

// A16 = f(sext A16, sext B16), register 22 = sext A16.
template <typename F>
uint32_t Half(Command& c, const OperandList& o, F f) {
  // f works on 32-bit values and only the low 16 bits of its result are kept. 32767 + 1 is stored
  // as 0x8000, so register 22 then reads -32768.
  Store16(o[0], static_cast<uint16_t>(f(H(o[0]), H(o[1]))));
  SetResult(c, static_cast<uint32_t>(H(o[0])));
  return o.end();
}

uint32_t HalfBody(Command& c, uint32_t body) {
  OperandList o(c);
  if (body == 0x935B2) return o.Single() ? o.end() : BadOperand(kHalfFamily, c);
  const bool three = body == 0x9397A || body == 0x939E9;
  if (!o.Pair() || (three && !o.Next())) return BadOperand(kHalfFamily, c);
  switch (body) {
    case 0x935CE:
      return Half(c, o, [](int32_t, int32_t b) { return b; });
    case 0x93609:
      // The difference is not cut to 16 bits, so its sign holds over the full range: -32768 -
      // 32767 gives -65535. A stays unchanged.
      SetResult(c, static_cast<uint32_t>(H(o[0]) - H(o[1])));
      return o.end();
    case 0x9363F:
      SetResult(c, static_cast<uint32_t>(static_cast<int16_t>(H(o[0]) & H(o[1]))));
      return o.end();
    case 0x93675:
      return ToFloat(c, o, H(o[1]));
    case 0x936BB:
      return Half(c, o, [](int32_t a, int32_t b) { return a & ~b; });
    case 0x936F9:
      return Half(c, o, [](int32_t a, int32_t b) { return a + b; });
    case 0x93734:
      return Half(c, o, [](int32_t a, int32_t b) { return a - b; });
    case 0x9376F:
      return Half(c, o, [](int32_t a, int32_t b) {
        // Multiplying as unsigned yields the same low 16 bits as a signed product: -2 times 3 is
        // 0xFFFFFFFA, stored as 0xFFFA, which is -6.
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
      });
    case 0x937AE:
      return Half(c, o, [&](int32_t a, int32_t b) {
        return SignedDivide16(static_cast<int16_t>(a), static_cast<int16_t>(b), c.ip);
      });
    case 0x937EF:
      return Half(c, o, [](int32_t a, int32_t b) {
        // The count is masked with 31, not 15, so counts 16 to 31 push every bit out of the
        // halfword and store 0, while 32 leaves A as it was. The shift is done unsigned because a
        // may be negative.
        return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
      });
    case 0x9382A:
      // a is sign-extended, so the shift brings in copies of the sign: -8 >> 1 is -4, and counts
      // from 15 up leave 0 or -1.
      return Half(c, o, [](int32_t a, int32_t b) { return a >> (b & 31); });
    case 0x93865:
      return Half(c, o, [](int32_t a, int32_t b) { return a & b; });
    case 0x93888:
      return Half(c, o, [](int32_t a, int32_t b) { return a | b; });
    case 0x938C3:
      return Half(c, o, [](int32_t a, int32_t b) { return a ^ b; });
    case 0x938FE:
      return Half(c, o, [](int32_t, int32_t b) { return ~b; });
    case 0x9393C:
      // The negation cannot overflow in 32 bits, but -32768 becomes 32768, which is stored as
      // 0x8000 and reads back as -32768.
      return Half(c, o, [](int32_t, int32_t b) { return -b; });
    case 0x9397A: {  // the lower bound first, signed
      const int32_t q = H(o[2]);
      // When B lies above Q, a value below B still becomes B: B = 9, Q = 5 turns 1 into 9 and 10
      // into 5.
      return Half(c, o, [q](int32_t a, int32_t b) { return a < b ? b : (a > q ? q : a); });
    }
    case 0x939E9: {
      const int32_t b = H(o[1]), q = H(o[2]);
      const uint32_t r = guest::Call(c.ctx, sub_0001D8D0);
      const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(q - b) * r);
      // Division rounds toward zero, where the shift of the 32-bit family would round down. B =
      // 10, Q = 7, r = 0x8000 gives -98304 / 65536 = -1 and stores 9; a shift would give -2 and
      // store 8.
      Store16(o[0], static_cast<uint16_t>(b + product / 65536));
      SetResult(c, static_cast<uint32_t>(H(o[0])));
      return o.end();
    }
    case 0x93A57:
      // This row also writes the whole word at A, not just its low half: a source halfword of
      // 0xFFFE becomes 0xFFFFFFFE.
      Store(o[0], static_cast<uint32_t>(H(o[1])));
      SetResult(c, Load(o[0]));
      return o.end();
  }
  return 0;
}

// A8 = f(sext A8, sext B8), register 22 = sext A8.
template <typename F>
uint32_t Byte(Command& c, const OperandList& o, F f) {
  // Only the low 8 bits of f's result are stored. Negating -128 gives 128, stored as 0x80, so
  // register 22 reads -128 again.
  Store8(o[0], static_cast<uint8_t>(f(B8(o[0]), B8(o[1]))));
  SetResult(c, static_cast<uint32_t>(B8(o[0])));
  return o.end();
}

uint32_t ByteBody(Command& c, uint32_t body) {
  OperandList o(c);
  if (body == 0x93B01) return o.Single() ? o.end() : BadOperand(kByteFamily, c);
  if (!o.Pair()) return BadOperand(kByteFamily, c);
  switch (body) {
    case 0x93B1C:
      return Byte(c, o, [](int32_t, int32_t b) { return b; });
    case 0x93B54:
      // As in the halfword family the difference keeps its full width: -128 - 127 gives -255,
      // which no byte could hold.
      SetResult(c, static_cast<uint32_t>(B8(o[0]) - B8(o[1])));
      return o.end();
    case 0x93B89:
      SetResult(c, static_cast<uint32_t>(static_cast<int8_t>(B8(o[0]) & B8(o[1]))));
      return o.end();
    case 0x93BBE:
      return ToFloat(c, o, B8(o[1]));
    case 0x93C03:
      return Byte(c, o, [](int32_t a, int32_t b) { return a & ~b; });
    case 0x93C41:
      return Byte(c, o, [](int32_t a, int32_t b) { return a & b; });
    case 0x93C7D:
      return Byte(c, o, [](int32_t a, int32_t b) { return a | b; });
    case 0x93CB9:
      return Byte(c, o, [](int32_t a, int32_t b) { return a ^ b; });
    case 0x93CF5:
      return Byte(c, o, [](int32_t, int32_t b) { return ~b; });
    case 0x93D2F:
      return Byte(c, o, [](int32_t, int32_t b) { return -b; });
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00093590) {
  game::script::RunFamily(ctx, game::floatcmds::kHalfFamily, game::floatcmds::HalfBody);
}

GUEST_FUNCTION(00093AE0) {
  game::script::RunFamily(ctx, game::floatcmds::kByteFamily, game::floatcmds::ByteBody);
}
