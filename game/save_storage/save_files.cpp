// Creating, opening and closing the save file.
#include <algorithm>

#include "game/render_device/locals.h"
#include "game/save_storage/save_keeper.h"
#include "game/save_storage/save_storage.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::save_storage;
using game::render_device::Locals;

namespace {

// Equals kFolderPathBytes, the room at kFolderPath that the system library is given for the new
// folder's path.
constexpr uint32_t kFolderPathLimit = 260;

// Opens folder + name; -1 with `too_long` set when the path does not fit.
uint32_t OpenSaveFile(X86Context& ctx, uint32_t name, uint32_t disposition, bool& too_long) {
  Locals locals(ctx, kPathBytes);
  too_long = !PutPath(locals.at(), FolderPath(), kernel::ReadCString(name, kPathBytes));
  // The flag lets callers tell this case from a failed system call, for which the last error would
  // have a meaning.
  if (too_long) return 0xFFFFFFFF;
  return System(
      ctx, system::kCreateFile,
      {locals.at(), (xapi::kGenericRead | xapi::kGenericWrite),
       (xapi::kShareRead | xapi::kShareWrite), 0, disposition, xapi::kFileAttributeArchive, 0});
}

uint32_t CreateSaveGame(X86Context& ctx) {
  return System(ctx, system::kCreateSave,
                {kRootPath, kSaveName, 1, 0, kFolderPath, kFolderPathLimit});
}

// The previous save is set aside rather than deleted, and stays until the
// new save file is complete on the disk.
int32_t Create(X86Context& ctx, uint32_t unit, uint32_t name, uint32_t record_address,
               uint32_t callback) {
  int32_t status = kOk;
  // An empty folder path means that no save is known, so there is nothing to set aside. This has
  // to precede CreateSaveGame, which is handed the same kFolderPath buffer.
  if (guest::Read8(kFolderPath) != 0 && !keeper::SetAside(FolderPath())) {
    for (uint32_t i = 0; i < record::kWords; ++i) guest::Write32(record_address + 4 * i, 0);
    CallBack(ctx, callback, unit, kSystemFailed);
    return kSystemFailed;
  }
  // When the save game cannot be made, the folders under the root are deleted and one more attempt
  // follows. The flag 0 spares the files that lie directly in the root.
  if (CreateSaveGame(ctx) == system::kCannotMake) {
    guest::Call(ctx, sub_00034080, {kRootPath, 0});
    CreateSaveGame(ctx);
  }
  bool too_long = false;
  const uint32_t handle = OpenSaveFile(ctx, name, xapi::kCreateAlways, too_long);
  if (too_long) {
    status = kSystemFailed;
  } else if (handle == 0xFFFFFFFF && System(ctx, system::kLastError, {}) == system::kFileNotFound) {
    status = kMissing;
  }
  guest::Write32(record_address + record::kUnit, unit);
  guest::Write32(record_address + record::kHandle, handle);
  const uint32_t size = System(ctx, system::kFileSize, {handle, 0});
  guest::Write32(record_address + record::kFileSize, size);
  if (size == 0xFFFFFFFF && status == kOk) status = kUnusable;
  if (status != kOk) {
    // The handle is cleared with the rest, so a later Close of this record returns kOk at once
    // instead of closing 0xFFFFFFFF.
    for (uint32_t i = 0; i < record::kWords; ++i) guest::Write32(record_address + 4 * i, 0);
    System(ctx, system::kRemoveFolder, {kFolderPath});
    keeper::PutBack();
  } else {
    // At most 107 characters are taken, so that the text and its NUL stay inside the unit's 108
    // bytes.
    const std::string text = kernel::ReadCString(name, kSaveRecordBytes - 1);
    const uint32_t save_record = kSaveRecords + kSaveRecordBytes * unit;
    guest::WriteBytes(save_record, text.c_str(), text.size() + 1);
    guest::Write32(kUnitHandles + 4 * unit, handle);
    // From here until this handle is closed, Recover leaves the set-aside save where it is, and
    // Close decides whether it can be dropped.
    keeper::NoteNewSave(handle);
  }
  CallBack(ctx, callback, unit, status);
  return status;
}

int32_t Open(X86Context& ctx, uint32_t unit, uint32_t name, uint32_t record_address) {
  // Cleared before the locate, which sets kMissingFlag again when the save file cannot be opened.
  guest::Write32(kMissingFlag, 0);
  guest::Write32(kMissingFlag2, 0);
  // The locate also runs keeper::Recover, so an interrupted write or save is undone before the
  // file is opened here.
  const int32_t located = static_cast<int32_t>(guest::Call(ctx, sub_000342F0));
  guest::Write32(record_address + record::kUnit, unit);
  if (located != kOk) return located;
  bool too_long = false;
  const uint32_t handle = OpenSaveFile(ctx, name, xapi::kOpenExisting, too_long);
  if (too_long) return kSystemFailed;
  if (handle == 0xFFFFFFFF) {
    const uint32_t error = System(ctx, system::kLastError, {});
    if (error == system::kFileNotFound || error == system::kPathNotFound) return kMissing;
    System(ctx, system::kRemoveFolder, {kFolderPath});
    return kSystemFailed;
  }
  guest::Write32(record_address + record::kHandle, handle);
  guest::Write32(record_address + record::kFileSize, System(ctx, system::kFileSize, {handle, 0}));
  return kOk;
}

int32_t Close(X86Context& ctx, uint32_t record_address) {
  const uint32_t handle = guest::Read32(record_address + record::kHandle);
  if (handle == 0) return kOk;
  // The host path is looked up while the handle is still open; once closed, the handle no longer
  // leads to the file.
  const std::filesystem::path file = keeper::HostFile(handle);
  // On failure the record keeps its handle, and the keeper is not told of a close.
  if (!System(ctx, system::kClose, {handle})) {
    System(ctx, system::kLastError, {});
    return kSystemFailed;
  }
  guest::Write32(record_address + record::kHandle, 0);
  // Without a reset before, the cluster size is asked for here.
  uint32_t cluster = guest::Read32(kClusterSize);
  if (cluster == 0) cluster = System(ctx, system::kClusterSizeOf, {kRootPath});
  keeper::NoteClosed(handle, file, cluster);
  return kOk;
}

}  // namespace

GUEST_FUNCTION(00034880) {
  ctx.eax = static_cast<uint32_t>(
      Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000345D0) {
  ctx.eax =
      static_cast<uint32_t>(Open(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00034720) {
  ctx.eax = static_cast<uint32_t>(Close(ctx, guest::Arg(ctx, 0)));
  guest::Return(ctx);
}
