// Float operands: how an operand of the object scripts' float families names
// the 32-bit word (or the first word of a vector or matrix) it works on. Each
// resolves to the ADDRESS of its value, so one operand serves as source and as
// destination.
//
// Kind byte:
//   0..27   slot k of the calling thread: bank + 4k
//   28      nothing: the out word keeps what the family left there
//   29..36  one of eight fixed global blocks, through the image's table
//   38      one inline word W: the address of W
//   39      displacement D, selector S: a pointer plus D (S <= 27 a slot's
//           pointer, 28..36 a block, else S is the header of a nested operand
//           whose stored word is the pointer)
//   40      a float immediate F, stored as F x [0x1419DC] in a temp
//   37, 41.. not operands
//
// A single operand's kind is byte 3 of its header and its data follow the
// header. In a pair, A's kind is byte 2; when A carries data, B has a header
// word of its own after A's data and its kind is that word's FIRST byte.
//
// The host forms below return the operand end and whether the kind was one of
// the format; an operand outside the format leaves `out` untouched.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00092540);  // (kind, out): the fixed block of kinds 29..36

namespace game::floatcmds {

constexpr uint32_t kTempA = 0x9C02C0;  // single operand and operand A
constexpr uint32_t kTempB = 0x9C02C4;  // operand B of a pair
constexpr uint32_t kImmediateScale = 0x1419DC;
constexpr uint32_t kBlockTable = 0x925AC;

constexpr uint8_t kKindNone = 28, kKindFirstBlock = 29, kKindLastBlock = 36, kKindInline = 38,
                  kKindPointer = 39, kKindImmediate = 40;

struct OperandEnd {
  uint32_t end;  // after the operand's data; its header when !valid
  bool valid;
};

// The single operand whose header is at p (kind byte p+3, data from p+4).
OperandEnd ResolveOne(X86Context& ctx, uint32_t bank, uint32_t& out, uint32_t p);

// Operands A and B of the pair whose header is at p. When B is outside the
// format, A has been resolved and the end is B's header.
OperandEnd ResolvePair(X86Context& ctx, uint32_t bank, uint32_t& a, uint32_t& b, uint32_t p);

// The fixed block of kinds 29..36; false (out untouched) for any other kind.
bool FixedBlock(X86Context& ctx, uint32_t kind, uint32_t& out);

}  // namespace game::floatcmds
