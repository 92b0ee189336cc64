// Builds vertex-program instructions field by field, so tests read as the
// instruction they mean rather than as packed words.
#pragma once

#include <array>
#include <vector>

namespace shaders_test {

struct Operand {
  unsigned neg = 0;
  std::array<unsigned, 4> swizzle{0, 1, 2, 3};
  unsigned reg = 0;
  unsigned mux = 1;  // 1 temporary, 2 input, 0 or 3 constant
};

enum Mux : unsigned { kConstMux = 0, kTempMux = 1, kInputMux = 2 };

struct Instr {
  // One constant index and one input index serve the whole instruction, so a, b and c cannot name
  // different ones; Operand::reg selects temporaries.
  unsigned mac = 0, ilu = 0, constant = 0, input = 0;
  Operand a, b, c;
  unsigned mac_mask = 0, r = 0, ilu_mask = 0;
  unsigned out_mask = 0, out_bank = 1, out_addr = 0, out_src = 0;
  unsigned relative = 0, final = 0;

  // Fields are OR-ed in without masking, so a value too wide for its field would corrupt its
  // neighbours. Word 0 stays zero.
  std::array<unsigned, 4> Encode() const {
    auto swz = [](const Operand& o, int top) {
      unsigned v = 0;
      // Lane x takes the highest two bits: with top = 6 the identity swizzle packs to 0x1B.
      for (int l = 0; l < 4; ++l) v |= o.swizzle[l] << (top - 2 * l);
      return v;
    };
    unsigned w1 = ilu << 25 | mac << 21 | constant << 13 | input << 9 | a.neg << 8 | swz(a, 6);
    // C's register is split: for 9, the upper part 2 ends this word and the lower part 1 starts
    // the next.
    unsigned w2 = a.reg << 28 | a.mux << 26 | b.neg << 25 | swz(b, 23) | b.reg << 13 | b.mux << 11 |
                  c.neg << 10 | swz(c, 8) | (c.reg >> 2);
    unsigned w3 = (c.reg & 3) << 30 | c.mux << 28 | mac_mask << 24 | r << 20 | ilu_mask << 16 |
                  out_mask << 12 | out_bank << 11 | out_addr << 3 | out_src << 2 | relative << 1 |
                  final;
    return {0, w1, w2, w3};
  }
};

// Appends four words per instruction and sets no final bit itself, so a program without one ends
// where its tokens do.
inline std::vector<unsigned> Program(std::initializer_list<Instr> instructions) {
  std::vector<unsigned> tokens;
  for (const Instr& i : instructions) {
    auto w = i.Encode();
    tokens.insert(tokens.end(), w.begin(), w.end());
  }
  return tokens;
}

inline Operand Temp(unsigned reg) {
  return Operand{0, {0, 1, 2, 3}, reg, kTempMux};
}
inline Operand Const() {
  return Operand{0, {0, 1, 2, 3}, 0, kConstMux};
}
inline Operand Input() {
  return Operand{0, {0, 1, 2, 3}, 0, kInputMux};
}

}  // namespace shaders_test
