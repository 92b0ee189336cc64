// ReadFile and GetOverlappedResult over NtReadFile. The kernel finishes
// every transfer before it returns, but reports a read with a status block
// as pending, as the console does; so an overlapped read always answers
// "pending" (997) and its result is in the overlapped record for
// GetOverlappedResult to fetch.
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/kernel/files/file_status.h"

namespace {

constexpr uint32_t kUserMode = 1;

// Waits, without a time-out, for `handle` (an event or the file itself).
void WaitFor(X86Context& ctx, uint32_t handle) {
  xapi::CallKernel(ctx, xapi::ordinal::kNtWaitForSingleObjectEx, {handle, kUserMode, 0, 0});
}

// A read that uses the file position and a status block of its own, and
// returns when the data are there.
bool ReadNow(X86Context& ctx, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t& done) {
  xapi::StackRecords records(ctx, 8);
  const uint32_t status_block = records.at(0);
  uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtReadFile,
                                     {handle, 0, 0, 0, status_block, buffer, count, 0});
  if (status == kernel::kStatusPending) {
    WaitFor(ctx, handle);
    status = guest::Read32(status_block);
  }
  done = 0;
  // Reading at the end of the file is a successful read of nothing.
  if (status == kernel::kStatusEndOfFile) return true;
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  done = guest::Read32(status_block + 4);
  return true;
}

bool ReadOverlapped(X86Context& ctx, uint32_t handle, uint32_t buffer, uint32_t count,
                    uint32_t record, uint32_t& done) {
  namespace ov = xapi::overlapped;
  guest::Write32(record + ov::kStatus, kernel::kStatusPending);
  guest::Write32(record + ov::kBytes, 0);
  const uint32_t status =
      xapi::CallKernel(ctx, xapi::ordinal::kNtReadFile,
                       {handle, guest::Read32(record + ov::kEvent), 0, 0, record + ov::kStatus,
                        buffer, count, record + ov::kOffset});
  done = 0;
  if (status == kernel::kStatusPending) {
    xapi::SetLastError(xapi::kErrorIoPending);
    return false;
  }
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return false;
  }
  done = guest::Read32(record + ov::kBytes);
  return true;
}

}  // namespace

GUEST_FUNCTION(000DEDFB) {
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t buffer = guest::Arg(ctx, 1);
  const uint32_t count = guest::Arg(ctx, 2);
  const uint32_t done_out = guest::Arg(ctx, 3);
  const uint32_t record = guest::Arg(ctx, 4);
  if (done_out) guest::Write32(done_out, 0);
  uint32_t done = 0;
  const bool ok = record ? ReadOverlapped(ctx, handle, buffer, count, record, done)
                         : ReadNow(ctx, handle, buffer, count, done);
  if (done_out) guest::Write32(done_out, done);
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx, 20);
}

GUEST_FUNCTION(000DF311) {
  namespace ov = xapi::overlapped;
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t record = guest::Arg(ctx, 1);
  const uint32_t done_out = guest::Arg(ctx, 2);
  const bool wait = guest::Arg(ctx, 3) != 0;
  uint32_t status = guest::Read32(record + ov::kStatus);
  bool ok = false;
  if (status == kernel::kStatusPending && !wait) {
    xapi::SetLastError(xapi::kErrorIoIncomplete);
  } else {
    if (status == kernel::kStatusPending) {
      const uint32_t event = guest::Read32(record + ov::kEvent);
      WaitFor(ctx, event ? event : handle);
      status = guest::Read32(record + ov::kStatus);
    }
    if (done_out) guest::Write32(done_out, guest::Read32(record + ov::kBytes));
    ok = xapi::Succeeded(status);
    if (!ok) xapi::SetLastErrorFromStatus(ctx, status);
  }
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx, 16);
}
