// The overlay batch: producers kept in priority order, one entry per key.
#include <atomic>

#include "game/heap/engine_heap.h"
#include "game/lights/lights.h"
#include "game/primitives/primitives.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::primitives;

namespace {

std::atomic<uint32_t> s_out_of_memory{0};

uint32_t EntryOf(uint32_t node) {
  return guest::Read32(node + 4);
}

// The node holding the key's entry, else the new one: the head when it went
// first, else the node it follows. 0 when nothing could be allocated (the
// list is left as it was).
uint32_t Add(X86Context& ctx, uint32_t key, int32_t priority) {
  uint32_t after = 0;
  for (uint32_t n = guest::Read32(kBatchHead); n != 0; n = guest::Read32(n)) {
    const uint32_t e = EntryOf(n);
    if (guest::Read32(e + kEntryKey) == key) return n;
    if (static_cast<int32_t>(guest::Read32(e + kEntryPriority)) <= priority) after = n;
  }
  const uint32_t entry = guest::Call(ctx, sub_0001A7F0, {kEntryBytes});
  if (entry == 0) {
    if (logx::FirstFew(s_out_of_memory, 1)) {
      logx::Write(logx::kError, "overlay batch: no memory for a producer; it is left out");
    }
    return 0;
  }
  guest::Write32(entry + kEntryKey, key);
  guest::Write32(entry + kEntryPriority, static_cast<uint32_t>(priority));
  if (after != 0) return guest::Call(ctx, sub_000190F0, {after, entry});
  const uint32_t node = guest::Call(ctx, sub_00019130, {guest::Read32(kBatchHead), entry});
  if (node == 0) {
    guest::Call(ctx, sub_0001A7D0, {entry});
    return 0;
  }
  guest::Write32(kBatchHead, node);
  return node;
}

}  // namespace

// (key, priority) -> node
GUEST_FUNCTION(00028930) {
  ctx.eax = Add(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// (key) -> node
GUEST_FUNCTION(000289A0) {
  ctx.eax = guest::Call(ctx, sub_00028930, {guest::Arg(ctx, 0), kDefaultPriority});
  guest::Return(ctx);
}

// (key): the first entry with the key goes.
GUEST_FUNCTION(000289C0) {
  const uint32_t key = guest::Arg(ctx, 0);
  for (uint32_t link = kBatchHead; guest::Read32(link) != 0; link = guest::Read32(link)) {
    const uint32_t node = guest::Read32(link);
    const uint32_t entry = EntryOf(node);
    if (guest::Read32(entry + kEntryKey) != key) continue;
    guest::Call(ctx, sub_0001A7D0, {entry});
    guest::Write32(link, guest::Call(ctx, sub_00019160, {node}));
    break;
  }
  guest::Return(ctx);
}

// -> ax: the next serial number, never below 256; eax's upper half kept.
GUEST_FUNCTION(000295F0) {
  uint16_t v = static_cast<uint16_t>(guest::Read16(kSerial) + 1);
  if (v < 256) v = 256;
  guest::Write16(kSerial, v);
  ctx.eax = (ctx.eax & 0xFFFF0000u) | v;
  guest::Return(ctx);
}
