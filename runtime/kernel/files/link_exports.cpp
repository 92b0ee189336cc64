// The symbolic-link exports: IoCreateSymbolicLink, IoDeleteSymbolicLink,
// NtOpenSymbolicLinkObject and NtQuerySymbolicLinkObject.
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/object_attributes.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/objects/handles.h"

namespace kernel {

KERNEL_EXPORT(67, IoCreateSymbolicLink) {
  const Args a(ctx);
  // Both names are normalised when stored, and a link that already exists under the same name gets
  // the new target.
  CreateSymbolicLink(ReadAnsiString(a[0]), ReadAnsiString(a[1]));
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(69, IoDeleteSymbolicLink) {
  const Args a(ctx);
  const bool removed = DeleteSymbolicLink(ReadAnsiString(a[0]));
  ReturnStdcall(ctx, 1, removed ? kStatusSuccess : kStatusObjectNameNotFound);
}

KERNEL_EXPORT(203, NtOpenSymbolicLinkObject) {
  const Args a(ctx);
  std::string target = QuerySymbolicLink(ReadObjectName(a[1]).name);
  uint32_t status = kStatusObjectNameNotFound;
  // An empty target is how QuerySymbolicLink says there is no such link. The Link object holds its
  // own copy, so deleting the link later does not change what this handle reports.
  if (!target.empty()) {
    guest::Write32(a[0], NewHandle(std::make_shared<Link>(std::move(target))));
    status = kStatusSuccess;
  }
  ReturnStdcall(ctx, 2, status);
}

KERNEL_EXPORT(215, NtQuerySymbolicLinkObject) {
  const Args a(ctx);
  const uint32_t record = a[1], returned = a[2];
  std::shared_ptr<Link> link = LinkFromHandle(a[0]);
  uint32_t status = kStatusInvalidHandle;
  if (link) {
    const uint32_t size = static_cast<uint32_t>(link->target.size());
    // Written before the size test, so that a guest whose buffer is too short learns the length it
    // needs.
    if (returned) guest::Write32(returned, size);
    status = kStatusBufferTooSmall;
    // The record: {u16 length, u16 maximum length, u32 characters}.
    if (guest::Read16(record + 2) >= size) {
      // No terminator is added: "\Device\CdRom0" is 14 bytes and fits a maximum length of exactly
      // 14.
      guest::WriteBytes(guest::Read32(record + 4), link->target.data(), size);
      // The cast loses nothing, as size has just been found no larger than a 16-bit value.
      guest::Write16(record, static_cast<uint16_t>(size));
      status = kStatusSuccess;
    }
  }
  ReturnStdcall(ctx, 3, status);
}

}  // namespace kernel
