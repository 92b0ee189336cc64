// Members of resource banks: name matching and the unpacker. Packed streams
// come from the disc, so the unpacker reads no more than the stored bytes,
// writes no more than the member's size and never reaches back before the
// start of its output.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "game/files/files.h"
#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_range.h"

namespace game::files {

namespace {

constexpr size_t kMatchedTail = 15;

// Control bits and data bytes share one cursor. A control byte is fetched when a bit is needed and
// none are left, so data bytes lie between control bytes in the order the decoder asks for them.
class BitStream {
 public:
  BitStream(const uint8_t* source, uint32_t stored) : source_(source), stored_(stored) {}
  bool Byte(uint32_t& out) {
    if (at_ >= stored_) return false;
    out = source_[at_++];
    return true;
  }
  bool Bit(uint32_t& out) {
    if (left_ == 0) {
      if (!Byte(control_)) return false;
      left_ = 8;
    }
    --left_;
    // Bits come out highest first: 0x80 yields a 1 and then seven 0s.
    out = (control_ >> left_) & 1;
    return true;
  }

 private:
  const uint8_t* source_;
  uint32_t stored_;
  uint32_t at_ = 0;
  uint32_t control_ = 0;
  uint32_t left_ = 0;
};

// Writes each pairing of what and text once per run; the lock guards the shared map when several
// threads report.
void LogOnce(const char* what, const char* text) {
  static std::mutex s_mutex;
  static std::map<std::string, bool> s_seen;
  std::lock_guard lock(s_mutex);
  if (!s_seen.emplace(std::string(what) + text, true).second) return;
  logx::Write(3, "files: %s: %s", what, text);
}

}  // namespace

// Returns size on success and 0 on failure, when dest may already be partly written. Control bit 1
// means a literal byte, 01 a long back reference or the end mark, and 00 a short back reference.
uint32_t Unpack(uint8_t* dest, const uint8_t* source, uint32_t stored, uint32_t size) {
  // Equal sizes mark a member stored without packing; memmove allows the two ranges to overlap.
  if (stored == size) {
    std::memmove(dest, source, size);
    return size;
  }
  BitStream in(source, stored);
  uint32_t out = 0;
  for (;;) {
    uint32_t bit = 0, length = 0, distance = 0;
    if (!in.Bit(bit)) return 0;
    if (bit == 1) {
      uint32_t literal = 0;
      if (!in.Byte(literal) || out >= size) return 0;
      dest[out++] = static_cast<uint8_t>(literal);
      continue;
    }
    if (!in.Bit(bit)) return 0;
    if (bit == 1) {
      uint32_t b0 = 0, b1 = 0;
      if (!in.Byte(b0) || !in.Byte(b1)) return 0;
      // The upper 13 bits give a distance of 1 to 8192, the low 3 a length. Bytes FF F9 make
      // 0xFFF9: 8192 - 8191 is distance 1, and low bits 1 give length 3.
      distance = 8192 - ((b0 * 256 + b1) >> 3);
      length = b1 & 7;
      if (length != 0) {
        length += 2;
      } else {
        uint32_t c = 0;
        if (!in.Byte(c)) return 0;
        // A zero third byte is the end mark, the one way out of the loop that can succeed. Other
        // values give lengths 2 to 256.
        if (c == 0) break;
        length = c + 1;
      }
    } else {
      uint32_t a = 0, b = 0, d = 0;
      if (!in.Bit(a) || !in.Bit(b) || !in.Byte(d)) return 0;
      // Lengths run from 2 to 5 and distances from 1 to 256: a = 1, b = 0, d = 0xFE copies 4 bytes
      // from 2 back.
      length = 2 + 2 * a + b;
      distance = 256 - d;
    }
    // Both writing paths keep out at or below size, so size - out cannot wrap.
    if (distance > out || length > size - out) return 0;
    // Byte by byte: a distance shorter than the length repeats the last bytes.
    for (uint32_t i = 0; i < length; ++i, ++out) dest[out] = dest[out - distance];
  }
  // An end mark that comes before the output is full counts as a failure.
  return out == size ? size : 0;
}

int CompareMemberName(const std::string& entry, const std::string& name) {
  const std::string t = name.size() > kMatchedTail ? LastChars(name, kMatchedTail) : name;
  const char* e = entry.c_str();
  if (*e == '/') ++e;
  const int c = std::strcmp(e, t.c_str());  // compares as unsigned bytes
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The sum is 64-bit so it cannot wrap past the check, and a count with its top bit set is refused
// as negative.
bool TableFits(uint32_t count, uint32_t table, uint64_t bytes, const char* what) {
  const bool fits = static_cast<int32_t>(count) >= 0 &&
                    uint64_t{table} + uint64_t{bank::kEntrySize} * count <= bytes;
  if (!fits) LogOnce(what, kTablePastBytes);
  return fits;
}

// A member may end exactly at the bank's end. Offset 0xFFFFFFF0 plus 0x20 stays 0x100000010 here,
// where 32 bits would wrap to 0x10.
bool MemberFits(uint32_t offset, uint32_t stored, uint64_t bytes, const char* what) {
  const bool fits = uint64_t{offset} + stored <= bytes;
  if (!fits) LogOnce(what, kMemberPastBank);
  return fits;
}

void DamagedBank(const std::string& file, const char* reason) {
  app::StopForGameFile(file, std::string("is damaged (") + reason + ")");
}

}  // namespace game::files

using namespace game::files;

GUEST_FUNCTION(00077EB0) {
  ctx.eax = static_cast<uint32_t>(
      CompareMemberName(ReadName(guest::Arg(ctx, 0)), ReadName(guest::Arg(ctx, 1))));
  guest::Return(ctx);
}

GUEST_FUNCTION(000780E0) {
  const uint32_t dest = guest::Arg(ctx, 0);
  const uint32_t source = guest::Arg(ctx, 1);
  const uint32_t stored = guest::Arg(ctx, 2);
  const uint32_t size = guest::Arg(ctx, 3);
  ctx.eax = 0;
  // Both ranges are checked before host pointers are formed; a failed check returns 0, just as a
  // failed unpack does.
  if (guest::CheckRange(dest, size, "member unpack destination") &&
      guest::CheckRange(source, stored, "member unpack source"))
    ctx.eax = Unpack(guest::Host(dest), guest::Host(source), stored, size);
  guest::Return(ctx);
}

GUEST_FUNCTION(00078210) {
  const uint32_t image = guest::Arg(ctx, 0);
  const uint32_t entry = guest::Arg(ctx, 1);
  const uint32_t dest = guest::Arg(ctx, 2);
  ctx.eax = 0;
  if (image != 0 || entry != 0) {
    uint32_t source = guest::Read32(entry + bank::kEntryData);
    // In a relative bank the entry's data word is an offset from the image; otherwise, or with no
    // image, it is used as an address.
    if (image != 0 && (guest::Read32(image + bank::kFlags) & bank::kRelative)) source += image;
    ctx.eax = guest::Call(ctx, sub_000780E0,
                          {dest, source, guest::Read32(entry + bank::kEntryStored),
                           guest::Read32(entry + bank::kEntrySizeWord)});
  }
  guest::Return(ctx);
}
