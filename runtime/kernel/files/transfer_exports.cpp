// Reading and writing: NtReadFile, NtWriteFile, NtReadFileScatter,
// NtWriteFileGather and NtFlushBuffersFile. Transfers run synchronously on
// the calling thread; the request is complete when the export returns.
#include <algorithm>
#include <cstdio>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

namespace {

constexpr uint32_t kSegmentPage = 4096;
constexpr uint32_t kSegmentElement = 8;

// The state changes under the dispatch lock, but SignalChanged runs after the lock is released,
// and only for a non-zero state.
void Signal(File& file, int32_t state) {
  {
    std::lock_guard<std::mutex> lock(DispatchLock());
    SetSignal(file, state);
  }
  if (state) SignalChanged();
}

// One piece straight between the file and guest memory; the bytes moved.
uint32_t Move(File& file, bool write, uint64_t at, uint32_t address, uint32_t count) {
  // A range that does not fit guest memory moves nothing, which Transfer sees as a short piece and
  // stops.
  if (!guest::Fits(address, count)) return 0;
  void* bytes = guest::Host(address);
  if (file.stream) {
    return static_cast<uint32_t>(write ? std::fwrite(bytes, 1, count, file.stream)
                                       : std::fread(bytes, 1, count, file.stream));
  }
  const Disc* disc = MountedDisc();
  return disc ? disc->Read(*file.disc_entry, at, bytes, count) : 0;
}

}  // namespace

// Common body of the four read and write exports. `segments` is 0 for one flat buffer, or the
// guest address of an array of page elements.
uint32_t Transfer(Args args, bool write, uint32_t segments) {
  std::shared_ptr<File> file = FileFromHandle(args[0]);
  if (!file || file->directory || (!file->stream && !file->disc_entry)) return kStatusInvalidHandle;
  if (write && file->read_only) return kStatusAccessDenied;
  const uint32_t event = args[1], routine = args[2], context = args[3], status_block = args[4];
  const uint32_t buffer = args[5], length = args[6], offset_address = args[7];

  Signal(*file, 0);
  // Held over the seek, the loop and the position update, so that two threads using one file
  // cannot mix their transfers.
  std::lock_guard<std::mutex> lock(file->transfer_lock);
  uint64_t start = file->position;
  if (offset_address != 0) {
    const int64_t offset = static_cast<int64_t>(guest::Read64(offset_address));
    // A negative offset, like a null offset address, keeps the file's current position.
    if (offset >= 0) start = static_cast<uint64_t>(offset);
  }
  bool positioned = true;
  if (file->stream) {
    // The seek comes before each stream transfer; C streams also need one between reading and
    // writing. If it fails the loop is skipped and `done` stays 0.
    positioned = start <= static_cast<uint64_t>(INT64_MAX) &&
                 fseeko(file->stream, static_cast<off_t>(start), SEEK_SET) == 0;
  }

  uint32_t done = 0;
  while (positioned && done < length) {
    uint32_t address = buffer + done;
    uint32_t piece = length - done;
    if (segments != 0) {
      // Page k of the caller's buffer is the low word of element k.
      const uint32_t in_page = done % kSegmentPage;
      // A length of 10000 is moved as 4096, 4096 and 1808 bytes, to the addresses held at segments
      // + 0, + 8 and + 16.
      address = guest::Read32(segments + kSegmentElement * (done / kSegmentPage)) + in_page;
      piece = std::min(kSegmentPage - in_page, piece);
    }
    const uint32_t moved = Move(*file, write, start + done, address, piece);
    done += moved;
    if (moved < piece) break;
  }
  file->position = start + done;

  uint32_t status = kStatusSuccess;
  if (write && done < length) {
    status = kStatusDiskFull;
  } else if (!write && length != 0 && done == 0) {
    // Only a read that got nothing at all is end of file; one that got fewer bytes than asked
    // succeeds with the smaller count.
    status = kStatusEndOfFile;
  }
  // The result is stored and the file signalled before Complete runs, so whatever that sets off
  // finds them ready.
  WriteStatusBlock(status_block, status, status == kStatusEndOfFile ? 0 : done);
  Signal(*file, 1);
  Complete(event, routine, context, status_block);
  // The data has already arrived here; the caller finds the final status in the status block.
  if (status == kStatusSuccess && !write && (event || routine || status_block)) {
    return kStatusPending;
  }
  return status;
}

KERNEL_EXPORT(219, NtReadFile) {
  ReturnStdcall(ctx, 8, Transfer(Args(ctx), false, 0));
}

KERNEL_EXPORT(236, NtWriteFile) {
  ReturnStdcall(ctx, 8, Transfer(Args(ctx), true, 0));
}

KERNEL_EXPORT(220, NtReadFileScatter) {
  const Args a(ctx);
  ReturnStdcall(ctx, 8, Transfer(a, false, a[5]));
}

KERNEL_EXPORT(237, NtWriteFileGather) {
  const Args a(ctx);
  ReturnStdcall(ctx, 8, Transfer(a, true, a[5]));
}

KERNEL_EXPORT(198, NtFlushBuffersFile) {
  const Args a(ctx);
  if (std::shared_ptr<File> file = FileFromHandle(a[0])) {
    // Keeps the flush from running in the middle of another thread's transfer.
    std::lock_guard<std::mutex> lock(file->transfer_lock);
    if (file->stream) std::fflush(file->stream);
  }
  WriteStatusBlock(a[1], kStatusSuccess, 0);
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

}  // namespace kernel
