// The slot-data module's per-frame cost and its copies, each beside a plain
// host equivalent in the same run: one pad-filter call beside an array load
// and store, and the ring and full snapshots and restores of two port
// objects and a companion (bytes per second) beside memcpy of as many bytes.
// The restore's neighbours (shapes, sound hook, model rebuild) are empty
// here; the counter "allocations" must stay 0 after the first preparation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/slot_data/slot_data.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace slot_data;

// Builds one guest scene on first use, then times guest routines and host loops against it through
// Google Benchmark. Setup allocates blocks in the game heap, links them by writing guest pointers,
// and takes a first snapshot whose recorded lengths give the byte totals. Copies and Memcpy both
// report throughput from those totals, so the guest and host rows share one measure. The guest
// benchmarks use the same context and guest memory, so state written by one is still there for the
// next.
#define EMPTY_NEIGHBOUR(ADDR)                             \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    ctx.eax = 0;                                          \
    guest::Return(ctx);                                   \
  }
// The argument is only pasted into a name, so 000C2B70 need not be a valid number. These
// definitions stand before the unnamed namespace because inside it they would get internal linkage
// and the linker could not match them to outside callers.
EMPTY_NEIGHBOUR(0006F360)
EMPTY_NEIGHBOUR(000C2B70)
EMPTY_NEIGHBOUR(0006E9A0)
EMPTY_NEIGHBOUR(0005A030)
EMPTY_NEIGHBOUR(0006D720)
EMPTY_NEIGHBOUR(0007AA50)

namespace {

struct Guest {
  X86Context* ctx;
  uint32_t ring_bytes = 0, full_bytes = 0;
};

// Fills the block with the low byte of its size: 44 bytes become 0x2C each, while sizes that are
// multiples of 256, such as 4096, give zeros. Pointers and counts must therefore be written after
// the call.
uint32_t Alloc(X86Context& ctx, uint32_t size) {
  const uint32_t block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, size});
  guest::Fill(block, static_cast<uint8_t>(size), size);
  return block;
}

uint32_t Used(X86Context& ctx) {
  return guest::Call(ctx, sub_0007A200, {game::heap::kGameHeap});
}

uint32_t Length(uint32_t field) {
  return guest::Read32(field);
}

// Two port objects the size of a fighter's blocks, a companion, the module
// started and recording begun (the first preparation).
Guest& Setup() {
  // The static initialiser runs once, so whichever benchmark comes first pays for the setup and
  // the others reuse the same objects.
  static Guest s_guest = [] {
    Guest g{&benchsupport::NewGuestContext()};
    X86Context& ctx = *g.ctx;
    guest::Call(ctx, sub_00033AA0);
    guest::Call(ctx, sub_00079530, {0x400000});
    guest::Call(ctx, sub_0007BE30);
    const uint32_t filter[] = {0x5C120, 0x5C120, 0x5C140, 0x5C180, 0x5C160, 0x5C180};
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(0x5C1D4 + 4 * i, filter[i]);
    for (uint32_t port = 0; port < 2; ++port) {
      const uint32_t object = Alloc(ctx, 2112), program = Alloc(ctx, 44);
      guest::Write32(program + kProgramMemory, Alloc(ctx, 16384));
      guest::Write32(object + game::actors::kActorModelLink, program);
      for (uint32_t slot = 0; slot < 4; ++slot) {
        guest::Write32(object + SlotInstance(slot), Alloc(ctx, 4096));
        guest::Write32(object + SlotCompanion(slot), Alloc(ctx, 2048));
      }
      guest::Write32(object + kObjectExtra, Alloc(ctx, 1024));
      // Shares slot 0's block instead of allocating another, so both fields point at the same
      // memory.
      guest::Write32(object + game::actors::kActorInstance,
                     guest::Read32(object + SlotInstance(0)));
      guest::Write32(match_setup::kActorTable + 4 * port, object);
    }
    const uint32_t other = Alloc(ctx, 256), other_program = Alloc(ctx, 44);
    guest::Write32(other_program + kProgramMemory, Alloc(ctx, 8192));
    guest::Write32(other + other::kProgram, other_program);
    // Each count must agree with the array allocated below it: 16 elements of the matching element
    // size.
    guest::Write32(other + other::kCountA, 16);
    guest::Write32(other + other::kArrayA, Alloc(ctx, 16 * other::kSizeA));
    guest::Write32(other + other::kCountB, 16);
    guest::Write32(other + other::kArrayB, Alloc(ctx, 16 * other::kSizeB));
    guest::Write32(other + other::kBlockA, Alloc(ctx, 2048));
    guest::Write32(other + other::kBlockB, Alloc(ctx, 2048));
    const uint32_t owner = Alloc(ctx, 64);
    guest::Write32(owner + kOwnerCompanion, other);

    guest::Call(ctx, sub_0005C600, {owner, 0});
    guest::Call(ctx, sub_0005C1F0);
    // Has to come before the length reads below, which take their values from record 0 and its
    // port images.
    guest::Call(ctx, sub_0005AB20, {0, 1, 0, 0});
    uint32_t companion_bytes = 0;
    for (uint32_t field :
         {companion::kProgramLength, companion::kArrayALength, companion::kArrayBLength,
          companion::kBlockALength, companion::kBlockBLength})
      companion_bytes += Length(Record(0) + field);
    // The companion is counted once in each total; the loop then adds both ports.
    g.ring_bytes = g.full_bytes = companion_bytes;
    for (uint32_t port = 0; port < 2; ++port) {
      const uint32_t image = PortImage(0, port);
      const uint32_t common =
          Length(image + image::kFirstLength) + Length(image + image::kExtraLength);
      uint32_t slots = 0;
      for (uint32_t k = 0; k < 3; ++k)
        slots += Length(image + image::kInstances + image::kLengthAfter + 4 * k) +
                 Length(image + image::kCompanions + image::kLengthAfter + 4 * k);
      // The ring total takes only entry 0 of the instance and companion lengths, while the full
      // total takes entries 0 to 2. With lengths of 4096 and 2048 in every entry, full would
      // exceed ring by 2 * 6144 = 12288 bytes per port.
      g.ring_bytes += common + Length(image + image::kInstances + image::kLengthAfter) +
                      Length(image + image::kCompanions + image::kLengthAfter);
      g.full_bytes += common + slots;
    }
    return g;
  }();
  return s_guest;
}

void BM_PadFilter(benchmark::State& state) {
  X86Context& ctx = *Setup().ctx;
  guest::Write32(kState + state::kModule, kRecording);
  uint32_t word = 0;
  for (auto _ : state) {
    // The modulo keeps the index below kPadWords however long the run lasts. The first pass writes
    // index 0 and sends word 1, the same pairing as in the host loop.
    guest::Write32(kState + state::kFrameIndex, word % kPadWords);
    benchmark::DoNotOptimize(guest::Call(ctx, sub_0005C110, {0, ++word, 0}));
  }
}
BENCHMARK(BM_PadFilter);

void BM_HostArrayLoadStore(benchmark::State& state) {
  std::vector<uint16_t> buffer(kPadWords);
  uint32_t word = 0, index = 0;
  for (auto _ : state) {
    index = word % kPadWords;
    // Makes the compiler treat the index as an unknown value, so the store and load cannot be
    // simplified around it.
    benchmark::DoNotOptimize(index);
    buffer[index] = static_cast<uint16_t>(++word);
    benchmark::DoNotOptimize(buffer[index]);
  }
}
BENCHMARK(BM_HostArrayLoadStore);

// Taking the callable as a template parameter lets the compiler inline the lambda, leaving the
// guest call as the main work in the loop.
template <class Call>
void Copies(benchmark::State& state, uint32_t bytes, Call call) {
  X86Context& ctx = *Setup().ctx;
  // Read after Setup has returned, so the scene's own blocks do not count.
  const uint32_t used = Used(ctx);
  for (auto _ : state) call(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  // This is the change over the whole run, not per iteration. The subtraction is unsigned, so a
  // drop in use would show as a huge positive number.
  state.counters["allocations"] = static_cast<double>(Used(ctx) - used);
}

void BM_RingSnapshot(benchmark::State& state) {
  // Repeats the call Setup already made with the same arguments, which keeps first-time work out
  // of the timing.
  Copies(state, Setup().ring_bytes, [](X86Context& ctx) {
    guest::Call(ctx, sub_0005AB20, {0, 1, 0, 0});
  });
}
BENCHMARK(BM_RingSnapshot);

void BM_RingRestore(benchmark::State& state) {
  Copies(state, Setup().ring_bytes, [](X86Context& ctx) {
    guest::Call(ctx, sub_0005AF30, {0, 0});
  });
}
BENCHMARK(BM_RingRestore);

void BM_FullSnapshot(benchmark::State& state) {
  Copies(state, Setup().full_bytes, [](X86Context& ctx) {
    guest::Call(ctx, sub_0005B5F0, {4, 1, 0, 0});
  });
}
BENCHMARK(BM_FullSnapshot);

void BM_FullRestore(benchmark::State& state) {
  Copies(state, Setup().full_bytes, [](X86Context& ctx) {
    guest::Call(ctx, sub_0005B8A0, {4, 0});
  });
}
BENCHMARK(BM_FullRestore);

void Memcpy(benchmark::State& state, size_t bytes) {
  // Both vectors are written on construction, so their pages have been touched before timing
  // starts.
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyRingBytes(benchmark::State& state) {
  Memcpy(state, Setup().ring_bytes);
}
BENCHMARK(BM_MemcpyRingBytes);

void BM_MemcpyFullBytes(benchmark::State& state) {
  Memcpy(state, Setup().full_bytes);
}
BENCHMARK(BM_MemcpyFullBytes);

}  // namespace
