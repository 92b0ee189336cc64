// The library's internal add-reference and release of a resource, which the
// binding replacements call around every change of a bound resource. The
// count is the one the resource header itself carries: the low 16 bits of
// its common word, below the type bits, shared with the count the game's own
// add-reference and release work on. A bound texture therefore lives as long
// as it is bound, even after the game has dropped its own reference.
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/library_internals.h"
#include "runtime/hle/d3d8/texture_standins.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kCountMask = 0xFFFF;
constexpr uint32_t kCommonWordBytes = 4;

// Over-releases are reported, but only the first few: a caller that gets
// its pairing wrong usually does so every frame.
constexpr int kReportedOverReleases = 8;
std::atomic<int> g_over_releases{0};

// A header the count can live in: not null, inside the window and on
// committed memory. A refused header (a binding hook bound it anyway, with
// no data) holds no count.
bool Counted(uint32_t resource) {
  return resource != 0 && guest::CheckRange(resource, kCommonWordBytes, "d3d: resource header") &&
         mem::IsRangeCommitted(resource, kCommonWordBytes);
}

}  // namespace

GUEST_FUNCTION(000ECFC0) {
  const uint32_t resource = kernel::Args(ctx)[0];
  if (Counted(resource)) {
    const uint32_t common = guest::Read32(resource);
    // A full count stays full rather than carrying into the type bits.
    if ((common & kCountMask) != kCountMask) guest::Write32(resource, common + 1);
  }
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_FUNCTION(000ED0C0) {
  const uint32_t resource = kernel::Args(ctx)[0];
  if (Counted(resource)) {
    const uint32_t common = guest::Read32(resource);
    if ((common & kCountMask) == 0) {
      // More releases than references: borrowing from the type bits would
      // change what the header describes, so the count stays at 0.
      if (g_over_releases.fetch_add(1) < kReportedOverReleases) {
        logx::Write(logx::kError, "d3d: release of resource %08X whose count is already 0",
                    resource);
      }
    } else {
      guest::Write32(resource, common - 1);
      if (((common - 1) & kCountMask) == 0) d3d::FreeMadeTexture(resource);
    }
  }
  kernel::ReturnStdcall(ctx, 1, 0);
}
