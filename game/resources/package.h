// ResourcePackage: relocatable data with named entries and named links to
// entries of other packages. A package image is a 32-byte header, the data
// block (internal pointers stored as offsets into it), the relocation, name
// and link tables and a string block. A 72-byte descriptor owns copies of
// those parts in MemAlloc blocks, with the internal pointers made addresses.
//
// Packages are kept in singly linked lists through +52; a link string names
// "package:entry", or "package" alone for the package's data block.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/guest_function.h"

namespace game::resources {

namespace package {
// The image header, copied to the start of the descriptor.
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kTotal = 0;
constexpr uint32_t kDataSize = 4;
constexpr uint32_t kRelocationCount = 8;
constexpr uint32_t kNameCount = 12;
constexpr uint32_t kLinkCount = 16;
// The rest of the descriptor.
constexpr uint32_t kData = 32;         // data block address
constexpr uint32_t kRelocations = 36;  // R x u32 data offsets
constexpr uint32_t kNames = 40;        // N x {data offset, string offset}
constexpr uint32_t kLinks = 44;        // L x {first fix-up offset, string offset}
constexpr uint32_t kStrings = 48;      // string block
constexpr uint32_t kNext = 52;         // next package of its list
constexpr uint32_t kName = 56;         // its own copy of the package's name
constexpr uint32_t kFlags = 60;        // bit 0: the descriptor does not own its blocks
constexpr uint32_t kLoaderWord = 64;   // cleared by the file loader
constexpr uint32_t kDataBlock = 68;    // the allocation that holds the data block
constexpr uint32_t kSize = 72;

constexpr uint32_t kNotOwner = 1;
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;
}  // namespace package

// Link strings are copied here to be cut at their ':'; each holds 1024 bytes.
constexpr uint32_t kLinkScratch = 0x9A1398;
constexpr uint32_t kDependencyScratch = 0x9A0F98;
constexpr uint32_t kScratchBytes = 1024;

constexpr uint32_t kFileRecordSize = 44;
constexpr uint32_t kFileRecordSizeWord = 32;  // the size the open recorded

// Why the last PackageBuild or PackageLoadFile gave no package because its
// image breaks the format; empty when it gave one, or failed for want of
// memory or of the file. A package the game needs that is damaged ends the
// game (the resource cache and the dependency loader see to it).
const std::string& LastPackageRefusal();

}  // namespace game::resources

GUEST_DECLARE(00011BF0);  // PackageBuild(name, image, size) -> package or 0
GUEST_DECLARE(00011F10);  // PackageLoadFile(name, ignored) -> package or 0
GUEST_DECLARE(00012130);  // (name, ignored) -> PackageLoadFile(name): the default loader
GUEST_DECLARE(00011B70);  // PackageRelease(package or 0)
GUEST_DECLARE(00011A40);  // PackageFind(package, entry name) -> address or 0
GUEST_DECLARE(00011AC0);  // PackageLinkName(package, index) -> string or 0
GUEST_DECLARE(00011AE0);  // PackagePatchLink(package, link string, value)
GUEST_DECLARE(00011DF0);  // PackageResolveLinks(list, targets or 0)
GUEST_DECLARE(00012140);  // PackageLoadDependencies(package, list, loader, argument)
GUEST_DECLARE(00011A10);  // PackageRelocate: edx = package; keeps esi and edi
GUEST_DECLARE(00011A1D);  // the relocation loop of PackageRelocate, entered with ecx, edx
