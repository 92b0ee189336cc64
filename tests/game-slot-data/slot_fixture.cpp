#include "tests/game-slot-data/slot_fixture.h"

#include <cstdio>

#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/harness/game_memory_block.h"

using namespace slot_data;

namespace slot_test {

std::vector<std::string> g_trace;

namespace {

void Trace(const X86Context& ctx, const char* name, int args) {
  std::string line = name;
  char hex[16];
  for (int i = 0; i < args; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  g_trace.push_back(line);
}

}  // namespace

std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_trace)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

}  // namespace slot_test

using slot_test::g_trace;

// The neighbours a restore and a playback call, as recording fakes. The
// shape fake also notes the first byte of port 0's script memory, so a test
// sees whether the copies came before or after it.
uint32_t g_watched = 0;
extern "C" void sub_0006F360(X86Context& ctx, uint8_t*) {
  char line[64];
  std::snprintf(line, sizeof line, "shapes %X %X seen %02X", guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                g_watched ? guest::Read8(g_watched) : 0);
  g_trace.emplace_back(line);
  guest::Return(ctx);
}
extern "C" void sub_000C2B70(X86Context& ctx, uint8_t*) {
  slot_test::Trace(ctx, "sound", 1);
  guest::Return(ctx);
}
extern "C" void sub_0006E9A0(X86Context& ctx, uint8_t*) {
  slot_test::Trace(ctx, "rebuild", 1);
  guest::Return(ctx);
}
extern "C" void sub_0005A030(X86Context& ctx, uint8_t*) {
  slot_test::Trace(ctx, "derive", 2);
  guest::Return(ctx);
}
extern "C" void sub_0006D720(X86Context& ctx, uint8_t*) {
  slot_test::Trace(ctx, "value", 2);
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_0007AA50(X86Context& ctx, uint8_t*) {
  slot_test::Trace(ctx, "pads", 1);
  guest::Return(ctx);
}

namespace slot_test {

namespace {

// Block addresses the test image's ranked tables name, in each routine's order.
constexpr uint32_t kTaskStart = 0x5C490, kTaskRun = 0x5C4A0, kTaskSet241 = 0x5C4B0,
                   kTaskDelete = 0x5C4C0, kTaskIdle = 0x5C4D0;
constexpr uint32_t kStepRing = 0x5C040, kStepMarked = 0x5C060, kStepAdvance = 0x5C080;
constexpr uint32_t kRecord = 0x5C120, kPlayThenStop = 0x5C140, kPlayThenRecord = 0x5C160,
                   kSilent = 0x5C180;

void FillPattern(uint32_t address, uint32_t size, uint8_t seed) {
  for (uint32_t i = 0; i < size; ++i)
    guest::Write8(address + i, static_cast<uint8_t>(seed * 31 + i * 7 + (address >> 5)));
}

}  // namespace

void SlotTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  g_trace.clear();
  g_watched = 0;
  // The module's state and records name GameHeap blocks; the heap below is
  // laid out afresh, so blocks of an earlier test must not be freed into it.
  guest::Fill(
      slot_data::kState, 0,
      slot_data::kRecords + slot_data::kRecordCount * slot_data::kRecordSize - slot_data::kState);
  harness::RewindGameMemoryBlock();
  CallCdecl(sub_00033AA0);
  CallCdecl(sub_00079530, {0x200000});
  CallCdecl(sub_0007BE30);

  // Task states: 0 starts, 1 runs, 240 ends, 241 deletes, the rest idle.
  WriteTable(0x5C4EC, {kTaskStart, kTaskRun, kTaskSet241, kTaskDelete, kTaskIdle});
  guest::Fill(0x5C500, 4, 242);
  guest::Write8(0x5C500, 0);
  guest::Write8(0x5C501, 1);
  guest::Write8(0x5C500 + 240, 2);
  guest::Write8(0x5C500 + 241, 3);
  // States 1..6: 1 ring snapshots, 2 a marked snapshot, the rest only count.
  WriteTable(0x5C0F4,
             {kStepRing, kStepMarked, kStepAdvance, kStepAdvance, kStepAdvance, kStepRing});
  // Filter: 1 and 2 record, 3 plays then stops, 4 and 6 silence, 5 plays
  // then records.
  WriteTable(0x5C1D4, {kRecord, kRecord, kPlayThenStop, kSilent, kPlayThenRecord, kSilent});

  // Two port objects with script memory, model slots 0..3 (slot 2 is never
  // kept), the extra block and two shape sets.
  for (uint32_t port = 0; port < 2; ++port) {
    PortBlocks& p = ports_[port];
    p.object = Alloc(2112);
    p.program = Alloc(44);
    p.memory = Alloc(600 + 64 * port);
    guest::Write32(p.program + kProgramMemory, p.memory);
    guest::Write32(p.object + game::actors::kActorModelLink, p.program);
    const uint32_t instance_sizes[] = {200, 96, 160, 120}, companion_sizes[] = {100, 90, 0, 80};
    for (uint32_t slot = 0; slot < 4; ++slot) {
      p.instances[slot] = Alloc(instance_sizes[slot]);
      guest::Write32(p.object + SlotInstance(slot), p.instances[slot]);
      if (companion_sizes[slot] == 0) continue;
      p.companions[slot] = Alloc(companion_sizes[slot]);
      guest::Write32(p.object + SlotCompanion(slot), p.companions[slot]);
    }
    p.extra = Alloc(70);
    guest::Write32(p.object + kObjectExtra, p.extra);
    for (uint32_t s = 0; s < 2; ++s) {
      p.shapes[s] = Alloc(32);
      guest::Write32(p.object + kObjectShapeSets[s], p.shapes[s]);
    }
    guest::Write32(p.object + game::actors::kActorInstance, p.instances[0]);
    guest::Write32(match_setup::kActorTable + 4 * port, p.object);
  }
  g_watched = ports_[0].memory;

  // The companion: a program's memory, two counted arrays, two blocks and
  // model instances at +16 (the first with its value bit) and +24.
  other_ = Alloc(256);
  other_program_ = Alloc(44);
  const uint32_t memory = Alloc(300);
  guest::Write32(other_program_ + kProgramMemory, memory);
  guest::Write32(other_ + other::kProgram, other_program_);
  guest::Write32(other_ + other::kCountA, 3);
  guest::Write32(other_ + other::kArrayA, Alloc(3 * other::kSizeA));
  guest::Write32(other_ + other::kCountB, 2);
  guest::Write32(other_ + other::kArrayB, Alloc(2 * other::kSizeB));
  guest::Write32(other_ + other::kBlockA, Alloc(140));
  guest::Write32(other_ + other::kBlockB, Alloc(50));
  const uint32_t first = Alloc(64), third = Alloc(64);
  guest::Write8(first, 0x40);
  guest::Write32(other_ + other::kInstances, first);
  guest::Write32(other_ + other::kInstances + 8, third);
  guest::Write32(other_ + other::kFirstValue, 0x1234);
  other_blocks_ = {{memory, 300},
                   {guest::Read32(other_ + other::kArrayA), 3 * other::kSizeA},
                   {guest::Read32(other_ + other::kArrayB), 2 * other::kSizeB},
                   {guest::Read32(other_ + other::kBlockA), 140},
                   {guest::Read32(other_ + other::kBlockB), 50}};

  owner_ = Alloc(64);
  guest::Write32(owner_ + kOwnerCounter, 7);
  guest::Write32(owner_ + kOwnerCompanion, other_);
  Scribble(1);
}

uint32_t SlotTest::Alloc(uint32_t size) {
  const uint32_t block = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, size});
  EXPECT_NE(block, 0u);
  guest::Fill(block, 0, size);
  return block;
}

uint32_t SlotTest::UsedBlocks() {
  return CallCdecl(sub_0007A200, {game::heap::kGameHeap});
}

std::vector<Live> SlotTest::KeptBlocks() const {
  std::vector<Live> out;
  for (const PortBlocks& p : ports_) {
    out.push_back({p.memory, guest::Read32(p.memory - 32 + 8) - 32});
    for (uint32_t slot : kKeptSlots) {
      out.push_back({p.instances[slot], guest::Read32(p.instances[slot] - 32 + 8) - 32});
      if (p.companions[slot] != 0)
        out.push_back({p.companions[slot], guest::Read32(p.companions[slot] - 32 + 8) - 32});
    }
    out.push_back({p.extra, guest::Read32(p.extra - 32 + 8) - 32});
  }
  for (const Live& b : other_blocks_) out.push_back(b);
  return out;
}

void SlotTest::Scribble(uint8_t seed) {
  for (const Live& b : KeptBlocks()) FillPattern(b.address, b.size, seed);
}

std::vector<uint8_t> SlotTest::Bytes(const Live& block) const {
  std::vector<uint8_t> out(block.size);
  guest::ReadBytes(block.address, out.data(), block.size);
  return out;
}

void SlotTest::Start(uint32_t value) {
  CallCdecl(sub_0005C600, {owner_, value});
  ASSERT_NE(Task(), 0u);
}

uint32_t SlotTest::Task() {
  return CallCdecl(sub_0007C050, {0x5C480});
}

void SlotTest::Frame() {
  CallCdecl(sub_0005C480, {Task(), 0});
}

int32_t SlotTest::StateWord(uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(kState + offset));
}

int16_t SlotTest::FrameOf(uint32_t r) {
  return static_cast<int16_t>(guest::Read16(Record(r) + record::kFrame));
}

uint16_t SlotTest::Filter(uint32_t port, uint16_t word) {
  return static_cast<uint16_t>(CallCdecl(sub_0005C110, {port, 0xABCD0000u | word, 0}));
}

}  // namespace slot_test
