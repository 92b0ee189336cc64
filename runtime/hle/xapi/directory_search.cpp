// FindFirstFileA and FindNextFileA over NtOpenFile and NtQueryDirectoryFile:
// the search handle is the open folder's handle.
#include <filesystem>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/folders.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/object_name.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/guest_strings.h"

namespace {

namespace fr = xapi::find_record;

// Lists a folder for the game one entry at a time. The first call splits the pattern at its last
// backslash, opens the folder part and queries it with the rest as the mask; a later call queries
// the same handle with no mask. Both go through Query, which has Fill turn the kernel's entry into
// the caller's find record. Nothing is kept here between calls, so a next call depends wholly on
// the handle the first one returned.
constexpr uint32_t kDirectoryClass = 1;
// The kernel's entry: +8 four file times, +40 size, +56 attributes, +60 name
// length, +64 the name.
constexpr uint32_t kEntryHeader = 64;
constexpr uint32_t kEntryBytes = kEntryHeader + xapi::kMaxPath;

// Fills the caller's find record from the kernel's entry. A host symbolic
// link is reported as a file.
void Fill(uint32_t handle, uint32_t entry, uint32_t record) {
  // The name is copied below without a terminator; the cleared record supplies its closing zero.
  guest::Fill(record, 0, fr::kSize);
  const uint32_t length = std::min<uint32_t>(guest::Read32(entry + 60), xapi::kMaxPath - 1);
  const std::string name = kernel::ReadCString(entry + kEntryHeader, length);
  uint32_t attributes = guest::Read32(entry + 56);
  if (std::shared_ptr<kernel::File> dir = kernel::FileFromHandle(handle)) {
    std::error_code ec;
    // symlink_status looks at the link itself, not its target. If the lookup fails, the test is
    // false and the kernel's attributes stand.
    if (!dir->host_path.empty() &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(dir->host_path / name, ec))) {
      attributes &= ~xapi::kFileAttributeDirectory;
      // A link whose only attribute was the directory bit would be left with 0, so it becomes a
      // normal file.
      if (attributes == 0) attributes = xapi::kFileAttributeNormal;
    }
  }
  guest::Write32(record + fr::kAttributes, attributes);
  // Three of the four times are copied: entry +8, +16 and +24 go to record +4, +12 and +20, and
  // the one at +32 is dropped.
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write64(record + 4 + 8 * i, guest::Read64(entry + 8 + 8 * i));
  const uint64_t size = guest::Read64(entry + 40);
  guest::Write32(record + fr::kSizeHigh, static_cast<uint32_t>(size >> 32));
  guest::Write32(record + fr::kSizeLow, static_cast<uint32_t>(size));
  guest::WriteBytes(record + fr::kName, name.data(), name.size());
}

// One entry into `record`; `mask` is the pattern for a first query, empty
// for a next one.
uint32_t Query(X86Context& ctx, uint32_t handle, const std::string& mask, uint32_t record) {
  xapi::StackRecords records(ctx, 16 + kEntryBytes + xapi::kObjectNameBytes);
  const uint32_t status_block = records.at(0), entry = records.at(16);
  const uint32_t mask_record =
      mask.empty() ? 0 : xapi::PutObjectName(records.at(16 + kEntryBytes), mask) + 12;
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtQueryDirectoryFile,
                                           {handle, 0, 0, 0, status_block, entry, kEntryBytes,
                                            kDirectoryClass, mask_record, mask.empty() ? 0u : 1u});
  // On failure or at the end of the listing the caller's record stays untouched.
  if (xapi::Succeeded(status) && status != kernel::kStatusNoMoreFiles) Fill(handle, entry, record);
  return status;
}

uint32_t FindFirst(X86Context& ctx, uint32_t pattern_address, uint32_t record) {
  // The read goes one character past the limit, so an overlong pattern is refused as too long
  // instead of being cut to fit. A null address gives an empty pattern, refused below for want of
  // a backslash.
  const std::string pattern =
      pattern_address ? kernel::ReadCString(pattern_address, xapi::kMaxPath + 1) : std::string();
  const size_t cut = pattern.find_last_of('\\');
  if (pattern.size() > xapi::kMaxPath || cut == std::string::npos || cut + 1 == pattern.size()) {
    xapi::SetLastError(pattern.size() > xapi::kMaxPath ? xapi::kErrorFilenameTooLong
                                                       : xapi::kErrorPathNotFound);
    return xapi::kInvalidHandle;
  }
  // "X:\" names the drive's own folder; "X:\a\*" the folder "X:\a".
  const std::string folder = pattern.substr(0, cut == 2 && pattern[1] == ':' ? cut + 1 : cut);
  uint32_t status = 0;
  const uint32_t handle = xapi::OpenFolder(ctx, folder, kernel::kFileOpen, status);
  if (handle == 0) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return xapi::kInvalidHandle;
  }
  // As the library's callers expect, "*.*" names every entry, dots or not.
  std::string mask = pattern.substr(cut + 1);
  if (mask == "*.*") mask = "*";
  status = Query(ctx, handle, mask, record);
  if (!xapi::Succeeded(status) || status == kernel::kStatusNoMoreFiles) {
    // The handle is not passed on from here, so it must be closed. Whatever the status was, the
    // caller sees "file not found".
    xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {handle});
    xapi::SetLastError(xapi::kErrorFileNotFound);
    return xapi::kInvalidHandle;
  }
  xapi::SetLastError(0);
  return handle;
}

}  // namespace

GUEST_FUNCTION(000DDCE4) {
  ctx.eax = FindFirst(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx, 8);
}

GUEST_FUNCTION(000DDDF1) {
  const uint32_t status = Query(ctx, guest::Arg(ctx, 0), std::string(), guest::Arg(ctx, 1));
  const bool found = xapi::Succeeded(status) && status != kernel::kStatusNoMoreFiles;
  if (!found) {
    // Either status means the listing has run out; other failures get the error translated from
    // their status.
    if (status == kernel::kStatusNoMoreFiles || status == kernel::kStatusNoSuchFile)
      xapi::SetLastError(xapi::kErrorNoMoreFiles);
    else
      xapi::SetLastErrorFromStatus(ctx, status);
  }
  ctx.eax = found ? 1 : 0;
  guest::Return(ctx, 8);
}
