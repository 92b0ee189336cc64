// The two kinds of intrusive list an EntryRecord sits in: its primary list
// (ordered by priority) and its layer of the layered order list (ordered by
// order priority). Both follow the same rules over their own link fields and
// head and tail arrays, so one set of steps serves both.
#pragma once

#include <cstdint>

#include "game/entries/entry_lists.h"

namespace game::entries {

struct Chain {
  uint32_t next, prev;  // offsets of the links in the record
  uint32_t key;         // offset of the 8-bit ordering key
  uint32_t index;       // offset of the 8-bit list or layer number
  uint32_t heads, tails;
};

constexpr Chain kPrimary{8, 12, 4, 2, kListHeads, kListTails};
constexpr Chain kLayer{16, 20, 5, 3, kLayerHeads, kLayerTails};

// After `after`, or at the head when `after` is 0.
void InsertAfter(const Chain& c, uint32_t entry, uint32_t after);
// Directly before `reference`: after its predecessor.
void InsertBefore(const Chain& c, uint32_t entry, uint32_t reference);
// After the last record whose key is equal or lower (equal keys keep
// arrival order).
void InsertAfterLower(const Chain& c, uint32_t entry);
// Before the first record whose key is equal or higher (equal keys come out
// in reverse arrival order).
void InsertBeforeHigher(const Chain& c, uint32_t entry);
// Joins the neighbours; the record's own links are left as they were.
void Remove(const Chain& c, uint32_t entry);

}  // namespace game::entries
