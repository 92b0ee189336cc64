// WriteFile and FlushFileBuffers over NtWriteFile and NtFlushBuffersFile.
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/kernel/files/file_status.h"

// Writes a buffer at the file's current position and flushes a file, each through one kernel call
// with its own status block. Both answer 1 or 0 in eax and set the last error only on failure. The
// write's byte count starts at 0 and is stored even after a failure, unless the caller gave no
// address for it.
GUEST_FUNCTION(000DEEE8) {
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t buffer = guest::Arg(ctx, 1);
  const uint32_t count = guest::Arg(ctx, 2);
  const uint32_t done_out = guest::Arg(ctx, 3);
  uint32_t done = 0;
  bool ok = false;
  {
    xapi::StackRecords records(ctx, 8);
    const uint32_t status_block = records.at(0);
    const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtWriteFile,
                                             {handle, 0, 0, 0, status_block, buffer, count, 0});
    if (xapi::Succeeded(status)) {
      done = guest::Read32(status_block + 4);
      ok = true;
    } else {
      xapi::SetLastErrorFromStatus(ctx, status);
    }
  }
  if (done_out) guest::Write32(done_out, done);
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx, 20);
}

GUEST_FUNCTION(000DF204) {
  const uint32_t handle = guest::Arg(ctx, 0);
  uint32_t status = 0;
  {
    xapi::StackRecords records(ctx, 8);
    // The kernel requires a status block, but its contents are not read: the returned status alone
    // decides the answer.
    status = xapi::CallKernel(ctx, xapi::ordinal::kNtFlushBuffersFile, {handle, records.at(0)});
  }
  const bool ok = xapi::Succeeded(status);
  if (!ok) xapi::SetLastErrorFromStatus(ctx, status);
  ctx.eax = ok ? 1 : 0;
  guest::Return(ctx, 4);
}
