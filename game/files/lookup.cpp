// Questions about a file by name, asked of the sources in a fixed order: the
// directory table, the registered banks, the loaded-file cache, the disc's
// bank index and the disc itself. A disc file that cannot be opened reads
// as no file (size 0), while the disc-error flag it raised keeps the game on
// the error screen.
#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/match_setup/neighbours.h"
#include "runtime/cpu/guest_call.h"

using namespace game::files;

namespace {

constexpr uint32_t kNotKnown = 0xFFFFFFFF;     // DirectoryFind: known, no size
constexpr uint32_t kNoDirectory = 0xFFFFFFFE;  // DirectoryFind: ask the others
constexpr uint32_t kDirectoryUnit = 2048;

int16_t Mode() {
  return static_cast<int16_t>(guest::Read16(kSourceMode));
}

uint32_t Entry(uint32_t index) {
  return guest::Read32(kDirectoryEntries) + index * kDirectoryEntrySize;
}

// The disc's size of a file, 0 when the disc does not have it.
uint32_t DiscSize(X86Context& ctx, uint32_t name) {
  const uint32_t size = guest::Call(ctx, sub_00076EE0, {name});
  return size == kInvalidSize ? 0 : size;
}

// What a source the system lacks (mode 1) or does not support answers.
uint32_t OtherSource(X86Context& ctx) {
  if (Mode() == 1) return guest::Call(ctx, sub_0005A940);
  Diagnostic(ctx, {});
  return 0;
}

}  // namespace

GUEST_FUNCTION(00076C00) {
  const uint32_t name = guest::Arg(ctx, 0);
  ctx.eax = kNoDirectory;
  if (guest::Read16(kDirectoryPresent) == 0) return guest::Return(ctx);
  const std::string text = ReadName(name);
  const uint32_t count = guest::Read16(kDirectoryCount);
  for (uint32_t i = 0; i < count; ++i) {
    if (ReadName(guest::Read32(Entry(i))) != text) continue;
    ctx.eax = guest::Read32(Entry(i) + 8) != 0 ? i : kNotKnown;
    return guest::Return(ctx);
  }
  if (Mode() == 1) {
    ctx.eax = kNotKnown;
    return guest::Return(ctx);
  }
  if (count == guest::Read16(kDirectoryCapacity)) {
    guest::Call(ctx, sub_00076A20);
    ctx.eax = kNoDirectory;
    return guest::Return(ctx);
  }
  // The directory only serves the names it has to the unsupported modes.
  if (Mode() == 2) {
    ctx.eax = kNotKnown;
    return guest::Return(ctx);
  }
  const uint32_t entry = Entry(count);
  uint32_t size = 0;
  if (Mode() == 0) {
    size = DiscSize(ctx, name);
    if (size == 0) {
      ctx.eax = kNotKnown;
      return guest::Return(ctx);
    }
    guest::Write32(Entry(count + 1) + 4, guest::Read32(entry + 4) + RoundUp(size, kDirectoryUnit));
  }
  guest::Write32(entry + 8, size);
  guest::Write16(kDirectoryCount, static_cast<uint16_t>(count + 1));
  uint32_t stored = name;
  if (guest::Read32(kNamePoolSize) != 0) {
    const uint32_t pool = guest::Read32(kNamePool);
    const uint32_t cursor = guest::Read32(kNamePoolCursor);
    if (uint64_t{cursor} - pool + text.size() + 1 >= guest::Read32(kNamePoolSize)) {
      guest::Call(ctx, sub_00076A20);
      ctx.eax = kNoDirectory;
      return guest::Return(ctx);
    }
    WriteName(cursor, text);
    guest::Write32(kNamePoolCursor, cursor + static_cast<uint32_t>(text.size()) + 1);
    stored = cursor;
  }
  guest::Write32(entry, stored);
  ctx.eax = size != 0 ? count : kNotKnown;
  guest::Return(ctx);
}

// -1 for a name the directory knows as missing, else 0: the directory's own
// answer (its entry, or no table) is not the precheck's.
GUEST_FUNCTION(000774B0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const bool missing = name != 0 && guest::Call(ctx, sub_00076C00, {name}) == kNotKnown;
  ctx.eax = missing ? kNotKnown : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00077520) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t index = guest::Call(ctx, sub_00076C00, {name});
  if (index != kNoDirectory) {
    ctx.eax = index == kNotKnown ? 0 : RoundUp(guest::Read32(Entry(index) + 8), kDirectoryUnit);
    return guest::Return(ctx);
  }
  ctx.eax = guest::Call(ctx, sub_00078050, {name});
  if (ctx.eax == 0) ctx.eax = guest::Call(ctx, sub_00078510, {name});
  if (ctx.eax == 0 && !HasBankExtension(ReadName(name)))
    ctx.eax = guest::Call(ctx, sub_00077010, {name});
  if (ctx.eax == 0) ctx.eax = Mode() == 0 ? DiscSize(ctx, name) : OtherSource(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(000775B0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  ctx.eax = guest::Call(ctx, sub_00078260, {name, dest});
  if (ctx.eax == 0) ctx.eax = guest::Call(ctx, sub_00078530, {name, dest});
  if (ctx.eax == 0)
    ctx.eax = Mode() == 0 ? guest::Call(ctx, sub_00077420, {name, dest}) : OtherSource(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(000778B0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  const uint32_t offset = guest::Arg(ctx, 2);
  const uint32_t size = guest::Arg(ctx, 3);
  ctx.eax = guest::Call(ctx, sub_00078590, {name, dest, offset, size});
  if (ctx.eax == 0) {
    if (Mode() == 0) {
      ctx.eax = guest::Call(ctx, sub_00077620, {name, dest, offset, size});
    } else {
      Diagnostic(ctx, {});
      ctx.eax = 0;
    }
  }
  guest::Return(ctx);
}
