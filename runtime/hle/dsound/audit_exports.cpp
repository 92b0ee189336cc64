/*
 * Finds the sound-library functions that the executable lists in its ".XTLID" records and that
 * would still run as translated code. AuditExports takes the library's code range from the section
 * around kAnchor, then walks the records and drops those outside that range, without a dispatch
 * entry, or leading into kHandled. What remains is logged as one warning and returned. Records
 * come from the image's file bytes, but the jump test reads guest memory, so the sections must
 * already be in place there.
 */
#include "runtime/hle/dsound/audit_exports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/running_image.h"

namespace dsound {

namespace {

// Every function this replacement handles: the reachable hooks by guest
// address, the rest by their synthetic ids.
constexpr uint32_t kHandled[] = {
    0xFE540,    0xFFFF0045, 0xFFFF0029, 0xFFFF002A, 0xFD6C6,    0xFFFF0048, 0xFFFF0042, 0xFFFF0049,
    0xFFFF0040, 0xFFFF0047, 0xFFFF004C, 0xFFFF0046, 0xFFFF004D, 0xFE040,    0xFFFF004B, 0xFFFF004A,
    0xFFFF004E, 0xFD7C7,    0xFD6E2,    0xFFFF0043, 0xFFFF0041, 0xFFFF0044, 0xFFFF003A, 0xFFFF002D,
    0xFFFF0030, 0xFFFF0039, 0xFFFF003C, 0xFD77D,    0xFFFF0057, 0xFFFF0028, 0xFE376,    0xFCCE1,
    0xFFFF003E, 0xFE060,    0xFD741,    0xFD765,    0xFFFF0034, 0xFD7A1,    0xFFFF002B, 0xFFFF002E,
    0xFFFF002C, 0xFD725,    0xFFFF0031, 0xFFFF002F, 0xFFFF0032, 0xFFFF0037, 0xFFFF0038, 0xFFFF0035,
    0xFFFF0036, 0xFFFF003B, 0xFFFF003D, 0xFFFF0033, 0xFE587,    0xFD335,    0xFFFF0006, 0xFD37C,
    0xFD3CA,    0xFD4C9,    0xFD51A,    0xFD431,    0xFD47E,    0xFFFF0004, 0xFD591,    0xFD674,
    0xFFFF0007, 0xFFFF0005, 0xFFFF0008, 0xFFFF000C, 0xFFFF000D, 0xFFFF000A, 0xFFFF000B, 0xFFFF000E,
    0xFFFF000F, 0xFFFF0009, 0xFFFF003F};
static_assert(std::size(kHandled) == 75);

// The high half of a record's id names its library: 0x000B0012 masks to 0x000B0000 and is kept,
// 0x000C0012 is skipped.
constexpr uint32_t kLibraryIdMask = 0xFFFF0000;
constexpr uint32_t kSoundLibraryIds = 0x000B0000;
constexpr uint32_t kAnchor = 0xFE540;  // a hooked function inside the library's code
constexpr uint8_t kJumpOpcode = 0xE9;

bool Handled(uint32_t address) {
  return std::find(std::begin(kHandled), std::end(kHandled), address) != std::end(kHandled);
}

}  // namespace

std::string AuditExports() {
  const xbe::Image* image = kernel::g_image;
  if (!image) return {};
  // If no section holds the anchor both ends stay 0, so every address fails the range test below
  // and the report is empty.
  uint64_t code_start = 0, code_end = 0;
  for (const xbe::Section& s : image->sections) {
    const uint64_t end = uint64_t{s.virtual_address} + s.virtual_size;
    if (kAnchor >= s.virtual_address && kAnchor < end) {
      code_start = s.virtual_address;
      code_end = end;
    }
  }
  std::string report;
  for (const xbe::Section& s : image->sections) {
    if (s.name != ".XTLID") continue;
    // A section's virtual size may exceed its bytes in the file; the smaller one keeps the walk
    // off data that belongs to whatever follows.
    const uint64_t limit = std::min(s.virtual_size, s.raw_size);
    for (uint64_t at = 0; at + 8 <= limit; at += 8) {
      const uint64_t offset = uint64_t{s.raw_address} + at;
      if (offset + 8 > image->bytes.size()) break;
      uint32_t id = 0, address = 0;
      std::memcpy(&id, image->bytes.data() + offset, 4);
      std::memcpy(&address, image->bytes.data() + offset + 4, 4);
      if ((id & kLibraryIdMask) != kSoundLibraryIds) continue;
      if (address < code_start || address >= code_end) continue;
      if (!dispatch::Find(address) || Handled(address)) continue;
      if (guest::Read8(address) == kJumpOpcode) {
        // The displacement counts from the end of the five-byte jump, and unsigned wrap-around
        // covers backward jumps: at 0xFD800 with 0xFFFFFEFB the target is 0xFD700.
        const uint32_t target = address + 5 + guest::Read32(address + 1);
        if (Handled(target)) continue;
      }
      char line[32];
      std::snprintf(line, sizeof line, " %05X at %08X", id, address);
      report += line;
    }
  }
  if (!report.empty()) {
    logx::Write(logx::kWarning, "dsound: exports running their original code:%s", report.c_str());
  }
  return report;
}

}  // namespace dsound
