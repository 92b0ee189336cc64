// Reading and writing the save file.
#include "game/render_device/locals.h"
#include "game/save_storage/save_keeper.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_storage;
using game::render_device::Locals;

namespace {

// A readable save file is exactly one cluster long. The end of the read is
// taken in 64 bits, so no count and offset can wrap past the check.
int32_t Read(X86Context& ctx, uint32_t record_address, uint32_t buffer, uint32_t count,
             uint32_t offset, uint32_t callback) {
  const uint32_t handle = guest::Read32(record_address + record::kHandle);
  const uint32_t size = System(ctx, system::kFileSize, {handle, 0});
  if (size < uint64_t{count} + offset || size != guest::Read32(kClusterSize)) return kUnusable;
  const uint32_t position = System(ctx, system::kSeek, {handle, offset, 0, 0});
  System(ctx, system::kLastError, {});
  if (position != offset) return kSystemFailed;
  int32_t status = kSystemFailed;
  {
    Locals locals(ctx, 16);
    const uint32_t done = locals.at();
    guest::Write32(done, 0);
    if (System(ctx, system::kRead, {handle, buffer, count, done, 0}) &&
        guest::Read32(done) == count)
      status = kOk;
    else
      System(ctx, system::kLastError, {});
  }
  CallBack(ctx, callback, 1, status);
  return status;
}

// The file is whole before or after: its bytes are recorded first and put
// back when the write fails or cannot be made to reach the disk, and success
// is reported only once it has.
int32_t Write(X86Context& ctx, uint32_t record_address, uint32_t buffer, uint32_t count,
              uint32_t buffer_offset, uint32_t callback) {
  const uint32_t handle = guest::Read32(record_address + record::kHandle);
  System(ctx, system::kFlush, {handle});
  int32_t status = kSystemFailed;
  if (keeper::BeginWrite(handle)) {
    Locals locals(ctx, 16);
    const uint32_t done = locals.at();
    guest::Write32(done, 0);
    if (System(ctx, system::kWrite, {handle, buffer + buffer_offset, count, done, 0}) &&
        guest::Read32(done) == count)
      status = kOk;
    else
      System(ctx, system::kLastError, {});
    System(ctx, system::kFlush, {handle});
    if (!keeper::EndWrite(handle, status == kOk)) status = kSystemFailed;
  }
  CallBack(ctx, callback, 1, status);
  return status;
}

}  // namespace

GUEST_FUNCTION(00034750) {
  ctx.eax = static_cast<uint32_t>(Read(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                                       guest::Arg(ctx, 2), guest::Arg(ctx, 3), guest::Arg(ctx, 4)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00034810) {
  ctx.eax =
      static_cast<uint32_t>(Write(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                                  guest::Arg(ctx, 3), guest::Arg(ctx, 4)));
  guest::Return(ctx);
}
