// CreateFileA and CloseHandle over NtCreateFile and NtClose.
#include <cstring>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/object_name.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/guest_strings.h"

namespace {

// Opens or creates a file for the game, and closes kernel handles. The open call checks its
// arguments first, then has Disposition and Options translate the library's numbers into the
// kernel's, and makes one kernel call with records that live only as long as that branch. The
// outcome goes back as the handle or the invalid handle in eax, with the last error set either
// way.
constexpr uint32_t kSynchronize = 0x00100000;
constexpr uint32_t kReadAttributes = 0x0080;

// Create options of the kernel.
constexpr uint32_t kWriteThrough = 0x2;
constexpr uint32_t kSequentialOnly = 0x4;
constexpr uint32_t kNoIntermediateBuffering = 0x8;
constexpr uint32_t kSynchronousIo = 0x20;
constexpr uint32_t kRandomAccess = 0x800;
constexpr uint32_t kOpenForBackup = 0x4000;

// The library's flag bits.
constexpr uint32_t kFlagWriteThrough = 0x80000000;
constexpr uint32_t kFlagRandomAccess = 0x10000000;
constexpr uint32_t kFlagSequentialScan = 0x08000000;
constexpr uint32_t kFlagDeleteOnClose = 0x04000000;
constexpr uint32_t kFlagBackupSemantics = 0x02000000;
constexpr uint32_t kAttributeBits = 0x0000FFFF;

// The library's dispositions 1..5 to the kernel's; 0 for none.
uint32_t Disposition(uint32_t creation) {
  switch (creation) {
    case 1:
      return kernel::kFileCreate;
    case 2:
      return kernel::kFileOverwriteIf;
    case 3:
      return kernel::kFileOpen;
    case 4:
      return kernel::kFileOpenIf;
    case 5:
      return kernel::kFileOverwrite;
    default:
      // All ones marks an unknown value, because 0 is itself a kernel disposition (supersede). The
      // open call tests for exactly this number.
      return 0xFFFFFFFF;
  }
}

// Two options come from a missing flag: without backup semantics the target must not be a folder,
// and without the overlapped flag the handle is synchronous. So flags of 0x02000000 alone give
// 0x20 | 0x4000 = 0x4020.
uint32_t Options(uint32_t flags) {
  uint32_t options = 0;
  if (!(flags & kFlagBackupSemantics)) options |= kernel::kFileNonDirectoryFile;
  if (!(flags & xapi::kFlagOverlapped)) options |= kSynchronousIo;
  if (flags & kFlagWriteThrough) options |= kWriteThrough;
  if (flags & xapi::kFlagNoBuffering) options |= kNoIntermediateBuffering;
  if (flags & kFlagRandomAccess) options |= kRandomAccess;
  if (flags & kFlagSequentialScan) options |= kSequentialOnly;
  if (flags & kFlagDeleteOnClose) options |= kernel::kFileDeleteOnClose;
  if (flags & kFlagBackupSemantics) options |= kOpenForBackup;
  return options;
}

uint32_t Fail(X86Context& ctx, uint32_t error) {
  xapi::SetLastError(error);
  ctx.eax = xapi::kInvalidHandle;
  return ctx.eax;
}

}  // namespace

GUEST_FUNCTION(000DDED0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t access = guest::Arg(ctx, 1);
  const uint32_t share = guest::Arg(ctx, 2);
  const uint32_t creation = guest::Arg(ctx, 4);
  const uint32_t flags = guest::Arg(ctx, 5);
  const uint32_t disposition = Disposition(creation);
  const std::string text = name ? kernel::ReadCString(name, xapi::kMaxPath + 1) : std::string();
  if (disposition == 0xFFFFFFFF || name == 0) {
    Fail(ctx, xapi::kErrorInvalidParameter);
  } else if (text.size() > xapi::kMaxPath) {
    Fail(ctx, xapi::kErrorFilenameTooLong);
  } else {
    // Records: handle word, status block, then the name's records.
    xapi::StackRecords records(ctx, 16 + xapi::kObjectNameBytes);
    const uint32_t handle_out = records.at(0), status_block = records.at(4);
    const uint32_t attributes = xapi::PutObjectName(records.at(16), text);
    // Synchronize access is added whatever the caller asked for, since the kernel needs it for
    // synchronous handles and for waits on the file. The low 16 bits of the flags go as file
    // attributes; the high ones reach the kernel through Options.
    const uint32_t status = xapi::CallKernel(
        ctx, xapi::ordinal::kNtCreateFile,
        {handle_out, access | kSynchronize | kReadAttributes, attributes, status_block, 0,
         flags & kAttributeBits, share, disposition, Options(flags)});
    if (!xapi::Succeeded(status)) {
      // The translation returns the error it set, so Fail stores the same code again and adds the
      // invalid handle.
      Fail(ctx, xapi::SetLastErrorFromStatus(ctx, status));
    } else {
      // Opening an existing file with a disposition that may create one
      // tells the caller so.
      const uint32_t information = guest::Read32(status_block + 4);
      // Creation 4 on a file already there succeeds with "already exists" as the last error; on a
      // new file, or with creation 3, the last error is 0.
      const bool existed = (creation == 2 || creation == 4) && information != kernel::kFileCreated;
      xapi::SetLastError(existed ? xapi::kErrorAlreadyExists : 0);
      ctx.eax = guest::Read32(handle_out);
    }
  }
  // Seven arguments of 4 bytes are removed, including the two not read above.
  guest::Return(ctx, 28);
}

GUEST_FUNCTION(000DDC5A) {
  const uint32_t handle = guest::Arg(ctx, 0);
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kNtClose, {handle});
  if (xapi::Succeeded(status)) {
    ctx.eax = 1;
  } else {
    xapi::SetLastErrorFromStatus(ctx, status);
    ctx.eax = 0;
  }
  guest::Return(ctx, 4);
}
