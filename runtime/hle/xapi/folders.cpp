/*
 * Opens or makes a folder by handing NtCreateFile records laid out on the guest stack, then reads
 * the new handle back before that stack room is released.
 */
#include "runtime/hle/xapi/folders.h"

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/object_name.h"
#include "runtime/kernel/files/file_status.h"

namespace xapi {

uint32_t OpenFolder(X86Context& ctx, const std::string& path, uint32_t disposition,
                    uint32_t& status) {
  constexpr uint32_t kListDirectory = 1;
  constexpr uint32_t kSynchronize = 0x00100000;
  constexpr uint32_t kShareReadWrite = 3;
  constexpr uint32_t kSynchronousIo = 0x20;
  // The handle takes 4 bytes at 0 and the status block 8 bytes at 4; the name's records start at
  // 16, clear of both.
  StackRecords records(ctx, 16 + kObjectNameBytes);
  const uint32_t handle_out = records.at(0), status_block = records.at(4);
  const uint32_t attributes = PutObjectName(records.at(16), path);
  status = CallKernel(ctx, ordinal::kNtCreateFile,
                      {handle_out, kListDirectory | kSynchronize, attributes, status_block, 0,
                       kFileAttributeDirectory, kShareReadWrite, disposition,
                       kernel::kFileDirectoryFile | kSynchronousIo});
  return Succeeded(status) ? guest::Read32(handle_out) : 0;
}

}  // namespace xapi
