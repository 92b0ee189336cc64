// GetFileSize and SetFilePointer over the kernel's file information.
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"

namespace {

constexpr uint32_t kStandardInformation = 5;
constexpr uint32_t kPositionInformation = 14;
constexpr uint32_t kErrorNegativeSeek = 131;

// The 64-bit value a query class puts first in its record (the position, or
// for the standard record the allocation followed by the end of the file).
bool Query(X86Context& ctx, uint32_t handle, uint32_t cls, uint32_t offset, uint64_t& value) {
  xapi::StackRecords records(ctx, 32);
  const uint32_t status_block = records.at(0), record = records.at(8);
  const uint32_t status =
      xapi::CallKernel(ctx, xapi::ordinal::kNtQueryInformationFile,
                       {handle, status_block, record, cls == kStandardInformation ? 24u : 8u, cls});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  value = guest::Read64(record + offset);
  return true;
}

bool SetPosition(X86Context& ctx, uint32_t handle, uint64_t position) {
  xapi::StackRecords records(ctx, 16);
  const uint32_t status_block = records.at(0), record = records.at(8);
  guest::Write64(record, position);
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtSetInformationFile,
                                           {handle, status_block, record, 8, kPositionInformation});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  return true;
}

}  // namespace

GUEST_FUNCTION(000DF269) {
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t high_out = guest::Arg(ctx, 1);
  uint64_t size = 0;
  if (!Query(ctx, handle, kStandardInformation, 8, size)) {
    ctx.eax = 0xFFFFFFFF;
  } else {
    if (high_out) guest::Write32(high_out, static_cast<uint32_t>(size >> 32));
    ctx.eax = static_cast<uint32_t>(size);
    // A size whose low word looks like the failure value says it is none.
    if (ctx.eax == 0xFFFFFFFF) xapi::SetLastError(0);
  }
  guest::Return(ctx, 8);
}

GUEST_FUNCTION(000DF042) {
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t distance = guest::Arg(ctx, 1);
  const uint32_t high_address = guest::Arg(ctx, 2);
  const uint32_t method = guest::Arg(ctx, 3);
  // Without a high word the distance is a signed 32-bit value.
  const int64_t move =
      high_address ? static_cast<int64_t>(
                         (static_cast<uint64_t>(guest::Read32(high_address)) << 32) | distance)
                   : static_cast<int64_t>(static_cast<int32_t>(distance));
  uint64_t from = 0;
  bool ok = true;
  if (method == 1) {
    ok = Query(ctx, handle, kPositionInformation, 0, from);
  } else if (method == 2) {
    ok = Query(ctx, handle, kStandardInformation, 8, from);
  } else if (method != 0) {
    xapi::SetLastError(xapi::kErrorInvalidParameter);
    ok = false;
  }
  const int64_t target = static_cast<int64_t>(from) + move;
  if (ok && target < 0) {
    xapi::SetLastError(kErrorNegativeSeek);
    ok = false;
  }
  if (ok) ok = SetPosition(ctx, handle, static_cast<uint64_t>(target));
  if (!ok) {
    ctx.eax = 0xFFFFFFFF;
  } else {
    if (high_address) guest::Write32(high_address, static_cast<uint32_t>(target >> 32));
    ctx.eax = static_cast<uint32_t>(target);
    if (ctx.eax == 0xFFFFFFFF) xapi::SetLastError(0);
  }
  guest::Return(ctx, 16);
}
