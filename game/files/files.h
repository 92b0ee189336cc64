// The game's file services: plain file wrappers over the system library,
// resource banks (registered whole or header-only), the bank index of the
// disc, the loaded-file cache, the background load queue with its per-frame
// loader step and the disc-error screen. Everything runs on the game's main
// guest thread and takes no locks.
//
// Records described here live in guest memory: FileRecord (44 bytes, the
// caller's), ResourceHandleRecord (136 bytes), the bank file layout, the
// directory entry (12 bytes). The cache and request records are in
// file_cache.h and load_queue.h.
#pragma once

#include <cstdint>
#include <string>

#include "game/files/loader_flags.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::files {

// Game data the image brings.
constexpr uint32_t kDiscPathFormat = 0x141248;  // printf format, the name its argument
constexpr uint32_t kBankExtension = 0x142C6C;   // the bank files' extension text
constexpr uint32_t kBankIndex = 0x14E520;       // the disc's bank index
constexpr uint32_t kIndexEntries = 1102;
constexpr uint32_t kIndexEntrySize = 25;

constexpr uint32_t kNameBuffer = 256;  // every path buffer of these routines
constexpr uint32_t kNotOpen = 0xFFFFFFFF;
constexpr uint32_t kInvalidSize = 0xFFFFFFFF;  // the size query's answer without a file

// FileRecord offsets.
namespace file_record {
constexpr uint32_t kSize = 44;
constexpr uint32_t kOverlapped = 0;  // 20 bytes
constexpr uint32_t kTransferred = 20;
constexpr uint32_t kPending = 24;  // file size while an overlapped read runs
constexpr uint32_t kUnused28 = 28;
constexpr uint32_t kFileSize = 32;
constexpr uint32_t kHandle = 40;
}  // namespace file_record

// Guest globals of the services.
constexpr uint32_t kDirectoryPresent = 0x9A6078;   // u16
constexpr uint32_t kDirectoryCount = 0x9A607A;     // u16
constexpr uint32_t kDirectoryCapacity = 0x9A607C;  // u16, one less than allocated
constexpr uint32_t kDirectoryEntries = 0x9A6080;
constexpr uint32_t kNamePoolSize = 0x9A6084;
constexpr uint32_t kNamePool = 0x9A6088;
constexpr uint32_t kNamePoolCursor = 0x9A608C;
constexpr uint32_t kDirectoryCleared = 0x9A6090;
constexpr uint32_t kSourceMode = 0x9A6094;    // s16: 0 disc, 1 a source this system lacks
constexpr uint32_t kEngineBlocks = 0x9A6098;  // s32: counted EngineHeap blocks held
constexpr uint32_t kHandleTable = 0x9A609C;
constexpr uint32_t kHandleCapacity = 0x9A60A0;
constexpr uint32_t kHandleCount = 0x9A60A4;
constexpr uint32_t kLoadOption = 0x9A60B0;
constexpr uint32_t kLastSearched = 0x9C1274;  // record MemberFind last looked in

constexpr uint32_t kDirectoryEntrySize = 12;  // +0 name, +4 offset, +8 size

// ResourceHandleRecord.
namespace handle_record {
constexpr uint32_t kSize = 136;
constexpr uint32_t kFlags = 0;  // bits 0-3 memory kind, 0x100 header-only
constexpr uint32_t kImage = 4;  // 0 = free slot
constexpr uint32_t kName = 8;   // 128 bytes
constexpr uint32_t kNameBytes = 128;
}  // namespace handle_record
constexpr uint32_t kHeaderOnly = 0x100;

// Bank file header and entries.
namespace bank {
constexpr uint32_t kFlags = 0;  // 0x100: entry offsets relative to the image
constexpr uint32_t kCount = 4;
constexpr uint32_t kTable = 8;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kEntryName = 0;  // 20 bytes
constexpr uint32_t kEntryData = 20;
constexpr uint32_t kEntryStored = 24;
constexpr uint32_t kEntrySizeWord = 28;
constexpr uint32_t kRelative = 0x100;
}  // namespace bank

// The error screen's words; the loader flags: game/files/loader_flags.h.
constexpr uint32_t kErrorKind = 0x9C0EAC;
constexpr uint32_t kErrorTextVariant = 0x9C0EA4;

// Memory kinds of a bank registration.
enum Kind : uint32_t { kEngine = 0, kGame = 1, kQueuedEngine = 2, kQueuedGame = 3, kQueuedTop = 4 };

// Host helpers shared by the routines.
std::string ReadName(uint32_t address);  // at most 4095 characters; "" for 0
std::string BankExtension();
bool HasBankExtension(const std::string& name);
// The last `keep` characters of name (all of it when shorter).
std::string LastChars(const std::string& name, size_t keep);
inline uint32_t RoundUp(uint32_t value, uint32_t unit) {
  return static_cast<uint32_t>((static_cast<uint64_t>(value) + unit - 1) / unit * unit);
}
// Writes a guest string (with its NUL) at address.
void WriteName(uint32_t address, const std::string& text);
// Calls the empty diagnostic routine with the given arguments.
void Diagnostic(X86Context& ctx, std::initializer_list<uint32_t> args);
// Ends the game in the guest trap: an invariant of the services broke.
[[noreturn]] void Violation(X86Context& ctx, const char* reason);

// A scratch block for one read: from the EngineHeap (counted) or, when it
// has no room, from the GameHeap (next fit, or the top end); with neither
// the game stops. Given back when it goes out of scope.
class ScratchBlock {
 public:
  ScratchBlock(X86Context& ctx, uint32_t bytes, bool top_end);
  ~ScratchBlock();
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;
  uint32_t at() const { return at_; }

 private:
  X86Context& ctx_;
  uint32_t at_ = 0;
  bool engine_ = true;
};

// The member unpacker on host memory: the bytes delivered into dest (at most
// size), or 0 when the stream ends early, runs past stored bytes, would write
// past size or reaches back before the output.
uint32_t Unpack(uint8_t* dest, const uint8_t* source, uint32_t stored, uint32_t size);
// MemberNameCompare on host strings: -1, 0 or 1.
int CompareMemberName(const std::string& entry, const std::string& name);

// Disc data is checked against the bytes there are, in 64 bits: a bank's
// table of `count` entries at `table` must lie in `bytes`, and so must a
// member's stored bytes. A failure is logged (once per kind) by the caller's
// `what`.
bool TableFits(uint32_t count, uint32_t table, uint64_t bytes, const char* what);
bool MemberFits(uint32_t offset, uint32_t stored, uint64_t bytes, const char* what);
// What those checks found, for the player.
inline constexpr char kTablePastBytes[] = "the bank table runs past its bytes";
inline constexpr char kMemberPastBank[] = "a member runs past its bank";
inline constexpr char kShorterThanHeader[] = "it is shorter than a bank header";
inline constexpr char kTableUnread[] = "its table cannot be read";

// Remembers the file that raised the disc error, and its problem ("is not
// on the disc"), for the player if the error screen can never clear.
void NoteDiscError(const std::string& file, const char* problem);

// A bank file whose bytes break the bank format: the game cannot go on
// without it, so it ends, naming the file and the reason.
[[noreturn]] void DamagedBank(const std::string& file, const char* reason);

}  // namespace game::files

// Path building and plain file wrappers.
GUEST_DECLARE(00034A20);  // MakeDiscPath(name)
GUEST_DECLARE(00034AA0);  // FileOpen(name, record) -> 1 or 0
GUEST_DECLARE(00034B30);  // FileOpenAsync(name, record) -> 1 or 0
GUEST_DECLARE(00034BC0);  // FileClose(record) -> 1
GUEST_DECLARE(00034BE0);  // FileReadAt(record, buffer, bytes, offset) -> bytes or -1
GUEST_DECLARE(00034C40);  // FileReadAsync(record, buffer, bytes, offset) -> 0 or -1
GUEST_DECLARE(00034CB0);  // FilePoll(record) -> 0, 2 or -1
GUEST_DECLARE(00077980);  // ReplaceExtension: eax name, edx destination, ecx suffix or 0
GUEST_DECLARE(00076EE0);  // DiscFileSize(name) -> size (0xFFFFFFFF without a file)

// Bank index and member unpacking.
GUEST_DECLARE(00077EB0);  // MemberNameCompare(entryName, name) -> -1, 0, 1
GUEST_DECLARE(000780E0);  // MemberUnpack(dest, source, stored, size) -> bytes
GUEST_DECLARE(00078210);  // ImageMemberUnpack(image, entry, dest) -> bytes
GUEST_DECLARE(00077010);  // IndexMemberSize(name) -> size or 0
GUEST_DECLARE(000771E0);  // IndexMemberRead(name, dest) -> bytes or 0
GUEST_DECLARE(00077420);  // DiscRead(name, dest) -> bytes
GUEST_DECLARE(00077620);  // DiscReadPart(name, dest, offset, size) -> bytes

// File and resource services.
GUEST_DECLARE(00076FC0);  // FileServiceInit(mode)
GUEST_DECLARE(00076960);  // DirectoryInit(entries, poolBytes)
GUEST_DECLARE(00076A20);  // DirectoryReset()
GUEST_DECLARE(00076ED0);  // SourceMode() -> mode
GUEST_DECLARE(00077910);  // HandleTableInit(slots)
GUEST_DECLARE(00076F70);  // EngineBlockAlloc(bytes) -> address
GUEST_DECLARE(00076FA0);  // EngineBlockFree(address)
GUEST_DECLARE(00076F60);  // EngineBlockCount() -> count
GUEST_DECLARE(00078350);  // SetLoadOption(value) -> previous
GUEST_DECLARE(00077520);  // FileSize(name) -> bytes or 0
GUEST_DECLARE(000775B0);  // FileRead(name, dest) -> bytes or 0
GUEST_DECLARE(000778B0);  // FileReadPart(name, dest, offset, size) -> bytes
GUEST_DECLARE(000774B0);  // FilePrecheck(name) -> -1 or 0
GUEST_DECLARE(00076C00);  // DirectoryFind(name) -> index, -1 or -2
GUEST_DECLARE(00077720);  // FileLoad(name) -> block or 0
GUEST_DECLARE(00077770);  // FileLoadAligned(name) -> block or 0
GUEST_DECLARE(000777C0);  // FileLoadTopAligned(name) -> block or 0
GUEST_DECLARE(00077810);  // FileLoadTop(name) -> block or 0
GUEST_DECLARE(00077860);  // FileLoadEngine(name) -> block or 0
GUEST_DECLARE(00077A50);  // BankOpen(name, kind) -> handle, -1 or 0
GUEST_DECLARE(00077BF0);  // BankOpenHeader(name, kind) -> handle or 0
GUEST_DECLARE(00077DE0);  // BankRelease(handle) -> 0
GUEST_DECLARE(00077D60);  // BankFree: eax slot -> eax 0
GUEST_DECLARE(000779E0);  // BankFind(name) -> slot or -1
GUEST_DECLARE(00077F20);  // MemberFind(name) -> entry or 0
GUEST_DECLARE(00078030);  // (name) -> 1 when MemberFind finds nothing
GUEST_DECLARE(00078050);  // MemberSize(name) -> bytes or 0
GUEST_DECLARE(00078260);  // MemberRead(name, dest) -> bytes or 0
