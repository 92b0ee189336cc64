// The models of an object-script group, as the pose, node and animator
// families pick them: members (the group's ObjectAttachments), the nodes of
// a member's attached instance and the items that hang on a node.
//
// Member selector N: N < 0 is every member 0 .. count - 1 in order, N >= 0
// member N alone. An index past the eight-entry table and an empty entry
// select nothing.
// Node selector M, per member: M < 0 is nodes 0 .. n - 1 with n the node
// count of the member's SOURCE instance, 0x7FFFFFFF none, any other M node M;
// the nodes are those of the member's ATTACHED instance.
// Item selector K, per node: K < 0 every item in list order, K >= 0 item K
// (K next-links from the head) when the list is long enough.
//
// Node items: item +4 next (0 ends), +8 descriptor, +20 flag word.
// Descriptor: +8 record whose +100 is the parameter block, +12 first block
// (20 bytes: an item's values, or an ItemOverride), +16 second block (36
// bytes: render states), +20 record whose +16 the scripts set.
// Parameter block: +0 flag word, +4/+8/+12 floats, +16 one word.
#pragma once

#include <cstdint>

#include "game/floatcmds/records.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/guest_memory.h"

namespace game::floatcmds {

namespace item {
constexpr uint32_t kNext = 4, kDescriptor = 8, kFlags = 20;
constexpr uint32_t kParameterRecord = 8, kFirstBlock = 12, kSecondBlock = 16, kWordRecord = 20;
constexpr uint32_t kParameterBlock = 100;
constexpr uint32_t kFirstBlockSize = 20, kSecondBlockSize = 36;
}  // namespace item

constexpr int32_t kNoNode = 0x7FFFFFFF;

inline uint32_t MemberAttachment(uint32_t env, uint32_t i) {
  return guest::Read32(env + group::kAttachments + 4 * i);
}
inline uint32_t Attached(uint32_t member) {
  return guest::Read32(member + attachment::kInstance);
}
// Node j of an instance's node array.
inline uint32_t NodeOf(uint32_t instance, uint32_t j) {
  return model::ModelNodeAt(guest::Read32(instance + model::kInstanceNodes), j);
}
// The node's item k, or 0 when the list is shorter.
inline uint32_t ItemOf(uint32_t node, uint32_t k) {
  uint32_t it = guest::Read32(node + model::kModelNodeItem);
  for (; it != 0 && k != 0; --k) it = guest::Read32(it + item::kNext);
  return it;
}
inline uint32_t ItemDescriptor(uint32_t it) {
  return guest::Read32(it + item::kDescriptor);
}
inline uint32_t ItemFirstBlock(uint32_t it) {
  return guest::Read32(ItemDescriptor(it) + item::kFirstBlock);
}
inline uint32_t ItemParameters(uint32_t it) {
  return guest::Read32(guest::Read32(ItemDescriptor(it) + item::kParameterRecord) +
                       item::kParameterBlock);
}

// f(member attachment) for each selected member, in order.
template <class F>
void ForMembers(uint32_t env, int32_t n, F f) {
  if (n >= 0) {
    if (static_cast<uint32_t>(n) >= group::kMaxAttachments) return;
    if (const uint32_t m = MemberAttachment(env, n)) f(m);
    return;
  }
  const int32_t count = static_cast<int32_t>(guest::Read32(env + group::kAttachmentCount));
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(group::kMaxAttachments); ++i) {
    if (const uint32_t m = MemberAttachment(env, i)) f(m);
  }
}

// f(node address) for each node the selector picks in the member.
template <class F>
void ForNodes(uint32_t member, int32_t m, F f) {
  if (m == kNoNode) return;
  const uint32_t instance = Attached(member);
  if (m >= 0) {
    f(NodeOf(instance, m));
    return;
  }
  const uint32_t source = guest::Read32(member + attachment::kSource);
  const int32_t n = static_cast<int32_t>(guest::Read32(source + model::kInstanceNodeCount));
  for (int32_t j = 0; j < n; ++j) f(NodeOf(instance, j));
}

// f(item) for each item the selector picks in the node.
template <class F>
void ForItems(uint32_t node, int32_t k, F f) {
  if (k >= 0) {
    if (const uint32_t it = ItemOf(node, k)) f(it);
    return;
  }
  for (uint32_t it = guest::Read32(node + model::kModelNodeItem); it != 0;) {
    const uint32_t next = guest::Read32(it + item::kNext);
    f(it);
    it = next;
  }
}

}  // namespace game::floatcmds

// The per-frame copy of a group's attached instances (attached_copy.cpp).
GUEST_DECLARE(000923D0);  // (group)
