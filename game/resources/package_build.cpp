// Making packages from an image in memory or from a file, relocating and
// releasing them.
#include <cstring>
#include <string>

#include "game/files/files.h"
#include "game/heap/engine_heap.h"
#include "game/render_device/locals.h"
#include "game/resources/guest_text.h"
#include "game/resources/package.h"
#include "game/resources/package_image.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::resources;
namespace pk = game::resources::package;

namespace {

// The largest block MemAlloc can give.
constexpr uint64_t kLargestBlock = 0x7FFFFFFF;

// The image header is copied to the start of the descriptor, so header offsets such as kTotal work
// on a package address too.
uint32_t Word(uint32_t package, uint32_t offset) {
  return guest::Read32(package + offset);
}

// Summed in 64 bits, because counts from a file could wrap a 32-bit sum to a small value. With 256
// data bytes, 10 relocations, 2 names and 1 link the tables end at 32 + 256 + 40 + 16 + 8 = 352.
uint64_t TablesEnd(uint32_t package) {
  return pk::kHeaderSize + uint64_t{Word(package, pk::kDataSize)} +
         4ull * Word(package, pk::kRelocationCount) + 8ull * Word(package, pk::kNameCount) +
         8ull * Word(package, pk::kLinkCount);
}

// The string must start inside the block and also end there, since later compares run on until
// they meet a terminator. A package without strings has size 0 and fails the first test, so its
// null block address is never used.
bool StringInBlock(uint32_t package, uint32_t offset) {
  const uint32_t size = StringBlockSize(package);
  if (offset >= size) return false;
  return std::memchr(guest::Host(Word(package, pk::kStrings) + offset), 0, size - offset) !=
         nullptr;
}

// Turns stored offsets into addresses: with data at 0x2000, a word holding 0x40 becomes 0x2040. It
// must run once per package, as another pass over the same entries would add the base again.
// Entries below `from` are left alone.
void Relocate(uint32_t package, uint32_t from) {
  const uint32_t data = Word(package, pk::kData);
  const uint32_t size = Word(package, pk::kDataSize);
  const uint32_t table = Word(package, pk::kRelocations);
  for (uint32_t i = from; i < Word(package, pk::kRelocationCount); ++i) {
    const uint32_t offset = guest::Read32(table + 4 * i);
    // The size is tested first because size - 4 would wrap for a block shorter than a word.
    if (size >= 4 && offset <= size - 4)
      guest::Write32(data + offset, guest::Read32(data + offset) + data);
  }
}

std::string NameOf(uint32_t name) {
  return name ? kernel::ReadCString(name, 256) : std::string("(none)");
}

// One text shared by both makers. Each clears it on entry, so it describes the latest attempt only
// and has to be read before the next one.
std::string& Refusal() {
  static std::string s_refusal;
  return s_refusal;
}

// Releases the package as well, so the caller only returns 0. It works on a half-built package
// because fields not yet filled are 0.
void Refuse(X86Context& ctx, uint32_t package, uint32_t name, const std::string& why) {
  logx::Write(logx::kError, "package %s: %s", NameOf(name).c_str(), why.c_str());
  Refusal() = why;
  guest::Call(ctx, sub_00011B70, {package});
}

// The name's own block, checks and relocation: the common end of both makers.
// On failure the caller releases the package.
bool Finish(X86Context& ctx, uint32_t package, uint32_t name) {
  // A name with no terminator in its first 65536 bytes is cut there.
  const uint32_t length = TextLength(name, kScratchBytes * 64);
  const uint32_t copy = PackageAlloc(ctx, length + 1);
  // No refusal text is set here: running out of memory is not damage, and the resource cache
  // treats the two differently.
  if (copy == 0) return false;
  guest::Write32(package + pk::kName, copy);
  std::memmove(guest::Host(copy), guest::Host(name), length);
  guest::Write8(copy + length, 0);
  // The check needs all tables and strings in place, and it has to pass before relocation starts
  // changing the data.
  const std::string fault = PackageFault(package);
  if (!fault.empty()) {
    logx::Write(logx::kError, "package %s: %s", NameOf(name).c_str(), fault.c_str());
    Refusal() = fault;
    return false;
  }
  Relocate(package, 0);
  return true;
}

// The zero fill matters for release: it frees every nonzero block field, and flags of 0 say that
// the descriptor owns its blocks.
uint32_t NewDescriptor(X86Context& ctx) {
  const uint32_t package = PackageAlloc(ctx, pk::kSize);
  if (package) guest::Fill(package, 0, pk::kSize);
  return package;
}

// Indexed together with the counts in TableBytes, in the order in which the tables follow the data
// block in the image.
const uint32_t kTableFields[3] = {pk::kRelocations, pk::kNames, pk::kLinks};

// Relocations take 4 bytes each, names and links 8.
uint64_t TableBytes(uint32_t package, int table) {
  const uint32_t counts[3] = {pk::kRelocationCount, pk::kNameCount, pk::kLinkCount};
  return uint64_t{Word(package, counts[table])} * (table == 0 ? 4 : 8);
}

// Makes a package from an image in memory. Every part is copied, so the caller keeps the image and
// may free it afterwards.
uint32_t Build(X86Context& ctx, uint32_t name, uint32_t image, uint32_t size) {
  Refusal().clear();
  // An image of 32 bytes or less has no room for data and is turned down without a refusal text.
  if (image == 0 || size <= pk::kHeaderSize || !guest::Fits(image, size)) return 0;
  const uint32_t package = NewDescriptor(ctx);
  if (package == 0) return 0;
  std::memmove(guest::Host(package), guest::Host(image), pk::kHeaderSize);
  const uint32_t data_size = Word(package, pk::kDataSize);
  // The total has to equal the size given, and the data must fit behind the header; the copy below
  // relies on this.
  if (Word(package, pk::kTotal) != size || size < uint64_t{data_size} + pk::kHeaderSize) {
    Refuse(ctx, package, name, "the header's sizes do not match the image");
    return 0;
  }
  // The extra 127 bytes leave room to move the start up to a multiple of 128.
  const uint32_t data_block =
      data_size + 127ull <= kLargestBlock ? PackageAlloc(ctx, data_size + 127) : 0;
  if (data_block == 0) {
    guest::Call(ctx, sub_00011B70, {package});
    return 0;
  }
  // A block at 0x1004 gives data at 0x1080. The unrounded address is stored too, because that is
  // the one to free.
  const uint32_t data = (data_block + 127) & ~127u;
  guest::Write32(package + pk::kDataBlock, data_block);
  guest::Write32(package + pk::kData, data);
  std::memmove(guest::Host(data), guest::Host(image + pk::kHeaderSize), data_size);

  // p is the read position in the image and never passes `size`, as each table is checked before p
  // moves over it.
  uint64_t p = pk::kHeaderSize + uint64_t{data_size};
  for (int t = 0; t < 3; ++t) {
    const uint64_t bytes = TableBytes(package, t);
    // An empty table keeps address 0 and takes no space in the image.
    if (bytes == 0) continue;
    const uint32_t table = p + bytes <= size ? PackageAlloc(ctx, static_cast<uint32_t>(bytes)) : 0;
    if (table == 0) {
      Refuse(ctx, package, name, "a table runs past the image");
      return 0;
    }
    guest::Write32(package + kTableFields[t], table);
    std::memmove(guest::Host(table), guest::Host(image + static_cast<uint32_t>(p)), bytes);
    p += bytes;
  }
  // Whatever follows the tables is the string block; the difference is positive here because p
  // cannot exceed the size.
  if (p != size) {
    const uint32_t strings = PackageAlloc(ctx, static_cast<uint32_t>(size - p));
    if (strings == 0) {
      guest::Call(ctx, sub_00011B70, {package});
      return 0;
    }
    guest::Write32(package + pk::kStrings, strings);
    std::memmove(guest::Host(strings), guest::Host(image + static_cast<uint32_t>(p)), size - p);
  }
  if (!Finish(ctx, package, name)) {
    guest::Call(ctx, sub_00011B70, {package});
    return 0;
  }
  return package;
}

// One part of the file into a block of its size rounded up to 32 bytes; at
// least `bytes` must arrive.
uint32_t ReadPart(X86Context& ctx, uint32_t record, uint64_t offset, uint64_t bytes,
                  uint32_t total) {
  // The read asks for the rounded size but accepts less: a part of 100 bytes requests 128, and at
  // the end of the file 100 are enough, while 99 make it fail.
  const uint64_t rounded = (bytes + 31) & ~31ull;
  if (offset + bytes > total || rounded > kLargestBlock) return 0;
  const uint32_t block = PackageAlloc(ctx, static_cast<uint32_t>(rounded));
  if (block == 0) return 0;
  const uint32_t got =
      guest::Call(ctx, sub_00034BE0,
                  {record, block, static_cast<uint32_t>(rounded), static_cast<uint32_t>(offset)});
  if (got == 0xFFFFFFFF || got < bytes) {
    PackageFree(ctx, block);
    return 0;
  }
  return block;
}

// Does the same as Build, but reads each part from the open file straight into its own block,
// without holding the whole image.
uint32_t LoadFromRecord(X86Context& ctx, uint32_t name, uint32_t record) {
  Refusal().clear();
  const uint32_t package = NewDescriptor(ctx);
  if (package == 0) return 0;
  // The header lands directly in the descriptor, so the fields used below are valid only after
  // this read.
  const uint32_t got = guest::Call(ctx, sub_00034BE0, {record, package, pk::kHeaderSize, 0});
  const uint32_t total = Word(package, pk::kTotal);
  // The total bounds every later part, so it must first agree with the size recorded when the file
  // was opened.
  if (got != pk::kHeaderSize || total != guest::Read32(record + kFileRecordSizeWord)) {
    Refuse(ctx, package, name, "the header's total is not the file's size");
    return 0;
  }
  const uint32_t data_size = Word(package, pk::kDataSize);
  const uint32_t data = ReadPart(ctx, record, pk::kHeaderSize, data_size, total);
  if (data == 0) {
    Refuse(ctx, package, name, "the data block cannot be read");
    return 0;
  }
  // The data is used where the allocator put it, without the rounding that Build does, so both
  // fields hold one address.
  guest::Write32(package + pk::kData, data);
  guest::Write32(package + pk::kDataBlock, data);
  uint64_t p = pk::kHeaderSize + uint64_t{data_size};
  for (int t = 0; t < 3; ++t) {
    const uint64_t bytes = TableBytes(package, t);
    if (bytes == 0) continue;
    const uint32_t table = ReadPart(ctx, record, p, bytes, total);
    if (table == 0) {
      Refuse(ctx, package, name, "a table cannot be read");
      return 0;
    }
    guest::Write32(package + kTableFields[t], table);
    p += bytes;
  }
  if (p != total) {
    const uint32_t strings = p < total ? ReadPart(ctx, record, p, total - p, total) : 0;
    if (strings == 0) {
      Refuse(ctx, package, name, "the string block cannot be read");
      return 0;
    }
    guest::Write32(package + pk::kStrings, strings);
  }
  if (!Finish(ctx, package, name)) {
    guest::Call(ctx, sub_00011B70, {package});
    return 0;
  }
  return package;
}

// Clears the refusal before opening, so a file that cannot be opened leaves it empty and is not
// mistaken for a damaged one.
uint32_t LoadFile(X86Context& ctx, uint32_t name) {
  Refusal().clear();
  game::render_device::Locals locals(ctx, kFileRecordSize);
  const uint32_t record = locals.at();
  if (guest::Call(ctx, sub_00034AA0, {name, record}) == 0) return 0;
  const uint32_t package = LoadFromRecord(ctx, name, record);
  // Runs for success and failure alike, since the package keeps nothing that refers to the file
  // record.
  guest::Call(ctx, sub_00034BC0, {record});
  return package;
}

}  // namespace

namespace game::resources {

const std::string& LastPackageRefusal() {
  return Refusal();
}

// The string block has no size field of its own; it is what remains after the tables. A total of
// 400 with tables ending at 352 leaves 48 bytes, and tables reaching the total or beyond give 0.
uint32_t StringBlockSize(uint32_t package) {
  const uint64_t end = TablesEnd(package);
  const uint32_t total = Word(package, pk::kTotal);
  return end < total ? static_cast<uint32_t>(total - end) : 0;
}

// Answers the first fault found, or an empty text. It only reads, so it must see the package
// before relocation and after the tables are stored.
std::string PackageFault(uint32_t package) {
  const uint32_t size = Word(package, pk::kDataSize);
  for (uint32_t i = 0; i < Word(package, pk::kRelocationCount); ++i) {
    const uint32_t offset = guest::Read32(Word(package, pk::kRelocations) + 4 * i);
    // The whole word must fit: with 16 data bytes offset 12 passes and 13 does not.
    if (size < 4 || offset > size - 4)
      return "relocation " + std::to_string(i) + " lies past the data block";
  }
  for (uint32_t i = 0; i < Word(package, pk::kNameCount); ++i) {
    // The string offset is the second word of each 8-byte entry, hence the 4.
    if (!StringInBlock(package, guest::Read32(Word(package, pk::kNames) + 8 * i + 4)))
      return "the name of entry " + std::to_string(i) + " lies outside the string block";
  }
  for (uint32_t i = 0; i < Word(package, pk::kLinkCount); ++i) {
    if (!StringInBlock(package, guest::Read32(Word(package, pk::kLinks) + 8 * i + 4)))
      return "link " + std::to_string(i) + " lies outside the string block";
  }
  return {};
}

uint32_t PackageAlloc(X86Context& ctx, uint32_t bytes) {
  return guest::Call(ctx, sub_0001A7F0, {bytes});
}

// Takes blocks from PackageAlloc only; the resource cache frees its own blocks through a different
// call.
void PackageFree(X86Context& ctx, uint32_t block) {
  guest::Call(ctx, sub_0001A7D0, {block});
}

}  // namespace game::resources

GUEST_FUNCTION(00011BF0) {
  ctx.eax = Build(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// The second argument is not read.
GUEST_FUNCTION(00011F10) {
  ctx.eax = LoadFile(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00012130) {
  ctx.eax = LoadFile(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// Releases one package and does not follow its list link; ReleasePackageList does that.
GUEST_FUNCTION(00011B70) {
  const uint32_t package = guest::Arg(ctx, 0);
  if (package != 0) {
    if (!(Word(package, pk::kFlags) & pk::kNotOwner)) {
      // kData is left out because it points into kDataBlock.
      for (uint32_t field :
           {pk::kDataBlock, pk::kRelocations, pk::kNames, pk::kLinks, pk::kStrings, pk::kName}) {
        if (const uint32_t block = Word(package, field)) PackageFree(ctx, block);
      }
    }
    // The descriptor goes last, as the block addresses are read from it, and it goes even when it
    // does not own its blocks.
    PackageFree(ctx, package);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00011A10) {
  Relocate(ctx.edx, 0);
  guest::Return(ctx);
}

// Entered inside the loop: the saved edi and esi are on the stack above the
// return address.
GUEST_FUNCTION(00011A1D) {
  Relocate(ctx.edx, ctx.ecx);
  // edi was pushed last, so it comes off first. Both must be popped before the return, which would
  // otherwise take a saved register for its address.
  ctx.edi = guest::Pop(ctx);
  ctx.esi = guest::Pop(ctx);
  guest::Return(ctx);
}
