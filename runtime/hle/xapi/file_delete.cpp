// DeleteFileA and RemoveDirectoryA over the kernel's NtDeleteFile, which
// removes a host symbolic link itself and never what it points at.
#include <filesystem>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/object_name.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/guest_strings.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kErrorDirectory = 267;

// The name, or nothing (with the last error set) when it cannot be one.
bool Name(uint32_t address, std::string& text) {
  text = address ? kernel::ReadCString(address, xapi::kMaxPath + 1) : std::string();
  if (address == 0 || text.empty()) {
    xapi::SetLastError(xapi::kErrorPathNotFound);
    return false;
  }
  if (text.size() > xapi::kMaxPath) {
    xapi::SetLastError(xapi::kErrorFilenameTooLong);
    return false;
  }
  return true;
}

// Only a folder goes as a folder and only a file as a file; a link counts
// as a file whatever it points at.
bool RightKind(const std::string& text, bool folder) {
  const kernel::ResolvedPath resolved = kernel::ResolvePath(text, 0);
  if (resolved.host.empty()) return true;
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(resolved.host, ec).type();
  if (type == fs::file_type::not_found) return true;
  if ((type == fs::file_type::directory) == folder) return true;
  xapi::SetLastError(folder ? kErrorDirectory : xapi::kErrorAccessDenied);
  return false;
}

bool Delete(X86Context& ctx, const std::string& text, bool folder) {
  if (!RightKind(text, folder)) return false;
  xapi::StackRecords records(ctx, xapi::kObjectNameBytes);
  const uint32_t attributes = xapi::PutObjectName(records.at(0), text);
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtDeleteFile, {attributes});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  return true;
}

void Run(X86Context& ctx, bool folder) {
  std::string text;
  ctx.eax = Name(guest::Arg(ctx, 0), text) && Delete(ctx, text, folder) ? 1 : 0;
  guest::Return(ctx, 4);
}

}  // namespace

GUEST_FUNCTION(000DDE42) {
  Run(ctx, false);
}

GUEST_FUNCTION(000DDBCC) {
  Run(ctx, true);
}
