// The input of the vertex-program targets: u16 input mask, u64 conversion
// codes, then the program's words. Shared by the translation target, which
// runs at full speed, and the compile target, which also puts the text
// through the shader compiler and so runs far slower.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/shaders/vertex_program_builder.h"

namespace fuzz {

struct VertexProgramInput {
  unsigned short mask;
  unsigned long long conversions;
  std::vector<unsigned> words;
};

inline VertexProgramInput ReadVertexProgram(const uint8_t* data, size_t size) {
  Reader in(data, size);
  VertexProgramInput out{in.Take<uint16_t>(), in.Take<uint64_t>(), {}};
  // More words than a program can hold teach the fuzzer nothing new.
  for (std::string_view rest = in.Rest(); rest.size() >= 4 && out.words.size() < 4 * 136;
       rest.remove_prefix(4)) {
    unsigned w;
    std::memcpy(&w, rest.data(), 4);
    out.words.push_back(w);
  }
  return out;
}

// Programs built instruction by instruction, with masks and conversions at
// their ends.
inline std::vector<Bytes> VertexProgramSeeds() {
  using namespace shaders_test;
  enum { kMov = 1, kMad = 4, kDp4 = 7, kArl = 13 };
  enum { kIluMov = 1, kRcp = 2, kRsq = 4 };
  Instr mad;
  mad.mac = kMad;
  mad.a = Temp(0);
  mad.b = Const();
  mad.constant = 5;
  mad.c = Input();
  mad.input = 3;
  mad.mac_mask = 0xF;
  mad.r = 2;
  Instr dp4;
  dp4.mac = kDp4;
  dp4.a = Input();
  dp4.b = Const();
  dp4.constant = 96;
  dp4.out_mask = 0x8;
  dp4.out_bank = 1;
  Instr arl;
  arl.mac = kArl;
  arl.a = Input();
  arl.input = 1;
  Instr rcp;
  rcp.ilu = kRcp;
  rcp.c = Temp(2);
  rcp.ilu_mask = 0x1;
  rcp.relative = 1;
  rcp.b = Const();
  Instr mov;
  mov.mac = kMov;
  mov.a = Temp(2);
  mov.mac_mask = 0xA;
  mov.r = 4;
  mov.final = 1;
  Instr rsq;
  rsq.ilu = kRsq;
  rsq.c = Input();
  rsq.ilu_mask = 0xF;
  rsq.out_mask = 0xF;
  Instr ilu_mov;
  ilu_mov.ilu = kIluMov;
  ilu_mov.c = Const();
  ilu_mov.ilu_mask = 0x3;
  std::vector<Bytes> seeds;
  auto seed = [&](unsigned short mask, unsigned long long conversions,
                  const std::vector<unsigned>& words) {
    Bytes out;
    Put16(out, mask);
    Put64(out, conversions);
    for (unsigned w : words) Put32(out, w);
    seeds.push_back(out);
  };
  seed(0, 0, {});
  seed(0x007F, 0xF543210ull, {});
  seed(0x0009, 0, Program({mad, dp4, mov}));
  seed(0x0003, 0x21, Program({arl, rcp, rsq, ilu_mov, mov}));
  auto seven = Program({mad, mov});
  seven.resize(7);
  seed(0xFFFF, ~0ull, seven);
  return seeds;
}

}  // namespace fuzz
