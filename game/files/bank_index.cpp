// The disc's bank index: a table in the game data that lists every bank file
// followed by its members' names. A lookup reads the bank's header and table
// from the disc each time; nothing of it stays in memory between calls.
#include <algorithm>

#include "game/files/files.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::files;
using game::render_device::Locals;

namespace {

constexpr uint32_t kFailed = 0xFFFFFFFF;
constexpr uint32_t kEntryNameBytes = 20;

uint32_t EngineAlloc(X86Context& ctx, uint32_t bytes) {
  return guest::Call(ctx, sub_00076F70, {bytes});
}
void EngineFree(X86Context& ctx, uint32_t block) {
  guest::Call(ctx, sub_00076FA0, {block});
}
uint32_t ReadAt(X86Context& ctx, uint32_t record, uint32_t dest, uint32_t bytes, uint32_t offset) {
  return guest::Call(ctx, sub_00034BE0, {record, dest, bytes, offset});
}

// The index entry of the bank that holds `name`, or 0.
uint32_t FindBankEntry(const std::string& name) {
  const std::string extension = BankExtension();
  for (uint32_t i = 0; i < kIndexEntries; ++i) {
    const uint32_t entry = kBankIndex + i * kIndexEntrySize;
    if (CompareMemberName(kernel::ReadCString(entry, kIndexEntrySize), name) != 0) continue;
    // Counting back from the match finds the bank it is listed under. The first pass has j equal
    // to i, so a bank's own name finds itself; a match at 5 under a bank at 3 tests 5, 4, 3.
    for (uint32_t j = i + 1; j-- > 0;) {
      const uint32_t bank_entry = kBankIndex + j * kIndexEntrySize;
      if (kernel::ReadCString(bank_entry, kIndexEntrySize).find(extension) != std::string::npos)
        return bank_entry;
    }
    return 0;
  }
  return 0;
}

// A member looked up through the index: the open bank file and its table.
class IndexLookup {
 public:
  // Each early return leaves entry_ at 0, which the callers take as not found; the destructor
  // releases whatever was acquired by then.
  IndexLookup(X86Context& ctx, uint32_t name) : ctx_(ctx), locals_(ctx, file_record::kSize) {
    record_ = locals_.at(0);
    guest::Write32(record_ + file_record::kHandle, kNotOpen);
    const std::string text = ReadName(name);
    bank_ = FindBankEntry(text);
    if (bank_ == 0) return;
    // Set before the open, so a listed member whose bank cannot be opened still counts as in the
    // index.
    in_index_ = true;
    if (guest::Call(ctx, sub_00034AA0, {bank_, record_}) == 0) {
      Diagnostic(ctx, {bank_});
      return;
    }
    open_ = true;
    const uint32_t file_size = guest::Read32(record_ + file_record::kFileSize);
    if (file_size == 0) return;

    const uint32_t header = EngineAlloc(ctx, bank::kHeaderSize);
    if (header == 0) Violation(ctx, "files: no EngineHeap block for a bank header");
    const uint32_t got = ReadAt(ctx, record_, header, 16, 0);
    const uint32_t count = guest::Read32(header + bank::kCount);
    const uint32_t table_offset = guest::Read32(header + bank::kTable);
    EngineFree(ctx, header);
    // A bank the index names must hold its table and members: one that
    // does not is damaged, and the game cannot go on without it.
    bank_name_ = ReadName(bank_);
    // Kept in 64 bits, since a large count could wrap a 32-bit product and look like a small
    // table.
    const uint64_t table_bytes = bank::kHeaderSize + uint64_t{bank::kEntrySize} * count;
    if (got != 16 || file_size < bank::kHeaderSize) DamagedBank(bank_name_, kShorterThanHeader);
    // The first check asks that the header and count entries fit in the file, the second that the
    // table at its stated offset lies within the bytes about to be read. The size test just before
    // keeps the subtraction from wrapping.
    if (!TableFits(count, 0, file_size - bank::kHeaderSize, "bank index") ||
        !TableFits(count, table_offset, table_bytes, "bank index"))
      DamagedBank(bank_name_, kTablePastBytes);
    const uint32_t bytes = static_cast<uint32_t>(table_bytes);
    table_ = EngineAlloc(ctx, bytes);
    if (table_ == 0) Violation(ctx, "files: no EngineHeap block for a bank table");
    // Read from file offset 0, the block mirrors the start of the file, so table_offset applies to
    // it unchanged.
    if (ReadAt(ctx, record_, table_, bytes, 0) != bytes) DamagedBank(bank_name_, kTableUnread);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t entry = table_ + table_offset + k * bank::kEntrySize;
      if (CompareMemberName(kernel::ReadCString(entry, kEntryNameBytes), text) == 0) {
        // Points into table_, so it is valid only while this object lives.
        entry_ = entry;
        break;
      }
    }
    file_size_ = file_size;
  }

  ~IndexLookup() {
    if (open_) guest::Call(ctx_, sub_00034BC0, {record_});
    if (table_ != 0) EngineFree(ctx_, table_);
  }

  bool in_index() const { return in_index_; }
  uint32_t entry() const { return entry_; }

  // Unpacks the member into dest; the bytes delivered, or 0.
  uint32_t Read(uint32_t dest) {
    const uint32_t offset = guest::Read32(entry_ + bank::kEntryData);
    const uint32_t stored = guest::Read32(entry_ + bank::kEntryStored);
    const uint32_t size = guest::Read32(entry_ + bank::kEntrySizeWord);
    if (!MemberFits(offset, stored, file_size_, "bank index"))
      DamagedBank(bank_name_, kMemberPastBank);
    // A member with 0 stored bytes still asks for a block of header size, so the request is not
    // for 0 bytes.
    const uint32_t scratch = EngineAlloc(ctx_, std::max(stored, bank::kHeaderSize));
    if (scratch == 0) Violation(ctx_, "files: no EngineHeap block for a bank member");
    uint32_t result = 0;
    if (ReadAt(ctx_, record_, scratch, stored, offset) == stored)
      result = guest::Call(ctx_, sub_000780E0, {dest, scratch, stored, size});
    EngineFree(ctx_, scratch);
    return result;
  }

 private:
  X86Context& ctx_;
  // Holds the file record behind record_; members are destroyed after the destructor body, so the
  // close there still finds it.
  Locals locals_;
  uint32_t record_ = 0;
  uint32_t bank_ = 0;
  uint32_t table_ = 0;
  uint32_t entry_ = 0;
  uint32_t file_size_ = 0;
  std::string bank_name_;
  bool in_index_ = false;
  bool open_ = false;
};

// Reads a plain file (or part of one) through a FileRecord of its own.
uint32_t ReadPlain(X86Context& ctx, uint32_t name, uint32_t dest, uint32_t offset,
                   std::optional<uint32_t> bytes) {
  Locals locals(ctx, file_record::kSize);
  const uint32_t record = locals.at(0);
  if (guest::Call(ctx, sub_00034AA0, {name, record}) == 0) {
    Diagnostic(ctx, {name});
    return 0;
  }
  const uint32_t size = bytes ? *bytes : guest::Read32(record + file_record::kFileSize);
  const uint32_t got = ReadAt(ctx, record, dest, size, offset);
  guest::Call(ctx, sub_00034BC0, {record});
  Diagnostic(ctx, {name, dest, got});
  // A failed read gives 0. Otherwise a part read reports the size asked for and a whole read the
  // bytes that arrived.
  return got == kFailed ? 0 : bytes ? size : got;
}

}  // namespace

GUEST_FUNCTION(00077010) {
  const uint32_t name = guest::Arg(ctx, 0);
  // A size of 0 covers a name not in the index, a bank that does not open and a bank without the
  // member.
  uint32_t size = 0;
  {
    // The inner block closes the bank and frees the table before eax is set, since both are guest
    // calls on the same ctx.
    IndexLookup lookup(ctx, name);
    if (lookup.entry()) size = guest::Read32(lookup.entry() + bank::kEntrySizeWord);
  }
  ctx.eax = size;
  guest::Return(ctx);
}

GUEST_FUNCTION(000771E0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  uint32_t result = 0;
  {
    IndexLookup lookup(ctx, name);
    // Only a name missing from the index empties dest; when the bank fails to open or lacks the
    // member, dest is not touched here.
    if (!lookup.in_index()) guest::Write8(dest, 0);
    if (lookup.entry()) result = lookup.Read(dest);
  }
  ctx.eax = result;
  guest::Return(ctx);
}

GUEST_FUNCTION(00077420) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  ctx.eax = 0;
  // A name with the bank extension is read as a plain file at once; another one is tried as a
  // member first, and a 0 from that falls through to the plain read.
  if (!HasBankExtension(ReadName(name))) ctx.eax = guest::Call(ctx, sub_000771E0, {name, dest});
  if (ctx.eax == 0) ctx.eax = ReadPlain(ctx, name, dest, 0, std::nullopt);
  guest::Return(ctx);
}

// A part read of a bank member delivers what the member holds from offset
// on, at most size bytes.
GUEST_FUNCTION(00077620) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  const uint32_t offset = guest::Arg(ctx, 2);
  const uint32_t size = guest::Arg(ctx, 3);
  if (!HasBankExtension(ReadName(name))) {
    guest::Call(ctx, sub_00077520, {name});
    const uint32_t member = guest::Call(ctx, sub_00077010, {name});
    if (member != 0) {
      const uint32_t scratch = EngineAlloc(ctx, member);
      if (scratch == 0) Violation(ctx, "files: no EngineHeap block for a member part");
      const uint32_t got = guest::Call(ctx, sub_000771E0, {name, scratch});
      uint32_t copied = 0;
      if (got != 0) {
        // With 100 bytes delivered, offset 80 and size 64 copy 20; offset 120 copies 0, and that 0
        // is returned without trying a plain file.
        copied = offset < got ? std::min(size, got - offset) : 0;
        guest::WriteBytes(dest, guest::Host(scratch + offset), copied);
      }
      EngineFree(ctx, scratch);
      if (got != 0) {
        ctx.eax = copied;
        return guest::Return(ctx);
      }
    }
  }
  // The size goes up to a multiple of 32, so dest needs that room: 40 reads 64, and 64 is returned
  // unless the open or read fails.
  ctx.eax = ReadPlain(ctx, name, dest, offset, RoundUp(size, 32));
  guest::Return(ctx);
}
