// Texture decoding throughput beside a plain memcpy of the same guest bytes.
// Bytes processed are the guest bytes read, so the MB/s figures compare
// directly with the memcpy rows of the same size. Each decode is also timed
// in alternation with a memcpy of its level's bytes, and the counter
// "of_memcpy" is the decode's rate as a share of that memcpy's (0.5: half
// as fast).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "bench/support/side_by_side.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kTexelBytes = 4 * 1024 * 1024;  // a 1024 x 1024 32-bit level

// Guest memory with a texture's bytes (noise) and a header in front of them.
struct Guest {
  uint32_t header = 0;
  uint32_t data = 0;
};

Guest& Memory() {
  static Guest s_guest = [] {
    benchsupport::EnsureGuestSpace();
    Guest g;
    g.header = mem::AllocContiguous(4096, 0, 0xFFFFFFFF, 0);
    g.data = mem::AllocContiguous(kTexelBytes, 0, 0xFFFFFFFF, 4096);
    uint32_t x = 0x12345678;
    for (uint32_t i = 0; i < kTexelBytes; i += 4) {
      x = x * 1664525 + 1013904223;
      guest::Write32(g.data + i, x);
    }
    return g;
  }();
  return s_guest;
}

gpu::TextureDesc Describe(unsigned code, unsigned log2_size) {
  const Guest& g = Memory();
  guest::Write32(g.header, 0x40001);
  guest::Write32(g.header + 4, g.data);
  guest::Write32(g.header + 12, 2u << 4 | code << 8 | 1u << 16 | log2_size << 20 | log2_size << 24);
  guest::Write32(g.header + 16, 0);
  gpu::TextureDesc desc;
  if (!gpu::Describe(g.header, desc)) std::abort();
  return desc;
}

void Decode(benchmark::State& state, unsigned code) {
  const gpu::TextureDesc desc = Describe(code, static_cast<unsigned>(state.range(0)));
  const uint32_t bytes = gpu::LevelSize(desc, 0);
  std::vector<unsigned char> out, copy(bytes);
  const unsigned char* in = guest::Host(desc.data);
  unsigned pitch = 0;
  benchsupport::SideBySide side;
  for (auto _ : state) {
    const double before = side.subject_seconds();
    side.Subject([&] {
      gpu::DecodeLevel(desc, 0, 0, in, nullptr, out, pitch);
      benchmark::DoNotOptimize(out.data());
    });
    state.SetIterationTime(side.subject_seconds() - before);
    side.Plain([&] {
      std::memcpy(copy.data(), in, bytes);
      benchmark::DoNotOptimize(copy.data());
    });
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["of_memcpy"] =
      side.subject_seconds() > 0 ? side.plain_seconds() / side.subject_seconds() : 0.0;
}

void Memcpy(benchmark::State& state, uint32_t bytes) {
  std::vector<unsigned char> out(bytes);
  const unsigned char* in = guest::Host(Memory().data);
  for (auto _ : state) {
    std::memcpy(out.data(), in, bytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
}

// memcpy of the bytes a 32-bit, a DXT1 or a DXT5 level of the same size holds.
void BM_Memcpy32(benchmark::State& state) {
  Memcpy(state, 4u << (2 * state.range(0)));
}
void BM_MemcpyDxt1(benchmark::State& state) {
  Memcpy(state, 1u << (2 * state.range(0)) >> 1);
}
void BM_MemcpyDxt5(benchmark::State& state) {
  Memcpy(state, 1u << (2 * state.range(0)));
}

void BM_DecodeSwizzledA8R8G8B8(benchmark::State& state) {
  Decode(state, gpu::kFormatA8R8G8B8);
}
void BM_DecodeSwizzledX8R8G8B8(benchmark::State& state) {
  Decode(state, gpu::kFormatX8R8G8B8);
}
void BM_DecodeLinearA8R8G8B8(benchmark::State& state) {
  Decode(state, gpu::kFormatLinA8R8G8B8);
}
void BM_DecodeSwizzledR5G6B5(benchmark::State& state) {
  Decode(state, gpu::kFormatR5G6B5);
}
void BM_DecodeDxt1(benchmark::State& state) {
  Decode(state, gpu::kFormatDxt1);
}
void BM_DecodeDxt5(benchmark::State& state) {
  Decode(state, gpu::kFormatDxt5);
}

// Arguments: log2 of the level's width and height (256 and 1024 texels).
BENCHMARK(BM_Memcpy32)->Arg(8)->Arg(10);
BENCHMARK(BM_DecodeSwizzledA8R8G8B8)->Arg(8)->Arg(10)->UseManualTime();
BENCHMARK(BM_DecodeSwizzledX8R8G8B8)->Arg(8)->Arg(10)->UseManualTime();
BENCHMARK(BM_DecodeLinearA8R8G8B8)->Arg(8)->Arg(10)->UseManualTime();
BENCHMARK(BM_DecodeSwizzledR5G6B5)->Arg(8)->Arg(10)->UseManualTime();
BENCHMARK(BM_MemcpyDxt1)->Arg(8)->Arg(10);
BENCHMARK(BM_DecodeDxt1)->Arg(8)->Arg(10)->UseManualTime();
BENCHMARK(BM_MemcpyDxt5)->Arg(8)->Arg(10);
BENCHMARK(BM_DecodeDxt5)->Arg(8)->Arg(10)->UseManualTime();

}  // namespace
