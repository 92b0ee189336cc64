// The finishing port's result into the ranking tables: the winner's entry,
// which starts the name entry for a qualifying result, and the entered
// initials, which fill the tables of the set-up mode.
#include "game/effects/node_effects.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"

using namespace match_setup;

namespace {

constexpr uint32_t kInitials = kOptionsB + options_b::kInitials;
constexpr uint32_t kInitialLetters = 3;

int32_t Find(X86Context& ctx, uint32_t record, uint32_t kind) {
  return static_cast<int32_t>(guest::Call(ctx, sub_0005A730, {record, kind}));
}

// The result enters the table of `kind` when it qualifies there.
void EnterIfRanked(X86Context& ctx, uint32_t record, uint32_t name, uint32_t kind) {
  const int32_t place = Find(ctx, record, kind);
  if (place >= 0)
    guest::Call(ctx, sub_0005A860, {static_cast<uint32_t>(place), record, name, kind});
}

}  // namespace

// (kind) -> the place found for the finishing port's result, or -1. Without a
// port in play nothing is entered.
GUEST_FUNCTION(00040590) {
  const uint32_t kind = guest::Arg(ctx, 0);
  ctx.eax = 0xFFFFFFFFu;
  uint32_t record = PortRecord(0);
  if (StateOf(record) == kOut) record = PortRecord(1);
  if (StateOf(record) == kOut) return guest::Return(ctx);
  const int32_t place = Find(ctx, record, kind);
  if (place >= 0) {
    guest::Call(ctx, sub_00046150, {record, kind});
    ctx.eax = static_cast<uint32_t>(place);
    return guest::Return(ctx);
  }
  if (kind == 0) {
    const uint32_t name = guest::Read8(kInitials) != 0 ? kInitials : neighbour::kDefaultName;
    EnterIfRanked(ctx, record, name, 1);
  }
  ctx.eax = 0xFFFFFFFFu;
  guest::Return(ctx);
}

// (record, letters) -> 0: the initials are kept for next time and the result
// enters the tables of the set-up mode under them.
GUEST_FUNCTION(00040630) {
  const uint32_t record = guest::Arg(ctx, 0), letters = guest::Arg(ctx, 1);
  for (uint32_t i = 0; i < kInitialLetters; ++i)
    guest::Write8(kInitials + i, guest::Read8(letters + i));
  switch (Word(kMode)) {
    case 2:
      EnterIfRanked(ctx, record, kInitials, 0);
      EnterIfRanked(ctx, record, kInitials, 1);
      break;
    case 5:
      EnterIfRanked(ctx, record, kInitials, 2);
      break;
    case 6:
      EnterIfRanked(ctx, record, kInitials, 3);
      break;
    default:
      break;
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
