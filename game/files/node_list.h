// The circular lists of the loaded-file cache and the load request queue.
// A record's node is {owner (the record), next (towards the tail), previous};
// the list's end marker is {owner 1, tail, head}, so walking a record's next
// from the tail reaches the marker, and the marker's head field the oldest
// record.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace game::files::node_list {

constexpr uint32_t kMarkerOwner = 1;

inline bool IsMarker(uint32_t node) {
  return guest::Read32(node) == kMarkerOwner;
}
inline uint32_t NextField(uint32_t node) {
  return IsMarker(node) ? node + 8 : node + 4;
}
inline uint32_t PrevField(uint32_t node) {
  return IsMarker(node) ? node + 4 : node + 8;
}
inline uint32_t Next(uint32_t node) {
  return guest::Read32(NextField(node));
}
inline uint32_t Prev(uint32_t node) {
  return guest::Read32(PrevField(node));
}
inline uint32_t Owner(uint32_t node) {
  return guest::Read32(node);
}

inline void Init(uint32_t marker) {
  guest::Write32(marker, kMarkerOwner);
  guest::Write32(marker + 4, marker);
  guest::Write32(marker + 8, marker);
}

// Links `node` (owned by `owner`) after the tail.
inline void LinkAtTail(uint32_t marker, uint32_t node, uint32_t owner) {
  const uint32_t tail = Prev(marker);
  guest::Write32(node, owner);
  guest::Write32(NextField(node), marker);
  guest::Write32(PrevField(node), tail);
  guest::Write32(NextField(tail), node);
  guest::Write32(PrevField(marker), node);
}

// Calls visit(owner) for each record from the head; the next node is taken
// before the call, so visit may unlink the record it is given. A visit that
// returns false ends the walk.
template <class Visit>
void ForEach(uint32_t marker, Visit visit) {
  for (uint32_t node = Next(marker); !IsMarker(node);) {
    const uint32_t next = Next(node);
    if (!visit(Owner(node))) return;
    node = next;
  }
}

inline void Unlink(uint32_t node) {
  const uint32_t next = Next(node), prev = Prev(node);
  guest::Write32(NextField(prev), next);
  guest::Write32(PrevField(next), prev);
}

}  // namespace game::files::node_list
