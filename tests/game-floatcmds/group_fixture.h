// An object-script group with model members in guest memory: each member an
// ObjectAttachment with its attached and source instances, their nodes with
// scene nodes, and items hung on nodes with their descriptors and blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/game-floatcmds/float_fixture.h"

namespace floatcmds_test {

constexpr double kTurn = 6.283185307179586;

class GroupTest : public FloatTest {
 protected:
  void SetUp() override;

  uint32_t Alloc(uint32_t bytes);
  // The AngleTables sine table: 16384 entries of sin(2 pi i / 16384).
  void SineTable();
  // An instance of `nodes` nodes, each with a scene node; its entry record
  // stands outside the layered order (layer byte 0xFF).
  uint32_t Instance(int nodes);
  // A member whose attached and source instances have `nodes` nodes each
  // (the source `source_nodes` when given). Returns its attachment.
  uint32_t AddMember(int nodes, uint32_t flags = 1, int source_nodes = -1);
  // Appends an item to the node: descriptor, first block, second block,
  // parameter record and block, word record.
  uint32_t AddItem(uint32_t node);

  uint32_t Member(int i) const { return members_[i]; }
  uint32_t AttachedOf(int i) const { return guest::Read32(members_[i] + 4); }
  uint32_t SourceOf(int i) const { return guest::Read32(members_[i] + 8); }
  static uint32_t NodeAt(uint32_t instance, uint32_t j) {
    return guest::Read32(instance + 56) + 180 * j;
  }
  uint32_t MemberNode(int i, uint32_t j) const { return NodeAt(AttachedOf(i), j); }
  static uint32_t ItemAt(uint32_t node, uint32_t k);
  static uint32_t Descriptor(uint32_t it) { return guest::Read32(it + 8); }
  static uint32_t FirstBlock(uint32_t it) { return guest::Read32(Descriptor(it) + 12); }
  static uint32_t SecondBlock(uint32_t it) { return guest::Read32(Descriptor(it) + 16); }
  static uint32_t Parameters(uint32_t it) {
    return guest::Read32(guest::Read32(Descriptor(it) + 8) + 100);
  }
  static uint32_t WordRecord(uint32_t it) { return guest::Read32(Descriptor(it) + 20); }
  static float F(uint32_t address) { return guest::ReadF32(address); }

  std::vector<uint32_t> members_;
  uint32_t next_ = 0;
};

}  // namespace floatcmds_test
