// ResourceCache: the game's loaded resources by name. Each is loaded once
// into a 68-byte CacheRecord (a FreeListPool element); the records form one
// doubly linked list, in creation order, through a node at +8 of each. The
// flags of a load carry the resource's type bits, where in the GameHeap its
// data goes, and group bits the releases select by.
//
// CacheRecord: +0 flags (0 while free), +4 cleared, +8 node {record, previous
// node, next node}, +20 name (the path's last 15 characters and a NUL), +36
// package, +40 its main entry, +44 companion block, +48 motion bank, +52 part
// set, +56 texture group, +60 sequence, +64 the texture group's block.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::resources {

namespace cache {
constexpr uint32_t kDefaultFlags = 0x9A601C;
constexpr uint32_t kCount = 0x9A6020;     // i16
constexpr uint32_t kCapacity = 0x9A6022;  // i16
constexpr uint32_t kPool = 0x9A6024;      // 0: the cache is off
constexpr uint32_t kSentinel = 0x9A6028;  // {1, last node, first node}
constexpr uint32_t kEndMarker = 1;
constexpr uint32_t kRecordSize = 68;
}  // namespace cache

namespace cache_record {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kSpare = 4;
constexpr uint32_t kNode = 8;
constexpr uint32_t kPrevious = 12;
constexpr uint32_t kNextNode = 16;
constexpr uint32_t kName = 20;
constexpr uint32_t kNameBytes = 16;
constexpr uint32_t kPackage = 36;
constexpr uint32_t kEntry = 40;
constexpr uint32_t kCompanion = 44;
constexpr uint32_t kMotionBank = 48;
constexpr uint32_t kPartSet = 52;
constexpr uint32_t kTextureGroup = 56;
constexpr uint32_t kSequence = 60;
constexpr uint32_t kTextureBlock = 64;
}  // namespace cache_record

// Load flags.
constexpr uint32_t kTypePackage = 0x1;
constexpr uint32_t kTypeMotion = 0x2;
constexpr uint32_t kTypeParts = 0x4;
constexpr uint32_t kTypeTextures = 0x8;
constexpr uint32_t kTypeSequence = 0x10;
constexpr uint32_t kTypeBits = 0x1F;
constexpr uint32_t kFromTop = 0x800;
constexpr uint32_t kLoadAgain = 0x2000;

// Strings of the game data.
constexpr uint32_t kTypeSuffix[5] = {0x1448F8, 0x1448F0, 0x1448EC, 0x1448E4, 0x1448DC};
constexpr uint32_t kMainEntryName = 0x1448D0;
constexpr uint32_t kCompanionSuffix = 0x1448C8;
constexpr uint32_t kPartSuffix[3] = {0x1448C0, 0x1448E4, 0x1448B8};

// Neighbours reached by address.
constexpr uint32_t kReplaceExtension = 0x77980;  // eax name, edx destination, ecx suffix or 0
constexpr uint32_t kFileLoad = 0x77720;          // (name) -> block or 0
constexpr uint32_t kFileLoadAligned = 0x77770;
constexpr uint32_t kFileLoadTopAligned = 0x777C0;
constexpr uint32_t kFileLoadTop = 0x77810;
constexpr uint32_t kFilePrecheck = 0x774B0;   // (name) -> -1 when known missing, else 0
constexpr uint32_t kMotionPrepare = 0x73020;  // (block)

// Texture group: +0 set count N, +4 N set offsets (addresses once prepared).
// Texture set: +0 header count T, +4 format, +8 kind, +12 width, +16
// height, +20 u16 palette count P, +22 u16, +24 T 20-byte texture headers
// then P 12-byte palette headers, each data word an offset from the set.
namespace texture_set {
constexpr uint32_t kHeaderCount = 0;
constexpr uint32_t kFormat = 4;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kPaletteCount = 20;
constexpr uint32_t kHeaders = 24;
constexpr uint32_t kTextureHeaderSize = 20;
constexpr uint32_t kPaletteHeaderSize = 12;
}  // namespace texture_set

// Releases a package and the dependencies loaded behind it: the cache's
// packages each have a list of their own, which nothing else refers to.
void ReleasePackageList(X86Context& ctx, uint32_t package);

}  // namespace game::resources

GUEST_DECLARE(00074C50);  // ResourceCacheInit(capacity) -> pool or 0
GUEST_DECLARE(00074A40);  // ResourceSetDefaultFlags(flags) -> previous
GUEST_DECLARE(00075220);  // ResourceLoad(name, flags) -> record or 0
GUEST_DECLARE(000759B0);  // ResourceLoadTextureGroup(name, flags) -> group or 0
GUEST_DECLARE(00074AF0);  // ResourceTypeFromName: eax name -> type bit or 0
GUEST_DECLARE(00074E00);  // CacheRecordCreate: eax name -> record, 0 at capacity
GUEST_DECLARE(00074EA0);  // CacheRecordFind: ebx name -> record or 0
GUEST_DECLARE(00074CB0);  // CacheRecordRelease(record) -> the following node's record
GUEST_DECLARE(00074F30);  // CacheLoadPackage: eax flags, ecx path -> package or 0
GUEST_DECLARE(00074A50);  // (mask, exclusion, n) -> the n-th matching record or 0
GUEST_DECLARE(00074AB0);  // (mask, exclusion) -> matching records
GUEST_DECLARE(000751D0);  // (mask, exclusion) -> records released
GUEST_DECLARE(00075110);  // (name, mask, exclusion) -> records released
GUEST_DECLARE(00075020);  // (value, options) -> release calls made
GUEST_DECLARE(00074FC0);  // (one argument) -> 1
GUEST_DECLARE(00075CD0);  // TextureGroupPrepare(group, 0)
GUEST_DECLARE(000759D0);  // TextureImageSize(format, width, height) -> bytes
GUEST_DECLARE(00075A80);  // TextureSetPrint(group, set, word k, word j): twelve text lines
