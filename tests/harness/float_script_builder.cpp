/*
 * Encodes instructions as 32-bit words at a moving guest address. The free functions turn a value
 * or pointer into a kind byte plus the data words that kind carries, and the program object writes
 * a header holding the kinds, then the data. A value needing several words, such as a pointer
 * through a nested operand, is flattened into one list first.
 */
#include "tests/harness/float_script_builder.h"

#include <bit>

#include "runtime/cpu/guest_memory.h"

namespace floatscript {

Opnd Slot(uint8_t k) {
  return {k, {}};
}
Opnd None() {
  return {28, {}};
}
Opnd Block(uint8_t kind) {
  return {kind, {}};
}
Opnd Inline(uint32_t w) {
  return {38, {w}};
}
Opnd InlineF(float f) {
  return {38, {std::bit_cast<uint32_t>(f)}};
}
Opnd Imm(float f) {
  return {40, {std::bit_cast<uint32_t>(f)}};
}
Opnd Ptr(int32_t d, uint32_t selector) {
  return {39, {static_cast<uint32_t>(d), selector}};
}
Opnd PtrTo(int32_t d, const Opnd& nested) {
  Opnd o{39, {static_cast<uint32_t>(d), uint32_t{nested.kind} << 24}};
  o.data.insert(o.data.end(), nested.data.begin(), nested.data.end());
  return o;
}
Opnd Bad(uint8_t kind) {
  return {kind, {}};
}

void Program::Word(uint32_t w) {
  guest::Write32(at_, w);
  at_ += 4;
}
void Program::Float(float f) {
  Word(std::bit_cast<uint32_t>(f));
}
void Program::Data(const Opnd& x) {
  for (uint32_t w : x.data) Word(w);
}

// The header has room for B's kind only while A carries no data. Slot(4) with InlineF(2.5f) gives
// a header with 4 in byte 2 and 38 in byte 3, then 0x40200000.
uint32_t Program::Pair(uint8_t op, uint8_t sub_op, const Opnd& a, const Opnd& b) {
  const uint32_t ip = at_;
  const uint8_t byte3 = a.HasData() ? 0 : b.kind;
  Word(op | sub_op << 8 | uint32_t{a.kind} << 16 | uint32_t{byte3} << 24);
  Data(a);
  if (a.HasData()) Word(b.kind);  // B's own header: its kind is the first byte
  Data(b);
  return ip;
}

uint32_t Program::One(uint8_t op, uint8_t sub_op, const Opnd& x) {
  const uint32_t ip = at_;
  Word(op | sub_op << 8 | uint32_t{x.kind} << 24);
  Data(x);
  return ip;
}

uint32_t Program::Bare(uint8_t op, uint8_t sub_op) {
  const uint32_t ip = at_;
  Word(op | sub_op << 8);
  return ip;
}

void Program::More(const Opnd& x) {
  Word(uint32_t{x.kind} << 24);
  Data(x);
}

}  // namespace floatscript
