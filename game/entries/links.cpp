/*
 * Links and unlinks records in doubly linked lists that live in guest memory, taking the offsets
 * of links, key and list number from a Chain. The other inserts only work out a predecessor and
 * leave the writing to InsertAfter, where 0 means the head. Head and tail are found through the
 * list number stored in the record, so it must be set before an insert and still be the old one in
 * Remove.
 */
#include "game/entries/links.h"

namespace game::entries {

namespace {

uint32_t Next(const Chain& c, uint32_t e) {
  return guest::Read32(e + c.next);
}
uint32_t Prev(const Chain& c, uint32_t e) {
  return guest::Read32(e + c.prev);
}
uint8_t Key(const Chain& c, uint32_t e) {
  return guest::Read8(e + c.key);
}
guest::Ref<uint32_t> Head(const Chain& c, uint32_t e) {
  return Slot(c.heads, guest::Read8(e + c.index));
}
guest::Ref<uint32_t> Tail(const Chain& c, uint32_t e) {
  return Slot(c.tails, guest::Read8(e + c.index));
}

}  // namespace

void InsertAfter(const Chain& c, uint32_t entry, uint32_t after) {
  uint32_t next;
  if (after != 0) {
    next = Next(c, after);
    guest::Write32(after + c.next, entry);
  } else {
    next = Head(c, entry);
    Head(c, entry) = entry;
  }
  guest::Write32(entry + c.prev, after);
  guest::Write32(entry + c.next, next);
  if (next != 0) {
    guest::Write32(next + c.prev, entry);
  } else {
    Tail(c, entry) = entry;
  }
}

void InsertBefore(const Chain& c, uint32_t entry, uint32_t reference) {
  InsertAfter(c, entry, Prev(c, reference));
}

void InsertAfterLower(const Chain& c, uint32_t entry) {
  const uint8_t key = Key(c, entry);
  // Scanned from the tail: with keys 1, 3, 5 a new 3 passes 5 and lands after the old 3.
  uint32_t at = Tail(c, entry);
  while (at != 0 && Key(c, at) > key) at = Prev(c, at);
  InsertAfter(c, entry, at);
}

void InsertBeforeHigher(const Chain& c, uint32_t entry) {
  const uint8_t key = Key(c, entry);
  uint32_t at = Head(c, entry);
  while (at != 0 && Key(c, at) < key) at = Next(c, at);
  // When the scan runs off the end, the tail is the predecessor, or 0 in an empty list.
  InsertAfter(c, entry, at != 0 ? Prev(c, at) : static_cast<uint32_t>(Tail(c, entry)));
}

void Remove(const Chain& c, uint32_t entry) {
  const uint32_t next = Next(c, entry), prev = Prev(c, entry);
  if (prev != 0) {
    guest::Write32(prev + c.next, next);
  } else {
    Head(c, entry) = next;
  }
  if (next != 0) {
    guest::Write32(next + c.prev, prev);
  } else {
    Tail(c, entry) = prev;
  }
}

}  // namespace game::entries
