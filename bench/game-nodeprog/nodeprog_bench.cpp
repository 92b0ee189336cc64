// The node-program runner on a 103-node instance: programs on nodes 90..102
// (a timed jitter, an ease toward the goal, and a record blend of the group
// on node 90) and the secondary step on 20 marked nodes, one runner call per
// frame, in microseconds; beside a plain host loop doing the same matrix
// products and normalisations.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "tests/harness/script_builder.h"

// Times one guest runner call per iteration against a native loop. Guest() builds the scene in
// guest memory on first use: constants and jump tables, then the instance with its nodes, then the
// encoded programs. The node count and node address are written before sub_000ABE30 is called, and
// the state records are looked up through the instance only after it. The scene is static, so what
// the runner leaves in it carries into the next iteration, except for three floats of node 90 that
// are rewritten. The host loop keeps its own local data.
GUEST_DECLARE(000799B0);
GUEST_DECLARE(000ABE30);
GUEST_DECLARE(000AC140);
GUEST_DECLARE(000B2580);

namespace {

constexpr uint32_t kNodes = 103, kMarked = 20;
constexpr uint32_t kCases[39] = {
    0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939, 0xAFC7D, 0xAFF83, 0xB0029,
    0xB0319, 0xB04EF, 0xB06C7, 0xB08BD, 0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3,
    0xB11EA, 0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7, 0xB16E9, 0xB170D,
    0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E, 0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24};
constexpr uint8_t kJitterOp = 1, kGoalOp = 2, kChainOp = 3;

struct Scene {
  X86Context* ctx;
  uint32_t instance, caller;
};

void F(uint32_t at, float v) {
  guest::WriteF32(at, v);
}

// Encodes one 16-byte instruction: op, a zero byte, a 16-bit target and three floats. The address
// is taken by reference and moved past it, so consecutive calls lay out a program and the caller
// must save its start first.
void Instruction(uint32_t& at, uint8_t op, int16_t target, float a, float b, float c) {
  guest::Write8(at, op);
  guest::Write8(at + 1, 0);
  guest::Write16(at + 2, static_cast<uint16_t>(target));
  F(at + 4, a);
  F(at + 8, b);
  F(at + 12, c);
  at += 16;
}

Scene& Guest() {
  static Scene s_scene = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    const uint32_t memory = scriptbuild::PrepareRunner(*ctx);
    const double turn = 6.283185307179586;
    F(0x13FD04, 1.0f);
    F(0x144FD8, static_cast<float>(turn / 16384));
    F(0x144FD4, 1.0f / 2048);
    F(0x144FD0, static_cast<float>(65536 / turn));
    F(0x144FDC, 2048.0f);
    F(0x143098, 65536.0f / 360);
    F(0x1419E8, 360.0f / 65536);
    F(0x147BD8, 180.0f);
    F(0x144734, 360.0f);
    F(0x148A30, -180.0f);
    F(0x13FD00, 0.5f);
    F(0x13FD18, 1.0f);
    F(0x140B78, 1.0f / 65536);
    F(0x1419DC, 1.0f);
    F(0x140DA4, 0.5f);
    F(0x140AAC, 0.25f);
    guest::Write32(0x14C1F4, 0x14C1EC);
    guest::Call(*ctx, sub_000799B0);
    for (uint32_t i = 0; i < 39; ++i) guest::Write32(0xB1D30 + 4 * i, kCases[i]);
    // Ops count from 1, so the byte for op 1 falls at 0xB1DCC, right behind the 39 words (0xB1D30
    // + 156). Each byte is an index into kCases: op 1 holds 13, which picks 0xB08BD.
    guest::Write8(0xB1DCB + kJitterOp, 13);
    guest::Write8(0xB1DCB + kGoalOp, 8);
    guest::Write8(0xB1DCB + kChainOp, 18);
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(0xC02F8 + 4 * i, 0xC02C0 + 8 * i);
    // Starts at 0xC02B0 + 0x58 = 0xC0308, right behind the four words above. Setting bit 0x20
    // folds case, so X and x get 0.
    for (uint32_t letter = 'X'; letter <= 'z'; ++letter)
      guest::Write8(0xC02B0 + letter, (letter | 0x20) == 'x' ? 0 : 3);

    Scene s{ctx, memory, memory + 0x100};
    // Blocks must not overlap: the nodes end at offset 0x586C, below 0x6000, and the scenes at
    // 0xA060, below 0xB000. Recheck these before raising kNodes.
    const uint32_t nodes = memory + 0x1000, scenes = memory + 0x6000;
    const uint32_t programs = memory + 0xB000, table = memory + 0xC000;
    const uint32_t description = memory + 0x200;
    guest::Write32(s.instance + 52, kNodes);
    guest::Write32(s.instance + 56, nodes);
    for (uint32_t i = 0; i < kNodes; ++i) {
      const uint32_t node = nodes + 180 * i, scene = scenes + 160 * i;
      guest::Write32(node + 164, s.instance);
      guest::Write32(node + 168, scene);
      // Row-major 3x4 with the translation in the fourth column, so node 20 stands at (2, 1, 0).
      // At node + 116 its 48 bytes end just where the instance pointer begins.
      const float pose[12] = {1, 0, 0, 0.1f * i, 0, 1, 0, 1, 0, 0, 1, 0};
      guest::WriteBytes(node + 116, pose, sizeof pose);
      guest::WriteBytes(scene + 68, pose, sizeof pose);
      F(node + 36, 1.0f);
      F(node + 20, 1.0f);
    }
    for (uint32_t i = 0; i < 13 * 48 / 4; ++i) F(table + 4 * i, 0.5f);
    F(description + 4, 0.2f);  // vertical push
    F(description + 8, 1.0f);  // inertia gain
    guest::Write16(description + 26, 170);
    guest::Write16(description + 28, -90);
    guest::Write16(description + 30, 90);
    guest::Call(*ctx, sub_000ABE30, {s.instance});
    const uint32_t states = guest::Read32(s.instance + 256);
    uint32_t at = programs;
    const uint32_t program = at;
    Instruction(at, kJitterOp, 3, 0.01f, 0.01f, 0.01f);
    Instruction(at, kGoalOp, 0, 0.1f, 0, 0);
    Instruction(at, 0, 0, 0, 0, 0);
    const uint32_t chain = at;
    Instruction(at, kChainOp, 0, 0, 0, 0);
    Instruction(at, 0, 0, 0, 0, 0);
    for (uint32_t i = 90; i < kNodes; ++i) {
      guest::Call(*ctx, sub_000AC140, {s.instance, i, i == 90 ? chain : program, 0x1});
    }
    guest::Write32(states + 128 * 90 + 16, table);
    for (uint32_t i = 0; i < kMarked; ++i) {
      const uint32_t st = states + 128 * i;
      guest::Write32(nodes + 180 * i, 1);
      guest::Write32(st + 4, 0x5);
      guest::Write32(st + 12, description);
    }
    return s;
  }();
  return s_scene;
}

void BM_NodeProgramRunnerFrame(benchmark::State& state) {
  Scene& s = Guest();
  const uint32_t states = guest::Read32(s.instance + 256);
  for (auto _ : state) {
    // The group blend restarts every frame, as a script keeps it running.
    F(states + 128 * 90 + 52, 0.0f);
    F(states + 128 * 90 + 56, 10.0f);
    F(states + 128 * 90 + 60, 1.0f);
    guest::Call(*s.ctx, sub_000B2580, {s.instance, s.caller});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeProgramRunnerFrame)->Unit(benchmark::kMicrosecond);

// The host equivalent: per marked node three 3x4 products and three
// normalisations, per program node a blend and an ease.
struct M34 {
  float m[12];
};
// Treats both matrices as having a fourth row of 0 0 0 1, so only column 3 adds a's own
// translation. With identity rotations, x translations of 0.1 and 0.2 give 0.3.
M34 Multiply(const M34& a, const M34& b) {
  M34 o{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      o.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] +
                       a.m[4 * r + 2] * b.m[8 + c] + (c == 3 ? a.m[4 * r + 3] : 0.0f);
  return o;
}
// A zero vector is left as it is, which avoids dividing by zero.
void Normalise(float* v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l != 0) v[0] /= l, v[1] /= l, v[2] /= l;
}

void BM_HostMatrixWork(benchmark::State& state) {
  M34 frames[kMarked];
  float vectors[kNodes][4];
  for (uint32_t i = 0; i < kMarked; ++i) frames[i] = {{1, 0, 0, 0.1f * i, 0, 1, 0, 1, 0, 0, 1, 0}};
  for (auto& v : vectors) v[0] = 1, v[1] = 0.1f, v[2] = 0.2f, v[3] = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kMarked; ++i) {
      M34 a = Multiply(frames[i], frames[(i + 1) % kMarked]);
      a = Multiply(a, frames[(i + 2) % kMarked]);
      a = Multiply(frames[i], a);
      Normalise(vectors[i]);
      // Works on elements 1 to 3, which is why each vector holds four floats.
      Normalise(vectors[i] + 1);
      Normalise(a.m);
      benchmark::DoNotOptimize(a);
    }
    // Closes a quarter of the gap to 0.5 each frame: 1 becomes 0.875 after the first.
    for (uint32_t i = 90; i < kNodes; ++i)
      for (int k = 0; k < 4; ++k) vectors[i][k] += (0.5f - vectors[i][k]) * 0.25f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostMatrixWork)->Unit(benchmark::kMicrosecond);

}  // namespace
