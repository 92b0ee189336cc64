// The duplicate-pick check: shows a side's refusal indicator and sets its
// refusal flag while the entry under its cursor is already taken. In
// single-pick mode a confirmed side forbids the other side its entry with the
// same toggle; in multi-pick mode a side may not take an entry it already
// holds (any toggle) or one any port holds with the same toggle.
//
// eax = RingMenuView, ecx = RingMenuState, [esp+4] = the port whose
// participation word chooses the mode. A side without a port is left alone.
#include "game/ring_menu/items.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace ring_menu;

namespace {

struct Side {
  int32_t port;
  uint32_t code, toggle, refusal_item, refused_flag;
};

// Single-pick mode: refused when the two sides stand on the same entry with
// the same toggle while the other side has confirmed.
void CheckAgainstOther(uint32_t view_record, const Side& side, bool same) {
  uint32_t flags = guest::Read32(view_record + view::kLayout);
  Hide(side.refusal_item);
  flags &= ~side.refused_flag;
  if (same) {
    Show(side.refusal_item);
    flags |= side.refused_flag;
  }
  guest::Write32(view_record + view::kLayout, flags);
}

void CheckAgainstPicks(uint32_t state_record, uint32_t view_record, const Side& side) {
  uint32_t flags = guest::Read32(view_record + view::kLayout);
  Hide(side.refusal_item);
  flags &= ~side.refused_flag;
  const int32_t ports = match_setup::PortCount();
  for (int32_t q = 0; q < ports; ++q) {
    const uint32_t uq = static_cast<uint32_t>(q);
    if (guest::Read32(PortWord(state_record, state::kParticipation, uq)) == 0) continue;
    const int32_t count = Int(PortWord(state_record, state::kPickCount, uq));
    for (int32_t n = 0; n < count && n < static_cast<int32_t>(state::kPicksPerPort); ++n) {
      const uint32_t at = state::kPickRow * uq + 4 * static_cast<uint32_t>(n);
      const int32_t index = Int(state_record + state::kPickEntries + at);
      if (EntryCode(state_record, index) != side.code) continue;
      if (q == side.port || guest::Read32(state_record + state::kPickToggles + at) == side.toggle) {
        Show(side.refusal_item);
        flags |= side.refused_flag;
      }
    }
  }
  guest::Write32(view_record + view::kLayout, flags);
}

Side SideOf(uint32_t state_record, uint32_t view_record, uint32_t s) {
  Side side{Int(view_record + view::kSidePort + 4 * s), 0, 0,
            guest::Read32(view_record + view::kRefusal + 4 * s),
            s == 0 ? layout::kRefused0 : layout::kRefused1};
  if (side.port >= 0) {
    const uint32_t p = static_cast<uint32_t>(side.port);
    side.code = EntryCode(state_record, Int(PortWord(state_record, state::kCursor, p)));
    side.toggle = guest::Read32(PortWord(state_record, state::kToggle, p));
  }
  return side;
}

}  // namespace

GUEST_FUNCTION(0005E730) {
  const uint32_t view_record = ctx.eax, state_record = ctx.ecx;
  const uint32_t p = guest::Arg(ctx, 0);
  const Side a = SideOf(state_record, view_record, 0);
  const Side b = SideOf(state_record, view_record, 1);
  const bool both = a.port >= 0 && b.port >= 0;
  const bool same = both && a.code == b.code && a.toggle == b.toggle;
  // A port outside 0..3 (a side without one) reads as single-pick mode.
  const uint32_t f =
      p < kPorts ? guest::Read32(PortWord(state_record, state::kParticipation, p)) : 0;
  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  if ((f & take_part::kMulti) == 0) {
    if ((flags & layout::kConfirmed1) != 0 && both) CheckAgainstOther(view_record, a, same);
    if ((flags & layout::kConfirmed0) != 0 && both) CheckAgainstOther(view_record, b, same);
  } else {
    if ((flags & layout::kConfirmed0) == 0 && a.port >= 0)
      CheckAgainstPicks(state_record, view_record, a);
    if ((flags & layout::kConfirmed1) == 0 && b.port >= 0)
      CheckAgainstPicks(state_record, view_record, b);
  }
  guest::Return(ctx);
}
