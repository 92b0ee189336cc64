// The particle store: a pool of 152-byte records, sixteen singly linked
// lists, the runner that steps every particle once a frame, and the per-list
// ordering for drawing (class one, flag 0x8, first; each class by its sub-key,
// stable, rebuilt only when the list changed).
#include "game/effects/effect_particle.h"
#include "game/heap/engine_heap.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

using namespace game::effects;
namespace pf = game::effects::particle;

namespace {

// A cleared record from the engine heap, or 0.
uint32_t NewRecord(X86Context& ctx) {
  const uint32_t p = guest::Call(ctx, sub_0001A7F0, {pf::kSize});
  if (p != 0) guest::Fill(p, 0, pf::kSize);
  return p;
}

void MarkDirty(uint32_t list) {
  guest::Write32(kParticleOrderDirty + 4 * list, 1);
}

// Sorts by class, then sub-key, in four bits. The final XOR flips the class bit so that class one
// takes keys 0 to 7 and the others 8 to 15: sub-key 3 gives 3 in class one and 11 outside it.
uint32_t DrawKey(uint32_t flags) {
  return ((flags & pf::kDrawClassOne) | ((flags >> pf::kSubKeyShift) & 7)) ^ 8;
}

}  // namespace

// Builds the free list with n records, or fewer when the heap runs out; 00032450 adds more on
// demand. The heads are overwritten, not walked, so records still held must go through 000323D0
// first.
GUEST_FUNCTION(00032360) {
  const uint32_t n = guest::Arg(ctx, 0);
  guest::Fill(kParticleSplitHeads, 0, 4 * kParticleListCount);
  guest::Fill(kParticleOrderDirty, 0, 4 * kParticleListCount);
  guest::Fill(kParticleLists, 0, 4 * kParticleListCount);
  guest::Write32(kParticleFreeList, 0);
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    const uint32_t p = NewRecord(ctx);
    if (p == 0) break;
    guest::Write32(p + pf::kNext, guest::Read32(kParticleFreeList));
    guest::Write32(kParticleFreeList, p);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000323D0) {
  for (uint32_t p = guest::Read32(kParticleFreeList); p != 0;) {
    const uint32_t next = guest::Read32(p + pf::kNext);
    guest::Call(ctx, sub_0001A7D0, {p});
    p = next;
  }
  guest::Write32(kParticleFreeList, 0);
  for (uint32_t list = 0; list < kParticleListCount; ++list) {
    for (uint32_t p = guest::Read32(ListHead(list)); p != 0;) {
      const uint32_t next = guest::Read32(p + pf::kNext);
      guest::Call(ctx, sub_0001A7D0, {p});
      p = next;
    }
    guest::Write32(ListHead(list), 0);
    guest::Write32(kParticleOrderDirty + 4 * list, 0);
    guest::Write32(kParticleSplitHeads + 4 * list, 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00032440) {
  ctx.eax = guest::Read32(ListHead(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// Links a record after pred, or at the head of the list when pred is 0, and returns it, or 0 with
// the counts untouched when the heap has none. A recycled record keeps its old contents apart from
// kNext. The caller has to see that kList is right, because 000324F0 finds the list by it.
GUEST_FUNCTION(00032450) {
  const uint32_t pred = guest::Arg(ctx, 0), list = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (guest::Read32(kParticleFreeList) == 0) {
    const uint32_t p = NewRecord(ctx);
    if (p == 0) return guest::Return(ctx);
    guest::Write32(kParticleFreeList, p);
  }
  const uint16_t live = static_cast<uint16_t>(guest::Read16(kParticleLiveCount) + 1);
  guest::Write16(kParticleLiveCount, live);
  if (live > guest::Read16(kParticleHighWater)) guest::Write16(kParticleHighWater, live);
  const uint32_t p = guest::Read32(kParticleFreeList);
  guest::Write32(kParticleFreeList, guest::Read32(p + pf::kNext));
  // The address of the word that will point to the new record, so that the head and the middle of
  // a list need no separate code.
  const uint32_t link = pred != 0 ? pred + pf::kNext : ListHead(list);
  guest::Write32(p + pf::kNext, guest::Read32(link));
  guest::Write32(link, p);
  MarkDirty(list);
  ctx.eax = p;
  guest::Return(ctx);
}

GUEST_FUNCTION(000324F0) {
  const uint32_t p = guest::Arg(ctx, 0), pred = guest::Arg(ctx, 1);
  const uint32_t list = guest::Read8(p + pf::kList);
  MarkDirty(list);
  // This must come before kNext is reused for the free list, or the rest of the list would be
  // lost. pred has to be the record's real predecessor, as nothing here searches for it.
  guest::Write32(pred != 0 ? pred + pf::kNext : ListHead(list), guest::Read32(p + pf::kNext));
  guest::Write32(p + pf::kNext, guest::Read32(kParticleFreeList));
  guest::Write32(kParticleFreeList, p);
  guest::Write16(kParticleLiveCount, static_cast<uint16_t>(guest::Read16(kParticleLiveCount) - 1));
  guest::Return(ctx);
}

// The step may unlink the record it steps and link children right after it;
// `next` (read before the step) is never removed, so the runner finds its
// place again from the record the step returns.
GUEST_FUNCTION(000322F0) {
  const uint32_t mask = guest::Arg(ctx, 0);
  for (uint32_t list = 0; list < kParticleListCount; ++list) {
    // The upper half of the mask names the lists to skip: 0x00050000 leaves out lists 0 and 2.
    if (mask & (0x10000u << list)) continue;
    uint32_t pred = 0;
    for (uint32_t cur = guest::Read32(ListHead(list)); cur != 0;) {
      const uint32_t next = guest::Read32(cur + pf::kNext);
      uint32_t r = guest::Call(ctx, sub_00030360, {cur, pred});
      if (next == 0) break;
      // The record is still linked with nothing new behind it, so it is the predecessor of the
      // next one. If it died without children, r equals next and pred stays as it was.
      if (guest::Read32(cur + pf::kNext) == next) {
        pred = cur;
      } else if (r != next) {
        // Children sit between the old place and next. If A, followed by B, links C, the list is
        // A, C, B and the step returns C; the walk leaves pred on C and goes on with B. C itself
        // waits for the next frame.
        do {
          pred = r;
          r = guest::Read32(r + pf::kNext);
        } while (r != next);
      }
      cur = next;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00032540) {
  const uint32_t list = guest::Arg(ctx, 0), first1 = guest::Arg(ctx, 1),
                 first2 = guest::Arg(ctx, 2);
  const uint32_t head_word = ListHead(list), split = kParticleSplitHeads + 4 * list;
  const uint32_t dirty = kParticleOrderDirty + 4 * list;
  // On an unchanged list the class one records, if there are any, come first, so the head's flag
  // tells whether that part is empty; the start of the other part was saved by the last rebuild.
  if (guest::Read32(dirty) == 0) {
    const uint32_t head = guest::Read32(head_word);
    const bool class_one = head != 0 && (guest::Read32(head + pf::kFlags) & pf::kDrawClassOne);
    guest::Write32(first1, class_one ? head : 0);
    guest::Write32(first2, guest::Read32(split));
    return guest::Return(ctx);
  }
  guest::Write32(dirty, 0);
  uint32_t first[16] = {}, last[16] = {};
  // Runs of records with the same key move as one piece.
  uint32_t run_first = 0, run_last = 0, run_flags = 0;
  auto close_run = [&] {
    if (run_first == 0) return;
    const uint32_t key = DrawKey(run_flags);
    if (first[key] == 0) {
      first[key] = run_first;
    } else {
      guest::Write32(last[key] + pf::kNext, run_first);
    }
    last[key] = run_last;
  };
  // Closing a run writes links of records already passed, so the walk can follow kNext while the
  // buckets are being built.
  for (uint32_t p = guest::Read32(head_word); p != 0; p = guest::Read32(p + pf::kNext)) {
    const uint32_t flags = guest::Read32(p + pf::kFlags);
    if (run_first != 0 && ((flags ^ run_flags) & (pf::kSubKeyBits | pf::kDrawClassOne)) == 0) {
      run_last = p;
      continue;
    }
    close_run();
    run_first = run_last = p;
    run_flags = flags;
  }
  close_run();
  // Chains the buckets [from, to) and returns {first, last} of the chain.
  auto chain = [&](uint32_t from, uint32_t to, uint32_t& tail) {
    uint32_t head = 0;
    tail = 0;
    for (uint32_t k = from; k < to; ++k) {
      if (first[k] == 0) continue;
      if (head == 0) {
        head = first[k];
      } else {
        guest::Write32(tail + pf::kNext, first[k]);
      }
      tail = last[k];
    }
    return head;
  };
  uint32_t one_tail = 0, two_tail = 0;
  const uint32_t one = chain(0, 8, one_tail), two = chain(8, 16, two_tail);
  // The tails still carry links from the old order. Class one's tail gets the second part, or 0 if
  // that is empty, and the second tail gets 0; without this the list could run in a circle. Keys
  // 11, 3, 11 in records a, b, c end as b, a, c with the split at a.
  if (one != 0) guest::Write32(one_tail + pf::kNext, two);
  if (two != 0) guest::Write32(two_tail + pf::kNext, 0);
  guest::Write32(head_word, one != 0 ? one : two);
  guest::Write32(split, two);
  guest::Write32(first1, one);
  guest::Write32(first2, two);
  guest::Return(ctx);
}
