// The viewer's menu: named tools in a pool of 32 items, kept in a ring of
// links behind the head's sentinel. Each frame prints the selected item and
// runs its update handler; while the selector button is held the pad moves
// the selection instead and no tool runs.
#include <string>

#include "game/entries/entry_lists.h"
#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/printf.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::scene::viewer;

namespace {

// Looks the menu's entry up afresh by id and list; callers treat 0 as "no menu" and otherwise read
// the head from the entry's kEntryData word.
uint32_t MenuEntry(X86Context& ctx) {
  return guest::Call(ctx, sub_00028490, {kMenuEntryId, kMenuList});
}

// The sentinel lies inside the head and has the shape of an item's link, so inserting and
// unlinking need no special case for an empty ring or for either end.
uint32_t Sentinel(uint32_t head) {
  return head + kHeadSentinel;
}
uint32_t Older(uint32_t link) {
  return guest::Read32(link + kLinkPrevious);
}
// The ring closes through the sentinel, so the link before it is the newest item. On an empty ring
// this returns the sentinel itself, which walks must test for before using the owner.
uint32_t Newest(uint32_t head) {
  return Older(Sentinel(head));
}
int32_t Count(uint32_t head) {
  return static_cast<int32_t>(guest::Read32(head + kHeadCount));
}
int32_t Selected(uint32_t head) {
  return static_cast<int32_t>(guest::Read32(head + kHeadSelected));
}
void Select(uint32_t head, int32_t index) {
  guest::Write32(head + kHeadSelected, static_cast<uint32_t>(index));
}

// Joins the two neighbours but leaves the link's own fields and the head's count as they were. The
// caller has to adjust the count if the menu lives on.
void Unlink(uint32_t link) {
  const uint32_t next = guest::Read32(link + kLinkNext);
  const uint32_t previous = guest::Read32(link + kLinkPrevious);
  guest::Write32(previous + kLinkNext, next);
  guest::Write32(next + kLinkPrevious, previous);
}

// The handler receives the item's data word, not the item. A zero handler means there is nothing
// to release.
void Close(X86Context& ctx, uint32_t item) {
  if (const uint32_t close = guest::Read32(item + kItemClose)) {
    guest::CallAddress(ctx, close, {guest::Read32(item + kItemData)});
  }
}

// Reads the bare name without the suffix, so items that differ just by suffix still count as the
// same name.
std::string Name(uint32_t item) {
  return kernel::ReadCString(item + kItemName, kNameCapacity);
}

// How many items from `link` back to the oldest carry its item's name.
uint32_t SameNames(uint32_t head, uint32_t link) {
  // The item itself is counted, so a first "cube" gives 1 and a third, with the other two still in
  // the ring, gives 3.
  const std::string name = Name(guest::Read32(link + kLinkOwner));
  uint32_t n = 0;
  for (uint32_t l = link; l != Sentinel(head); l = Older(l)) {
    if (Name(guest::Read32(l + kLinkOwner)) == name) ++n;
  }
  return n;
}

}  // namespace

// Builds the item pool, the menu's entry with its frame routine, and the head. The release routine
// is registered with the head even if that allocation gave 0; it and the frame routine both test
// for a zero head.
GUEST_FUNCTION(000A0390) {
  guest::Write32(kMenuPool, guest::Call(ctx, sub_0007A410, {kMenuPoolItems, kItemSize}));
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kMenuEntryId, kMenuList, 0});
  guest::Call(ctx, sub_000283B0, {entry, 0xA02A0, 0});
  const uint32_t head = guest::Call(ctx, sub_00079FF0, {kGameHeap, kHeadSize});
  guest::Call(ctx, sub_00028510, {entry, 5, 0xA00D0, head});
  if (head != 0) {
    const uint32_t sentinel = Sentinel(head);
    guest::Write32(head, 128);
    // The sentinel's owner is the number 1, not an item address, so a walk must stop at the
    // sentinel before it follows an owner.
    guest::Write32(sentinel + kLinkOwner, 1);
    // A sentinel linked to itself both ways is the empty ring.
    guest::Write32(sentinel + kLinkNext, sentinel);
    guest::Write32(sentinel + kLinkPrevious, sentinel);
    guest::Write32(head + kHeadCount, 0);
    guest::Write32(head + kHeadSelected, 0);
  }
  guest::Return(ctx);
}

// Returns the new item in eax, or 0 if the name is too long, the menu or its head is absent, or
// all 32 items are taken. On failure the close handler is not run, so the data stays with the
// caller.
GUEST_FUNCTION(000A0130) {
  const uint32_t flags = guest::Arg(ctx, 0), name = guest::Arg(ctx, 1);
  ctx.eax = 0;
  const std::string text = kernel::ReadCString(name, kNameCapacity);
  // A length of 32 means no terminator was found within the name field; 31 characters are the
  // longest that fit with one.
  const uint32_t entry = text.size() < kNameCapacity ? MenuEntry(ctx) : 0;
  const uint32_t head = entry != 0 ? guest::Read32(entry + kEntryData) : 0;
  const uint32_t pool = guest::Read32(kMenuPool);
  const uint32_t block = pool != 0 ? guest::Read32(pool) : 0;
  if (head == 0 || block == 0) {
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  // Takes the first free block: the pool's first word names it, and the block's own first word
  // names the next. The item begins 4 bytes in, after that word, and removal steps back by the
  // same 4.
  guest::Write32(pool, guest::Read32(block));
  const uint32_t item = block + 4;
  // Clearing a reused block also empties the suffix, which stays empty for a name that is unique.
  guest::Fill(item, 0, kItemSize);
  guest::Write32(item + kItemFlags, flags);
  guest::WriteBytes(item + kItemName, text.c_str(), text.size() + 1);
  guest::Write32(item + kItemData, guest::Arg(ctx, 2));
  guest::Write32(item + kItemUpdate, guest::Arg(ctx, 3));
  guest::Write32(item + kItemClose, guest::Arg(ctx, 4));

  // The newest link is read before the sentinel's back link is overwritten. In an empty ring it is
  // the sentinel, and the same five writes then make a ring of one.
  const uint32_t link = item + kItemLink, newest = Newest(head);
  guest::Write32(newest + kLinkNext, link);
  guest::Write32(link + kLinkOwner, item);
  guest::Write32(link + kLinkNext, Sentinel(head));
  guest::Write32(link + kLinkPrevious, newest);
  guest::Write32(Sentinel(head) + kLinkPrevious, link);
  // Indexes count from the newest item, so an add moves the older items up by one while the
  // selected index stays: index 0 now means the new item. kSelectMe makes the choice explicit on
  // the next frame.
  guest::Write32(head + kHeadCount, static_cast<uint32_t>(Count(head) + 1));

  // The second item of a name is given the number 2, the third 3; the first stays without a
  // suffix.
  if (const uint32_t n = SameNames(head, link); n > 1) {
    guest::Call(ctx, sub_000E3B06, {item + kItemSuffix, kSuffixFormat, '(', n, ')'});
  }
  ctx.eax = item;
  guest::Return(ctx);
}

// Does nothing once the menu has no entry or head. The close handler runs before the block goes
// back to the pool, because its address and argument are read from the item.
GUEST_FUNCTION(000A0250) {
  const uint32_t item = guest::Arg(ctx, 0);
  const uint32_t entry = MenuEntry(ctx);
  const uint32_t head = entry != 0 ? guest::Read32(entry + kEntryData) : 0;
  if (head != 0) {
    Unlink(item + kItemLink);
    Close(ctx, item);
    const uint32_t pool = guest::Read32(kMenuPool);
    const uint32_t block = item - 4;
    guest::Write32(block, guest::Read32(pool));
    guest::Write32(pool, block);
    // With three items and index 2 selected, a removal leaves count 2 and the index drops to 1.
    // Removing the last item leaves index 0.
    const int32_t count = Count(head) - 1;
    guest::Write32(head + kHeadCount, static_cast<uint32_t>(count));
    // Removing the oldest item while it is selected would leave the index past
    // the end, and the frame's walk would reach the sentinel.
    if (Selected(head) >= count) Select(head, count > 0 ? count - 1 : 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000A02A0) {
  const uint32_t head = guest::Read32(guest::Arg(ctx, 0) + kEntryData);
  const int32_t count = head != 0 ? Count(head) : 0;
  // With no items the selected link would be the sentinel, whose owner cannot be printed or run.
  if (count <= 0) {
    guest::Return(ctx);
    return;
  }
  const uint32_t held = guest::Read32(kPadHeld), pressed = guest::Read32(kPadPressed);
  if (held & kHeldSelector) {
    if (pressed & kPressedHome) {
      int32_t index = 0;
      // The walk does not stop at a match, so if several items carry kHomeItem the oldest of them
      // is selected.
      for (uint32_t l = Newest(head); l != Sentinel(head); l = Older(l), ++index) {
        if (guest::Read32(guest::Read32(l + kLinkOwner) + kItemFlags) & kHomeItem) {
          Select(head, index);
        }
      }
    } else {
      // The index wraps at both ends: with three items, previous from 0 gives -1 and then 2, and
      // next from 2 gives 3 and then 0. Pressing both cancels out.
      int32_t index = Selected(head);
      if (pressed & kPressedPrevious) --index;
      if (pressed & kPressedNext) ++index;
      if (index < 0) index = count - 1;
      if (index >= count) index = 0;
      Select(head, index);
    }
  }
  // Runs after the pad's move and so overrides it. The flag is cleared as it is served, making it
  // a single request; when several items ask in one frame, the oldest wins.
  int32_t index = 0;
  for (uint32_t l = Newest(head); l != Sentinel(head); l = Older(l), ++index) {
    const uint32_t item = guest::Read32(l + kLinkOwner);
    const uint32_t flags = guest::Read32(item + kItemFlags);
    if (flags & kSelectMe) {
      guest::Write32(item + kItemFlags, flags & ~kSelectMe);
      Select(head, index);
    }
  }
  // Follows one older link per index step with no test for the sentinel, so the selected index
  // must be below the count here.
  uint32_t link = Newest(head);
  for (int32_t k = 0; k < Selected(head); ++k) link = Older(link);
  const uint32_t item = guest::Read32(link + kLinkOwner);
  guest::Call(ctx, sub_00075E60, {20, 12});
  guest::Call(ctx, sub_00075ED0, {kMenuLineFormat, item + kItemName, item + kItemSuffix});
  // The update handler is called without a test for zero, so an item with nothing to do needs an
  // empty routine as its handler.
  if ((held & kHeldSelector) == 0) {
    guest::CallAddress(ctx, guest::Read32(item + kItemUpdate), {guest::Read32(item + kItemData)});
  }
  guest::Return(ctx);
}

// Closes the items from newest to oldest, then frees the pool as a whole, so blocks are not
// returned to its free list one by one. The head goes last because the sentinel that ends the walk
// lies inside it.
GUEST_FUNCTION(000A00D0) {
  const uint32_t head = guest::Arg(ctx, 0);
  if (head != 0) {
    for (uint32_t l = Newest(head); l != Sentinel(head);) {
      // Read before the close handler runs, so the walk does not depend on what that handler
      // changes.
      const uint32_t older = Older(l);
      Unlink(l);
      Close(ctx, guest::Read32(l + kLinkOwner));
      l = older;
    }
    guest::Call(ctx, sub_00079FA0, {kGameHeap, guest::Read32(kMenuPool)});
    guest::Call(ctx, sub_00079FA0, {kGameHeap, head});
  }
  guest::Return(ctx);
}
