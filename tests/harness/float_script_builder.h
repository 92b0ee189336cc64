// Lays out object-script instructions whose operands are float operands
// (slot, block, inline word, pointer plus displacement, scaled immediate)
// in guest memory, for tests and for the synthetic title.
//
//   floatscript::Program p(at);
//   p.Pair(op, sub_op, Slot(4), InlineF(2.5f));  // header, then the operands' data
//   const uint32_t jump = p.Bare(op, jump_sub_op);
//   p.Word(0);                                    // the jump's offset, patched later
#pragma once

#include <cstdint>
#include <vector>

namespace floatscript {

// One float operand: its kind and data words.
struct Opnd {
  uint8_t kind;
  std::vector<uint32_t> data;
  bool HasData() const { return kind > 36; }
};
Opnd Slot(uint8_t k);
Opnd None();
Opnd Block(uint8_t kind);
Opnd Inline(uint32_t w);
Opnd InlineF(float f);
Opnd Imm(float f);
// Pointer plus displacement through a direct selector (slot or block)...
Opnd Ptr(int32_t d, uint32_t selector);
// ... or through a nested operand.
Opnd PtrTo(int32_t d, const Opnd& nested);
Opnd Bad(uint8_t kind);  // a kind outside the format

// Lays out instructions from `at` onward.
class Program {
 public:
  explicit Program(uint32_t at) : at_(at) {}
  uint32_t Here() const { return at_; }
  // Header with the pair A, B: returns the instruction's address.
  uint32_t Pair(uint8_t op, uint8_t sub_op, const Opnd& a, const Opnd& b);
  // Header with a single operand (kind byte 3).
  uint32_t One(uint8_t op, uint8_t sub_op, const Opnd& x);
  // Header without operands.
  uint32_t Bare(uint8_t op, uint8_t sub_op);
  // A further single operand: a header word whose byte 3 is the kind.
  void More(const Opnd& x);
  void Word(uint32_t w);
  void Float(float f);

 private:
  void Data(const Opnd& x);
  uint32_t at_;
};

}  // namespace floatscript
