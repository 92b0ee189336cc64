// GameHeap statistics: the largest safe request and the block counts.
#include <algorithm>

#include "game/heap/game_heap.h"
#include "game/match_setup/neighbours.h"
#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

using namespace game::heap;

namespace {

// A request of the result always fits: rounding adds at most 31 bytes and the
// header 32.
uint32_t LargestFree(uint32_t heap) {
  const uint32_t sentinel = Sentinel(heap);
  uint32_t largest = 0;
  for (uint32_t at = Block{sentinel}.next(); at != sentinel; at = Block{at}.next()) {
    Block b{at};
    if (b.used() == 0 && b.size() >= 64) largest = std::max<uint32_t>(largest, b.size() - 64);
  }
  return largest;
}

// Counts the blocks whose used word is `state` in one walk round the list,
// the sentinel included. Any other used word means the heap is corrupt, and
// nothing the game does next can be trusted.
uint32_t Count(X86Context& ctx, uint32_t heap, uint32_t state) {
  const uint32_t sentinel = Sentinel(heap);
  uint32_t count = 0;
  uint32_t at = sentinel;
  do {
    const uint32_t used = Block{at}.used();
    if (used > 1) {
      logx::Write(logx::kError, "game heap %08X: block %08X has the used word %08X", heap, at,
                  used);
      x86_trap(ctx, guest::Read32(ctx.esp), "game heap corrupt");
    }
    if (used == state) ++count;
    at = Block{at}.next();
  } while (at != sentinel);
  return count;
}

}  // namespace

GUEST_FUNCTION(0007A140) {
  ctx.eax = LargestFree(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0007A170) {
  ctx.eax = LargestFree(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0007A1D0) {
  ctx.eax = Count(ctx, guest::Arg(ctx, 0), 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007A200) {
  ctx.eax = Count(ctx, guest::Arg(ctx, 0), 1);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007A250) {
  const uint32_t pointer = guest::Arg(ctx, 0);
  ctx.eax = pointer == 0 ? 0 : Block{pointer - kHeaderSize}.size() - kHeaderSize;
  guest::Return(ctx);
}

// (pointer, value): hands (value, pointer, usable size) to a diagnostic
// routine that answers 0; nothing else happens.
GUEST_FUNCTION(0007A230) {
  const uint32_t pointer = guest::Arg(ctx, 0);
  const uint32_t value = guest::Arg(ctx, 1);
  if (pointer != 0) {
    const uint32_t usable = Block{pointer - kHeaderSize}.size() - kHeaderSize;
    guest::Call(ctx, sub_0005A940, {value, pointer, usable});
  }
  guest::Return(ctx);
}
