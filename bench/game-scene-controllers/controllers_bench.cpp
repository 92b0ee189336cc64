// Per evaluation: a 20-step float evaluator program over four variables
// (link nodes from a free list in guest memory), and the time-to-parameter
// search of an arc-length key curve (a bisection of Simpson integrals of
// |dP/du|). Beside each, plain host code doing the same arithmetic; the
// counters show that both arrive at the same values.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/scene/curves.h"
#include "game/scene/float_evaluator.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace {

namespace ev = game::scene::evaluator;
namespace curve = game::scene::curve;

// Opcodes of the synthetic tables: opcode n runs the n-th step.
enum : uint8_t {
  kFloatAdd = 22,
  kFloatSub = 23,
  kFloatMul = 24,
  kFloatDiv = 25,
  kEnd = 57,
  kPushD = 59,
  kVariableB = 60
};
constexpr uint32_t kWidthByte = 1, kWidthDword = 3;

// The link pool the evaluator's stack takes its nodes from: a free list.
uint32_t s_free = 0;
void LinkPush(X86Context& ctx, uint8_t*) {
  const uint32_t node = s_free;
  s_free = guest::Read32(node);
  guest::Write32(node, guest::Arg(ctx, 0));
  guest::Write32(node + 4, guest::Arg(ctx, 1));
  ctx.eax = node;
  guest::Return(ctx);
}
void LinkPop(X86Context& ctx, uint8_t*) {
  const uint32_t node = guest::Arg(ctx, 0);
  ctx.eax = guest::Read32(node);
  guest::Write32(node, s_free);
  s_free = node;
  guest::Return(ctx);
}

struct Guest {
  X86Context* ctx;
  uint32_t program, variables, curve;
};

void Dword(std::vector<uint8_t>& code, uint8_t op, float v) {
  const uint32_t w = std::bit_cast<uint32_t>(v);
  code.insert(code.end(), {op, static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                           static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
}

// q(u) = |dP/du|² of the curve's one segment, and its speed.
constexpr float kCoefficients[5] = {1.0f, -2.0f, 3.0f, 0.5f, 4.0f};
constexpr float kSpeed = 2.2f;

Guest& Setup() {
  static Guest* s_guest = [] {
    auto* g = new Guest;
    g->ctx = &benchsupport::NewGuestContext();
    const uint32_t scratch = benchsupport::Scratch();
    // Synthetic evaluator tables, as the evaluator's tests write them.
    for (uint32_t op = 0; op <= ev::kLastOpcode; ++op) {
      guest::Write32(ev::kStepTable + 4 * op, ev::kStepBodies[op < 58 ? op : 1]);
    }
    for (uint32_t i = 0; i < 8; ++i)
      guest::Write32(ev::kOperandTable + 4 * i, ev::kActionBodies[i]);
    for (uint32_t i = 0; i < 254; ++i) guest::Write8(ev::kOperandBytes + i, ev::kNoOperand);
    guest::Write32(ev::kStepTable + 4 * kPushD, ev::kStepBodies[kWidthDword]);
    guest::Write8(ev::kOperandBytes + kPushD - 2, ev::kPushOperand);
    guest::Write32(ev::kStepTable + 4 * kVariableB, ev::kStepBodies[kWidthByte]);
    guest::Write8(ev::kOperandBytes + kVariableB - 2, ev::kVariable);
    guest::WriteF32(ev::kZero, 0.0f);
    // ((((v0 + v1) · v2 - v3) / 2) · v0 + 0.5 - v1 + v2) · v3: 20 steps.
    std::vector<uint8_t> code = {kVariableB, 0,         kVariableB, 1, kFloatAdd, kVariableB,
                                 2,          kFloatMul, kVariableB, 3, kFloatSub};
    Dword(code, kPushD, 2.0f);
    code.insert(code.end(), {kFloatDiv, kVariableB, 0, kFloatMul});
    Dword(code, kPushD, 0.5f);
    code.insert(code.end(), {kFloatAdd, kVariableB, 1, kFloatSub, kVariableB, 2, kFloatAdd,
                             kVariableB, 3, kFloatMul, kEnd});
    g->program = scratch;
    guest::WriteBytes(g->program, code.data(), code.size());
    g->variables = scratch + 0x100;
    const float vars[4] = {1.5f, 2.25f, -0.75f, 3.0f};
    guest::WriteBytes(g->variables, vars, sizeof vars);
    // Link nodes.
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t node = scratch + 0x200 + 8 * i;
      guest::Write32(node, s_free);
      s_free = node;
    }
    // The curve constants and one arc-length segment.
    guest::WriteF32(curve::kLow, 0.0f);
    guest::WriteF32(curve::kOne, 1.0f);
    guest::WriteF32(curve::kHalf, 0.5f);
    guest::WriteF32(curve::kFour, 4.0f);
    guest::WriteF32(curve::kNegativeSquare, -1e-4f);
    guest::WriteF32(curve::kSimpsonResult, 1.0f / 3);
    guest::WriteF32(curve::kSimpsonStep, 1.0f / 8);
    guest::WriteF32(curve::kSearchTolerance, 1e-4f);
    g->curve = scratch + 0x800;
    const uint32_t times = g->curve + 32, coefficients = g->curve + 48;
    guest::Write8(g->curve + curve::kKind, 1);
    guest::Write16(g->curve + curve::kCount, 2);
    guest::WriteF32(g->curve + curve::kSpeed, kSpeed);
    guest::Write32(g->curve + curve::kTimes, times);
    guest::Write32(g->curve + curve::kCoefficients, coefficients);
    guest::WriteF32(times, 0.0f);
    guest::WriteF32(times + 4, 1.0f);
    guest::WriteBytes(coefficients, kCoefficients, sizeof kCoefficients);
    dispatch::Init();
    return g;
  }();
  return *s_guest;
}

float s_result = 0;

void BM_EvaluatorProgram(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) {
    s_result =
        static_cast<float>(guest::CallFloat(*g.ctx, sub_000122A0, {g.program, g.variables, 0}));
  }
  benchmark::DoNotOptimize(s_result);
  state.counters["result"] = s_result;
}
BENCHMARK(BM_EvaluatorProgram);

void BM_HostProgram(benchmark::State& state) {
  volatile float v[4] = {1.5f, 2.25f, -0.75f, 3.0f};
  for (auto _ : state) {
    s_result = ((((v[0] + v[1]) * v[2] - v[3]) / 2.0f) * v[0] + 0.5f - v[1] + v[2]) * v[3];
    benchmark::DoNotOptimize(s_result);
  }
  state.counters["result"] = s_result;
}
BENCHMARK(BM_HostProgram);

constexpr int kTimes = 64;
float TimeAt(int i) {
  return (static_cast<float>(i) + 0.5f) / kTimes;
}

void BM_ArcLengthSearch(benchmark::State& state) {
  Guest& g = Setup();
  int i = 0;
  for (auto _ : state) {
    s_result = static_cast<float>(
        guest::CallFloat(*g.ctx, sub_0001F3C0, {guest::F(TimeAt(i))}, {.edi = g.curve}));
    i = (i + 1) % kTimes;
  }
  benchmark::DoNotOptimize(s_result);
  state.counters["last_parameter"] = s_result;
}
BENCHMARK(BM_ArcLengthSearch);

// The same bisection of eight-interval Simpson integrals in plain floats.
float HostArcLength(float a, float b) {
  const auto f = [](float x) {
    const float x2 = x * x;
    const float* c = kCoefficients;
    return std::sqrt(c[0] * x2 * x2 + c[1] * x2 * x + c[2] * x2 + c[3] * x + c[4]);
  };
  const float h = (b - a) / 8;
  float sum = f(a) + f(b);
  for (int k = 1; k <= 7; ++k) sum += (k % 2 ? 4.0f : 2.0f) * f(a + static_cast<float>(k) * h);
  return sum * h / 3;
}
float HostSearch(float t) {
  float target = t * kSpeed, lo = 0, hi = 1, mid = 0;
  while (!(std::fabs(lo - hi) < 1e-4f)) {
    mid = (lo + hi) * 0.5f;
    const float length = HostArcLength(lo, mid);
    if (length + 1e-4f <= target) {
      target -= length;
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return mid;
}

void BM_HostArcLengthSearch(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    s_result = HostSearch(TimeAt(i));
    benchmark::DoNotOptimize(s_result);
    i = (i + 1) % kTimes;
  }
  state.counters["last_parameter"] = s_result;
}
BENCHMARK(BM_HostArcLengthSearch);

}  // namespace

// The link pool's take and give, which the evaluator calls by name.
extern "C" void sub_00019130(X86Context& ctx, uint8_t* base) {
  LinkPush(ctx, base);
}
extern "C" void sub_00019160(X86Context& ctx, uint8_t* base) {
  LinkPop(ctx, base);
}
