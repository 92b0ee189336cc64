// Queries on the ActorTable: the other actors of a match, counted in port
// order, and the opponent link.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Read32;

bool Present(uint32_t entry) {
  return entry != 0 && (guest::Read8(entry) & 1) != 0;
}

// The n-th present entry other than `actor` (n of 1 or less: the first)
// that `accept` takes, or 0.
template <typename Accept>
uint32_t NthOther(uint32_t actor, int32_t n, Accept accept) {
  int32_t count = 0;
  for (uint32_t port = 0; port < kPorts; ++port) {
    const uint32_t entry = Read32(kActorTable + 4 * port);
    if (entry == actor || !Present(entry) || !accept(entry)) continue;
    if (++count >= n) return entry;
  }
  return 0;
}

}  // namespace

GUEST_FUNCTION(0005A540) {
  ctx.eax = NthOther(Arg(ctx, 0), static_cast<int32_t>(Arg(ctx, 1)), [](uint32_t) { return true; });
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A590) {
  const uint32_t actor = Arg(ctx, 0);
  ctx.eax = NthOther(actor, static_cast<int32_t>(Arg(ctx, 1)),
                     [actor](uint32_t e) { return Read32(e + kActorOpponent) == actor; });
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A5E0) {
  const uint32_t actor = Arg(ctx, 0), opponent = Arg(ctx, 1);
  guest::Write32(actor + kActorOpponent, opponent);
  guest::Write32(actor + kActorOpponentLink,
                 opponent != 0 ? Read32(opponent + kActorModelLink) : 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A600) {
  uint32_t count = 0;
  for (uint32_t port = 0; port < kPorts; ++port) count += Present(Read32(kActorTable + 4 * port));
  ctx.eax = count;
  guest::Return(ctx);
}
