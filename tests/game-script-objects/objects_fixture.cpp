/*
 * Builds the surroundings that object-script groups need: a guest heap, the pools, the runner's
 * jump tables and a small instruction family that notes each instruction it is given. SetUp
 * creates the heap before the calls that rely on it and fills the tables before a group can run.
 * Memory from Alloc comes from an arena behind the heap, so test data and pool blocks do not mix.
 * Group, ModelSet and Members then make and inspect objects in it.
 */
#include "tests/game-script-objects/objects_fixture.h"

#include "game/pads/pause.h"
#include "runtime/cpu/guest_call.h"

namespace objects_test {

namespace {

constexpr uint32_t kHeapBytes = 0x200000, kArena = 0x200000;

// Handler for the test instructions: byte 1 of the instruction is the sub-op and byte 2 its
// parameter. The note is taken before the sub-op acts, and the value in eax is the next
// instruction, with 0 ending the thread's turn.
void TestFamily(X86Context& c, uint8_t*) {
  const uint32_t g = guest::Arg(c, 0), t = guest::Arg(c, 1), ip = guest::Arg(c, 2);
  const uint8_t byte2 = guest::Read8(ip + 2);
  Notes().push_back({t, ip});
  uint32_t next = ip + 4;
  switch (guest::Read8(ip + 1)) {
    case kYield:
      next = 0;
      break;
    case kSetState:
      guest::Write32(g + group::kState, byte2);
      break;
    case kWait:
      guest::Write32(t + thread::kWait, byte2);
      // The counter has to be moved on by hand, because a turn that ends otherwise resumes at the
      // same instruction and would wait again.
      guest::Write32(t + thread::kPc, ip + 4);
      next = 0;
      break;
    case kAwait:
      guest::Write32(t + thread::kEventCode, byte2);
      guest::Write32(t + thread::kWait, 0xFFFFFFFF);
      guest::Write32(t + thread::kPc, ip + 4);
      next = 0;
      break;
    case kStop:
      guest::Write32(t + thread::kPc, 0);
      next = 0;
      break;
  }
  c.eax = next;
  guest::Return(c);
}

}  // namespace

std::vector<Note>& Notes() {
  static std::vector<Note> s_notes;
  return s_notes;
}

void ObjectsTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  Notes().clear();
  uint32_t base = 0, size = kHeapBytes + kArena;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                       mem::PAGE_READWRITE);
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, base, kHeapBytes});
  CallCdecl(sub_0007BE30);
  CallCdecl(sub_0008F8F0);
  next_ = base + kHeapBytes;
  end_ = base + size;

  // The runner's state tables: 0 start, 1 run, 240 end, 241 exit, the rest nothing.
  WriteTable(0x94E80, {0x94D86, 0x94D8D, 0x94E2B, 0x94E39, 0x94E78});
  // One byte per state 0 to 241 gives the index into the five bodies above. The fill selects the
  // last body, which does nothing; then 0 and 1 map to themselves, 240 to 2 and 241 to 3.
  guest::Fill(0x94E94, 4, 242);
  for (uint32_t s : {0u, 1u, 240u, 241u}) guest::Write8(0x94E94 + s, s < 2 ? s : s - 238);
  // The animator kinds in the order of their step bodies.
  WriteTable(0x94C94, {0x94994, 0x949A8, 0x949BE, 0x949E1, 0x94953, 0x94A00, 0x94B40, 0x94A77,
                       0x94AD6, 0x94B9F});
  WriteTable(0x9D7AC, {0x9D602, 0x9D697, 0x9D6DD, 0x9D71C, 0x9D746});
  // 1024 bytes are 256 pointers, one for each value of the op byte; the two families used here are
  // entered afterwards.
  guest::Fill(kFamilyTable, 0, 1024);
  guest::Write32(kFamilyTable + 4 * kTestOp, kTestFamily);
  guest::Write32(kFamilyTable + 4 * kGroupOp, 0x9D5E0);
  RegisterGuest(kTestFamily, TestFamily);
  // The node template: words 0x100 + k.
  for (uint32_t k = 0; k < 16; ++k) guest::Write32(0x9606A8 + 4 * k, 0x100 + k);
  guest::WriteF32(0x13FC68, -0.5f);
  guest::Write16(pads::pause::kWord, 0);
  guest::Write32(kEventTarget, 0);
  guest::Write32(kEventCode, 0);
}

uint32_t ObjectsTest::Alloc(uint32_t bytes) {
  const uint32_t at = next_;
  // Sizes are rounded up to 16, so 20 bytes take 32. Blocks are zeroed and not given back singly.
  next_ += (bytes + 15) & ~15u;
  EXPECT_LE(next_, end_);
  guest::Fill(at, 0, bytes);
  return at;
}

uint32_t ObjectsTest::ModelSet(uint32_t free, uint32_t taken, uint32_t nodes) {
  namespace model = game::model;
  auto instance = [&] {
    const uint32_t i = Alloc(model::kInstanceHeaderSize);
    guest::Write32(i + model::kInstanceNodeCount, nodes);
    guest::Write32(i + model::kInstanceNodes, Alloc(nodes * model::kModelNodeSize));
    guest::Write32(i + model::kInstanceOwnerEntry, 0xE000 + i % 0x1000);
    return i;
  };
  const uint32_t set = instance();
  guest::Write32(set, model::kNotSelectable);
  const uint32_t head = set + model::kInstanceChain;
  guest::Write32(head, model::kHeadItem);
  uint32_t last = head;
  for (uint32_t k = 0; k < free + taken; ++k) {
    const uint32_t i = instance();
    // Taken instances come first in the chain, so a search for a free one has to pass them.
    if (k < taken) guest::Write32(i, model::kNotSelectable);
    const uint32_t link = i + model::kInstanceChain;
    guest::Write32(link + model::kChainItem, i);
    guest::Write32(link + model::kChainPrevious, last);
    guest::Write32(last + model::kChainNext, link);
    last = link;
  }
  // Closes the ring. With no items the head points to itself, which ends the walk in Members at
  // once.
  guest::Write32(last + model::kChainNext, head);
  guest::Write32(head + model::kChainPrevious, last);
  return set;
}

std::vector<uint32_t> ObjectsTest::Members(uint32_t set) const {
  namespace model = game::model;
  std::vector<uint32_t> out;
  for (uint32_t link = guest::Read32(set + model::kInstanceChain + model::kChainNext);
       guest::Read32(link) != model::kHeadItem; link = guest::Read32(link + model::kChainNext))
    out.push_back(guest::Read32(link));
  return out;
}

uint32_t ObjectsTest::Group(uint32_t start, uint32_t threads, uint32_t entries, uint32_t priority) {
  // The creator takes the number of threads beyond the first, so `threads` must be at least 1. The
  // loop then gives those further threads their start address.
  const uint32_t g = CallCdecl(sub_0009D460, {start, threads - 1, entries, priority});
  EXPECT_NE(g, 0u);
  for (uint32_t k = 1; k < threads; ++k) guest::Write32(Thread(g, k) + thread::kPc, start);
  return g;
}

uint32_t ObjectsTest::FreeCount(uint32_t global) {
  uint32_t n = 0;
  // The global points to the pool, whose first word is the first free block; each free block's
  // first word leads to the next, and 0 ends the list.
  for (uint32_t b = guest::Read32(guest::Read32(global)); b != 0; b = guest::Read32(b)) ++n;
  return n;
}

}  // namespace objects_test
