// One iteration is one frame of the kind-1 match display task with both
// histories full (25 pad-input entries with group marks, 25 command entries)
// and both statistics panels: the handler runs the health bars, gauges and
// combo counters, then the two history commands and the panels write their
// sprite items and text records into the real per-frame sprite pool and
// command stream. The host equivalent writes the same 48-byte sprite records
// and the same text records from plain structs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/actors/actor_record.h"
#include "game/frontend/match/match_hud.h"
#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace frontend::match;
using namespace game::overlay;

// Times one frame of the match display in guest memory against the same output written by host
// code. SetUpGuest runs once: it builds the heap, sprite pool, text stream, lookup tables, two
// actors and a task record with full histories, and leaves the addresses in the globals below.
// Each guest iteration then rewinds the pool and stream through NewFrame and makes four guest
// calls on that record. HostFrames fills two vectors with sprite and text records from matching
// inputs. Both report sprite and byte counts, so their workloads can be compared.
constexpr uint32_t kHeapMemory = 0x500000, kHeapBytes = 0x100000;
constexpr uint32_t kData = 0x600000;
constexpr uint32_t kElementBytes = 332;

// g_list_start is the stream cursor just after initialisation. NewFrame rewinds to it, and the
// byte counter is measured from it.
uint32_t g_record = 0, g_list = 0, g_list_start = 0;

void WriteFloat(uint32_t at, float v) {
  guest::WriteF32(at, v);
}

void SetUpGuest(X86Context& ctx) {
  guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, kHeapMemory, kHeapBytes});
  guest::Call(ctx, sub_0007BE30);
  const uint32_t pool = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kPoolBytes});
  guest::Write32(kPoolBase, pool);
  guest::Write32(kPoolTop, pool);
  g_list = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kStreamBytes});
  // The list address goes in esi, apart from the ordinary arguments. This call must come before
  // the cursor is read, since that reading becomes the rewind point for every frame.
  guest::Call(ctx, sub_000B3950, {0x4000}, {.esi = g_list});
  g_list_start = guest::Read32(g_list + stream::kCursor);

  // Kind 1's states: 2 is the frame's work.
  const uint32_t bodies[] = {0x49742, 0x4974C, 0x49769, 0x49865, 0x4986F, 0x4987E};
  // Six code addresses, directly followed by the byte map at 0x4989C (0x49884 + 6 * 4) that
  // selects among them.
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(0x49884 + 4 * i, bodies[i]);
  // Every map entry first selects address 5 (0x4987E). Entry 2 is then changed to 2, so state 2
  // alone reaches 0x49769.
  guest::Fill(0x4989C, 5, 242);
  guest::Write8(0x4989C + 2, 2);
  WriteFloat(0x140EB8, 0.1f);
  WriteFloat(0x141AA0, 30.0f);
  WriteFloat(0x1429F4, 100.0f);
  WriteFloat(0x1429F8, 100.0f);
  WriteFloat(0x142A04, 1.0f / 8192);
  WriteFloat(0x142A00, 1.0f / 8192);
  WriteFloat(0x142A08, 1.0f / 16384);
  WriteFloat(0x142690, 1280.0f);
  WriteFloat(0x1429FC, -1280.0f);
  WriteFloat(0x13FD18, 1.0f);
  guest::WriteF64(0x13FD38, 1.0);
  // The pad strip's direction table: case bodies inside its routine
  // (0x48F30..0x4916C), ranked by their place, directions 1..8 and then
  // the body the last two share.
  for (uint32_t i = 0; i < 10; ++i)
    guest::Write32(0x4916C + 4 * i, 0x49000 + 0x10 * std::min(i, 8u));
  for (uint32_t i = 0; i < 10; ++i) guest::Write32(0x14D3E0 + 4 * i, 0x142900);

  uint32_t next = kData;
  // Hands out zeroed blocks one after another from kData. Nothing is given back, so the blocks
  // live as long as the benchmark.
  auto take = [&](uint32_t bytes) {
    const uint32_t at = next;
    guest::Fill(at, 0, bytes);
    // Rounds up to 16 bytes so the next block stays aligned: a 332-byte element advances the
    // cursor by 336.
    next += (bytes + 15) & ~15u;
    return at;
  };
  const uint32_t a = take(2048), b = take(2048), match = take(64);
  guest::Write32(match_setup::kActorTable, a);
  guest::Write32(match_setup::kActorTable + 4, b);
  guest::Write32(match_setup::kMatchRecord, match);
  // Both actors get the same readings, so the two sides of the display have equal work.
  for (uint32_t actor : {a, b}) {
    guest::Write32(actor + game::actors::kActorDamageLimit, 240);
    guest::Write32(actor + game::actors::kActorDamage, 200);
    guest::Write32(actor + game::actors::kActorPermanentDamage, 220);
    guest::Write32(actor + game::actors::kActorGauge, 9000);
  }

  g_record = guest::Call(ctx, sub_00049CB0, {1, 0});
  // Selects the state that the byte map sends to its own body. NewFrame leaves this word alone.
  guest::Write32(g_record + kState, 2);
  // Gives each element slot in these two ranges its own zeroed block. The first range runs from
  // offset 16 to 28 bytes past kComboA, the second covers 12 bytes from kComboB.
  for (uint32_t off = 16; off < kComboA + 28; off += 4)
    guest::Write32(g_record + off, take(kElementBytes));
  for (uint32_t off = kComboB; off < kComboB + 12; off += 4)
    guest::Write32(g_record + off, take(kElementBytes));
  // Full histories: groups of a direction and a button, three-kind commands.
  for (uint32_t i = 0; i < kHistoryEntries; ++i) {
    // The top two bits are group marks and the rest is the input. Over 25 entries this gives 9
    // with the high bit, 8 with the next bit and 8 unmarked. HostFrames repeats the pattern and
    // must change with it.
    const uint32_t pad = i % 3 == 0 ? 0x80000005 : i % 3 == 1 ? 0x40000010 : 0x20;
    guest::Write32(g_record + kPadEntries + 4 * i, pad);
    guest::Write32(g_record + kCommandEntries + 4 * i, 1 + (i % 8));
  }
  guest::Write32(g_record + kPadCount, kHistoryEntries);
  guest::Write32(g_record + kCommandCount, kHistoryEntries);
}

// Puts the pool and stream back to their empty state. Without it each iteration would append to
// the last one's output, and the counters would grow with the iteration count.
void NewFrame() {
  guest::Write32(kPoolTop, guest::Read32(kPoolBase));
  guest::Write32(kPoolUsed, 0);
  guest::Write32(kPoolCount, 0);
  // The eight layer lists must be emptied along with the pool, or their heads and tails would
  // still point at records that the new frame overwrites.
  for (uint32_t l = 0; l < 8; ++l) {
    guest::Write32(kLayerHeads + 4 * l, 0);
    guest::Write32(kLayerTails + 4 * l, 0);
  }
  guest::Write32(g_list + stream::kCursor, g_list_start);
}

void MatchDisplayFrames(benchmark::State& state) {
  benchsupport::EnsureGuestSpace();
  X86Context& ctx = benchsupport::NewGuestContext();
  SetUpGuest(ctx);
  for (auto _ : state) {
    // The reset runs inside the timed loop, so its few writes are part of the measured frame.
    NewFrame();
    guest::Call(ctx, sub_00049700, {g_record, 0});
    guest::Call(ctx, sub_00049990, {g_record});
    guest::Call(ctx, sub_00049BC0, {g_record});
    guest::Call(ctx, sub_00049320, {g_record});
  }
  // Read after the loop, these counters describe the last frame alone, because NewFrame cleared
  // the earlier ones.
  state.counters["sprites"] = static_cast<double>(guest::Read32(kPoolCount));
  state.counters["stream bytes"] =
      static_cast<double>(guest::Read32(g_list + stream::kCursor) - g_list_start);
}
BENCHMARK(MatchDisplayFrames)->Unit(benchmark::kMicrosecond);

// The host equivalent: the same meters on plain numbers, the same sprite
// records and text records.
struct SpriteRecord {
  // The fields pack to 48 bytes without padding: 16 up to and including texture, 16 more up to
  // pad, then four floats. Reordering them can add padding and change the amount of memory
  // written.
  uint32_t next;
  uint16_t flags;
  uint8_t hidden, blend;
  int16_t x, y, z;
  uint16_t texture;
  int16_t width, height;
  uint32_t colour, uv;
  uint8_t palette, picture, page, pad;
  float scale, angles[3];
};

void HostFrames(benchmark::State& state) {
  std::vector<SpriteRecord> sprites;
  std::vector<uint8_t> text;
  // One iteration writes 86 sprites and 410 text bytes, so these reserves keep allocation out of
  // the timed loop; clear() keeps the capacity.
  sprites.reserve(256);
  text.reserve(4096);
  uint32_t pads[25], commands[25];
  for (uint32_t i = 0; i < 25; ++i) {
    pads[i] = i % 3 == 0 ? 0x80000005 : i % 3 == 1 ? 0x40000010 : 0x20;
    commands[i] = 1 + (i % 8);
  }
  int32_t figures[2][5] = {{10, 20, 30, 123456, 150}, {1, 2, 3, 4, 5}};
  int32_t widths[6] = {};
  auto sprite = [&](uint16_t tex, uint8_t a, uint8_t b, uint8_t c, int16_t x, int16_t y, int16_t w,
                    int16_t h, uint32_t colour) {
    SpriteRecord s{};
    s.texture = tex, s.page = a, s.picture = b, s.palette = c;
    s.x = x, s.y = y, s.width = w, s.height = h, s.colour = colour;
    // Before the push, size() is the index the new record will get, so the previous record links
    // to it. An index stays valid if the vector moves. The last record keeps 0, which no link uses
    // because nothing precedes record 0.
    if (!sprites.empty()) sprites.back().next = static_cast<uint32_t>(sprites.size());
    sprites.push_back(s);
  };
  // Appends a 14-byte record head with position and colour high byte first; x = 468 is stored as
  // 1, 212.
  auto head = [&](int x, int y, uint8_t w, uint8_t h, uint32_t colour) {
    text.insert(text.end(),
                {139, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x),
                 static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y), 131, w, h, 0, 135,
                 static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                 static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)});
  };
  for (auto _ : state) {
    sprites.clear();
    text.clear();
    for (int side = 0; side < 2; ++side) {  // bars and gauges
      // r comes to about 2.5. The second width is then 100 - 27.5, cut to 72, and the third is
      // 20.6, cut to 20.
      const float r = 0.1f / 240 * 30.0f * 200;
      widths[3 * side] = static_cast<int32_t>(100.0f - 0.1f * r * 100.0f);
      widths[3 * side + 1] = static_cast<int32_t>(100.0f - 0.1f * r * 110.0f);
      widths[3 * side + 2] = static_cast<int32_t>(0.1f * (1320.0f / 8192) * 1280.0f);
    }
    // The widths feed no sprite, so without this the compiler could drop the whole meter
    // calculation.
    benchmark::DoNotOptimize(widths);
    sprite(0, 0, 0, 0, 0, 360, 640, 24, 0x00280F80);
    for (int i = 0; i < 25; ++i) {
      // Drops the two mark bits before choosing a picture. 0x80000005 becomes 5 and draws picture
      // 5 of page 0; 0x40000010 becomes 16 and draws picture 3 of page 1.
      const uint32_t v = pads[i] & 0x3FFFFFFF;
      const int16_t x = static_cast<int16_t>(24 * i + 20);
      sprite(104, v < 16 ? 0 : 1, v < 16 ? static_cast<uint8_t>(v % 8) : 3, v < 16 ? 0 : 3, x, 360,
             24, 24, 0xFFFFFFFF);
      // The high bit wins if both marks are set. The second mark sits 8 pixels further right and
      // down; unmarked entries add no sprite.
      if (pads[i] & 0x80000000)
        sprite(104, 3, 0, 0, x, 360, 16, 16, 0xFFFF00FF);
      else if (pads[i] & 0x40000000)
        sprite(104, 3, 1, 0, x + 8, 368, 16, 16, 0xFFFF00FF);
    }
    sprite(0, 0, 0, 0, 0, 320, 640, 40, 0x000A1480);
    for (int i = 0; i < 25; ++i) {
      const int16_t x = static_cast<int16_t>(24 * i + 20);
      // Each bit adds its own sprite, so a command costs one to three: 8 draws just the backing, 7
      // draws three pictures. The 25 commands give 40 sprites.
      if (commands[i] & 8) sprite(0, 0, 0, 0, x, 320, 24, 40, 0xA0A0A080);
      if (commands[i] & 2) sprite(103, 0, 22, 1, x, 328, 24, 24, 0xFFFFFFFF);
      if (commands[i] & 1) sprite(103, 0, 17, 2, x, 320, 24, 24, 0xFFFFFFFF);
      if (commands[i] & 4) sprite(103, 0, 21, 3, x, 336, 24, 24, 0xFFFFFFFF);
    }
    sprite(0, 0, 0, 0, 10, 127, 168, 176, 0x80);
    sprite(0, 0, 0, 0, 462, 127, 168, 176, 0x80);
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 5; ++row) {
        head(col ? 468 : 16, 135 + 32 * row, 12, 16, 0xFFFFFFFF);
        text.insert(text.end(), {129, 0, 0x14, 0x29, 0});
      }
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 5; ++row) {
        head(col ? 512 : 48, 151 + 32 * row, 16, 16, 0xFFFFFFFF);
        int32_t v = figures[col][row];
        // Caps the figure so that "%5d" gives exactly the five characters copied below: 123456
        // becomes 99999, while 10 is padded with three spaces.
        if (v > 99999) v = 99999;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%5d", v);
        text.push_back(130);
        text.push_back(5);
        text.insert(text.end(), digits, digits + 5);
        text.push_back(0);
      }
    benchmark::DoNotOptimize(sprites.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["sprites"] = static_cast<double>(sprites.size());
  state.counters["stream bytes"] = static_cast<double>(text.size());
}
BENCHMARK(HostFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
