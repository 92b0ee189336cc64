// The loaded-file cache: whole files copied into one fixed 8 MiB area of the
// game image at a moving fill cursor, each recorded under the last 15
// characters of its name with group flags. Released files leave holes until
// FileCacheCompact moves the rest down. A cached bank is used in place: its
// members are found through its table without a disc read.
//
// FileCacheRecord (a FreeListPool element holds a 4-byte link, then this):
// +0 group flags (bit 31 reserved for compaction), +4 node {owner, next,
// previous}, +16 offset in the area, +20 length (size rounded up to 32), +24
// 0, +28 name (16 bytes), +44 size of what the last lookup found, +48 the
// bank image of a found member, +52 the member's entry (0 after a lookup
// found the file itself).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::files::cache {

constexpr uint32_t kAreaBase = 0x9550C0;  // u32: 0x1550C0
constexpr uint32_t kAreaSize = 0x9550C4;  // u32: 8 MiB
constexpr uint32_t kArea = 0x1550C0;
constexpr uint32_t kAreaBytes = 0x800000;
constexpr uint32_t kCount = 0x9A60A8;     // s16
constexpr uint32_t kCapacity = 0x9A60AA;  // s16
constexpr uint32_t kCursor = 0x9A60AC;
constexpr uint32_t kPool = 0x9A60B4;
constexpr uint32_t kMarker = 0x9A60B8;
constexpr uint32_t kHighest = 0x9A60C4;

constexpr uint32_t kRecordSize = 56;
constexpr uint32_t kFlags = 0;
constexpr uint32_t kNode = 4;
constexpr uint32_t kOffset = 16;
constexpr uint32_t kLength = 20;
constexpr uint32_t kZero = 24;
constexpr uint32_t kName = 28;
constexpr uint32_t kFound = 44;
constexpr uint32_t kImage = 48;
constexpr uint32_t kEntry = 52;
constexpr uint32_t kNameChars = 15;
constexpr uint32_t kMoved = 0x80000000;

}  // namespace game::files::cache

GUEST_DECLARE(000787B0);  // FileCacheInit(records)
GUEST_DECLARE(00078820);  // FileCacheRecordCreate(offset, name) -> record
GUEST_DECLARE(00078910);  // FileCacheAdd(name, data, size, flags) -> record or 0
GUEST_DECLARE(000789C0);  // FileCacheLoad(name, flags) -> record or 0
GUEST_DECLARE(00078360);  // FileCacheFind(name) -> record or 0
GUEST_DECLARE(000784F0);  // (name) -> 1 when FileCacheFind finds nothing
GUEST_DECLARE(00078510);  // FileCacheSize(name) -> bytes or 0
GUEST_DECLARE(00078530);  // FileCacheRead(name, dest) -> bytes or 0
GUEST_DECLARE(00078590);  // FileCacheReadPart(name, dest, offset, size) -> bytes or 0
GUEST_DECLARE(000788A0);  // FileCacheRelease(group, keep) -> records released
GUEST_DECLARE(00078680);  // FileCacheCompact()
GUEST_DECLARE(00078790);  // FileCacheWalk(x) -> 0, or the end marker
