// One iteration is one frame of 500 text and number elements whose looping
// tracks keep a linear move, an eased move, a colour fade, a size change and
// a scale running: the task ring runs every element's handler (track walk,
// channel step, drawing). The display-list writers are replaced by counting
// writers that append the records to a host buffer. The host equivalent
// steps the same channels on 500 plain structs and appends the same records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/frontend/ui_anim_element.h"
#include "game/heap/game_heap.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace frontend::ui_anim;

constexpr uint32_t kElements = 500;
// The heap ends at 0x600000, exactly where kData begins, so a larger heap needs kData moved up as
// well.
constexpr uint32_t kHeapMemory = 0x500000, kHeapBytes = 0x100000;
constexpr uint32_t kData = 0x600000;  // environment, descriptors, tracks
std::vector<uint8_t> g_records;

// Only the low eight bits of each value are kept, so callers pass shifted words without masking
// them.
void Append(std::initializer_list<uint32_t> bytes) {
  for (uint32_t b : bytes) g_records.push_back(static_cast<uint8_t>(b));
}
// The value follows the op byte with its highest byte first: 0x102030FF is stored as 10 20 30 FF.
void Append32(uint32_t op, uint32_t v) {
  Append({op, v >> 24, v >> 16, v >> 8, v});
}

}  // namespace

// Counting display-list writers.
extern "C" void sub_000B3FA0(X86Context& ctx, uint8_t*) {
  const uint32_t x = guest::Arg(ctx, 0), y = guest::Arg(ctx, 1);
  // Only the low 16 bits of each coordinate are recorded, so x = 100 becomes the bytes 0 and 100.
  Append({139, x >> 8, x, y >> 8, y});
  guest::Return(ctx);
}
extern "C" void sub_000B3C40(X86Context& ctx, uint8_t*) {
  Append({131, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  guest::Return(ctx);
}
extern "C" void sub_000B3DE0(X86Context& ctx, uint8_t*) {
  Append32(135, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000B4230(X86Context& ctx, uint8_t*) {
  Append32(145, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000B41D0(X86Context& ctx, uint8_t*) {
  Append32(144, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000B3A50(X86Context& ctx, uint8_t*) {
  Append32(129, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
extern "C" void sub_000B3B40(X86Context& ctx, uint8_t*) {
  Append32(130, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

namespace {

// A track that moves, eases, fades, resizes and scales over 30 frames, back
// and forth, for ever.
std::vector<uint32_t> LoopTrack(uint32_t start_offset) {
  // These are the bit patterns of 1.0f and 2.0f, because the track is made of plain words.
  const uint32_t f = 0x3F800000, g = 0x40000000;
  return {0x2,       30, 0x640000, 0x320000, 0x4, 30, 0x102030FF, 0x20,     30,          16,
          24,        4,  0x10,     30,       g,   1,  30,  //
          0x2000000, 30, 0x100000, 0x80000,  0x4, 30, 0xF0E0D010, 0x20,     30,          8,
          12,        2,  0x10,     30,       f,   1,  30,         0x200000, start_offset};
}

void SetUpGuest(X86Context& ctx) {
  guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, kHeapMemory, kHeapBytes});
  guest::Call(ctx, sub_0007BE30);
  const uint32_t kinds[] = {0x8AF22, 0x8AF5D, 0x8AFA1, 0x8B035, 0x8B0B3, 0x8B0E0};
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(0x8B0E8 + 4 * i, kinds[i]);
  // The 127 bytes start right behind the six words (0x8B0E8 + 24 = 0x8B100) and are filled with 5,
  // the index of the last word. The fill has to come before the two single writes, or it would
  // wipe them out. The two tables below are built the same way, with five words and a fill of 4.
  guest::Fill(0x8B100, 5, 127);
  guest::Write8(0x8B100, 0);
  guest::Write8(0x8B101, 1);
  const uint32_t states[] = {0x8ACEB, 0x8ACF5, 0x8AD85, 0x8AD8B, 0x8ADA3};
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(0x8ADA8 + 4 * i, states[i]);
  guest::Fill(0x8ADBC, 4, 242);
  guest::Write8(0x8ADBC, 0);
  guest::Write8(0x8ADBD, 1);
  const uint32_t draws[] = {0x896A0, 0x896F7, 0x89755, 0x89868, 0x898AF};
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(0x898B0 + 4 * i, draws[i]);
  guest::Fill(0x898C4, 4, 64);
  guest::Write8(0x898C4, 0);
  guest::Write8(0x898C5, 1);
  guest::WriteF32(game::overlay::kZero, 0.0f);

  // Environment -> bank 0 -> the script image base, here kData.
  const uint32_t bank = kData, environment = kData + 0x100;
  guest::Write32(bank + 92, kData);
  guest::Write32(environment + 16, bank);
  const uint32_t track = kData + 0x200;
  // The loop-back word at the end of the track is an offset from kData, not an address, so this
  // 0x200 must match the one that places the track.
  const std::vector<uint32_t> words = LoopTrack(0x200);
  for (size_t i = 0; i < words.size(); ++i)
    guest::Write32(track + 4 * static_cast<uint32_t>(i), words[i]);
  const uint32_t descriptor = kData + 0x400;
  const uint32_t slots = kData + 0x800;
  // One descriptor block is cleared and rewritten for every element; between elements only the
  // kind, the value at offset 36 and the slot address passed to the call differ.
  for (uint32_t e = 0; e < kElements; ++e) {
    guest::Fill(descriptor, 0, 64);
    guest::Write32(descriptor, 1 + (e & 1));  // text or number
    guest::Write32(descriptor + 16, 8);
    guest::Write32(descriptor + 20, 12);
    guest::Write32(descriptor + 28, 0xFFFFFFFF);
    guest::Write32(descriptor + 36, e);
    const uint32_t task =
        guest::Call(ctx, sub_0008AEB0, {descriptor, environment, slots + 4 * e, 0});
    // All elements share one track in guest memory, so they run in step with each other.
    Restart(task, track);
  }
}

void ElementFrames(benchmark::State& state) {
  benchsupport::EnsureGuestSpace();
  X86Context& ctx = benchsupport::NewGuestContext();
  // Google Benchmark may call this function several times while it settles the iteration count, so
  // the whole guest set-up runs again before each timed loop and stays outside the timing.
  SetUpGuest(ctx);
  g_records.reserve(1 << 16);
  for (auto _ : state) {
    // Clearing keeps the capacity, so the buffer holds just one frame and a frame that fits the
    // reserved 64 KiB causes no allocation.
    g_records.clear();
    guest::Call(ctx, sub_0007BE80, {20, 21});
    benchmark::DoNotOptimize(g_records.data());
  }
  state.counters["records bytes"] = static_cast<double>(g_records.size());
}
BENCHMARK(ElementFrames)->Unit(benchmark::kMicrosecond);

// The host equivalent: the same channels stepped on plain structs.
struct Element {
  // Positions are 16.16 fixed point, so 0x640000 is 100. The fields move, fade, sizes and scales
  // count the steps left in their channel and serve as its divisor.
  int32_t x, tx, y, ty, move, eased;
  uint8_t colour[4], target[4];
  int32_t fade;
  int32_t size[3], tsize[3], sizes;
  float scale, tscale;
  int32_t scales;
  uint32_t kind, value;
};

// Moves c by 1/n of the remaining distance, so a channel whose n counts down to 1 lands exactly on
// t despite the truncation. From 8 to 16 with n = 30, 8 / n is 0 until n reaches 8; after that
// each step adds 1 and the last one gives 16. n must not be 0.
int32_t Linear(int32_t c, int32_t t, int32_t n) {
  return c > t ? c - (c - t) / n : c < t ? c + (t - c) / n : c;
}

void HostFrames(benchmark::State& state) {
  std::vector<Element> elements(kElements);
  for (uint32_t e = 0; e < kElements; ++e) {
    Element& el = elements[e];
    el = Element{0,
                 0x640000,
                 0,
                 0x320000,
                 30,
                 0,
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 {0xFF, 0x30, 0x20, 0x10},
                 30,
                 {8, 12, 2},
                 {16, 24, 4},
                 30,
                 1.0f,
                 2.0f,
                 30,
                 1 + (e & 1),
                 e};
  }
  std::vector<uint8_t> records;
  // A frame is 500 elements of 29 bytes each, 14,500 in all, so the timed loop does not
  // reallocate.
  records.reserve(1 << 16);
  auto put32 = [&](uint8_t op, uint32_t v) {
    records.insert(records.end(), {op, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                   static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  };
  for (auto _ : state) {
    records.clear();
    for (Element& el : elements) {
      if (el.move > 0) {
        el.x = Linear(el.x, el.tx, el.move);
        el.y = Linear(el.y, el.ty, el.move);
        if (--el.move <= 0) el.move = 30, el.x = 0;  // restart, as the looping track does
      }
      for (int i = 0; i < 4; ++i)
        el.colour[i] = static_cast<uint8_t>(Linear(el.colour[i], el.target[i], el.fade));
      // The counter goes back to 30 in the same frame it reaches 0, so the next frame's division
      // has a divisor of at least 1. The other channels keep the same rule.
      if (--el.fade <= 0) el.fade = 30;
      for (int i = 0; i < 3; ++i) el.size[i] = Linear(el.size[i], el.tsize[i], el.sizes);
      if (--el.sizes <= 0) el.sizes = 30;
      // With one step left the whole remaining difference is added, which brings the scale to its
      // target.
      el.scale = el.scale + (el.tscale - el.scale) / static_cast<float>(el.scales);
      if (--el.scales <= 0) el.scales = 30;
      // The shift drops the fraction: the first step moves x by 0x640000 / 30 = 218453, which is
      // drawn as 3.
      const uint32_t x = static_cast<uint32_t>(el.x) >> 16, y = static_cast<uint32_t>(el.y) >> 16;
      records.insert(
          records.end(),
          {139, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x), static_cast<uint8_t>(y >> 8),
           static_cast<uint8_t>(y), 131, static_cast<uint8_t>(el.size[0]),
           static_cast<uint8_t>(el.size[1]), static_cast<uint8_t>(el.size[2])});
      uint32_t colour;
      // On a little-endian host colour[0] becomes the lowest byte, so the target FF 30 20 10 reads
      // as 0x102030FF, the first fade colour of the guest track, and put32 writes it out from 10
      // to FF.
      std::memcpy(&colour, el.colour, 4);
      put32(135, colour);
      put32(145, 0);
      // The op bytes match those of the counting writers: 129 for kind 1 and 130 for kind 2.
      put32(el.kind == 1 ? 129 : 130, el.value);
      put32(144, 0xFFFFFFFF);
    }
    benchmark::DoNotOptimize(records.data());
  }
  // The vector still holds the last frame here, so the counter is the size of one frame and not a
  // total over all iterations.
  state.counters["records bytes"] = static_cast<double>(records.size());
}
BENCHMARK(HostFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
