// The global light list: LinkNodes whose values are the lights that take
// part in lighting, in ascending order of their order keys. Each entry holds
// one reference of its light.
#include "game/classes/release.h"
#include "game/lights/lights.h"
#include "runtime/cpu/guest_call.h"

using namespace game::lights;

namespace {

// The address of the link word that points at the node holding `light`
// (the head word or a node's next word), or 0.
uint32_t FindLink(uint32_t light) {
  for (uint32_t link = kListHead; guest::Read32(link) != 0; link = guest::Read32(link)) {
    if (guest::Read32(guest::Read32(link) + 4) == light) return link;
  }
  return 0;
}

void ForEachInChain(X86Context& ctx, uint32_t chain, X86Function fn) {
  for (uint32_t l = chain; l != 0;) {
    const uint32_t next = guest::Read32(l + kNext);
    guest::Call(ctx, fn, {l});
    l = next;
  }
}

}  // namespace

GUEST_FUNCTION(0001A6F0) {
  const uint32_t light = guest::Arg(ctx, 0);
  if (light == 0) return guest::Return(ctx);
  if (FindLink(light) != 0) guest::Call(ctx, sub_0001A270, {light});
  const uint8_t key = guest::Read8(light + kOrderKey);
  uint32_t link = kListHead;
  for (uint32_t node; (node = guest::Read32(link)) != 0; link = node) {
    const uint32_t other = guest::Read32(node + 4);
    if (other != 0 && guest::Read8(other + kOrderKey) > key) break;
  }
  const uint32_t node = guest::Call(ctx, sub_00019130, {guest::Read32(link), light});
  if (node != 0) {
    guest::Write32(link, node);
    guest::Write16(light + kRefs, guest::Read16(light + kRefs) + 1);
  }
  guest::Return(ctx);
}

// (light): its table slots are cleared but the count stays; the list's
// reference goes.
GUEST_FUNCTION(0001A270) {
  const uint32_t light = guest::Arg(ctx, 0);
  const uint32_t link = FindLink(light);
  if (link == 0) return guest::Return(ctx);
  for (uint32_t i = 0; i < kTableSlots; ++i) {
    if (guest::Read32(TableSlot(i)) == light) guest::Write32(TableSlot(i), 0);
  }
  guest::Write32(link, guest::Call(ctx, sub_00019160, {guest::Read32(link)}));
  game::classes::ReleaseHolder(ctx, light);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A300) {
  const uint32_t chain = guest::Arg(ctx, 0);
  if (chain != 0) {
    ForEachInChain(ctx, chain, sub_0001A270);
    return guest::Return(ctx);
  }
  for (uint32_t i = 0; i < kTableSlots; ++i) guest::Write32(TableSlot(i), 0);
  guest::Write32(kCount, 0);
  for (uint32_t node; (node = guest::Read32(kListHead)) != 0;) {
    game::classes::ReleaseHolder(ctx, guest::Read32(node + 4));
    guest::Write32(kListHead, guest::Call(ctx, sub_00019160, {node}));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A3C0) {
  for (uint32_t l = guest::Arg(ctx, 0); l != 0;) {
    const uint32_t next = guest::Read32(l + kNext);
    guest::Call(ctx, sub_0001A270, {l});
    game::classes::ReleaseHolder(ctx, l);
    l = next;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A760) {
  ForEachInChain(ctx, guest::Arg(ctx, 0), sub_0001A6F0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A790) {
  const uint32_t light = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0001A300, {0});
  guest::Call(ctx, sub_0001A6F0, {light});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A7A0) {
  const uint32_t chain = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0001A300, {0});
  ForEachInChain(ctx, chain, sub_0001A6F0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A390) {
  const uint32_t type = guest::Arg(ctx, 0) & kTypeMask;
  ctx.eax = 0;
  for (uint32_t node = guest::Read32(kListHead); node != 0; node = guest::Read32(node)) {
    const uint32_t light = guest::Read32(node + 4);
    if (light != 0 && (guest::Read16(light + kFlags) & kTypeMask) == type) {
      ctx.eax = light;
      break;
    }
  }
  guest::Return(ctx);
}
