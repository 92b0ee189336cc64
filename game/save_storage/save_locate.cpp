// Finding the save game: the reset of the storage and the locate.
#include "game/render_device/locals.h"
#include "game/save_storage/save_keeper.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::save_storage;
using game::render_device::Locals;

namespace {

// Step one of both: the first save game under the root gives the folder
// path, or the path becomes empty. Before looking, whatever an unfinished
// save left is undone.
bool FindSaveFolder(X86Context& ctx) {
  keeper::Recover();
  Locals locals(ctx, system::kSaveFindBytes);
  const uint32_t find = locals.at();
  guest::Fill(find, 0, system::kSaveFindBytes);
  const uint32_t search = System(ctx, system::kFindFirstSave, {kRootPath, find});
  if (search == 0xFFFFFFFF) {
    guest::Write8(kFolderPath, 0);
    return false;
  }
  const std::string path =
      kernel::ReadCString(find + system::kSaveFindFolder, kFolderPathBytes - 1);
  guest::WriteBytes(kFolderPath, path.c_str(), path.size() + 1);
  System(ctx, system::kFindSaveClose, {search});
  return true;
}

}  // namespace

GUEST_FUNCTION(00034350) {
  FindSaveFolder(ctx);
  guest::Write32(kClusterSize, System(ctx, system::kClusterSizeOf, {kRootPath}));
  guest::Write32(kUnitHandles, 0xFFFFFFFF);
  guest::Write32(kUnitHandles + 4, 0xFFFFFFFF);
  guest::Fill(kSaveRecords, 0, 2 * kSaveRecordBytes);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000342F0) {
  if (!FindSaveFolder(ctx))
    ctx.eax = static_cast<uint32_t>(kMissing);
  else
    ctx.eax = guest::Call(ctx, sub_00034270) == 1 ? 0 : static_cast<uint32_t>(kUnusable);
  guest::Return(ctx);
}

GUEST_FUNCTION(00034270) {
  uint32_t handle = 0xFFFFFFFF;
  {
    Locals locals(ctx, kPathBytes);
    if (PutPath(locals.at(), FolderPath(),
                kernel::ReadCString(kSaveFileName, kSaveFileNameBytes - 1)))
      handle = System(ctx, system::kCreateFile, {locals.at(), 0xC0000000, 3, 0, 3, 0x20, 0});
  }
  if (handle == 0xFFFFFFFF) {
    guest::Write32(kMissingFlag, 1);
    ctx.eax = 0;
  } else {
    System(ctx, system::kClose, {handle});
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
