// Destruction of an EntryRecord and its two release hooks.
#include "game/entries/links.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

// EntryDestroy(entry). The entry whose handler the walk is running is only
// marked; the walk destroys it when the handler has returned.
GUEST_FUNCTION(00028000) {
  const Entry e{guest::Arg(ctx, 0)};
  if ((Requests() & kServing) == 0 && e.at == guest::Read32(kRunningEntry)) {
    Requests() |= kDestroyEntry;
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_00028530, {e.at});
  guest::Call(ctx, sub_00027D10, {e.at});
  guest::Call(ctx, sub_00028460, {e.at});
  if (e.layer() != kNone) guest::Call(ctx, sub_00027870, {e.at});
  Remove(kPrimary, e.at);
  guest::Call(ctx, sub_0001C500, {kEntryPool, e.at});
  guest::Return(ctx);
}

// (entry): the cleanup handler, once.
GUEST_FUNCTION(00028530) {
  const Entry e{guest::Arg(ctx, 0)};
  if (e.cleanup_flag() != kNone) {
    guest::CallAddress(ctx, e.cleanup_handler(), {e.cleanup_argument()});
    e.cleanup_flag() = kNone;
    e.cleanup_argument() = 0;
  }
  guest::Return(ctx);
}

// (entry): the tagged release callback, once.
GUEST_FUNCTION(00027D10) {
  const Entry e{guest::Arg(ctx, 0)};
  if (e.release_tag() != kNone) {
    const uint32_t callback = guest::Read32(guest::Read32(kReleaseTable) + 4 * e.release_tag());
    guest::CallAddress(ctx, callback, {e.release_value()});
    e.release_tag() = kNone;
    e.release_value() = 0;
  }
  guest::Return(ctx);
}
