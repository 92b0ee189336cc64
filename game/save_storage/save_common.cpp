// What the save operations share: system calls, paths and callbacks.
#include <algorithm>

#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace game::save_storage {

uint32_t System(X86Context& ctx, uint32_t address, std::initializer_list<uint32_t> args) {
  return guest::CallAddress(ctx, address, args, {}, guest::Convention::kStdcall);
}

std::string FolderPath() {
  return kernel::ReadCString(kFolderPath, kFolderPathBytes - 1);
}

bool PutPath(uint32_t buffer, const std::string& a, const std::string& b) {
  // The sum counts the closing NUL, so with kPathBytes at 256 a joined path of 255 characters fits
  // and one of 256 does not. On false the guest buffer is left untouched.
  if (a.size() + b.size() + 1 > kPathBytes) return false;
  const std::string path = a + b;
  guest::WriteBytes(buffer, path.c_str(), path.size() + 1);
  return true;
}

void CallBack(X86Context& ctx, uint32_t callback, uint32_t first, int32_t status) {
  // The status is passed as its 32-bit pattern, so -128 reaches the callback as 0xFFFFFF80.
  if (callback) guest::CallAddress(ctx, callback, {first, static_cast<uint32_t>(status)});
}

}  // namespace game::save_storage
