// HashMap and StringHashMap: chained hash maps whose hashing, key comparison,
// entry store and entry release are method slots, so a subclass changes the
// key type by overriding slots 5 and 6. The class factory finds its classes
// through sub_000165C0.
//
// HashMap (12 bytes): +0 descriptor, +4 bucket array (count chain heads), +8
// bucket count. Entry (12 bytes, from the instance allocator): +0 next entry
// of the bucket, +4 key, +8 value.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::hash_map {

constexpr uint32_t kHashMapClass = 0x14BF40;
constexpr uint32_t kStringHashMapClass = 0x14C208;
constexpr uint32_t kCategoryText = 0x13FCDC;
constexpr uint32_t kHashMapName = 0x1409D0;
constexpr uint32_t kStringHashMapName = 0x140BD0;
constexpr uint32_t kDescriptorSize = 76;
constexpr uint32_t kInstanceSize = 12;

constexpr uint32_t kBuckets = 4, kBucketCount = 8;
constexpr uint32_t kEntryNext = 0, kEntryKey = 4, kEntryValue = 8, kEntrySize = 12;

enum Slot : uint32_t { kHash = 5, kCompare = 6, kStore = 7, kEntryRelease = 8 };

}  // namespace game::scene::hash_map

GUEST_DECLARE(000166C0);  // HashMapRegister()
GUEST_DECLARE(0001ECF0);  // StringHashMapRegister()
GUEST_DECLARE(000165C0);  // HashMapLookup(map, key, found flag or 0) -> value or 0
GUEST_DECLARE(00016620);  // HashMapRelease(map): slot 2
GUEST_DECLARE(00016680);  // HashMapHash(map, key) -> bucket: slot 5
GUEST_DECLARE(00016690);  // HashMapCompare(map, a, b) -> a - b: slot 6
GUEST_DECLARE(000166A0);  // HashMapStore(map, entry, key, value): slot 7
GUEST_DECLARE(0001EC70);  // StringHashMapHash(map, string) -> bucket: slot 5
GUEST_DECLARE(0001ECA0);  // StringHashMapCompare(map, a, b) -> -1, 0 or 1: slot 6
