// Resource banks registered in the handle table, whole (read into memory,
// possibly through the load queue) or header-only (each member read from the
// bank file when asked for). A handle is a slot number plus one; used slots
// are always 0 .. count - 1.
#include <algorithm>

#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::files;
using game::render_device::Locals;
namespace hr = game::files::handle_record;

namespace {

constexpr uint32_t kStillLoading = 0xFFFFFFFF;
constexpr uint32_t kEntryNameBytes = 20;
constexpr uint32_t kStoredNameChars = 127;

uint32_t Slot(uint32_t index) {
  return guest::Read32(kHandleTable) + hr::kSize * index;
}
int32_t Count() {
  return static_cast<int32_t>(guest::Read32(kHandleCount));
}
int32_t Capacity() {
  return static_cast<int32_t>(guest::Read32(kHandleCapacity));
}

// The bank file name of `name`: up to its first '.', then the bank
// extension. A name too long for the buffer gives the empty path, which
// names no bank: an empty name is also what every free slot holds.
bool BankPath(X86Context& ctx, uint32_t name, uint32_t buffer) {
  guest::Call(ctx, sub_00077980, {}, {.eax = name, .ecx = kBankExtension, .edx = buffer});
  return guest::Read8(buffer) != 0;
}

// Fills the first free slot, which is number Count(), then raises the count, so the new handle
// equals Count() afterwards. It does not test for room: CheckRoom must come first.
void Register(uint32_t flags, uint32_t image, uint32_t name) {
  const uint32_t slot = Slot(static_cast<uint32_t>(Count()));
  guest::Write32(slot + hr::kFlags, flags);
  guest::Write32(slot + hr::kImage, image);
  // A name of 130 characters loses its first 3. For a header-only bank this stored name is what
  // sub_00078260 later passes to the file reader.
  WriteName(slot + hr::kName, LastChars(ReadName(name), kStoredNameChars));
  guest::Write32(kHandleCount, static_cast<uint32_t>(Count() + 1));
}

// The usable bytes of a block of the heap a memory kind names.
uint32_t BlockBytes(X86Context& ctx, uint32_t kind, uint32_t block) {
  // An engine-heap block keeps its size in a header just before the image, and that size counts
  // the header, so it comes off again. For other kinds the size comes from a guest call.
  if (kind == kEngine || kind == kQueuedEngine)
    return game::engine_heap::Block{block - game::engine_heap::kHeaderSize}.size() -
           game::engine_heap::kHeaderSize;
  return guest::Call(ctx, sub_0007A250, {block});
}

// The kind must be the one the image was allocated with, since it picks the heap the block goes
// back to. A kind above kQueuedTop frees nothing.
void FreeImage(X86Context& ctx, uint32_t kind, uint32_t image) {
  if (kind == kEngine || kind == kQueuedEngine)
    guest::Call(ctx, sub_00076FA0, {image});
  else if (kind <= kQueuedTop)
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, image});
}

// A whole bank's table and members must lie in its bytes: null when they
// do, else what is wrong.
const char* WholeBankFault(uint32_t image, uint32_t bytes) {
  // Each test guards the reads that follow it: the size before the header words, the table before
  // the entries. Offsets must still be relative to the image, so this runs before sub_00077A50
  // turns them into addresses.
  if (bytes < bank::kHeaderSize) return kShorterThanHeader;
  const uint32_t count = guest::Read32(image + bank::kCount);
  const uint32_t table = guest::Read32(image + bank::kTable);
  if (!TableFits(count, table, bytes, "bank")) return kTablePastBytes;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t entry = image + table + k * bank::kEntrySize;
    if (!MemberFits(guest::Read32(entry + bank::kEntryData),
                    guest::Read32(entry + bank::kEntryStored), bytes, "bank"))
      return kMemberPastBank;
  }
  return nullptr;
}

// The first slot whose stored name is `name`, among the slots in use only
// when `in_use`; -1 when none.
int32_t SlotNamed(const std::string& name, bool in_use) {
  for (int32_t i = 0; i < Capacity(); ++i) {
    const uint32_t slot = Slot(static_cast<uint32_t>(i));
    if (in_use && guest::Read32(slot + hr::kImage) == 0) continue;
    if (kernel::ReadCString(slot + hr::kName, hr::kNameBytes) == name) return i;
  }
  return -1;
}

void ReturnNothing(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

void CheckRoom(X86Context& ctx) {
  if (Count() + 1 > Capacity()) Violation(ctx, "files: every bank slot is in use");
}

}  // namespace

GUEST_FUNCTION(00077A50) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t kind_word = guest::Arg(ctx, 1);
  Locals locals(ctx, kNameBuffer);
  const uint32_t path = locals.at(0);
  if (!BankPath(ctx, name, path)) return ReturnNothing(ctx);
  const uint32_t found = guest::Call(ctx, sub_000779E0, {path});
  if (found != 0xFFFFFFFF) {
    ctx.eax = found + 1;
    return guest::Return(ctx);
  }
  CheckRoom(ctx);
  const uint32_t kind = kind_word & 15;
  if (kind > kQueuedTop) Violation(ctx, "files: a bank of an unknown memory kind");
  constexpr X86Function kLoaders[] = {sub_00077860, sub_00077720, sub_000790B0, sub_00078FF0,
                                      sub_00079050};
  const uint32_t image = guest::Call(ctx, kLoaders[kind], {path});
  ctx.eax = image;
  // Neither a failed load nor one still under way takes a slot here; the caller sees 0 or
  // 0xFFFFFFFF in place of a handle.
  if (image == 0 || image == kStillLoading) return guest::Return(ctx);
  // The bytes read are the file's, at most the block's.
  const uint32_t bytes =
      std::min(BlockBytes(ctx, kind, image), guest::Call(ctx, sub_00077520, {path}));
  if (const char* fault = WholeBankFault(image, bytes)) DamagedBank(ReadName(path), fault);
  const uint32_t count = guest::Read32(image + bank::kCount);
  const uint32_t table = image + guest::Read32(image + bank::kTable);
  // From here the table word is an address: image 0x1000 with offset 0x20 stores 0x1020. The
  // members' data words follow in the loop, and sub_00077F20 and sub_00078260 rely on both.
  guest::Write32(image + bank::kTable, table);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t data = table + k * bank::kEntrySize + bank::kEntryData;
    guest::Write32(data, image + guest::Read32(data));
  }
  Register(kind_word, image, name);
  ctx.eax = static_cast<uint32_t>(Count());
  guest::Return(ctx);
}

// Registers a bank with only its header and table in memory. The first 16 bytes are read to learn
// the size, then header and table together into a block of the chosen kind.
GUEST_FUNCTION(00077BF0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t kind_word = guest::Arg(ctx, 1);
  Locals locals(ctx, kNameBuffer);
  const uint32_t path = locals.at(0);
  if (!BankPath(ctx, name, path)) return ReturnNothing(ctx);
  CheckRoom(ctx);
  ctx.eax = 0;
  const uint32_t file_size = guest::Call(ctx, sub_00077520, {name});
  if (file_size == 0) return ReturnNothing(ctx);

  const uint32_t header = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, 64});
  if (header == 0) Violation(ctx, "files: no GameHeap block for a bank header");
  const uint32_t got = guest::Call(ctx, sub_000778B0, {path, header, 0, 16});
  const uint32_t count = guest::Read32(header + bank::kCount);
  const uint32_t table = guest::Read32(header + bank::kTable);
  guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, header});
  const uint64_t table_bytes = bank::kHeaderSize + uint64_t{bank::kEntrySize} * count;
  if (got < 16) DamagedBank(ReadName(path), kShorterThanHeader);
  if (!TableFits(count, bank::kHeaderSize, file_size, "bank header") ||
      !TableFits(count, table, table_bytes, "bank header"))
    DamagedBank(ReadName(path), kTablePastBytes);
  const uint32_t bytes = static_cast<uint32_t>(table_bytes);

  const uint32_t kind = kind_word & 15;
  uint32_t image = 0;
  if (kind == kEngine)
    image = guest::Call(ctx, sub_00076F70, {bytes});
  else if (kind == kGame)
    image = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, bytes});
  else if (kind == kQueuedTop)
    image = guest::Call(ctx, sub_0007A060, {game::heap::kGameHeap, bytes});
  else
    Violation(ctx, "files: a header-only bank of a memory kind that cannot hold one");
  if (image == 0) Violation(ctx, "files: no block for a bank table");
  // Read again from offset 0. The sizes and checks above rest on the first header, so the count
  // and table offset must come back the same before the loop uses them.
  const uint32_t read = guest::Call(ctx, sub_000778B0, {path, image, 0, bytes});
  // The table read must be the one the header promised.
  if (read < bytes || guest::Read32(image + bank::kCount) != count ||
      guest::Read32(image + bank::kTable) != table)
    DamagedBank(ReadName(path), kTableUnread);
  // The members stay in the file, so they are checked against its size and not against the block.
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t entry = image + table + k * bank::kEntrySize;
    if (!MemberFits(guest::Read32(entry + bank::kEntryData),
                    guest::Read32(entry + bank::kEntryStored), file_size, "bank header"))
      DamagedBank(ReadName(path), kMemberPastBank);
  }
  // Only the table word becomes an address. The data words stay file offsets, and the kHeaderOnly
  // flag set next tells sub_00078260 to read them that way.
  guest::Write32(image + bank::kTable, image + table);
  Register(kind_word | kHeaderOnly, image, name);
  ctx.eax = static_cast<uint32_t>(Count());
  guest::Return(ctx);
}

// A negative handle releases every slot, 0 does nothing, and a positive one releases slot handle -
// 1 and closes the gap.
GUEST_FUNCTION(00077DE0) {
  const int32_t handle = static_cast<int32_t>(guest::Arg(ctx, 0));
  if (handle < 0) {
    for (int32_t i = 0; i < Capacity(); ++i)
      guest::Call(ctx, sub_00077D60, {}, {.eax = static_cast<uint32_t>(i)});
    guest::Write32(kHandleCount, 0);
  } else if (handle > 0) {
    if (Count() <= 0 || handle > Capacity())
      Violation(ctx, "files: release of a bank handle that names no bank");
    guest::Write32(kHandleCount, static_cast<uint32_t>(Count() - 1));
    guest::Call(ctx, sub_00077D60, {}, {.eax = static_cast<uint32_t>(handle - 1)});
    // Later slots move down by one to keep the used ones contiguous, which also changes their
    // handles: after handle 2 is released, the bank that was handle 3 answers to 2.
    for (int32_t i = handle; i < Capacity(); ++i)
      guest::WriteBytes(Slot(static_cast<uint32_t>(i - 1)),
                        guest::Host(Slot(static_cast<uint32_t>(i))), hr::kSize);
    // If the last slot was copied down, its image now belongs to the slot before it, so it is
    // cleared without a free.
    const uint32_t last = Slot(static_cast<uint32_t>(Capacity() - 1));
    guest::Write32(last + hr::kFlags, 0);
    guest::Write32(last + hr::kImage, 0);
    guest::Write8(last + hr::kName, 0);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// The slot number arrives in eax. The flags are read before they are cleared because the kind
// picks the heap. The count and the neighbouring slots are left to the caller.
GUEST_FUNCTION(00077D60) {
  const uint32_t slot = Slot(ctx.eax);
  const uint32_t image = guest::Read32(slot + hr::kImage);
  if (image != 0) FreeImage(ctx, guest::Read32(slot + hr::kFlags) & 15, image);
  guest::Write32(slot + hr::kImage, 0);
  guest::Write32(slot + hr::kFlags, 0);
  guest::Write8(slot + hr::kName, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000779E0) {
  ctx.eax = static_cast<uint32_t>(SlotNamed(ReadName(guest::Arg(ctx, 0)), false));
  guest::Return(ctx);
}

// Searches the slots in order and stops at the first match, leaving kLastSearched on the slot that
// holds it. sub_00078260 reads that word to learn the bank, and must do so before another search
// moves it.
GUEST_FUNCTION(00077F20) {
  const std::string name = ReadName(guest::Arg(ctx, 0));
  ctx.eax = 0;
  for (int32_t i = 0; i < Capacity() && ctx.eax == 0; ++i) {
    const uint32_t slot = Slot(static_cast<uint32_t>(i));
    guest::Write32(kLastSearched, slot);
    const uint32_t image = guest::Read32(slot + hr::kImage);
    if (image == 0) continue;
    const uint32_t count = guest::Read32(image + bank::kCount);
    const uint32_t table = guest::Read32(image + bank::kTable);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t entry = table + k * bank::kEntrySize;
      // An entry whose data word is 0 does not count as a match; the search goes on through this
      // bank and the later ones.
      if (CompareMemberName(kernel::ReadCString(entry, kEntryNameBytes), name) == 0 &&
          guest::Read32(entry + bank::kEntryData) != 0) {
        ctx.eax = entry;
        break;
      }
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00078030) {
  ctx.eax = guest::Call(ctx, sub_00077F20, {guest::Arg(ctx, 0)}) == 0 ? 1 : 0;
  guest::Return(ctx);
}

// A registered bank's own name answers 32; a member answers its unpacked size rounded up to a
// multiple of 32, so 100 gives 128; anything else answers 0.
GUEST_FUNCTION(00078050) {
  const uint32_t name = guest::Arg(ctx, 0);
  if (SlotNamed(ReadName(name), true) >= 0) {
    ctx.eax = 32;
    return guest::Return(ctx);
  }
  const uint32_t entry = guest::Call(ctx, sub_00077F20, {name});
  ctx.eax = entry ? RoundUp(guest::Read32(entry + bank::kEntrySizeWord), 32) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078260) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  const uint32_t entry = guest::Call(ctx, sub_00077F20, {name});
  ctx.eax = 0;
  if (entry == 0) return guest::Return(ctx);
  const uint32_t data = guest::Read32(entry + bank::kEntryData);
  const uint32_t stored = guest::Read32(entry + bank::kEntryStored);
  const uint32_t size = guest::Read32(entry + bank::kEntrySizeWord);
  const uint32_t record = guest::Read32(kLastSearched);
  if ((guest::Read32(record + hr::kFlags) & kHeaderOnly) == 0) {
    ctx.eax = guest::Call(ctx, sub_000780E0, {dest, data, stored, size});
    return guest::Return(ctx);
  }
  // Room for the member and the up to 31 bytes before it, in a multiple of 32: stored 100 gives
  // 163, cut to 160. With data at 70 the read starts at 64 and the member fills bytes 6 to 105 of
  // the block. The sum is 64-bit so that it cannot wrap; a length past 32 bits returns 0.
  const uint64_t wanted = (uint64_t{stored} + 63) & ~uint64_t{31};
  if (wanted > 0xFFFFFFFFu) return guest::Return(ctx);
  const uint32_t bytes = static_cast<uint32_t>(wanted);
  uint32_t result = 0;
  {
    ScratchBlock scratch(ctx, bytes, true);
    guest::Call(ctx, sub_000778B0, {record + hr::kName, scratch.at(), data & ~31u, bytes});
    result = guest::Call(ctx, sub_000780E0, {dest, scratch.at() + (data & 31), stored, size});
  }
  ctx.eax = result;
  guest::Return(ctx);
}
