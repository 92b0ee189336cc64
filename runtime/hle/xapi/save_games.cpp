/*
 * Maps save games to folders and answers volume queries through kernel calls. A name is hashed to
 * a folder name below the root, so creating and deleting reach the same folder from the same name,
 * while a search walks the root with the file search functions and reports folders alone. Creating
 * and deleting return their error code directly; a failed search or volume query returns a failure
 * value and leaves the code in the last error.
 */
#include "runtime/hle/xapi/save_games.h"

#include <cstdio>
#include <filesystem>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/folders.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/object_name.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/guest_strings.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNameUnits = 128;

// Both "U:" and "U:\" give "U:\", so a name can be appended directly. A null or empty root stays
// empty, without a separator.
std::string Root(uint32_t address) {
  std::string root = address ? kernel::ReadCString(address, xapi::kMaxPath) : std::string();
  if (!root.empty() && root.back() != '\\') root += '\\';
  return root;
}

// Reading stops at a zero or after 128 units, so names that differ only beyond the 128th unit give
// the same folder.
std::u16string WideName(uint32_t address) {
  std::u16string name;
  for (uint32_t i = 0; address && i < kNameUnits; ++i) {
    const char16_t unit = guest::Read16(address + 2 * i);
    if (unit == 0) break;
    name += unit;
  }
  return name;
}

// A volume record of `cls` for the volume of `root`, into `record`.
bool QueryVolume(X86Context& ctx, const std::string& root, uint32_t cls, uint32_t record,
                 uint32_t length) {
  uint32_t status = 0;
  const uint32_t handle = xapi::OpenFolder(ctx, root, kernel::kFileOpen, status);
  if (handle == 0) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  {
    xapi::StackRecords records(ctx, 8);
    status = xapi::CallKernel(ctx, xapi::ordinal::kNtQueryVolumeInformationFile,
                              {handle, records.at(0), record, length, cls});
  }
  xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {handle});
  if (!xapi::Succeeded(status)) xapi::SetLastErrorFromStatus(ctx, status);
  return xapi::Succeeded(status);
}

uint32_t FindFirst(X86Context& ctx, uint32_t root_address, uint32_t record) {
  const std::string root = Root(root_address);
  const std::string pattern = root + "*";
  uint32_t handle = xapi::kInvalidHandle;
  {
    xapi::StackRecords records(ctx, xapi::kMaxPath + 4);
    guest::WriteBytes(records.at(0), pattern.c_str(), pattern.size() + 1);
    handle =
        guest::Call(ctx, sub_000DDCE4, {records.at(0), record}, {}, guest::Convention::kStdcall);
  }
  if (handle == xapi::kInvalidHandle) return handle;
  for (;;) {
    const uint32_t attributes = guest::Read32(record + xapi::find_record::kAttributes);
    if (attributes & xapi::kFileAttributeDirectory) {
      const std::string path =
          root + kernel::ReadCString(record + xapi::find_record::kName, xapi::kMaxPath) + "\\";
      // The path has 260 bytes at +320, ending zero included, so 259 characters is the most that
      // fits; a folder with a longer path is passed over and the search goes on.
      if (path.size() < xapi::kMaxPath) {
        guest::WriteBytes(record + xapi::save_find::kFolderPath, path.c_str(), path.size() + 1);
        return handle;
      }
    }
    if (!guest::Call(ctx, sub_000DDDF1, {handle, record}, {}, guest::Convention::kStdcall)) break;
  }
  xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {handle});
  xapi::SetLastError(xapi::kErrorFileNotFound);
  return xapi::kInvalidHandle;
}

uint32_t Create(X86Context& ctx, uint32_t root_address, uint32_t name_address, uint32_t creation,
                uint32_t path_out, uint32_t path_size) {
  const std::string path = Root(root_address) + xapi::SaveFolderName(WideName(name_address)) + "\\";
  // Checked before the kernel is called, so a short buffer leaves no new folder behind. For root
  // U: the path is 3 + 12 + 1 = 16 characters and needs 17 bytes.
  if (path_size < path.size() + 1) return xapi::kErrorInsufficientBuffer;
  // 1 must make a new folder, 3 must find an existing one, and other values open the folder or
  // make it.
  const uint32_t disposition = creation == 1   ? kernel::kFileCreate
                               : creation == 3 ? kernel::kFileOpen
                                               : kernel::kFileOpenIf;
  uint32_t status = 0;
  const uint32_t handle = xapi::OpenFolder(ctx, path, disposition, status);
  uint32_t result = 0;
  if (handle != 0) {
    xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {handle});
    // The kernel answers a folder it could not make as made.
    std::error_code ec;
    if (!fs::is_directory(kernel::ResolvePath(path, 0).host, ec)) return xapi::kErrorCannotMake;
  } else if (status == kernel::kStatusObjectNameCollision) {
    // The one error that goes on to write the path, so the caller can use the existing folder.
    result = xapi::kErrorAlreadyExists;
  } else if (creation == 3) {
    return xapi::kErrorFileNotFound;
  } else {
    return xapi::kErrorCannotMake;
  }
  guest::WriteBytes(path_out, path.c_str(), path.size() + 1);
  return result;
}

// A link named like the save folder goes itself; what it points at stays.
uint32_t Delete(uint32_t root_address, uint32_t name_address) {
  const std::string path = Root(root_address) + xapi::SaveFolderName(WideName(name_address));
  const kernel::ResolvedPath resolved = kernel::ResolvePath(path, 0);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present and is removed. A read-only place answers 2, as if nothing were there.
  if (resolved.host.empty() || resolved.read_only ||
      fs::symlink_status(resolved.host, ec).type() == fs::file_type::not_found)
    return xapi::kErrorFileNotFound;
  fs::remove_all(resolved.host, ec);
  return ec ? xapi::kErrorAccessDenied : 0;
}

}  // namespace

namespace xapi {

std::string SaveFolderName(const std::u16string& name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char16_t unit : name) {
    // A whole 16-bit unit is folded in per round, not its two bytes in turn; changing this, or the
    // mask below, would give existing saves other folder names.
    hash ^= unit;
    hash *= 0x100000001B3ull;
  }
  char text[13];
  std::snprintf(text, sizeof text, "%012llX",
                static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace xapi

GUEST_FUNCTION(000DE7E5) {
  ctx.eax = FindFirst(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx, 8);
}

GUEST_FUNCTION(000DE8EC) {
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {guest::Arg(ctx, 0)});
  ctx.eax = xapi::Succeeded(status) ? 1 : 0;
  guest::Return(ctx, 4);
}

GUEST_FUNCTION(000DE4B2) {
  ctx.eax = Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                   guest::Arg(ctx, 4), guest::Arg(ctx, 5));
  guest::Return(ctx, 24);
}

GUEST_FUNCTION(000DE715) {
  ctx.eax = Delete(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx, 8);
}

GUEST_FUNCTION(000DED5C) {
  const std::string root = Root(guest::Arg(ctx, 0));
  uint32_t size = 0;
  {
    // The volume record stays here while QueryVolume puts its own records below it on the stack.
    // 32 sectors at +16 of 512 bytes at +20 give 16384.
    xapi::StackRecords records(ctx, 24);
    if (QueryVolume(ctx, root, 3, records.at(0), 24))
      size = guest::Read32(records.at(16)) * guest::Read32(records.at(20));
  }
  ctx.eax = size;
  guest::Return(ctx, 4);
}

GUEST_FUNCTION(000DE938) {
  const std::string root = Root(guest::Arg(ctx, 0));
  const uint32_t outs[3] = {guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)};
  bool ok = false;
  {
    // Total units, units free to the caller, units free, sectors per unit,
    // bytes per sector.
    xapi::StackRecords records(ctx, 32);
    const uint32_t r = records.at(0);
    ok = QueryVolume(ctx, root, 7, r, 32);
    if (ok) {
      // The product is taken in 64 bits, so large volumes do not wrap at 4 GB. The record has the
      // total first, but the caller wants available, total, free, hence +8, +0, +16. With
      // 16384-byte units, 1000 free units give 16,384,000 bytes.
      const uint64_t unit = uint64_t{guest::Read32(r + 24)} * guest::Read32(r + 28);
      const uint64_t values[3] = {guest::Read64(r + 8) * unit, guest::Read64(r) * unit,
                                  guest::Read64(r + 16) * unit};
      for (int i = 0; i < 3; ++i)
        if (outs[i]) guest::Write64(outs[i], values[i]);
    }
  }
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx, 16);
}
