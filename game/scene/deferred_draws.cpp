// The queue of deferred node draws: its pool, the stable merge sort by view
// depth the flush asks for, and the reset that returns every record.
#include "game/pools/fixed_pool.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_draw.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::draw;

namespace {

float Key(uint32_t element) {
  return guest::ReadF32(element + kDepth);
}

// Sorts the first `count` elements from `head` by ascending key; equal keys
// keep their order. The sorted list ends with a 0 link.
uint32_t Sort(uint32_t head, uint32_t count, uint32_t link) {
  if (count < 2) {
    if (head != 0) guest::Write32(head + link, 0);
    return head;
  }
  const uint32_t half = count / 2;
  uint32_t second = head;
  for (uint32_t i = 0; i < half; ++i) second = guest::Read32(second + link);
  uint32_t a = Sort(head, half, link);
  uint32_t b = Sort(second, count - half, link);
  uint32_t result = 0;
  uint32_t tail = 0;
  while (a != 0 || b != 0) {
    uint32_t next;
    if (a != 0 && (b == 0 || !(Key(b) < Key(a)))) {
      next = a;
      a = guest::Read32(a + link);
    } else {
      next = b;
      b = guest::Read32(b + link);
    }
    if (tail == 0) {
      result = next;
    } else {
      guest::Write32(tail + link, next);
    }
    tail = next;
  }
  guest::Write32(tail + link, 0);
  return result;
}

}  // namespace

GUEST_FUNCTION(000149B0) {
  ctx.eax = Sort(guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(00014AB0) {
  for (uint32_t r = guest::Read32(kAllHead); r != 0;) {
    const uint32_t next = guest::Read32(r + kRecordNextAll);
    if (const uint32_t view = guest::Read32(r + kRecordView))
      guest::Call(ctx, sub_0001C230, {view});
    guest::Call(ctx, sub_0001C500, {kDeferredPool, r});
    r = next;
  }
  for (const uint32_t word : {kAllHead, kPass4Head, kPass4Count, kPass2Head, kPass2Count}) {
    guest::Write32(word, 0);
  }
  guest::Write32(kTails, kAllHead);
  guest::Write32(kTails + 4, kPass4Head);
  guest::Write32(kTails + 8, kPass2Head);
  guest::Return(ctx);
}

GUEST_FUNCTION(000147F0) {
  ctx.eax = guest::Call(ctx, sub_0001C520, {kDeferredPool, kRecordSize, 4});
  guest::Return(ctx);
}
