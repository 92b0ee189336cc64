// Device and file-system control requests: NtDeviceIoControlFile answers the
// disk-geometry request and succeeds with a zeroed output for every other
// code; NtFsControlFile succeeds without doing anything.
#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_status.h"

namespace kernel {

namespace {
constexpr uint32_t kDiskGeometryCode = 0x70000;
constexpr uint32_t kDiskGeometrySize = 24;
std::atomic<uint32_t> s_code_lines{0};
}  // namespace

KERNEL_EXPORT(200, NtFsControlFile) {
  const Args a(ctx);
  WriteStatusBlock(a[4], kStatusSuccess, 0);
  ReturnStdcall(ctx, 10, kStatusSuccess);
}

KERNEL_EXPORT(196, NtDeviceIoControlFile) {
  const Args a(ctx);
  const uint32_t code = a[5], output = a[8], output_length = a[9];
  if (FirstFew(s_code_lines, 16))
    logx::Write(logx::kTrace, "NtDeviceIoControlFile: code %08X", code);
  if (output != 0 && output_length != 0 && guest::Fits(output, output_length)) {
    guest::Fill(output, 0, output_length);
    if (code == kDiskGeometryCode && output_length >= kDiskGeometrySize) {
      guest::Write64(output, 1000);      // cylinders
      guest::Write32(output + 8, 12);    // fixed hard disk
      guest::Write32(output + 12, 255);  // tracks per cylinder
      guest::Write32(output + 16, 63);   // sectors per track
      guest::Write32(output + 20, 512);  // bytes per sector
    }
  }
  WriteStatusBlock(a[4], kStatusSuccess, output_length);
  ReturnStdcall(ctx, 10, kStatusSuccess);
}

}  // namespace kernel
