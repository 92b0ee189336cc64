// The cache's records: set-up, making, finding, releasing, counting.
#include <cstring>

#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/resources/guest_text.h"
#include "game/resources/package.h"
#include "game/resources/resource_cache.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/strings.h"

using namespace game::resources;
namespace rec = game::resources::cache_record;

namespace {

// Keeps the resource records in a fixed pool and in a doubly linked list around a sentinel. Making
// a record takes an element off the pool's free chain and appends its node at the tail; releasing
// one frees the blocks it owns, unlinks the node and pushes the element back. Finding, counting
// and bulk release go from the oldest record to the end marker, filtering by flags, by name or by
// a stored address. Set-up has to run before anything else, as it writes the sentinel, the count
// and the pool address that the rest depend on.
constexpr uint32_t kKeyLength = 15;

// A node is three words: its record, the previous node and the next node. The sentinel has the
// same shape, so its third word is the first node, or the sentinel itself when the list is empty.
uint32_t FirstNode() {
  return guest::Read32(cache::kSentinel + 8);
}

// The last 15 characters of a name of 16 or more; the whole name otherwise.
uint32_t Key(uint32_t name) {
  const uint32_t length = TextLength(name, 0x10000);
  // A path of 19 characters such as "data/stage01_bg.txg" gives the address 4 characters in,
  // "/stage01_bg.txg". Making and finding must both use this key, or a stored name would not
  // match.
  return length > kKeyLength ? name + length - kKeyLength : name;
}

// Here a mask of 0 accepts every record that has no exclusion bit, whereas Selected accepts none
// for it.
bool Matches(uint32_t record, uint32_t mask, uint32_t exclusion) {
  const uint32_t flags = guest::Read32(record + rec::kFlags);
  return (mask == 0 || (flags & mask) != 0) && (flags & exclusion) == 0;
}

// Counting and finding take only records that have a mask bit.
bool Selected(uint32_t record, uint32_t mask, uint32_t exclusion) {
  const uint32_t flags = guest::Read32(record + rec::kFlags);
  return (flags & mask) != 0 && (flags & exclusion) == 0;
}

// The pool is tested first: set-up with capacity 0 leaves the sentinel unwritten, so its links
// mean nothing then.
bool Empty() {
  return guest::Read32(cache::kPool) == 0 || FirstNode() == cache::kSentinel;
}

// Answers the record of the following node, or the end marker after the last one.
uint32_t Release(X86Context& ctx, uint32_t record) {
  // Flags of 0 mark a released record. Stopping here keeps a repeated release from lowering the
  // count or pushing the element onto the free chain twice.
  if (record == 0 || guest::Read32(record + rec::kFlags) == 0) return record;
  guest::Write16(cache::kCount, static_cast<uint16_t>(guest::Read16(cache::kCount) - 1));
  guest::Write32(record + rec::kFlags, 0);
  guest::Write32(record + rec::kSpare, 0);
  guest::Write8(record + rec::kName, 0);
  ReleasePackageList(ctx, guest::Read32(record + rec::kPackage));
  guest::Write32(record + rec::kPackage, 0);
  guest::Write32(record + rec::kEntry, 0);
  auto free = [&ctx](uint32_t block) {
    if (block) guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
  };
  for (uint32_t field : {rec::kCompanion, rec::kMotionBank}) {
    free(guest::Read32(record + field));
    guest::Write32(record + field, 0);
  }
  if (const uint32_t set = guest::Read32(record + rec::kPartSet)) {
    // All four slots are freed, though the loader fills three; the fourth is 0 from its clearing
    // and is skipped.
    for (uint32_t i = 0; i < 4; ++i) free(guest::Read32(set + 4 * i));
    free(set);
    guest::Write32(record + rec::kPartSet, 0);
  }
  // The group address lies inside the block, rounded up, so it is the block that must go back to
  // the heap.
  if (guest::Read32(record + rec::kTextureGroup)) {
    free(guest::Read32(record + rec::kTextureBlock));
    guest::Write32(record + rec::kTextureBlock, 0);
    guest::Write32(record + rec::kTextureGroup, 0);
  }
  free(guest::Read32(record + rec::kSequence));
  guest::Write32(record + rec::kSequence, 0);

  const uint32_t previous = guest::Read32(record + rec::kPrevious);
  const uint32_t next = guest::Read32(record + rec::kNextNode);
  // The sentinel takes part as an ordinary neighbour, so the first and last nodes need no special
  // case.
  guest::Write32(previous + 8, next);
  guest::Write32(next + 4, previous);
  const uint32_t pool = guest::Read32(cache::kPool);
  // An element is one link word followed by the record. The link is used only while the element is
  // on the free chain, whose head is the pool's first word.
  const uint32_t element = record - 4;
  guest::Write32(element, guest::Read32(pool));
  guest::Write32(pool, element);
  return guest::Read32(next);
}

// Walks the records, reading the next node before `visit` may release one.
template <class Visit>
void Walk(Visit visit) {
  if (Empty()) return;
  // The walk always runs to the end marker; a visitor cannot stop it and has to ignore the records
  // it no longer wants.
  for (uint32_t node = FirstNode(); guest::Read32(node) != cache::kEndMarker;) {
    const uint32_t record = guest::Read32(node);
    node = guest::Read32(node + 8);
    visit(record);
  }
}

}  // namespace

// Answers the pool address, or 0 for a capacity of 0. The capacity is kept in 16 bits and compared
// as signed, so it must not exceed 32767.
GUEST_FUNCTION(00074C50) {
  const uint32_t capacity = guest::Arg(ctx, 0);
  guest::Write16(cache::kCount, 0);
  guest::Write32(cache::kDefaultFlags, 0);
  guest::Write16(cache::kCapacity, static_cast<uint16_t>(capacity));
  uint32_t pool = 0;
  if (capacity != 0) {
    pool = guest::Call(ctx, sub_0007A410, {capacity, cache::kRecordSize});
    // An empty list is the sentinel pointing at itself both ways; its end marker stops the walks.
    guest::Write32(cache::kSentinel, cache::kEndMarker);
    guest::Write32(cache::kSentinel + 4, cache::kSentinel);
    guest::Write32(cache::kSentinel + 8, cache::kSentinel);
  }
  guest::Write32(cache::kPool, pool);
  ctx.eax = pool;
  guest::Return(ctx);
}

// Answers the old flags so that a caller can put them back later. ResourceLoad adds the current
// ones to every request.
GUEST_FUNCTION(00074A40) {
  const uint32_t previous = guest::Read32(cache::kDefaultFlags);
  guest::Write32(cache::kDefaultFlags, guest::Arg(ctx, 0));
  ctx.eax = previous;
  guest::Return(ctx);
}

// The three characters after the first '.', stopping at the name's end.
GUEST_FUNCTION(00074AF0) {
  static const char* const kExtensions[5] = {"dat", "mot", "ptl", "txg", "seq"};
  const uint32_t name = ctx.eax;
  const uint32_t dot = guest::Call(ctx, sub_000E34C0, {name, '.'});
  uint32_t type = 0;
  if (dot != 0) {
    // The fourth byte stays 0 and ends the text. Only three characters count: "a.txg" and "a.txg2"
    // both give type 8, while "a.tx" matches nothing and gives 0.
    char extension[4] = {};
    for (uint32_t i = 0; i < 3; ++i) {
      const uint8_t c = guest::Read8(dot + 1 + i);
      if (c == 0) break;
      extension[i] = static_cast<char>(guest::Call(ctx, sub_000E3C28, {c}));
    }
    for (uint32_t t = 0; t < 5; ++t)
      if (std::strcmp(extension, kExtensions[t]) == 0) type = 1u << t;
  }
  ctx.eax = type;
  guest::Return(ctx);
}

// The pool holds exactly the capacity: at capacity no record is made.
GUEST_FUNCTION(00074E00) {
  const uint32_t name = ctx.eax;
  const uint32_t pool = guest::Read32(cache::kPool);
  const uint32_t element = pool ? guest::Read32(pool) : 0;
  const int16_t count = static_cast<int16_t>(guest::Read16(cache::kCount));
  if (element == 0 || count >= static_cast<int16_t>(guest::Read16(cache::kCapacity))) {
    logx::Write(logx::kError, "resources: the cache is full; nothing more is loaded");
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  guest::Write16(cache::kCount, static_cast<uint16_t>(count + 1));
  // The free chain moves on to the element after this one.
  guest::Write32(pool, guest::Read32(element));
  const uint32_t record = element + 4;
  const uint32_t node = record + rec::kNode;
  // New nodes go in before the sentinel, so the list runs from oldest to newest.
  const uint32_t last = guest::Read32(cache::kSentinel + 4);
  guest::Write32(node, record);
  guest::Write32(node + 4, last);
  guest::Write32(node + 8, cache::kSentinel);
  guest::Write32(last + 8, node);
  guest::Write32(cache::kSentinel + 4, node);
  const uint32_t key = Key(name);
  // At most 15 characters are copied, so the name field needs 16 bytes with its terminator.
  const uint32_t length = TextLength(key, kKeyLength);
  std::memmove(guest::Host(record + rec::kName), guest::Host(key), length);
  guest::Write8(record + rec::kName + length, 0);
  // A reused element must not show old addresses, because Release frees whatever nonzero blocks it
  // finds in these fields.
  for (uint32_t field :
       {rec::kFlags, rec::kSpare, rec::kPackage, rec::kEntry, rec::kCompanion, rec::kMotionBank,
        rec::kPartSet, rec::kTextureGroup, rec::kSequence, rec::kTextureBlock})
    guest::Write32(record + field, 0);
  ctx.eax = record;
  guest::Return(ctx);
}

// Takes the name in ebx. Among duplicates made with kLoadAgain the oldest is found, as it stands
// nearest the head.
GUEST_FUNCTION(00074EA0) {
  const uint32_t key = Key(ctx.ebx);
  uint32_t found = 0;
  for (uint32_t node = FirstNode(); guest::Read32(node) != cache::kEndMarker;
       node = guest::Read32(node + 8)) {
    const uint32_t record = guest::Read32(node);
    if (SameText(record + rec::kName, key)) {
      found = record;
      break;
    }
  }
  ctx.eax = found;
  guest::Return(ctx);
}

GUEST_FUNCTION(00074CB0) {
  ctx.eax = Release(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00074A50) {
  const uint32_t mask = guest::Arg(ctx, 0), exclusion = guest::Arg(ctx, 1);
  uint32_t n = guest::Arg(ctx, 2), found = 0;
  Walk([&](uint32_t record) {
    // The index counts from 0, and only selected records lower it, since the decrement is
    // evaluated last: n = 2 gives the third one.
    if (found == 0 && Selected(record, mask, exclusion) && n-- == 0) found = record;
  });
  ctx.eax = found;
  guest::Return(ctx);
}

GUEST_FUNCTION(00074AB0) {
  const uint32_t mask = guest::Arg(ctx, 0), exclusion = guest::Arg(ctx, 1);
  uint32_t count = 0;
  Walk([&](uint32_t record) { count += Selected(record, mask, exclusion) ? 1 : 0; });
  ctx.eax = count;
  guest::Return(ctx);
}

// Mask 0 with exclusion 0 empties the cache.
GUEST_FUNCTION(000751D0) {
  const uint32_t mask = guest::Arg(ctx, 0), exclusion = guest::Arg(ctx, 1);
  uint32_t released = 0;
  Walk([&](uint32_t record) {
    if (!Matches(record, mask, exclusion)) return;
    Release(ctx, record);
    ++released;
  });
  ctx.eax = released;
  guest::Return(ctx);
}

// Releases each duplicate of the name that passes the flag test, not just the first.
GUEST_FUNCTION(00075110) {
  const uint32_t key = Key(guest::Arg(ctx, 0));
  const uint32_t mask = guest::Arg(ctx, 1), exclusion = guest::Arg(ctx, 2);
  uint32_t released = 0;
  Walk([&](uint32_t record) {
    if (!SameText(record + rec::kName, key) || !Matches(record, mask, exclusion)) return;
    Release(ctx, record);
    ++released;
  });
  ctx.eax = released;
  guest::Return(ctx);
}

// A released record's fields are 0, so a value of 0 matches it again.
GUEST_FUNCTION(00075020) {
  const uint32_t value = guest::Arg(ctx, 0), options = guest::Arg(ctx, 1);
  uint32_t calls = 0;
  // The answer counts matches, not records. Value 0 with options 30 releases a record that holds
  // only textures once, yet adds 4.
  Walk([&](uint32_t record) {
    const std::pair<uint32_t, uint32_t> tests[] = {
        {2, rec::kMotionBank}, {4, rec::kPartSet}, {8, rec::kTextureGroup}, {16, rec::kSequence}};
    for (const auto& [option, field] : tests) {
      if ((options & option) && guest::Read32(record + field) == value) {
        Release(ctx, record);
        ++calls;
      }
    }
  });
  ctx.eax = calls;
  guest::Return(ctx);
}

GUEST_FUNCTION(00074FC0) {
  ctx.eax = 1;
  guest::Return(ctx);
}

namespace game::resources {

void ReleasePackageList(X86Context& ctx, uint32_t package) {
  while (package != 0) {
    // The link lives in the descriptor, which the release frees, so it has to be read first.
    const uint32_t next = guest::Read32(package + package::kNext);
    guest::Call(ctx, sub_00011B70, {package});
    package = next;
  }
}

}  // namespace game::resources
