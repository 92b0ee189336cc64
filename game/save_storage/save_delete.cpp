// Deleting the save file, the save game, or every folder under a path.
#include <cstring>

#include "game/render_device/locals.h"
#include "game/save_storage/save_keeper.h"
#include "game/save_storage/save_storage.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::save_storage;
using game::render_device::Locals;

namespace {

// A delete the game asks for is final: a save set aside goes with it.
int32_t Delete(X86Context& ctx, uint32_t first, uint32_t name, uint32_t callback) {
  keeper::Drop();
  // All 20 bytes are compared, the NUL included, so a name that merely begins like the save file's
  // does not match. This system call answers 0 for success, while the file calls below answer
  // nonzero.
  if (std::memcmp(guest::Host(name), guest::Host(kSaveFileName), kSaveFileNameBytes) == 0)
    return System(ctx, system::kDeleteSave, {kRootPath, kSaveName}) == 0 ? kOk : kSystemFailed;
  int32_t status = kSystemFailed;
  {
    // The block ends the life of the locals before the callback runs.
    Locals locals(ctx, kPathBytes);
    if (PutPath(locals.at(), FolderPath(), kernel::ReadCString(name, kPathBytes))) {
      System(ctx, system::kDeleteFile, {locals.at()});
      status = System(ctx, system::kRemoveFolder, {kFolderPath}) ? kOk : kSystemFailed;
    }
  }
  CallBack(ctx, callback, first, status);
  return status;
}

// Entries whose path does not fit the buffer are left where they are.
void DeleteTree(X86Context& ctx, uint32_t path_address, bool remove_all) {
  std::string folder = kernel::ReadCString(path_address, kPathBytes);
  const std::string separator = kernel::ReadCString(kSeparator, 4);
  // A path that already ends in a backslash gets no second separator.
  if (folder.empty() || folder.back() != '\\') folder += separator;
  // One block serves three uses: a path at 0, an entry's path at 256 and the find data at 512, 832
  // bytes in all.
  Locals locals(ctx, 2 * kPathBytes + system::kFindBytes);
  const uint32_t own = locals.at(0), entry_path = locals.at(kPathBytes);
  const uint32_t find = locals.at(2 * kPathBytes);
  if (!PutPath(own, folder, kernel::ReadCString(kSearchPattern, 4))) {
    logx::Write(logx::kError, "save: %s is too long to search", folder.c_str());
    return;
  }
  const std::string self = kernel::ReadCString(kSelfEntry, 4);
  const std::string parent = kernel::ReadCString(kParentEntry, 4);
  const uint32_t search = System(ctx, system::kFindFirst, {own, find});
  if (search != 0xFFFFFFFF) {
    do {
      const std::string name = kernel::ReadCString(find + system::kFindName, kPathBytes);
      const bool directory = (guest::Read32(find) & system::kDirectory) != 0;
      // Following these two entries would search this folder again without end, or climb out of
      // it.
      if (directory && (name == self || name == parent)) continue;
      // Without remove_all only the files directly in this folder stay; its subfolders are still
      // deleted with all they hold, because the nested call passes 1. A continue here jumps to the
      // loop condition, so the search still moves on to the next entry.
      if (!directory && !remove_all) continue;
      if (!PutPath(entry_path, folder, name)) {
        logx::Write(logx::kError, "save: %s%s is too long to delete", folder.c_str(), name.c_str());
        continue;
      }
      if (directory)
        guest::Call(ctx, sub_00034080, {entry_path, 1});
      else
        System(ctx, system::kDeleteFile, {entry_path});
    } while (System(ctx, system::kFindNext, {search, find}));
  }
  System(ctx, system::kClose, {search});
  if (remove_all) {
    // The buffer held the search pattern until now. This path is no longer than that one, which
    // already fit, so the result needs no check.
    PutPath(own, folder, "");
    System(ctx, system::kRemoveFolder, {own});
  }
}

}  // namespace

GUEST_FUNCTION(000343D0) {
  ctx.eax = static_cast<uint32_t>(
      Delete(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00034080) {
  DeleteTree(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1) != 0);
  guest::Return(ctx);
}
