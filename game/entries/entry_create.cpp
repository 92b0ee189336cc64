// Creation, look-up and the setters of EntryRecords, and the primary-list
// linking helpers that translated callers reach with register arguments.
#include "game/entries/links.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

namespace {

enum class Place { kAfterLower, kBeforeHigher, kAfterReference, kBeforeReference };

// A fresh record, not linked anywhere, or 0 when the pool is exhausted.
uint32_t NewEntry(X86Context& ctx, uint16_t id, uint8_t list, uint8_t priority) {
  const Entry e{guest::Call(ctx, sub_0001C460, {kEntryPool})};
  if (e.at == 0) return 0;
  e.id() = id;
  e.list() = list;
  e.priority() = priority;
  e.layer() = kNone;
  e.order_priority() = 0;
  e.release_tag() = kNone;
  e.cleanup_flag() = kNone;
  e.next_in_layer() = 0;
  e.prev_in_layer() = 0;
  guest::Fill(e.at + 24, 0, 28);  // nodes, order handler, owner data, release and cleanup words
  return e.at;
}

void Create(X86Context& ctx, Place place) {
  const uint16_t id = static_cast<uint16_t>(guest::Arg(ctx, 0));
  uint8_t list, priority;
  uint32_t reference = 0;
  if (place == Place::kAfterLower || place == Place::kBeforeHigher) {
    list = static_cast<uint8_t>(guest::Arg(ctx, 1));
    priority = static_cast<uint8_t>(guest::Arg(ctx, 2));
  } else {
    reference = guest::Arg(ctx, 1);
    list = Entry{reference}.list();
    priority = Entry{reference}.priority();
  }
  const uint32_t entry = NewEntry(ctx, id, list, priority);
  if (entry != 0) {
    switch (place) {
      case Place::kAfterLower:
        InsertAfterLower(kPrimary, entry);
        break;
      case Place::kBeforeHigher:
        InsertBeforeHigher(kPrimary, entry);
        break;
      case Place::kAfterReference:
        InsertAfter(kPrimary, entry, reference);
        break;
      case Place::kBeforeReference:
        InsertBefore(kPrimary, entry, reference);
        break;
    }
  }
  ctx.eax = entry;
  guest::Return(ctx);
}

uint32_t FindIn(uint16_t id, uint32_t list) {
  uint32_t e = Slot(kListHeads, list);
  while (e != 0 && Entry{e}.id() != id) e = Entry{e}.next();
  return e;
}

}  // namespace

GUEST_FUNCTION(00027E60) {
  Create(ctx, Place::kAfterLower);
}
GUEST_FUNCTION(00027EC0) {
  Create(ctx, Place::kBeforeHigher);
}
GUEST_FUNCTION(00027F20) {
  Create(ctx, Place::kAfterReference);
}
GUEST_FUNCTION(00027F90) {
  Create(ctx, Place::kBeforeReference);
}

// (id, list) -> the entry nearest the head with that id, else 0.
GUEST_FUNCTION(00028490) {
  ctx.eax = FindIn(static_cast<uint16_t>(guest::Arg(ctx, 0)), guest::Arg(ctx, 1) & 0xFF);
  guest::Return(ctx);
}

// (id) -> the first match, lowest list number first.
GUEST_FUNCTION(000284C0) {
  const uint16_t id = static_cast<uint16_t>(guest::Arg(ctx, 0));
  uint32_t found = 0;
  for (uint32_t list = 0; list <= HighestList() && found == 0; ++list) found = FindIn(id, list);
  ctx.eax = found;
  guest::Return(ctx);
}

// (entry, tag, value)
GUEST_FUNCTION(00027CF0) {
  const Entry e{guest::Arg(ctx, 0)};
  e.release_tag() = static_cast<uint8_t>(guest::Arg(ctx, 1));
  e.release_value() = guest::Arg(ctx, 2);
  guest::Return(ctx);
}

// (entry, flag, handler, argument)
GUEST_FUNCTION(00028510) {
  const Entry e{guest::Arg(ctx, 0)};
  e.cleanup_flag() = static_cast<uint8_t>(guest::Arg(ctx, 1));
  e.cleanup_handler() = guest::Arg(ctx, 2);
  e.cleanup_argument() = guest::Arg(ctx, 3);
  guest::Return(ctx);
}

// ecx = entry.
GUEST_FUNCTION(00027D90) {
  InsertAfterLower(kPrimary, ctx.ecx);
  guest::Return(ctx);
}

// ecx = entry.
GUEST_FUNCTION(00027DF0) {
  InsertBeforeHigher(kPrimary, ctx.ecx);
  guest::Return(ctx);
}

// eax = entry, ecx = reference or 0 (the head) -> eax entry.
GUEST_FUNCTION(00027D40) {
  InsertAfter(kPrimary, ctx.eax, ctx.ecx);
  guest::Return(ctx);
}
