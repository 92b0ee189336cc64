// Controller records: cloning, binding, activation, search and freeing.
// Node references are locks: binding raises the node's lock word, unbinding
// and freeing go through InstanceUnlock. A key the IdHashTable does not know
// binds to 0, which every user skips.
#include "game/scene/node_controllers.h"

#include "game/debug/debug_print.h"
#include "game/engine/engine_start.h"
#include "game/pools/fixed_pool.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

using namespace game::scene::controllers;

namespace {

// Guest addresses of 0001DE00 and 0001DA30 below, needed as numbers because they are stored in
// guest memory or passed to guest code.
constexpr uint32_t kNoFunction = 0x1DE00;
constexpr uint32_t kActivationCallback = 0x1DA30;

uint32_t Lookup(X86Context& ctx, uint32_t key) {
  return guest::Call(ctx, sub_00016770, {0, key, 0});
}
void Unlock(X86Context& ctx, uint32_t node) {
  if (node != 0) guest::Call(ctx, sub_00017560, {node});
}
// Drops the node held at `slot` and holds the one `key` names instead.
void Rebind(X86Context& ctx, uint32_t slot, uint32_t key) {
  // Rebinding to the same node drops its lock and then takes it again, so the count comes out
  // even.
  Unlock(ctx, guest::Read32(slot));
  const uint32_t node = Lookup(ctx, key);
  guest::Write32(slot, node);
  if (node != 0) guest::At<uint16_t>(node + game::scene::kLocks) += 1;
}
uint32_t MakeSources(X86Context& ctx, uint32_t array) {
  return guest::Call(ctx, sub_0001E4C0, {}, {.eax = array});
}

}  // namespace

GUEST_FUNCTION(0001D960) {
  guest::Call(ctx, sub_0001C520, {kControllerPool, kRecordSize, 4});
  guest::Call(ctx, sub_0001C520, {kInputSourcePool, kSourceSize, 4});
  guest::Return(ctx);
}
GUEST_FUNCTION(0001D980) {
  ctx.eax = kControllerPool;
  guest::Return(ctx);
}
GUEST_FUNCTION(0001D990) {
  ctx.eax = kInputSourcePool;
  guest::Return(ctx);
}

// The rest of the chain is made first, so records follow the descriptions'
// order. A record the pool cannot give ends the chain there.
GUEST_FUNCTION(0001E6C0) {
  const uint32_t description = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (description == 0) return guest::Return(ctx);
  // This record is taken before the recursion and filled after it. If the pool runs out further
  // down, the inner call returns 0 and that becomes the link, leaving a shorter but properly ended
  // chain.
  const uint32_t record = guest::Call(ctx, sub_0001C460, {kControllerPool});
  if (record == 0) return guest::Return(ctx);
  // Later code reads the target, source and value node words before anything is bound, and takes 0
  // as nothing held. Without the clearing, stale pool contents would be unlocked or released.
  guest::Fill(record, 0, kRecordSize);
  const uint32_t next = guest::Call(ctx, sub_0001E6C0, {guest::Read32(description)});
  guest::Write32(record + kNext, next);
  const uint32_t control = guest::Read32(description + 4);
  guest::Write32(record + kControl, control);
  const uint32_t data = guest::Read32(description + 8);
  switch (KindOf(control)) {
    case 0:
      guest::Call(ctx, sub_0001E520, {}, {.ecx = data, .esi = record + kData});
      break;
    // The data of this kind is a key, not a node, so the target stays 0 until 0001E650 looks it up
    // and locks it.
    case 1:
      break;
    case 2: {
      const uint32_t id = control & kIdBits;
      // Only ids 1 to 6 are scaled by kLimitFactor; for other ids the word is copied bit for bit.
      if (id >= 1 && id <= 6) {
        const float limit = guest::ReadF32(description + 8) * guest::ReadF32(kLimitFactor);
        guest::WriteF32(record + kData, limit);
      } else {
        guest::Write32(record + kData, data);
      }
      break;
    }
    // Becomes a kind 0 record whose evaluator flag says the function word is a program. Clearing
    // the kind bits turns control 0xB0000005 into 0x80000005: still active, same id, kind 0.
    // Binding and freeing then need no case of their own for it.
    case 3:
      if (data != 0) {
        guest::Write32(record + kFunction, guest::Read32(data));
        guest::Write32(record + kSources, MakeSources(ctx, guest::Read32(data + 4)));
        guest::Write32(record + kCount, 0xFFFFFFFF);
        guest::Write8(record + kEvaluator, 1);
      }
      guest::Write32(record + kControl, control & ~kKindBits);
      break;
    case 4:
      // Both parameters are copied by value, so the record does not refer back to the description
      // for them.
      guest::Write32(record + kData, guest::Read32(data));
      guest::Write32(record + kData + 4, guest::Read32(data + 4));
      break;
    default:
      // Kinds 5 to 7 are reported, yet the record stays in the chain with zeroed data, which keeps
      // later records paired with their descriptions.
      guest::Call(ctx, sub_000147D0, {kReportFile, kBadKindLine, kReportText});
      break;
  }
  ctx.eax = record;
  guest::Return(ctx);
}

// Pairs records with descriptions by position, which works because cloning keeps their order. A
// chain cut short by an empty pool simply ends the loop early.
GUEST_FUNCTION(0001E650) {
  uint32_t record = guest::Arg(ctx, 0), description = guest::Arg(ctx, 1);
  for (; record != 0 && description != 0;
       record = guest::Read32(record + kNext), description = guest::Read32(description)) {
    const uint32_t data = guest::Read32(description + 8);
    // The kind comes from the record, not the description, so a description of kind 3 is bound
    // through case 0.
    switch (KindOf(guest::Read32(record + kControl))) {
      case 0:
        // A description without an expression template has no inputs to bind.
        if (data != 0) {
          guest::Call(ctx, sub_0001E570,
                      {guest::Read32(record + kSources), guest::Read32(data + 4)});
        }
        break;
      case 1:
        Rebind(ctx, record + kTarget, data);
        break;
      default:
        break;
    }
  }
  guest::Return(ctx);
}

// Sources and entries advance together; a zero key ends the array, and a shorter source list ends
// the loop first. Each entry is 8 bytes, with the key in its second word.
GUEST_FUNCTION(0001E570) {
  uint32_t source = guest::Arg(ctx, 0), entry = guest::Arg(ctx, 1);
  for (; source != 0 && entry != 0 && guest::Read32(entry + 4) != 0;
       source = guest::Read32(source + kSourceNext), entry += 8) {
    Rebind(ctx, source + kSourceNode, guest::Read32(entry + 4));
  }
  guest::Return(ctx);
}

// The fill leaves the evaluator flag at 0, marking the function as guest code. With no expression
// the whole block stays zero.
GUEST_FUNCTION(0001E520) {
  const uint32_t block = ctx.esi, expression = ctx.ecx;
  guest::Fill(block, 0, 16);
  if (expression != 0) {
    const uint32_t function = guest::Read32(expression);
    // A missing function is replaced by 0001DE00, so a block made from an expression has an
    // address to call.
    guest::Write32(block, function != 0 ? function : kNoFunction);
    guest::Write32(block + 4, MakeSources(ctx, guest::Read32(expression + 4)));
    guest::Write32(block + 8, 0xFFFFFFFF);
  }
  guest::Return(ctx);
}

// Appends at the tail, since 0001E570 matches sources to array entries by position. When the pool
// is empty, the sources made so far are returned.
GUEST_FUNCTION(0001E4C0) {
  uint32_t entry = ctx.eax;
  uint32_t first = 0, last = 0;
  for (; entry != 0 && guest::Read32(entry + 4) != 0; entry += 8) {
    const uint32_t source = guest::Call(ctx, sub_0001C460, {kInputSourcePool});
    if (source == 0) break;
    guest::Write32(source + kSourceNext, 0);
    guest::Write32(source + kSourceMask, guest::Read32(entry));
    // Nodes start unbound, so the first binding has nothing to unlock.
    guest::Write32(source + kSourceNode, 0);
    if (last != 0) {
      guest::Write32(last + kSourceNext, source);
    } else {
      first = source;
    }
    last = source;
  }
  ctx.eax = first;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001E7F0) {
  uint32_t record = guest::Arg(ctx, 0);
  while (record != 0) {
    // The link is read before the record goes back to the pool, after which its contents can no
    // longer be relied on.
    const uint32_t next = guest::Read32(record + kNext);
    const uint32_t kind = KindOf(guest::Read32(record + kControl));
    // Only kinds 0 and 1 hold locks: one for each bound source, or one for the target. They must
    // be dropped before the memory that names the nodes is given back.
    if (kind == 0) {
      for (uint32_t s = guest::Read32(record + kSources); s != 0;) {
        const uint32_t after = guest::Read32(s + kSourceNext);
        Unlock(ctx, guest::Read32(s + kSourceNode));
        guest::Call(ctx, sub_0001C500, {kInputSourcePool, s});
        s = after;
      }
    } else if (kind == 1) {
      Unlock(ctx, guest::Read32(record + kTarget));
    }
    if (const uint32_t value_node = guest::Read32(record + kValueNode)) {
      guest::Call(ctx, sub_000119C0, {value_node});
    }
    guest::Call(ctx, sub_0001C500, {kControllerPool, record});
    record = next;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001DE00) {
  x87::Push(ctx, guest::ReadF32(kNoFunctionValue));
  guest::Return(ctx);
}

// Walks both lists in step and releases a record's old value node before storing the new one.
// Records past the end of the value list keep what they had.
GUEST_FUNCTION(0001DB10) {
  uint32_t record = guest::Arg(ctx, 0), entry = guest::Arg(ctx, 1);
  for (; record != 0 && entry != 0;
       record = guest::Read32(record + kNext), entry = guest::Read32(entry)) {
    if (const uint32_t old = guest::Read32(record + kValueNode)) {
      guest::Call(ctx, sub_000119C0, {old});
    }
    guest::Write32(record + kValueNode, guest::Call(ctx, sub_00011900, {guest::Read32(entry + 4)}));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001DA70) {
  for (uint32_t r = guest::Arg(ctx, 0); r != 0; r = guest::Read32(r + kNext)) {
    if (const uint32_t value_node = guest::Read32(r + kValueNode)) {
      // The record is passed along with the callback and comes back as its first argument, which
      // is how 0001DA30 knows which control word to change.
      guest::Call(ctx, sub_000110D0, {value_node, r, kActivationCallback});
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001DA30) {
  const uint32_t record = guest::Arg(ctx, 0);
  // Values for property ids other than 1 are ignored.
  if (record != 0 && guest::Arg(ctx, 1) == 1) {
    const double v = guest::ReadF32(guest::Arg(ctx, 2));
    uint32_t control = guest::Read32(record + kControl);
    // Reaching the threshold exactly switches the record on. Only the active bit changes; kind and
    // id are kept.
    control = v >= guest::ReadF64(kThreshold) ? control | kActive : control & ~kActive;
    guest::Write32(record + kControl, control);
  }
  guest::Return(ctx);
}

namespace {
// The value is a float carried as its raw 32 bits, so it must not be converted on the way.
void RestartAll(X86Context& ctx, uint32_t chain, uint32_t value) {
  for (uint32_t r = chain; r != 0; r = guest::Read32(r + kNext)) {
    if (const uint32_t value_node = guest::Read32(r + kValueNode)) {
      guest::Call(ctx, sub_00011070, {value_node, value});
    }
  }
}
}  // namespace

GUEST_FUNCTION(0001DAA0) {
  // Only bit 0x80 of the mask matters; without it nothing is restarted.
  if ((guest::Arg(ctx, 2) & 0x80) != 0) RestartAll(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
GUEST_FUNCTION(0001DAE0) {
  RestartAll(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0001D9A0) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = record != 0 ? guest::Read32(record + kControl) : 0;
  guest::Return(ctx);
}
// The mask is applied to the whole control word, so it can alter kind and id bits as well as the
// active bit. The same holds for 0001D9D0.
GUEST_FUNCTION(0001D9B0) {
  if (const uint32_t record = guest::Arg(ctx, 0))
    guest::At<uint32_t>(record + kControl) |= guest::Arg(ctx, 1);
  guest::Return(ctx);
}
GUEST_FUNCTION(0001D9D0) {
  if (const uint32_t record = guest::Arg(ctx, 0))
    guest::At<uint32_t>(record + kControl) &= ~guest::Arg(ctx, 1);
  guest::Return(ctx);
}
// The kind is compared unshifted, so kind 1 is asked for as 0x10000000, and id 0 matches any id.
// Control 0x90000002 is found with id 0 or 2, while 0x10000002 is skipped as inactive. The first
// match in chain order is returned.
GUEST_FUNCTION(0001D9F0) {
  const uint32_t kind = guest::Arg(ctx, 1), id = guest::Arg(ctx, 2);
  uint32_t r = guest::Arg(ctx, 0);
  for (; r != 0; r = guest::Read32(r + kNext)) {
    const uint32_t control = guest::Read32(r + kControl);
    if ((control & kActive) != 0 && (control & kKindBits) == kind &&
        (id == 0 || (control & kIdBits) == id)) {
      break;
    }
  }
  ctx.eax = r;
  guest::Return(ctx);
}
