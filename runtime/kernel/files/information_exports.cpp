// File and volume information: NtQueryInformationFile, NtSetInformationFile,
// NtQueryVolumeInformationFile and NtQueryFullAttributesFile.
#include <cstdio>
#include <filesystem>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_facts.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/object_attributes.h"
#include "runtime/kernel/files/paths.h"

namespace kernel {

namespace fs = std::filesystem;

namespace {

// The class numbers the guest passes in. Rename, disposition, allocation and end-of-file are
// served by SetInformation alone; basic and position by both directions; the rest by
// QueryInformation alone.
enum InformationClass : uint32_t {
  kBasic = 4,
  kStandard = 5,
  kRename = 10,
  kDisposition = 13,
  kPosition = 14,
  kMode = 16,
  kAllocation = 19,
  kEndOfFile = 20,
  kAlignment = 22,
  kNetworkOpen = 34,
};

// One counter for each kind of trace line, so that a flood of missing names cannot use up the
// lines meant for unserved classes.
std::atomic<uint32_t> s_query_class{0}, s_set_class{0}, s_volume_class{0}, s_missing{0};

// The fixed record each query class writes; 0 for a class not served.
uint32_t QueryRecordSize(uint32_t cls) {
  switch (cls) {
    case kBasic:
      return 40;
    case kStandard:
      return 24;
    case kPosition:
      return 8;
    case kMode:
    case kAlignment:
      return 4;
    case kNetworkOpen:
      return kNetworkOpenSize;
    default:
      return 0;
  }
}

// The counterpart of QueryRecordSize for volume classes: QueryVolume takes 0 as "not served" and
// reports any other value as the bytes written, so a new class needs an entry here as well as a
// case there.
uint32_t VolumeRecordSize(uint32_t cls) {
  switch (cls) {
    case 1:
      return 24;
    case 3:
      return 24;
    case 5:
      return 16;
    case 7:
      return 32;
    default:
      return 0;
  }
}

// Clears the caller's whole buffer, not just the record, so fields the classes leave out read as
// zero. A range that does not fit guest memory is not touched at all.
void Zero(uint32_t address, uint32_t length) {
  if (guest::Fits(address, length)) guest::Fill(address, 0, length);
}

// Collects size, time and attributes for any kind of File. Host facts are looked up by path, so
// bytes still waiting in the stdio buffer have to be flushed first or the size would come out too
// small. The lock keeps that flush out of the middle of a transfer.
FileFacts FactsOf(File& file) {
  if (file.stream) {
    std::lock_guard<std::mutex> lock(file.transfer_lock);
    std::fflush(file.stream);
  }
  FileFacts facts = file.disc_entry ? DiscFacts(*file.disc_entry) : HostFacts(file.host_path);
  // Folders report size 0, whatever the host or the disc gives for them.
  if (file.directory) {
    facts.folder = true;
    facts.size = 0;
  }
  return facts;
}

// Checks the handle, then the length, then the class, and only then gathers facts. The status
// block is written on success alone, with the record size as its information; the failures are
// told by the return value.
uint32_t QueryInformation(uint32_t handle, uint32_t status_block, uint32_t buffer, uint32_t length,
                          uint32_t cls) {
  std::shared_ptr<File> file = FileFromHandle(handle);
  if (!file) return kStatusInvalidHandle;
  const uint32_t record = QueryRecordSize(cls);
  // A buffer too short for the record gets nothing rather than a partial record.
  if (length < record) return kStatusBufferTooSmall;
  // Cleared before the class is looked at: a class not served leaves zeros.
  Zero(buffer, length);
  if (record == 0) {
    if (FirstFew(s_query_class, 8))
      logx::Write(logx::kTrace, "NtQueryInformationFile: class %u", cls);
    return kStatusInvalidParameter;
  }
  const FileFacts facts = FactsOf(*file);
  // Mode and alignment have no case here: their 4-byte records are the zeros already written by
  // Zero.
  switch (cls) {
    case kBasic:
      // One time serves all four 64-bit fields at +0, +8, +16 and +24. The attributes follow at
      // +32, and the last 4 of the 40 bytes stay zero.
      for (uint32_t i = 0; i < 4; ++i) guest::Write64(buffer + 8 * i, facts.time);
      guest::Write32(buffer + 32, facts.attributes());
      break;
    case kStandard:
      guest::Write64(buffer, facts.allocation());
      guest::Write64(buffer + 8, facts.size);
      guest::Write32(buffer + 16, 1);
      // The folder flag sits at +21; the byte before it keeps its zero.
      guest::Write8(buffer + 21, facts.folder ? 1 : 0);
      break;
    case kPosition:
      guest::Write64(buffer, file->position);
      break;
    case kNetworkOpen:
      WriteNetworkOpen(buffer, facts);
      break;
  }
  WriteStatusBlock(status_block, kStatusSuccess, record);
  return kStatusSuccess;
}

uint32_t Rename(File& file, uint32_t buffer) {
  // {+0 replace-if-exists byte, +4 root directory handle, +8 new name record}
  const ResolvedPath target = ResolvePath(ReadAnsiString(buffer + 8), guest::Read32(buffer + 4));
  // Both refusals come before the lock and the flush, so a bad target leaves the file untouched.
  if (target.host.empty()) return kStatusObjectPathNotFound;
  if (target.read_only) return kStatusAccessDenied;
  std::lock_guard<std::mutex> lock(file.transfer_lock);
  if (file.stream) std::fflush(file.stream);
  std::error_code ec;
  fs::rename(file.host_path, target.host, ec);
  if (ec) return kStatusAccessDenied;
  // Later lookups, resizes and the delete on close go by host_path, so it has to follow the file.
  // It changes only after the rename has worked; on failure the old path still holds.
  file.host_path = target.host;
  return kStatusSuccess;
}

// Changes the length by path, beneath the open stream. The flush comes first because buffered
// bytes written out afterwards could make the file grow again. Folders and disc objects have no
// stream and are passed over.
void Resize(File& file, uint64_t size, bool shrink_only) {
  if (!file.stream) return;
  std::lock_guard<std::mutex> lock(file.transfer_lock);
  std::fflush(file.stream);
  std::error_code ec;
  // An allocation size can cut a file but not extend it: for a 4096-byte file, 65536 changes
  // nothing and 1024 cuts it to 1024. An end-of-file size skips this test and works both ways.
  if (shrink_only) {
    const uintmax_t current = fs::file_size(file.host_path, ec);
    if (ec || size >= current) return;
  }
  fs::resize_file(file.host_path, size, ec);
}

// The read-only test stands before the switch, so on a read-only file even an unknown class
// answers access denied rather than invalid parameter.
uint32_t SetInformation(uint32_t handle, uint32_t status_block, uint32_t buffer, uint32_t cls) {
  std::shared_ptr<File> file = FileFromHandle(handle);
  if (!file) return kStatusInvalidHandle;
  // Disc files, and the game folder standing in for the disc, keep their
  // names, sizes and existence.
  if (file->read_only && cls != kBasic && cls != kPosition) return kStatusAccessDenied;
  switch (cls) {
    case kBasic:
      break;
    case kRename:
      // Rename returns 0 for success, so any other value is a failure to pass on before the status
      // block is written.
      if (uint32_t status = Rename(*file, buffer)) return status;
      break;
    case kDisposition:
      // Only a mark, which a later call with 0 takes back; the removal itself happens in the File
      // destructor.
      file->delete_on_close = guest::Read8(buffer) != 0;
      break;
    case kPosition:
      file->position = guest::Read64(buffer);
      break;
    case kAllocation:
    case kEndOfFile:
      Resize(*file, guest::Read64(buffer), cls == kAllocation);
      break;
    default:
      if (FirstFew(s_set_class, 8))
        logx::Write(logx::kTrace, "NtSetInformationFile: class %u", cls);
      return kStatusInvalidParameter;
  }
  WriteStatusBlock(status_block, kStatusSuccess, 0);
  return kStatusSuccess;
}

// Every volume: 16 GiB in 16 KiB units, 8 GiB free, named "FATX".
uint32_t QueryVolume(uint32_t status_block, uint32_t buffer, uint32_t length, uint32_t cls) {
  // 32 sectors of 512 bytes make a unit of 16384 bytes; 0x100000 such units are 16 GiB and 0x80000
  // are 8 GiB. Change these together, as the guest multiplies them.
  constexpr uint64_t kTotalUnits = 0x100000, kFreeUnits = 0x80000;
  constexpr uint32_t kSectorsPerUnit = 32, kBytesPerSector = 512;
  const uint32_t record = VolumeRecordSize(cls);
  if (length < record) return kStatusBufferTooSmall;
  Zero(buffer, length);
  if (record == 0) {
    if (FirstFew(s_volume_class, 8)) {
      logx::Write(logx::kTrace, "NtQueryVolumeInformationFile: class %u", cls);
    }
    return kStatusInvalidParameter;
  }
  switch (cls) {
    case 1:
      // The other 20 bytes of this record stay zero.
      guest::Write32(buffer + 8, 0x12345678);
      break;
    case 3:
      guest::Write64(buffer, kTotalUnits);
      guest::Write64(buffer + 8, kFreeUnits);
      guest::Write32(buffer + 16, kSectorsPerUnit);
      guest::Write32(buffer + 20, kBytesPerSector);
      break;
    case 5:
      guest::Write32(buffer + 4, 42);
      // The byte length of the name that follows at +12; 12 + 4 gives the 16 bytes of the record.
      guest::Write32(buffer + 8, 4);
      guest::WriteBytes(buffer + 12, "FATX", 4);
      break;
    case 7:
      guest::Write64(buffer, kTotalUnits);
      // The free count fills two fields, at +8 and +16, so both give the guest the same free
      // space.
      guest::Write64(buffer + 8, kFreeUnits);
      guest::Write64(buffer + 16, kFreeUnits);
      guest::Write32(buffer + 24, kSectorsPerUnit);
      guest::Write32(buffer + 28, kBytesPerSector);
      break;
  }
  WriteStatusBlock(status_block, kStatusSuccess, record);
  return kStatusSuccess;
}

// Looks a name up without opening it. A disc path is answered from its entry and a host path from
// the file system; a disc path without an entry, an unmapped path and an absent host file all end
// at the trace line and "name not found".
uint32_t QueryFullAttributes(uint32_t attributes, uint32_t buffer) {
  const ObjectName object = ReadObjectName(attributes);
  const ResolvedPath path = ResolvePath(object.name, object.root);
  std::error_code ec;
  if (path.on_disc && path.entry) {
    WriteNetworkOpen(buffer, DiscFacts(*path.entry));
    return kStatusSuccess;
  }
  if (!path.on_disc && !path.host.empty() && fs::exists(path.host, ec)) {
    FillNetworkInfo(buffer, path.host);
    return kStatusSuccess;
  }
  if (FirstFew(s_missing, 200)) logx::Write(logx::kTrace, "missing %s", object.name.c_str());
  return kStatusObjectNameNotFound;
}

}  // namespace

KERNEL_EXPORT(211, NtQueryInformationFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 5, QueryInformation(a[0], a[1], a[2], a[3], a[4]));
}

KERNEL_EXPORT(226, NtSetInformationFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 5, SetInformation(a[0], a[1], a[2], a[4]));
}

KERNEL_EXPORT(218, NtQueryVolumeInformationFile) {
  const Args a(ctx);
  // The handle in a[0] is not needed, as every volume gives the same answers.
  ReturnStdcall(ctx, 5, QueryVolume(a[1], a[2], a[3], a[4]));
}

KERNEL_EXPORT(210, NtQueryFullAttributesFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 2, QueryFullAttributes(a[0], a[1]));
}

}  // namespace kernel
