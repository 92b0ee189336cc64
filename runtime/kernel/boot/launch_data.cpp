/*
 * Hands guest state from one process to the next through two files. At boot the launch page is
 * copied into newly allocated guest memory and published through its data export, and only then is
 * the kept display rebuilt as a guest surface. For the way out, the mark and the picture name are
 * collected in statics, and SavePersistedDisplay writes them with the pixels, so both must be set
 * before it is called.
 */
#include "runtime/kernel/boot/launch_data.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"

namespace kernel {

std::string g_launch_file;

namespace {

// display.bin, little-endian.
struct DisplayHeader {
  char magic[4];  // "DPSP"
  uint32_t common;
  uint32_t format;
  uint32_t size;
  uint32_t length;  // pixel bytes L
  uint32_t marked;
  uint32_t name_length;  // N
};
// The header is read and written as raw bytes, so it must have no padding: 4 bytes of magic and
// six 4-byte fields make 28. The pixels follow it in the file, then the name.
static_assert(sizeof(DisplayHeader) == 28);

// Both limits are checked before anything is allocated, so a damaged length cannot ask for a huge
// surface or string.
constexpr uint32_t kMaxPixels = 8388608;
constexpr uint32_t kMaxName = 1040;
// The kept surface's pixels follow its header at this offset.
constexpr uint32_t kPixelOffset = 64;

uint32_t s_saved_data = 0;
// s_mark and s_shown_picture describe the display this process will leave behind; the s_kept_ pair
// describes the one it received.
bool s_mark = false;
bool s_kept_marked = false;
std::string s_shown_picture;
std::string s_kept_picture;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The cut keeps the separator: "hdd/launch.bin" gives "hdd/display.bin", and a bare file name
// gives "display.bin".
std::string DisplayFile() {
  const size_t cut = g_launch_file.find_last_of("/\\");
  return (cut == std::string::npos ? std::string() : g_launch_file.substr(0, cut + 1)) +
         "display.bin";
}

void TakeOverDisplay() {
  File f(std::fopen(DisplayFile().c_str(), "rb"));
  if (!f) return;
  DisplayHeader h;
  if (std::fread(&h, sizeof h, 1, f.get()) != 1 || std::memcmp(h.magic, "DPSP", 4) != 0 ||
      h.length < 1 || h.length > kMaxPixels || h.name_length > kMaxName) {
    logx::Write(logx::kError, "boot: display.bin is malformed, ignored");
    return;
  }
  const uint32_t surface = mem::AllocContiguous(h.length + kPixelOffset, 0, 0xFFFFFFFF, 4096);
  if (surface == 0) return;
  if (std::fread(guest::Host(surface + kPixelOffset), 1, h.length, f.get()) != h.length) {
    logx::Write(logx::kError, "boot: display.bin is truncated, ignored");
    // s_saved_data is assigned only at the end, so a truncated file leaves no address of freed
    // memory behind.
    mem::FreeContiguous(surface);
    return;
  }
  // A short name costs only the name: it is cleared and the picture is still kept.
  s_kept_picture.assign(h.name_length, '\0');
  if (std::fread(s_kept_picture.data(), 1, h.name_length, f.get()) != h.name_length)
    s_kept_picture.clear();
  // Builds a five-word surface header in the 64 bytes before the pixels. The low half of the first
  // word is replaced by 1 (0x00040007 becomes 0x00040001), and the second word holds the pixels'
  // physical address, not the virtual one.
  guest::Write32(surface + 0, (h.common & 0xFFFF0000) | 1);
  guest::Write32(surface + 4, mem::PhysicalFromVirtual(surface + kPixelOffset));
  guest::Write32(surface + 8, 0);
  guest::Write32(surface + 12, h.format);
  guest::Write32(surface + 16, h.size);
  s_saved_data = surface;
  s_kept_marked = h.marked != 0;
  logx::Write(logx::kTrace, "boot: display kept from the previous run, %u bytes%s", h.length,
              s_kept_marked ? ", marked" : "");
}

}  // namespace

uint32_t LaunchDataPage() {
  const uint32_t slot = DataAddress(kLaunchDataPageOrdinal);
  return slot ? guest::Read32(slot) : 0;
}

void TakeOverLaunchData() {
  if (File f{std::fopen(g_launch_file.c_str(), "rb")}) {
    // A page is at most 4096 bytes; anything else was not written by a
    // predecessor and is dropped rather than handed to the guest.
    std::fseek(f.get(), 0, SEEK_END);
    // A failed ftell returns -1, which the range check below rejects along with an empty file.
    const long length = std::ftell(f.get());
    std::rewind(f.get());
    const bool well_formed = length > 0 && length <= static_cast<long>(kLaunchPageSize);
    if (!well_formed) {
      logx::Write(logx::kError, "boot: launch.bin is malformed (%ld bytes), ignored", length);
      f.reset();
      std::remove(g_launch_file.c_str());
    }
    const uint32_t page =
        well_formed ? mem::AllocContiguous(kLaunchPageSize, 0, 0xFFFFFFFF, kLaunchPageSize) : 0;
    if (page != 0) {
      (void)std::fread(guest::Host(page), 1, kLaunchPageSize, f.get());
      // Closed before the removal, because Windows does not delete a file that is still open this
      // way.
      f.reset();
      std::remove(g_launch_file.c_str());
      if (const uint32_t slot = DataAddress(kLaunchDataPageOrdinal)) guest::Write32(slot, page);
      logx::Write(logx::kTrace, "boot: launch data from the previous run, type %u",
                  guest::Read32(page));
      TakeOverDisplay();
    }
  }
  // A kept display travels only with launch data: a stale one is dropped.
  std::remove(DisplayFile().c_str());
}

void SavePersistedDisplay(uint32_t common, uint32_t format, uint32_t size, const void* data,
                          uint32_t length) {
  File f(std::fopen(DisplayFile().c_str(), "wb"));
  if (!f) return;
  DisplayHeader h;
  std::memcpy(h.magic, "DPSP", 4);
  h.common = common;
  h.format = format;
  h.size = size;
  h.length = length;
  h.marked = s_mark ? 1 : 0;
  h.name_length = static_cast<uint32_t>(s_shown_picture.size());
  std::fwrite(&h, sizeof h, 1, f.get());
  std::fwrite(data, 1, length, f.get());
  std::fwrite(s_shown_picture.data(), 1, s_shown_picture.size(), f.get());
}

// Nothing clears the mark again, so it holds for every later save by this process.
void MarkPersistedDisplay() {
  s_mark = true;
}
bool KeptDisplayMarked() {
  return s_kept_marked;
}
void SetShownPicture(std::string name) {
  s_shown_picture = std::move(name);
}
// A reference to the stored name itself, so the caller can change or empty it in place.
std::string& KeptPicture() {
  return s_kept_picture;
}
uint32_t SavedDataAddress() {
  return s_saved_data;
}
void SetSavedDataAddress(uint32_t address) {
  s_saved_data = address;
}

}  // namespace kernel
