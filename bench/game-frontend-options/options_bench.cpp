// One iteration rebuilds the matchup view from the saved statistics: the
// statistics view copy, 17 rows of 17 cells with their shares and texts
// through the guest sprintf, the row labels and the column heads. The host
// equivalent computes the same shares from a host copy of the counters and
// formats the same texts with snprintf into a host array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/guest_space.h"
#include "game/frontend/options/records_views.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace frontend::options;

constexpr uint32_t kRecord = 0x300000, kElements = 0x301000;
constexpr uint32_t kIds = 18;

void WriteString(uint32_t address, const std::string& text) {
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

// Gives 0 to 22 and is not symmetric: Count(1, 2) is 33 % 23 = 10, while Count(2, 1) is 27 % 23 =
// 4. Both benchmarks take their counters from it, which keeps their shares comparable.
uint16_t Count(uint32_t m, uint32_t c) {
  return static_cast<uint16_t>((m * 7 + c * 13) % 23);
}

void SetUpGuest() {
  WriteString(0x147864, "TABLE");
  WriteString(0x147858, "-");
  WriteString(0x14785C, "%d");
  WriteString(0x14784C, "%s=%d");
  for (uint32_t id = 0; id < kIds; ++id) {
    // Each name has an eight-byte slot; the longest, N17, needs four bytes with its terminator.
    WriteString(0x2F0000 + 8 * id, "N" + std::to_string(id));
    guest::Write32(0x95EF58 + 4 * id, 0x2F0000 + 8 * id);
    // The eighteen two-byte counters fill bytes 14 to 49 of a 50-byte record, so the next id's
    // record follows directly.
    for (uint32_t c = 0; c < kIds; ++c)
      guest::Write16(match_setup::save::kStats + 50 * id + 14 + 2 * c, Count(id, c));
    guest::Write32(0x146330 + 4 * id, (100 + 30 * id) << 16);
    guest::Write32(0x146378 + 4 * id, 0xFF);
    guest::Write8(0x1463C0 + id, id < 8 ? 1 : 0);
  }
  guest::Write8(0x9BFB04, 0x1F);
  guest::Write16(work::kRowCount, 18);
  uint32_t next = kElements;
  // Every four-byte slot in this range gets a zeroed block of its own, up to and including 324 =
  // 18 * 18 cell slots.
  for (uint32_t o = page::kMenuRows; o < page::kCells + 4 * 324; o += 4) {
    guest::Fill(next, 0, frontend::ui_anim::kDataSize);
    guest::Write32(kRecord + o, next);
    next += frontend::ui_anim::kDataSize;
  }
}

void GuestMatchupView(benchmark::State& state) {
  X86Context& ctx = benchsupport::NewGuestContext();
  SetUpGuest();
  for (auto _ : state) {
    guest::Call(ctx, sub_00081710, {kRecord, 5, 0});
    benchmark::DoNotOptimize(guest::Read8(records::CellText(1, 2)));
  }
}
BENCHMARK(GuestMatchupView)->Unit(benchmark::kMicrosecond);

void HostMatchupView(benchmark::State& state) {
  uint16_t counts[kIds][kIds];
  for (uint32_t m = 0; m < kIds; ++m)
    for (uint32_t c = 0; c < kIds; ++c) counts[m][c] = Count(m, c);
  char names[kIds][8];
  for (uint32_t id = 0; id < kIds; ++id) std::snprintf(names[id], sizeof(names[id]), "N%u", id);
  static char cells[kIds][kIds][8];
  static char lines[kIds][128];
  for (auto _ : state) {
    std::snprintf(lines[0], sizeof(lines[0]), "TABLE");
    for (uint32_t m = 1; m < kIds; ++m) {
      uint32_t total = 0;
      // Columns run from 4 to 17 and then from 0 to 3, so each comes up once; column 0 is passed
      // over, as row 0 is.
      for (uint32_t step = 0, c = 4; step < kIds; ++step, c = (c + 1) % kIds) {
        if (c == 0) continue;
        if (c == m) {
          std::snprintf(cells[m][c], 8, "-");
          continue;
        }
        const uint32_t a_count = counts[m][c], b_count = counts[c][m], t = a_count + b_count;
        // Two zero counts would divide by zero; dividing by 1 instead makes both shares 0.
        const uint32_t d = t == 0 ? 1 : t;
        uint32_t a = a_count * 1000 / d / 100;
        const uint32_t b = b_count * 1000 / d / 100;
        // Both shares are cut down to whole tenths, so a pair can add up to 9, and the smaller
        // side then gets the missing tenth. Counts 10 and 4 give 714 / 100 = 7 and 285 / 100 = 2,
        // and in the other side's row that 2 becomes 3. An even split is 5 and 5 and stays as it
        // is.
        if (a < b && a + b != 10) ++a;
        total += a;
        std::snprintf(cells[m][c], 8, "%u", a);
      }
      std::snprintf(lines[m], sizeof(lines[m]), "%s=%u", names[m], total);
    }
    benchmark::DoNotOptimize(cells);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(HostMatchupView)->Unit(benchmark::kMicrosecond);

}  // namespace
