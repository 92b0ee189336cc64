/*
 * Builds model groups in an arena that starts where FloatTest's zeroed 64 KB end. SetUp clears the
 * arena and Alloc hands it out from the bottom up without freeing, so unwritten fields read as
 * zero. AddMember links two instances into the group, and AddItem hangs items on a node of one of
 * them.
 */
#include "tests/game-floatcmds/group_fixture.h"

#include <cmath>

namespace floatcmds_test {

namespace {
constexpr uint32_t kArena = 0x10000, kArenaSize = 0x60000;
}

void GroupTest::SetUp() {
  FloatTest::SetUp();
  next_ = Scratch() + kArena;
  guest::Fill(next_, 0, kArenaSize);
  members_.clear();
}

uint32_t GroupTest::Alloc(uint32_t bytes) {
  const uint32_t at = next_;
  // Rounds up to 16 bytes, so a request for 20 moves next_ by 32.
  next_ += (bytes + 15) & ~15u;
  return at;
}

void GroupTest::SineTable() {
  const uint32_t table = Alloc(16384 * 4);
  for (uint32_t i = 0; i < 16384; ++i)
    guest::WriteF32(table + 4 * i, static_cast<float>(std::sin(kTurn * i / 16384)));
  // The guest finds the table through this pointer.
  guest::Write32(0x9C1258, table);
}

uint32_t GroupTest::Instance(int nodes) {
  const uint32_t instance = Alloc(288), array = Alloc(180 * nodes + 4), entry = Alloc(32);
  guest::Write8(entry + 3, 0xFF);
  guest::Write32(instance + 44, entry);
  guest::Write32(instance + 52, nodes);
  guest::Write32(instance + 56, array);
  for (int j = 0; j < nodes; ++j) guest::Write32(array + 180 * j + 168, Alloc(136));
  return instance;
}

uint32_t GroupTest::AddMember(int nodes, uint32_t flags, int source_nodes) {
  const uint32_t e = Alloc(12);
  guest::Write32(e, flags);
  guest::Write32(e + 4, Instance(nodes));
  // The default of -1 gives the source as many nodes as the attached instance.
  guest::Write32(e + 8, Instance(source_nodes < 0 ? nodes : source_nodes));
  guest::Write32(group_ + 52 + 4 * members_.size(), e);
  members_.push_back(e);
  // The group's count has to follow each new pointer.
  guest::Write32(group_ + 84, members_.size());
  return e;
}

uint32_t GroupTest::AddItem(uint32_t node) {
  const uint32_t it = Alloc(24), d = Alloc(24), parameters = Alloc(104);
  guest::Write32(it + 8, d);
  guest::Write32(d + 8, parameters);
  guest::Write32(parameters + 100, Alloc(20));
  guest::Write32(d + 12, Alloc(20));
  guest::Write32(d + 16, Alloc(36));
  guest::Write32(d + 20, Alloc(20));
  // link is the address of a pointer: first the node's head at +176, then each item's next field
  // at +4. An empty list and a long one therefore end in the same write.
  uint32_t link = node + 176;
  while (guest::Read32(link) != 0) link = guest::Read32(link) + 4;
  guest::Write32(link, it);
  return it;
}

uint32_t GroupTest::ItemAt(uint32_t node, uint32_t k) {
  // Yields 0 when the list has k items or fewer.
  uint32_t it = guest::Read32(node + 176);
  while (it != 0 && k-- != 0) it = guest::Read32(it + 4);
  return it;
}

}  // namespace floatcmds_test
