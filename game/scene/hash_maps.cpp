// The hash map classes. A map with no buckets is empty: lookups find nothing
// and the hash slots answer bucket 0 rather than dividing by zero.
#include "game/scene/hash_maps.h"
#include "game/system/empty_routine.h"

#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/heap/engine_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::hash_map;
using game::classes::Descriptor;

namespace {

// Reads the descriptor from the map instance, so the shared lookup and release code runs a
// subclass's overrides.
uint32_t MapSlot(uint32_t map, uint32_t k) {
  return Descriptor{guest::Read32(map)}.slot(k);
}

// Both classes share one descriptor size and one instance size, so a subclass that adds slots or
// fields cannot register through this helper as it is.
void Register(X86Context& ctx, uint32_t klass, uint32_t parent, uint32_t name) {
  guest::Call(ctx, sub_00012D20,
              {klass, parent, kCategoryText, name, kDescriptorSize, kInstanceSize});
}

}  // namespace

GUEST_FUNCTION(000166C0) {
  Register(ctx, kHashMapClass, game::classes::kRootClass, kHashMapName);
  const Descriptor d{kHashMapClass};
  d.slot(game::classes::kRelease) = 0x16620;
  d.slot(kHash) = 0x16680;
  d.slot(kCompare) = 0x16690;
  d.slot(kStore) = 0x166A0;
  d.slot(kEntryRelease) = game::kEmptyRoutine;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001ECF0) {
  Register(ctx, kStringHashMapClass, kHashMapClass, kStringHashMapName);
  const Descriptor d{kStringHashMapClass};
  d.slot(kHash) = 0x1EC70;
  d.slot(kCompare) = 0x1ECA0;
  guest::Return(ctx);
}

// A stored value of 0 and a missing key return the same result; only the found flag tells them
// apart.
GUEST_FUNCTION(000165C0) {
  const uint32_t map = guest::Arg(ctx, 0), key = guest::Arg(ctx, 1), found = guest::Arg(ctx, 2);
  uint32_t entry = 0;
  if (guest::Read32(map + kBucketCount) != 0) {
    const uint32_t h = guest::CallAddress(ctx, MapSlot(map, kHash), {map, key});
    // The hash slot's answer is used as an index unchecked, so an override must stay below the
    // bucket count.
    entry = guest::Read32(guest::Read32(map + kBuckets) + 4 * h);
    while (entry != 0 && guest::CallAddress(ctx, MapSlot(map, kCompare),
                                            {map, guest::Read32(entry + kEntryKey), key}) != 0) {
      entry = guest::Read32(entry + kEntryNext);
    }
  }
  if (found != 0) guest::Write32(found, entry != 0 ? 1 : 0);
  ctx.eax = entry != 0 ? guest::Read32(entry + kEntryValue) : 0;
  guest::Return(ctx);
}

// Frees the entries and the bucket array, but not the map instance itself.
GUEST_FUNCTION(00016620) {
  const uint32_t map = guest::Arg(ctx, 0);
  const uint32_t buckets = guest::Read32(map + kBuckets);
  const uint32_t count = guest::Read32(map + kBucketCount);
  for (uint32_t b = 0; b < count; ++b) {
    uint32_t entry = guest::Read32(buckets + 4 * b);
    while (entry != 0) {
      // The link is read first because the entry's memory is given back before the loop moves on.
      const uint32_t next = guest::Read32(entry + kEntryNext);
      // The entry release slot runs while the entry is still intact, so an override can read its
      // key and value.
      guest::CallAddress(ctx, MapSlot(map, kEntryRelease), {map, entry});
      guest::Call(ctx, sub_00012DA0, {entry, kEntrySize});
      entry = next;
    }
  }
  guest::Call(ctx, sub_0001A7D0, {buckets});
  guest::Return(ctx);
}

GUEST_FUNCTION(00016680) {
  const uint32_t n = guest::Read32(guest::Arg(ctx, 0) + kBucketCount);
  ctx.eax = n != 0 ? guest::Arg(ctx, 1) % n : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016690) {
  // Only zero or nonzero is meaningful, as the subtraction wraps: 1 minus 0xFFFFFFFF gives 2.
  ctx.eax = guest::Arg(ctx, 1) - guest::Arg(ctx, 2);
  guest::Return(ctx);
}

// Leaves the next link to the caller. A string key is stored as its address, so the text must
// outlive the entry.
GUEST_FUNCTION(000166A0) {
  const uint32_t entry = guest::Arg(ctx, 1);
  guest::Write32(entry + kEntryKey, guest::Arg(ctx, 2));
  guest::Write32(entry + kEntryValue, guest::Arg(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(0001EC70) {
  const uint32_t n = guest::Read32(guest::Arg(ctx, 0) + kBucketCount);
  uint32_t s = guest::Arg(ctx, 1);
  uint32_t h = 0;
  if (n != 0 && guest::Read8(s) != 0) {
    h = guest::Read8(s) % n;
    // Reducing at each step keeps h below n. With 10 buckets, "ab" starts at 97 % 10 = 7, then
    // (896 | 98) % 10 = 994 % 10 = 4.
    for (uint8_t c; (c = guest::Read8(++s)) != 0;) h = ((h << 7) | c) % n;
  }
  ctx.eax = h;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001ECA0) {
  uint32_t a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  uint8_t ca, cb;
  while ((ca = guest::Read8(a)) == (cb = guest::Read8(b)) && ca != 0) ++a, ++b;
  // Bytes compare as unsigned, and a prefix sorts first: "ab" against "abc" compares 0 with 99 and
  // gives -1.
  ctx.eax = ca == cb ? 0 : (ca < cb ? 0xFFFFFFFFu : 1);
  guest::Return(ctx);
}
