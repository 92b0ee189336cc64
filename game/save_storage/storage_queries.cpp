// Space in clusters of the save volume, the per-unit save records and the
// two relays of the slot manager.
#include "game/render_device/locals.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_storage;
using game::render_device::Locals;

namespace {

// The volume's bytes (free to the caller, total) and the recorded cluster
// size; false when either is unknown, so that no query divides by zero.
bool Space(X86Context& ctx, uint64_t& available, uint64_t& total, uint32_t& cluster) {
  cluster = guest::Read32(kClusterSize);
  // The storage reset records the cluster size; while it is still 0, the two queries built on this
  // fail with kSystemFailed.
  if (cluster == 0) return false;
  Locals locals(ctx, 32);
  const uint32_t out = locals.at();
  // Three 64-bit results, at 0, 8 and 16. The third is requested but not used.
  guest::Fill(out, 0, 24);
  if (!System(ctx, system::kFreeSpace, {kRootPath, out, out + 8, out + 16})) return false;
  available = guest::Read64(out);
  total = guest::Read64(out + 8);
  return true;
}

// Gives the signed status the unsigned type of eax without changing its bits.
uint32_t Status(int32_t status) {
  return static_cast<uint32_t>(status);
}

}  // namespace

GUEST_FUNCTION(000344A0) {
  const uint32_t free_out = guest::Arg(ctx, 1), flag_out = guest::Arg(ctx, 2);
  uint64_t available = 0, total = 0;
  uint32_t cluster = 0;
  int32_t status = kSystemFailed;
  if (Space(ctx, available, total, cluster)) {
    // Free clusters are the total less the used ones, each division rounding down, so a partly
    // used cluster counts as free. With 40 bytes in total, 5 available and clusters of 4, this
    // gives 10 - 8 = 2, where 5 / 4 would give 1. When Space fails, neither output is written.
    guest::Write32(free_out, static_cast<uint32_t>(total / cluster) -
                                 static_cast<uint32_t>((total - available) / cluster));
    guest::Write32(flag_out, 1);
    status = kOk;
  }
  ctx.eax = Status(status);
  guest::Return(ctx);
}

GUEST_FUNCTION(00034540) {
  const uint32_t total_out = guest::Arg(ctx, 1);
  uint64_t available = 0, total = 0;
  uint32_t cluster = 0;
  int32_t status = kSystemFailed;
  if (Space(ctx, available, total, cluster)) {
    guest::Write32(total_out, static_cast<uint32_t>(total / cluster));
    status = kOk;
  }
  ctx.eax = Status(status);
  guest::Return(ctx);
}

GUEST_FUNCTION(00034590) {
  const uint32_t size_out = guest::Arg(ctx, 1);
  // Asks the system library instead of reading kClusterSize, so it does not depend on an earlier
  // reset; the recorded value is left as it is.
  guest::Write32(size_out, System(ctx, system::kClusterSizeOf, {kRootPath}));
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000345B0) {
  const uint32_t unit = guest::Arg(ctx, 0), destination = guest::Arg(ctx, 2);
  // The unit must be 0 or 1, since kSaveRecords has room for two records. All 108 bytes are copied
  // out.
  guest::WriteBytes(destination, guest::Host(kSaveRecords + kSaveRecordBytes * unit),
                    kSaveRecordBytes);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000346C0) {
  const uint32_t unit = guest::Arg(ctx, 0), source = guest::Arg(ctx, 2);
  const uint32_t callback = guest::Arg(ctx, 3);
  const uint32_t record = kSaveRecords + kSaveRecordBytes * unit;
  // Only byte 46 and bytes 48 to 59 are taken from the source. The rest of the record stays,
  // including the start of the file name that Create stored at offset 0.
  guest::Write8(record + 46, guest::Read8(source + 46));
  guest::Write32(record + 48, guest::Read32(source + 48));
  guest::Write16(record + 52, guest::Read16(source + 52));
  guest::Write16(record + 54, guest::Read16(source + 54));
  guest::Write32(record + 56, guest::Read32(source + 56));
  CallBack(ctx, callback, unit, kOk);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00034480) {
  // Does no work of its own: the callback has already received kOk by the time this returns.
  CallBack(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 0), kOk);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00034530) {
  guest::Write16(guest::Arg(ctx, 1), 0);
  ctx.eax = 0;
  guest::Return(ctx);
}
