// One vertical-blank pass of the streamed-sound service over four playing
// streams, and one per-frame pass of the request service over a full table
// of 64 waiting requests, each beside a plain host loop that makes the same
// changes to the same guest records. Items are streams and slots.
//
// The streams' file sources and sound library streams are small host
// objects: a packet handed to either is pending until the source's work call
// or the stream's status query completes it, so every pass finds each slot
// done and moves it on one step (read, then submit), as in steady playback.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/support/guest_space.h"
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/sound/stream_parts.h"
#include "game/sound/voices.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::sound;
namespace st = game::sound::stream;
namespace wb = game::sound::wave_bank;

constexpr uint32_t kStreams = 4;
constexpr uint32_t kPacket = 18432;
constexpr uint32_t kAlign = 2048;
constexpr uint32_t kLoopStart = 1000, kLoopLength = 40 * kPacket + 5000;
constexpr uint32_t kVolumeHook = 0xFD674;
constexpr uint32_t kObjectStride = 64;  // a fake object: its method table word, then room

// Fake sources and streams, by index (object - base) / stride.
struct Fake {
  std::array<uint32_t, 4> pending{};  // status words to complete
  uint32_t count = 0;
};
uint32_t s_objects = 0;
std::array<Fake, 2 * kStreams> s_fakes;
uint64_t s_packets = 0;  // handed to a source or a stream

Fake& FakeOf(uint32_t object) {
  return s_fakes[(object - s_objects) / kObjectStride];
}
void Complete(uint32_t object) {
  Fake& f = FakeOf(object);
  for (uint32_t i = 0; i < f.count; ++i) guest::Write32(f.pending[i], 0);
  f.count = 0;
}
void Hold(uint32_t object, uint32_t packet) {
  ++s_packets;
  if (const uint32_t status = guest::Read32(packet + 12)) {
    guest::Write32(status, status::kPending);
    Fake& f = FakeOf(object);
    f.pending[f.count++] = status;
  }
}

// Method tables (stdcall): +4 release, +12 status, +16 process, +28 seek,
// +36 work.
void Ignore1(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx, 4);
}
void SourceProcess(X86Context& ctx, uint8_t*) {
  Hold(guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  ctx.eax = status::kPending;
  guest::Return(ctx, 12);
}
void SourceSeek(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx, 16);
}
void SourceWork(X86Context& ctx, uint8_t*) {
  Complete(guest::Arg(ctx, 0));
  ctx.eax = 0;
  guest::Return(ctx, 4);
}
void StreamStatus(X86Context& ctx, uint8_t*) {
  Complete(guest::Arg(ctx, 0));
  guest::Write32(guest::Arg(ctx, 1), 0x2);
  ctx.eax = 0;
  guest::Return(ctx, 8);
}
void StreamProcess(X86Context& ctx, uint8_t*) {
  Hold(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx, 12);
}
void VolumeHook(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx, 8);
}
void Silent(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}

X86Context* s_ctx = nullptr;

// Four looping streams over one bank header, each with its fake source and
// stream; and a request table of 64 waiting requests.
X86Context& Guest() {
  if (s_ctx) return *s_ctx;
  cpu::RegisterFunction(kVolumeHook, VolumeHook);
  cpu::RegisterFunction(library::kWork, Silent);
  s_ctx = &benchsupport::NewGuestContext();
  const uint32_t scratch = benchsupport::Scratch();
  const uint32_t header = scratch, tables = scratch + 0x200;
  s_objects = scratch + 0x400;
  const uint32_t records = s_objects + 2 * kStreams * kObjectStride;
  guest::Fill(header, 0, 0x200);
  guest::Write32(header + wb::kBlockOffset, 0x40);
  guest::Write32(header + wb::kDataOffset, 0x1000);
  guest::Write32(header + 0x40 + wb::kAlignment, kAlign);
  const uint32_t entry = header + 0x80;
  guest::Write32(entry + wb::kLoopStart, kLoopStart);
  guest::Write32(entry + wb::kLoopLength, kLoopLength);

  const uint32_t source_methods = tables, stream_methods = tables + 64;
  const uint32_t ignore = dispatch::HostThunk(Ignore1);
  for (uint32_t i = 0; i < 10; ++i) {
    guest::Write32(source_methods + 4 * i, ignore);
    guest::Write32(stream_methods + 4 * i, ignore);
  }
  guest::Write32(source_methods + st::kProcess, dispatch::HostThunk(SourceProcess));
  guest::Write32(source_methods + st::kSeek, dispatch::HostThunk(SourceSeek));
  guest::Write32(source_methods + st::kWork, dispatch::HostThunk(SourceWork));
  guest::Write32(stream_methods + st::kStatusMethod, dispatch::HostThunk(StreamStatus));
  guest::Write32(stream_methods + st::kProcess, dispatch::HostThunk(StreamProcess));

  for (uint32_t s = 0; s < kStreams; ++s) {
    const uint32_t self = records + st::kSize * s;
    const uint32_t source = s_objects + kObjectStride * (2 * s);
    const uint32_t stream = s_objects + kObjectStride * (2 * s + 1);
    guest::Write32(source, source_methods);
    guest::Write32(stream, stream_methods);
    guest::Fill(self, 0, st::kSize);
    const std::pair<uint32_t, uint32_t> fields[] = {
        {st::kSource, source},     {st::kStream, stream},
        {st::kHeader, header},     {st::kBlock, header + 0x40},
        {st::kEntry, entry},       {st::kPackets, 0x100000},
        {st::kLoopHead, 0x180000}, {st::kPassEnd, kLoopStart + kLoopLength},
        {st::kNextRead, 0x1000},   {st::kToRead, kLoopStart + kLoopLength},
        {st::kSpliceSlot, ~0u},    {st::kPacketSize, kPacket},
        {st::kLooping, 1},         {st::kTrack, s}};
    for (const auto& [offset, value] : fields) st::SetField(self, offset, value);
    for (uint32_t i = 0; i < 2; ++i) {
      st::SetField(st::Slot(self, i), st::kSlotPhase, 1);
      st::SetField(st::Slot(self, i), st::kSlotBytes, kPacket);
    }
    guest::Write32(kStreamList + 4 * s, self);
  }
  guest::Write32(kStreamCount, kStreams);
  guest::Write32(kQueueCount, 0);
  guest::Write32(kStreamVolume, static_cast<uint32_t>(-300));

  for (uint32_t i = 0; i < kRequestSlots; ++i) {
    guest::Write16(RequestSlot(i), 0x300);
    guest::Write16(RequestSlot(i) + 2, 0x105);
  }
  guest::Write32(kRequestCount, kRequestSlots);
  return *s_ctx;
}

// The waiting requests' delays, set back before they run out.
constexpr uint32_t kDelay = 0xFFFF;
void RefillDelays() {
  for (uint32_t i = 0; i < kRequestSlots; ++i) guest::Write16(RequestSlot(i) + 6, kDelay);
}

void BM_StreamServicePass(benchmark::State& state) {
  X86Context& ctx = Guest();
  const uint64_t packets = s_packets;
  for (auto _ : state) guest::Call(ctx, sub_000DD550);
  if (guest::Read32(kStreamCount) != kStreams) state.SkipWithError("a stream was removed");
  state.SetItemsProcessed(state.iterations() * kStreams);
  state.counters["packets_per_pass"] =
      static_cast<double>(s_packets - packets) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StreamServicePass);

// The same records moved on by host code: volume clamp, completions, and
// one step per slot.
void HostStreamPass() {
  uint32_t* volume = guest::Word(kStreamVolume);
  if (static_cast<int32_t>(*volume) > 0) *volume = 0;
  benchmark::DoNotOptimize(*volume);
  for (uint32_t s = 0; s < kStreams; ++s) {
    const uint32_t self = guest::Read32(kStreamList + 4 * s);
    uint32_t* f = guest::Word(self);
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t* slot = f + (st::kSlots + st::kSlotSize * i) / 4;
      if (slot[0] == status::kPending) slot[0] = 0;  // the completions
    }
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t* slot = f + (st::kSlots + st::kSlotSize * i) / 4;
      if (slot[0] == status::kPending) continue;
      if (slot[1] == 1) {
        const uint32_t bytes = slot[2];
        slot[1] = 0;
        f[st::kTaken / 4] += bytes;
        f[st::kToRead / 4] -= bytes;
        if (f[st::kToRead / 4] == 0) f[st::kToRead / 4] = kLoopStart + kLoopLength;
      } else {
        slot[1] = 1;
        slot[2] = kPacket;
      }
      slot[0] = status::kPending;
    }
  }
}

void BM_HostStreamLoop(benchmark::State& state) {
  Guest();
  for (auto _ : state) {
    HostStreamPass();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStreams);
}
BENCHMARK(BM_HostStreamLoop);

void BM_RequestService64Slots(benchmark::State& state) {
  X86Context& ctx = Guest();
  RefillDelays();
  uint32_t passes = 0;
  for (auto _ : state) {
    guest::Call(ctx, sub_000C2900);
    if (++passes == kDelay - 1) {
      RefillDelays();
      passes = 0;
    }
  }
  if (guest::Read32(kRequestCount) != kRequestSlots) state.SkipWithError("a request started");
  state.SetItemsProcessed(state.iterations() * kRequestSlots);
}
BENCHMARK(BM_RequestService64Slots);

void BM_HostRequestLoop(benchmark::State& state) {
  Guest();
  RefillDelays();
  uint32_t passes = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRequestSlots; ++i) {
      uint16_t* slot = reinterpret_cast<uint16_t*>(guest::Host(RequestSlot(i)));
      if (slot[0] != 0 && slot[3] != 0) --slot[3];
    }
    benchmark::ClobberMemory();
    if (++passes == kDelay - 1) {
      RefillDelays();
      passes = 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequestSlots);
}
BENCHMARK(BM_HostRequestLoop);

}  // namespace
