// 1,000 mixed float-family instructions (float add, multiply and compare,
// integer add, vector copy) dispatched through the op table at 0x9606E8, in
// ns per instruction; beside a host loop of the same arithmetic on a
// register file.
#include <benchmark/benchmark.h>

#include <bit>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace {

constexpr uint32_t kOpTable = 0x9606E8;
constexpr uint32_t kInstructions = 1000;
constexpr uint8_t kFloatOp = 1, kIntegerOp = 2, kVectorOp = 3;

// The three numbers are guest addresses inside the scratch block: group at its start, bank 0x100
// on, code 0x400 on. The code takes 5,600 bytes, since a round of five instructions is seven words
// and there are 200 rounds.
struct Program {
  X86Context* ctx;
  uint32_t group, bank, code;
};

void Word(uint32_t& at, uint32_t w) {
  guest::Write32(at, w);
  at += 4;
}
// The op lands in the lowest byte of a little-endian word, which lets the benchmark loop pick the
// family with a one-byte read at the instruction's address. Header(1, 3, 1, 2) gives 0x02010301.
uint32_t Header(uint8_t op, uint8_t sub_op, uint8_t a, uint8_t b) {
  return op | sub_op << 8 | uint32_t{a} << 16 | uint32_t{b} << 24;
}
void Table(uint32_t table, std::initializer_list<uint32_t> bodies) {
  uint32_t i = 0;
  for (uint32_t b : bodies) guest::Write32(table + 4 * i++, b);
}

Program& Guest() {
  static Program s_program = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    const uint32_t s = benchsupport::Scratch();
    Program p{ctx, s, s + 0x100, s + 0x400};
    guest::Write32(kOpTable + 4 * kFloatOp, 0x93DA0);
    guest::Write32(kOpTable + 4 * kIntegerOp, 0x92FE0);
    guest::Write32(kOpTable + 4 * kVectorOp, 0x94F90);
    Table(0x94210, {0x93DC1, 0x93DDC, 0x93E18, 0x93E89, 0x93EC9, 0x93F09});
    Table(0x93538, {0x93002, 0x9301E, 0x93056, 0x9308A, 0x930BE, 0x93107, 0x93145});
    Table(0x95524, {0x94FB0, 0x94FCA});
    guest::WriteF32(0x1416D8, 0.001f);
    // Registers 0 to 15 start at 1.0 to 16.0, as in the host's register file, so r2 + r3 is 3 + 4
    // = 7 and r5 * r6 is 6 * 7 = 42.
    for (uint32_t k = 0; k < 16; ++k) guest::WriteF32(p.bank + 4 * k, 1.0f + k);
    uint32_t at = p.code;
    for (uint32_t i = 0; i < kInstructions; ++i) {
      switch (i % 5) {
        case 0:  // r1 = r2 + r3
          Word(at, Header(kFloatOp, 3, 1, 2));
          // The third operand sits in the top byte of a second word, so this form takes eight
          // bytes where the compare, integer and vector forms take four.
          Word(at, 3u << 24);
          break;
        case 1:  // r4 = r5 * r6
          Word(at, Header(kFloatOp, 5, 4, 5));
          Word(at, 6u << 24);
          break;
        case 2:  // compare r1 with r4
          Word(at, Header(kFloatOp, 2, 1, 4));
          break;
        case 3:  // r16 += r17
          Word(at, Header(kIntegerOp, 6, 16, 17));
          break;
        case 4:  // r8..r10 = r12..r14
          Word(at, Header(kVectorOp, 1, 8, 12));
          break;
      }
    }
    return p;
  }();
  return s_program;
}

void BM_FloatFamiliesThroughTheOpTable(benchmark::State& state) {
  Program& p = Guest();
  for (auto _ : state) {
    uint32_t at = p.code;
    for (uint32_t i = 0; i < kInstructions; ++i) {
      const uint32_t family = guest::Read32(kOpTable + 4 * guest::Read8(at));
      // The call's result is taken as the address of the next instruction, so the loop itself
      // needs no knowledge of instruction lengths.
      at = guest::CallAddress(*p.ctx, family, {p.group, p.bank, at});
    }
    benchmark::DoNotOptimize(at);
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(BM_FloatFamiliesThroughTheOpTable);

// The host equivalent: the same five steps on a register file.
void BM_HostArithmetic(benchmark::State& state) {
  union Slot {
    float f;
    uint32_t u;
  };
  Slot r[24] = {};
  for (uint32_t k = 0; k < 16; ++k) r[k].f = 1.0f + k;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kInstructions; ++i) {
      switch (i % 5) {
        case 0:
          r[1].f = r[2].f + r[3].f;
          break;
        case 1:
          r[4].f = r[5].f * r[6].f;
          break;
        case 2:
          // Three-way compare with a tolerance of 0.001: 1 when r1 is larger, all ones when r4 is,
          // 0 when they are that close. With 7 and 42 it stores all ones.
          r[22].u = r[1].f - r[4].f > 0.001f ? 1 : (r[4].f - r[1].f > 0.001f ? ~0u : 0);
          break;
        case 3:
          r[16].u += r[17].u;
          break;
        case 4:
          r[8] = r[12], r[9] = r[13], r[10] = r[14];
          break;
      }
      // The float inputs are the same in every round, so without this barrier the compiler could
      // merge the repeated steps.
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(BM_HostArithmetic);

}  // namespace
