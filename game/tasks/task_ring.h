// The task ring: thirty priority sentinels at fixed guest addresses with the
// tasks of each priority after its sentinel. A task is a 16-byte TaskNode
// followed by its data, and is known everywhere by its data address.
//
// TaskNode (guest memory, 32-bit words):
//   +0  next     the following node in the ring
//   +4  prev     the preceding node
//   +8  handler  guest code address, called as handler(data, message); 0 in a sentinel
//   +12 pool     the FreeListPool the node came from; 0 for a GameHeap node or a sentinel
//   +16 the task's data
// A pool element is a 4-byte free-list link followed by the node.
#pragma once

#include <cstdint>

#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_memory.h"

namespace tasks {

constexpr uint32_t kSentinels = 0x9C0EC0;
constexpr int32_t kPriorities = 30;
constexpr uint32_t kNodeSize = 16;
constexpr uint32_t kPoolLinkSize = 4;
// Handlers that want a limited walk to stop count themselves in here.
constexpr uint32_t kConsumedCounter = 0x9A6524;
constexpr uint32_t kGameHeap = game::heap::kGameHeap;

inline uint32_t Sentinel(int32_t priority) {
  return kSentinels + kNodeSize * static_cast<uint32_t>(priority);
}

inline guest::Ref<uint32_t> Next(uint32_t node) {
  return guest::At<uint32_t>(node);
}
inline guest::Ref<uint32_t> Prev(uint32_t node) {
  return guest::At<uint32_t>(node + 4);
}
inline guest::Ref<uint32_t> Handler(uint32_t node) {
  return guest::At<uint32_t>(node + 8);
}
inline guest::Ref<uint32_t> Pool(uint32_t node) {
  return guest::At<uint32_t>(node + 12);
}

inline uint32_t DataOf(uint32_t node) {
  return node + kNodeSize;
}
inline uint32_t NodeOf(uint32_t data) {
  return data - kNodeSize;
}

// False for a node that was deleted: a delete leaves the node's own links as
// they were, so a walk that read a link to it earlier can still reach it.
inline bool Linked(uint32_t node) {
  return Next(Prev(node)) == node;
}

// The data of the first task of `handler` that `wanted` accepts, in the
// order of the whole ring (every priority), or 0.
template <typename Wanted>
uint32_t FindTask(uint32_t handler, Wanted wanted) {
  const uint32_t first = Sentinel(0);
  for (uint32_t node = Next(first); node != first; node = Next(node))
    if (Handler(node) == handler && wanted(DataOf(node))) return DataOf(node);
  return 0;
}

}  // namespace tasks
