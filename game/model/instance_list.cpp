// The live model instances: one doubly linked list with an end marker and a
// 16-bit count, creation from a model resource, release with the owned
// sub-instance chain, and selection among an owner and its sub-instances.
#include <algorithm>

#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/item_marks/item_marks.h"
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;

namespace {

// The live list is a ring through kInstanceList, whose item word holds kHeadItem as the end
// marker, so the head's previous is the last link and its next the first. Links sit inside the
// instances. Each instance has two: one for this list, and a chain node that is either the head of
// its own sub-instances or its link in an owner's chain. Creation adds to list and count together,
// and release takes from both. The head must be set up before anything is created or walked.
constexpr uint32_t kListLast = kInstanceList + kChainPrevious;
constexpr uint32_t kListFirst = kInstanceList + kChainNext;

int16_t Count() {
  return static_cast<int16_t>(guest::Read16(kInstanceCount));
}
void AddCount(int delta) {
  guest::Write16(kInstanceCount, static_cast<uint16_t>(Count() + delta));
}

// Links `link` (an {item, previous, next} node holding `item`) in front of
// the head node, that is at the end of the list the head starts.
void Append(uint32_t head, uint32_t link, uint32_t item) {
  // In an empty list the last node is the head itself, so the same writes serve both cases. The
  // new link takes over the last node's next word, which must be read before it is overwritten.
  const uint32_t last = guest::Read32(head + kChainPrevious);
  guest::Write32(link + kChainItem, item);
  guest::Write32(link + kChainPrevious, last);
  guest::Write32(link + kChainNext, guest::Read32(last + kChainNext));
  guest::Write32(last + kChainNext, link);
  guest::Write32(head + kChainPrevious, link);
}

// The link's own words stay as they were, and the count is left to the caller.
void Unlink(uint32_t link) {
  const uint32_t previous = guest::Read32(link + kChainPrevious);
  const uint32_t next = guest::Read32(link + kChainNext);
  guest::Write32(previous + kChainNext, next);
  guest::Write32(next + kChainPrevious, previous);
}

// Counts the words of a zero-terminated list.
int32_t ListLength(uint32_t list) {
  int32_t n = 0;
  while (guest::Read32(list + 4 * static_cast<uint32_t>(n)) != 0) ++n;
  return n;
}

// The model's map pair {node map, item map}: entry `index` of the resource's
// map list (the companion file's entry list, whose loader has turned the
// pair's two words into addresses), or 0 when the list ends before it.
uint32_t MapPair(uint32_t maps, int32_t index) {
  if (maps == 0) return 0;
  // Every entry up to the index is checked, as a zero ends the list and the words after it do not
  // belong to it. Index 2 needs entries 0, 1 and 2 to be nonzero.
  for (int32_t i = 0; i <= index; ++i) {
    if (guest::Read32(maps + 4 * static_cast<uint32_t>(i)) == 0) return 0;
  }
  return guest::Read32(maps + 4 * static_cast<uint32_t>(index));
}

int32_t MapCount(uint32_t map) {
  return static_cast<int16_t>(guest::Read16(map));
}

// Releases a single instance and does not look at its chain. The block is freed last because the
// calls and the unlinking before it still read the instance.
void ReleaseOne(X86Context& ctx, uint32_t inst) {
  guest::Call(ctx, sub_0006E740, {inst, 1});
  guest::Call(ctx, sub_00075670, {inst});
  // An instance with an owner entry is released through that entry; otherwise its root tree is
  // handed over directly.
  if (const uint32_t entry = guest::Read32(inst + kInstanceOwnerEntry)) {
    guest::Call(ctx, sub_00028000, {entry});
  } else {
    guest::Call(ctx, sub_000175B0, {guest::Read32(inst + kInstanceRoot)});
  }
  AddCount(-1);
  Unlink(inst + kInstanceListNode);
  guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, inst});
}

uint32_t Create(X86Context& ctx, uint32_t name, int32_t index, uint32_t flags) {
  // Bit 0 is set in the request whatever flags the caller passes.
  const uint32_t res = guest::Call(ctx, sub_00075220, {name, flags | 1});
  if (res == 0) return 0;
  const uint32_t models = guest::Read32(guest::Read32(res + kResourceLists) + kListsModels);
  // A negative index names no model (the list is bounded from above only).
  if (index < 0 || index >= ListLength(models)) return 0;
  const uint32_t entry = guest::Read32(models + 4 * static_cast<uint32_t>(index));
  const uint32_t tree = guest::Call(ctx, sub_000186A0, {guest::Read32(entry)});

  uint32_t node_map = 0, item_map = 0;
  int32_t n = 0;
  if (const uint32_t pair = MapPair(guest::Read32(res + kResourceMaps), index)) {
    node_map = guest::Read32(pair);
    item_map = guest::Read32(pair + 4);
    // The node count is the larger of the two map counts, so either map's entries fit: 12 and 15
    // give 15. A missing or negative node map count becomes 0, which keeps the result from going
    // below 0.
    const int32_t a = node_map ? std::max(0, MapCount(node_map)) : 0;
    const int32_t b = item_map ? MapCount(item_map) : -1;
    n = std::max(a, b);
  }
  // The model nodes follow the header in the same block, so one free releases both.
  const uint32_t inst = guest::Call(
      ctx, sub_00079FF0,
      {game::heap::kGameHeap, kInstanceHeaderSize + kModelNodeSize * static_cast<uint32_t>(n)});
  if (inst == 0) return 0;

  AddCount(1);
  Append(kInstanceList, inst + kInstanceListNode, inst);
  // The chain starts as an empty ring headed by this instance. If the instance becomes a
  // sub-instance, 00072C10 overwrites the node with its link in the owner's chain.
  guest::Write32(inst + kInstanceChain + kChainItem, kHeadItem);
  guest::Write32(inst + kInstanceChain + kChainPrevious, inst + kInstanceChain);
  guest::Write32(inst + kInstanceChain + kChainNext, inst + kInstanceChain);
  guest::Write32(inst + kInstanceItemMap, item_map);
  guest::Write32(inst + kInstanceNodeMap, node_map);
  guest::Write32(inst + kInstanceResource, res);
  guest::Write32(inst + kInstanceFlags, 0);
  guest::Write32(inst + kInstanceEntry, entry);
  guest::Write32(inst + kInstanceOwnerEntry, 0);
  guest::Write32(inst + kInstanceRoot, tree);
  guest::Write32(inst + kInstanceNodeCount, static_cast<uint32_t>(n));
  for (uint32_t w :
       {kInstanceNodePrograms, kInstanceShapes, kInstanceShapes2, kInstanceHeld, kInstanceHeld2}) {
    guest::Write32(inst + w, 0);
  }
  guest::Write32(inst + kInstanceHeldWord, 0xFFFFFFFF);
  guest::Write32(inst + kInstanceHeldWord2, 0xFFFFFFFF);
  for (uint32_t m : {kInstanceMatrix, kInstanceRootMatrix, kInstanceOffset, kInstancePose}) {
    guest::Call(ctx, sub_000327E0, {inst + m});
  }
  guest::Write32(inst + kInstanceParentMatrix, 0);
  if (n == 0) {
    guest::Write32(inst + kInstanceNodes, 0);
  } else {
    // The two calls receive the instance itself, so they come after all its fields are filled in.
    // Without nodes they are skipped.
    guest::Write32(inst + kInstanceNodes, inst + kInstanceHeaderSize);
    guest::Call(ctx, sub_0006E590, {inst, 0});
    guest::Call(ctx, sub_0006E740, {inst, 0});
  }
  return inst;
}

}  // namespace

// This empties the list without releasing anything. The marker must be in place before any walk,
// since it is what the loops stop at.
GUEST_FUNCTION(000728F0) {
  guest::Write16(kInstanceCount, 0);
  guest::Write32(kInstanceList + kChainItem, kHeadItem);
  guest::Write32(kListLast, kInstanceList);
  guest::Write32(kListFirst, kInstanceList);
  guest::Return(ctx);
}

// The 16-bit count is sign-extended for the result.
GUEST_FUNCTION(00072820) {
  ctx.eax = static_cast<uint32_t>(static_cast<int32_t>(Count()));
  guest::Return(ctx);
}

GUEST_FUNCTION(00072830) {
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 0));
  uint32_t result = 0;
  // Positions count from 0, and one outside the count gives 0. The walk also watches for the
  // marker, so a count larger than the list gives 0 as well.
  if (n >= 0 && n < Count()) {
    uint32_t link = guest::Read32(kListFirst);
    for (int32_t i = 0; i < n && guest::Read32(link + kChainItem) != kHeadItem; ++i) {
      link = guest::Read32(link + kChainNext);
    }
    const uint32_t item = guest::Read32(link + kChainItem);
    result = item == kHeadItem ? 0 : item;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// With 0 the walk runs to the end marker and hands out the marker itself.
GUEST_FUNCTION(00072870) {
  // A nonzero argument comes back unchanged.
  uint32_t result = guest::Arg(ctx, 0);
  if (result == 0) {
    uint32_t link = guest::Read32(kListFirst);
    while (guest::Read32(link + kChainItem) != kHeadItem) link = guest::Read32(link + kChainNext);
    result = link;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

GUEST_FUNCTION(00072920) {
  ctx.eax =
      Create(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// The owner's chain is not unlinked from the sub-instances' side: they go
// with the owner's block.
GUEST_FUNCTION(00072B00) {
  const uint32_t inst = guest::Arg(ctx, 0);
  if (inst != 0) {
    // The flag tells an owner's chain head from a sub-instance's link. Without this test,
    // releasing a sub-instance would walk its owner's chain and release its siblings.
    if (guest::Read32(inst + kInstanceFlags) & kOwnsChain) {
      uint32_t link = guest::Read32(inst + kInstanceChain + kChainNext);
      while (guest::Read32(link + kChainItem) != kHeadItem) {
        const uint32_t sub = guest::Read32(link + kChainItem);
        // The link lies inside the sub-instance's block, so the next one must be read before the
        // release frees it.
        link = guest::Read32(link + kChainNext);
        ReleaseOne(ctx, sub);
      }
    }
    // The owner goes last because the head that ends the chain walk lies in its block.
    ReleaseOne(ctx, inst);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072BD0) {
  // The first link is read afresh on each pass, since one release can remove several: an owner
  // with two sub-instances lowers the count by 3. Meeting the marker ends the loop even if the
  // count is still positive.
  while (Count() > 0) {
    const uint32_t item = guest::Read32(guest::Read32(kListFirst) + kChainItem);
    if (item == kHeadItem || item == 0) break;
    guest::Call(ctx, sub_00072B00, {item});
  }
  guest::Return(ctx);
}

// A sub-instance that cannot be created is left out of the chain; the
// result is still n.
GUEST_FUNCTION(00072C10) {
  const uint32_t owner = guest::Arg(ctx, 0);
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 1));
  // From here on the chain node counts as a head, so the owner must not itself be linked in
  // another owner's chain.
  guest::Write32(owner + kInstanceFlags, guest::Read32(owner + kInstanceFlags) | kOwnsChain);
  const uint32_t res = guest::Read32(owner + kInstanceResource);
  for (int32_t i = 0; i < n; ++i) {
    // Sub-instances are made from model 0 of the owner's resource, whichever model the owner uses.
    const uint32_t sub = guest::Call(ctx, sub_00072920,
                                     {res + kResourceName, 0, guest::Read32(res + kResourceFlags)});
    // The sub-instance is already on the live list through its other link. This second link is
    // what lets the owner find and release it.
    if (sub != 0) Append(owner + kInstanceChain, sub + kInstanceChain, sub);
  }
  ctx.eax = n > 0 ? static_cast<uint32_t>(n) : 0;
  guest::Return(ctx);
}

// Selects by number: 0 is the owner, 1 and up are its sub-instances in chain order, and a negative
// number takes the first selectable sub-instance.
GUEST_FUNCTION(00072890) {
  const uint32_t owner = guest::Arg(ctx, 0);
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 1));
  const auto selectable = [](uint32_t inst) {
    return (guest::Read32(inst + kInstanceFlags) & kNotSelectable) == 0;
  };
  uint32_t result = 0;
  // If the owner is not selectable, 0 falls through to the other branch, where neither case
  // applies, and the result stays 0.
  if (n == 0 && selectable(owner)) {
    result = owner;
  } else {
    uint32_t link = guest::Read32(owner + kInstanceChain + kChainNext);
    if (n > 0) {
      // The walk already stands on the first sub-instance, so n = 3 takes two steps.
      for (int32_t i = 1; i < n && guest::Read32(link + kChainItem) != kHeadItem; ++i) {
        link = guest::Read32(link + kChainNext);
      }
      const uint32_t item = guest::Read32(link + kChainItem);
      // A number past the end gives 0, and so does a sub-instance that is not selectable; the next
      // one is not tried in its place.
      result = item != kHeadItem && selectable(item) ? item : 0;
    } else if (n < 0) {
      for (; guest::Read32(link + kChainItem) != kHeadItem;
           link = guest::Read32(link + kChainNext)) {
        if (selectable(guest::Read32(link + kChainItem))) {
          result = guest::Read32(link + kChainItem);
          break;
        }
      }
    }
  }
  ctx.eax = result;
  guest::Return(ctx);
}
