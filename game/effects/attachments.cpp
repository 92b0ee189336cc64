// EffectAttachments (counted shared origins) and the eight group node slots.
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/heap/engine_heap.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::effects;
namespace at = game::effects::attachment;
namespace sc = game::scene;

namespace {

// The size comes from kAttachmentSize, which 0002BB80 sets, so that function has to run first. The
// live count is not touched here, because a new record is free until Take hands it out.
uint32_t NewAttachment(X86Context& ctx) {
  const uint32_t size = guest::Read16(kAttachmentSize);
  const uint32_t a = guest::Call(ctx, sub_0001A7F0, {size});
  if (a != 0) guest::Fill(a, 0, size);
  return a;
}

// An empty free list is first given one new record, so both cases go on through the same unlinking
// code. If that allocation fails, the result is 0 and the counters are unchanged.
uint32_t Take(X86Context& ctx, uint32_t mode, uint32_t serial) {
  if (guest::Read32(kAttachmentFreeList) == 0) {
    const uint32_t a = NewAttachment(ctx);
    if (a == 0) return 0;
    guest::Write32(kAttachmentFreeList, a);
  }
  const uint32_t a = guest::Read32(kAttachmentFreeList);
  guest::Write32(kAttachmentFreeList, guest::Read32(a + at::kNext));
  guest::Write32(a + at::kNext, 0);
  // A recycled record still holds its last user's values, so a field that is not set here would
  // carry them over. The count starts at 1, which is the caller's own reference.
  guest::Write32(a + at::kOwner, 0);
  guest::Fill(a + at::kOrigin, 0, 24);
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(a + at::kScale + 4 * i, 1.0f);
  guest::Write8(a + at::kMode, static_cast<uint8_t>(mode));
  guest::Write8(a + at::kCleared49, 0);
  guest::Write16(a + at::kRefs, 1);
  guest::Write32(a + at::kReleaseHook, 0);
  guest::Write16(a + at::kSerial, static_cast<uint16_t>(serial));
  guest::Write8(a + at::kFromEmitter, 0);
  const uint16_t live = static_cast<uint16_t>(guest::Read16(kAttachmentLiveCount) + 1);
  guest::Write16(kAttachmentLiveCount, live);
  // The high-water mark only rises: going from 4 to 5 live records lifts a mark of 4 to 5, and
  // later drops leave it at 5.
  if (live > guest::Read16(kAttachmentHighWater)) guest::Write16(kAttachmentHighWater, live);
  return a;
}

// Links `a` into the holder field when both are there and the field is free.
uint32_t Attach(uint32_t field, uint32_t a) {
  // An occupied field is refused, because overwriting it would lose a link whose reference was
  // never given back. On success the new count is returned: 2 when a freshly taken attachment gets
  // its second holder.
  if (a == 0 || guest::Read32(field) != 0) return 0xFFFFFFFFu;
  guest::Write32(field, a);
  const uint16_t refs = static_cast<uint16_t>(guest::Read16(a + at::kRefs) + 1);
  guest::Write16(a + at::kRefs, refs);
  return refs;
}

// Gives back one reference and returns what is left, or 0xFFFFFFFF when the field was empty. With
// a count of 2 the result is 1 and the record stays live for the other holder.
uint32_t Drop(X86Context& ctx, uint32_t field) {
  const uint32_t a = guest::Read32(field);
  if (a == 0) return 0xFFFFFFFFu;
  const uint16_t refs = static_cast<uint16_t>(guest::Read16(a + at::kRefs) - 1);
  guest::Write16(a + at::kRefs, refs);
  if (refs == 0) {
    const uint32_t hook = guest::Read32(a + at::kReleaseHook);
    // The hook runs before the record joins the free list, so it sees the contents intact, and a
    // Take made from inside it cannot hand out this same record.
    if (hook != 0) guest::CallAddress(ctx, hook, {a});
    guest::Write32(a + at::kNext, guest::Read32(kAttachmentFreeList));
    guest::Write32(kAttachmentFreeList, a);
    guest::Write16(kAttachmentLiveCount,
                   static_cast<uint16_t>(guest::Read16(kAttachmentLiveCount) - 1));
  }
  guest::Write32(field, 0);
  return refs;
}

// Null is accepted because 0002B920 can bind node 0, which simply leaves the slot empty.
void TakeNode(uint32_t node) {
  if (node != 0)
    guest::Write16(node + sc::kRefs, static_cast<uint16_t>(guest::Read16(node + sc::kRefs) + 1));
}

void ReleaseSlot(X86Context& ctx, uint32_t g) {
  const uint32_t node = guest::Read32(GroupSlot(g));
  if (node == 0) return;
  guest::Call(ctx, sub_000174E0, {node});
  guest::Write32(GroupSlot(g), 0);
}

void UnbindEverywhere(X86Context& ctx, uint32_t node) {
  // The search goes on after a match, since 0002B920 can bind one node to several slots and each
  // of them has its own reference.
  for (uint32_t g = 0; g < kGroupSlotCount; ++g) {
    if (guest::Read32(GroupSlot(g)) == node) ReleaseSlot(ctx, g);
  }
}

}  // namespace

GUEST_FUNCTION(0002BB80) {
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Write16(kAttachmentLiveCount, 0);
  guest::Write16(kAttachmentHighWater, 0);
  guest::Write16(kAttachmentSize, static_cast<uint16_t>(guest::Arg(ctx, 1)));
  guest::Write32(kAttachmentFreeList, 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t a = NewAttachment(ctx);
    // A short pool is enough: Take allocates one record at a time once the free list is empty. A
    // negative count makes no records at all.
    if (a == 0) break;
    guest::Write32(a + at::kNext, guest::Read32(kAttachmentFreeList));
    guest::Write32(kAttachmentFreeList, a);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BC20) {
  ctx.eax = Take(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BCF0) {
  const uint32_t e = guest::Arg(ctx, 0);
  const uint32_t a =
      guest::Call(ctx, sub_0002BC20, {guest::Arg(ctx, 1), guest::Read16(e + emitter::kSerial)});
  // The emitter takes over the reference that came with the new attachment, so there is no Attach
  // and the count stays 1. The field is overwritten without a Drop, so it must be empty
  // beforehand.
  guest::Write32(e + emitter::kAttachment, a);
  ctx.eax = a;
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BD10) {
  const uint32_t p = guest::Arg(ctx, 0);
  ctx.eax = p != 0 ? Attach(p + particle::kAttachment, guest::Arg(ctx, 1)) : 0xFFFFFFFFu;
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BD40) {
  const uint32_t e = guest::Arg(ctx, 0);
  ctx.eax = e != 0 ? Attach(e + emitter::kAttachment, guest::Arg(ctx, 1)) : 0xFFFFFFFFu;
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BD70) {
  ctx.eax = Drop(ctx, guest::Arg(ctx, 0) + particle::kAttachment);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002BDD0) {
  const uint32_t e = guest::Arg(ctx, 0);
  const uint32_t a = guest::Read32(e + emitter::kAttachment);
  // The back pointer goes before the Drop, so other holders of the attachment do not keep the
  // address of an emitter that has left it.
  if (a != 0 && guest::Read32(a + at::kOwner) == e) guest::Write32(a + at::kOwner, 0);
  ctx.eax = Drop(ctx, e + emitter::kAttachment);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B920) {
  const uint32_t g = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1);
  // g counts from 1: 3 means slot 2, and 0 takes the node out of every slot. Binding the node a
  // slot already holds is skipped, as releasing first could give up its last reference.
  if (g == 0) {
    UnbindEverywhere(ctx, node);
  } else if (g <= kGroupSlotCount && guest::Read32(GroupSlot(g - 1)) != node) {
    ReleaseSlot(ctx, g - 1);
    guest::Write32(GroupSlot(g - 1), node);
    TakeNode(node);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B9A0) {
  const uint32_t node = guest::Arg(ctx, 0), g = guest::Arg(ctx, 1);
  // The arguments are in the opposite order to 0002B920. The node leaves every slot before it is
  // bound, and g = 0 stops after that step. A g above the slot count changes nothing.
  if (g <= kGroupSlotCount) {
    UnbindEverywhere(ctx, node);
    if (g != 0) {
      guest::Write32(GroupSlot(g - 1), node);
      TakeNode(node);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B5E0) {
  for (uint32_t g = 0; g < kGroupSlotCount; ++g) ReleaseSlot(ctx, g);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B610) {
  const uint32_t flags = guest::Read32(guest::Arg(ctx, 0) + particle::kFlags);
  // Only a group's leader empties the slot. The number in the flags counts from 0, so 5 here is
  // the slot that 0002B920 calls 6.
  if (flags & particle::kGroupLeader) ReleaseSlot(ctx, (flags >> particle::kGroupShift) & 7);
  guest::Return(ctx);
}
