// Loading resources into the cache by name and type.
#include <string>

#include "game/files/files.h"
#include "game/heap/game_heap.h"
#include "game/model/motion/motion.h"
#include "game/render_device/locals.h"
#include "game/resources/guest_text.h"
#include "game/resources/package.h"
#include "game/resources/resource_cache.h"
#include "game/resources/texture_group.h"
#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::resources;
namespace rec = game::resources::cache_record;
using game::render_device::Locals;

namespace {

// Turns a name and flags into a cache record, loading data only when no record answers to the path
// already. ResourceLoad builds the path in a guest stack buffer, asks the cache for it, and
// otherwise runs one loader for each type bit set. A loader gets its main data first, then a
// record, then stores addresses and flags there; if no record can be had, the data is given back
// and the answer is 0. The path buffer is shared and rewritten along the way, so a record must be
// made while it holds the right name.
constexpr uint32_t kPathBytes = 256;

std::string Text(uint32_t address) {
  return kernel::ReadCString(address, kPathBytes);
}

// Block 0 is skipped, which lets LoadParts pass the slots of a half-filled set without testing
// them.
void HeapFree(X86Context& ctx, uint32_t block) {
  if (block) guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
}

uint32_t BlockBytes(X86Context& ctx, uint32_t block) {
  return guest::Call(ctx, sub_0007A250, {block});
}

// The name up to its first '.' and the suffix, into the path buffer; false
// when the name or the result would not fit it.
bool BuildPath(X86Context& ctx, uint32_t name, uint32_t path, uint32_t suffix) {
  // TextLength answers the limit itself when it meets no terminator, so an overlong name counts as
  // 256 and is refused below.
  const uint32_t length = TextLength(name, kPathBytes);
  uint32_t cut = 0;
  while (cut < length && guest::Read8(name + cut) != '.') ++cut;
  const uint32_t tail = suffix ? TextLength(suffix, kPathBytes) : 0;
  // One byte stays free for the terminator: a stem of 250 characters takes a suffix of 5, while a
  // suffix of 6 makes 256 and is refused.
  if (length >= kPathBytes || cut + tail >= kPathBytes) return false;
  guest::Call(ctx, sub_00077980, {}, {.eax = name, .ecx = suffix, .edx = path});
  return true;
}

uint32_t Load(X86Context& ctx, uint32_t flags, uint32_t path, bool aligned) {
  const bool top = (flags & kFromTop) != 0;
  const X86Function loader =
      aligned ? (top ? sub_000777C0 : sub_00077770) : (top ? sub_00077810 : sub_00077720);
  return guest::Call(ctx, loader, {path});
}

// The path goes over in eax. A new record has flags 0, which Release takes for a record already
// released, so each loader must store its flags or the blocks would not be freed later.
uint32_t NewRecord(X86Context& ctx, uint32_t path) {
  return guest::Call(ctx, sub_00074E00, {}, {.eax = path});
}

// A record for a loaded block; at capacity the block goes back.
uint32_t RecordFor(X86Context& ctx, uint32_t path, uint32_t block) {
  const uint32_t record = NewRecord(ctx, path);
  // After an answer of 0 the block is gone, so callers must leave without touching it again.
  if (record == 0) HeapFree(ctx, block);
  return record;
}

// The companion's offset list up to its 0 word, and the two words of each
// record it names, must lie in the block before anything is changed.
bool RelocateCompanion(X86Context& ctx, uint32_t block) {
  const uint32_t bytes = BlockBytes(ctx, block);
  uint32_t count = 0;
  for (;; ++count) {
    // The list itself must end inside the block: in 12 bytes without a 0 word, count 3 asks for 16
    // bytes and fails.
    if (4ull * count + 4 > bytes) return false;
    const uint32_t offset = guest::Read32(block + 4 * count);
    if (offset == 0) break;
    // The 64-bit sum keeps a huge offset from wrapping to a small one. In a 32-byte block offset
    // 24 passes and 25 fails.
    if (uint64_t{offset} + 8 > bytes) return false;
  }
  // With the block at 0x1000, a list word of 0x10 becomes 0x1010.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = block + 4 * i;
    guest::Write32(word, guest::Read32(word) + block);
  }
  // This pass follows the addresses made by the first one: the words at 0x1010 and 0x1014 each
  // gain 0x1000. A second run over the same block would add the base twice.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t target = guest::Read32(block + 4 * i);
    guest::Write32(target, guest::Read32(target) + block);
    guest::Write32(target + 4, guest::Read32(target + 4) + block);
  }
  return true;
}

uint32_t LoadPackage(X86Context& ctx, uint32_t name, uint32_t path, uint32_t flags) {
  const uint32_t package = guest::Call(ctx, sub_00074F30, {}, {.eax = flags, .ecx = path});
  if (package == 0) return 0;
  const uint32_t entry = guest::Call(ctx, sub_00011A40, {package, kMainEntryName});
  const uint32_t record = entry ? NewRecord(ctx, path) : 0;
  // Without the main entry or a free record the whole list goes, since loading may have chained
  // other packages behind this one.
  if (record == 0) {
    ReleasePackageList(ctx, package);
    return 0;
  }
  guest::Write32(record + rec::kEntry, entry);
  guest::Write32(record + rec::kPackage, package);
  guest::Write32(record + rec::kFlags, flags);
  guest::Write32(record + rec::kCompanion, 0);
  // The companion is optional, so a failure here still leaves a good record. This step overwrites
  // the path, which is harmless only because the record has already copied its name.
  if (BuildPath(ctx, name, path, kCompanionSuffix) && guest::Call(ctx, sub_000774B0, {path}) == 0) {
    const uint32_t block = Load(ctx, flags, path, false);
    if (block && !RelocateCompanion(ctx, block)) {
      logx::Write(logx::kError, "resources: the companion %s does not fit its file; it is left out",
                  Text(path).c_str());
      HeapFree(ctx, block);
    } else {
      guest::Write32(record + rec::kCompanion, block);
    }
  }
  return record;
}

uint32_t LoadMotion(X86Context& ctx, uint32_t path, uint32_t flags) {
  const uint32_t block = Load(ctx, flags, path, false);
  if (block == 0) return 0;
  guest::Call(ctx, sub_00073020, {block});
  const uint32_t record = RecordFor(ctx, path, block);
  if (record == 0) return 0;
  guest::Write32(record + rec::kMotionBank, block);
  guest::Write32(record + rec::kFlags, flags);
  return record;
}

// A part set is a 16-byte block of four addresses; three are filled here, and only the second part
// uses the aligned loaders.
uint32_t LoadParts(X86Context& ctx, uint32_t name, uint32_t path, uint32_t flags) {
  const uint32_t set = guest::Call(ctx, (flags & kFromTop) ? sub_0007A060 : sub_00079FF0,
                                   {game::heap::kGameHeap, 16});
  if (set == 0) return 0;
  // The slots must start at 0, because the failure path below frees whatever they hold, including
  // those the loop never reached.
  guest::Fill(set, 0, 16);
  bool loaded = true;
  for (uint32_t i = 0; i < 3 && loaded; ++i) {
    const uint32_t block =
        BuildPath(ctx, name, path, kPartSuffix[i]) ? Load(ctx, flags, path, i == 1) : 0;
    guest::Write32(set + 4 * i, block);
    loaded = block != 0;
  }
  // The path now ends in the third suffix. It is rebuilt with the first so that the record is
  // named after the first part.
  const uint32_t record =
      loaded && BuildPath(ctx, name, path, kPartSuffix[0]) ? NewRecord(ctx, path) : 0;
  if (record == 0) {
    for (uint32_t i = 0; i < 3; ++i) HeapFree(ctx, guest::Read32(set + 4 * i));
    HeapFree(ctx, set);
    return 0;
  }
  guest::Write32(record + rec::kPartSet, set);
  guest::Write32(record + rec::kFlags, flags);
  return record;
}

uint32_t LoadTextures(X86Context& ctx, uint32_t path, uint32_t flags) {
  const uint32_t block = Load(ctx, flags, path, true);
  if (block == 0) return 0;
  // Rounds up to 128 bytes: a block at 0x1010 gives a group at 0x1080, 112 bytes in. Both
  // addresses are stored, since the heap can only take back the block's own.
  const uint32_t group = (block + 127) & ~127u;
  const uint32_t bytes = BlockBytes(ctx, block);
  // The first test must come first: it keeps the subtraction in the second from going below 0 when
  // the padding uses up the block.
  if (group - block >= bytes || !TextureGroupFits(group, bytes - (group - block)))
    app::StopForGameFile(Text(path), "is damaged (the texture group does not fit its file)");
  const uint32_t record = RecordFor(ctx, path, block);
  if (record == 0) return 0;
  guest::Write32(record + rec::kTextureBlock, block);
  guest::Write32(record + rec::kTextureGroup, group);
  guest::Call(ctx, sub_00075CD0, {group, 0});
  guest::Write32(record + rec::kFlags, flags);
  return record;
}

uint32_t LoadSequence(X86Context& ctx, uint32_t path, uint32_t flags) {
  const uint32_t block = Load(ctx, flags, path, false);
  const uint32_t record = block ? RecordFor(ctx, path, block) : 0;
  if (record == 0) return 0;
  guest::Write32(record + rec::kSequence, block);
  guest::Write32(record + rec::kFlags, flags);
  return record;
}

// Answers 0 when the name is too long, when its type is unknown or when a load fails.
uint32_t ResourceLoad(X86Context& ctx, uint32_t name, uint32_t flags) {
  flags |= guest::Read32(cache::kDefaultFlags);
  Locals locals(ctx, kPathBytes);
  const uint32_t path = locals.at();
  const uint32_t given = flags & kTypeBits;
  // The path is built before the lookup because records are found by the end of the path, suffix
  // included.
  for (uint32_t t = 0; t < 5; ++t) {
    if ((given & (1u << t)) && !BuildPath(ctx, name, path, kTypeSuffix[t])) return 0;
  }
  // With no type bit the name is taken as it stands, own suffix and all.
  if (given == 0) {
    const uint32_t length = TextLength(name, kPathBytes);
    if (length >= kPathBytes) return 0;
    guest::WriteBytes(path, guest::Host(name), length);
    guest::Write8(path + length, 0);
  }
  // A hit is returned whatever its type or flags. The cache compares the last 15 characters only,
  // so paths that agree in those share a record.
  if (!(flags & kLoadAgain)) {
    if (const uint32_t found = guest::Call(ctx, sub_00074EA0, {}, {.ebx = path})) return found;
  }
  // The type comes from the name's suffix. An unknown one adds no bit, so the loop below loads
  // nothing and the answer is 0.
  if (given == 0) flags |= guest::Call(ctx, sub_00074AF0, {}, {.eax = name});
  uint32_t record = 0;
  for (uint32_t t = 0; t < 5; ++t) {
    const uint32_t type = 1u << t;
    if (!(flags & type)) continue;
    switch (type) {
      case kTypePackage:
        record = LoadPackage(ctx, name, path, flags);
        break;
      case kTypeMotion:
        record = LoadMotion(ctx, path, flags);
        break;
      case kTypeParts:
        record = LoadParts(ctx, name, path, flags);
        break;
      case kTypeTextures:
        record = LoadTextures(ctx, path, flags);
        break;
      default:
        record = LoadSequence(ctx, path, flags);
        break;
    }
    if (record == 0) return 0;
  }
  return record;
}

// The loaded image is freed whatever the outcome: the package keeps copies.
// After resolution every link of the main package is patched with 0 once
// more, as the game does.
uint32_t CacheLoadPackage(X86Context& ctx, uint32_t flags, uint32_t path) {
  const uint32_t block = guest::Call(ctx, (flags & kFromTop) ? sub_00077810 : sub_00077720, {path});
  if (block == 0) return 0;
  // The image's own total is its size: never more than the file loaded.
  // A package file that breaks the format is damaged, and the game cannot
  // go on without it.
  const uint32_t size = guest::Read32(block);
  if (size > BlockBytes(ctx, block))
    app::StopForGameFile(Text(path), "is damaged (the package is larger than its file)");
  const uint32_t package = guest::Call(ctx, sub_00011BF0, {path, block, size});
  // A refusal text means the image breaks the format. Without one the build failed for another
  // reason, such as memory, and the caller just gets 0.
  if (package == 0 && !LastPackageRefusal().empty())
    app::StopForGameFile(Text(path), "is damaged (" + LastPackageRefusal() + ")");
  HeapFree(ctx, block);
  if (package == 0) return 0;
  // 0x11F10 is the address of PackageLoadFile, handed over as the loader. Dependencies have to be
  // in the list before the next call resolves links against it.
  guest::Call(ctx, sub_00012140, {package, 0, 0x11F10, 0});
  guest::Call(ctx, sub_00011DF0, {package, 0});
  for (int32_t i = 0;; ++i) {
    const uint32_t link = guest::Call(ctx, sub_00011AC0, {package, static_cast<uint32_t>(i)});
    if (link == 0) break;
    guest::Call(ctx, sub_00011AE0, {package, link, 0});
  }
  return package;
}

}  // namespace

GUEST_FUNCTION(00075220) {
  ctx.eax = ResourceLoad(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// Gives the aligned group address instead of the record. A record found under the same key but
// holding no textures has 0 in that field, so the answer is 0 as well.
GUEST_FUNCTION(000759B0) {
  const uint32_t record = ResourceLoad(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1) | kTypeTextures);
  ctx.eax = record ? guest::Read32(record + rec::kTextureGroup) : 0;
  guest::Return(ctx);
}

// Takes its arguments in registers: flags in eax, path in ecx.
GUEST_FUNCTION(00074F30) {
  ctx.eax = CacheLoadPackage(ctx, ctx.eax, ctx.ecx);
  guest::Return(ctx);
}
