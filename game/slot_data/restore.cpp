// Copying a record back into the live objects. A ring record holds only the
// model slot each port object used, so the other kept slots come from
// record 3, the full snapshot taken when recording began. The collision
// shapes are off while the bytes move, and the rebuilt instances run with the
// sound callback out of the object event hook.
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/slot_data/kept_blocks.h"
#include "game/slot_data/slot_data.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"

using namespace slot_data;

namespace {

constexpr uint32_t kShapesOff = 0, kShapesOn = 1;
constexpr uint8_t kInstanceValueBit = 0x40;

uint32_t Field(uint32_t object, uint32_t offset) {
  return guest::Read32(object + offset);
}

void Shapes(X86Context& ctx, uint32_t p, uint32_t mode) {
  for (uint32_t offset : kObjectShapeSets)
    if (const uint32_t set = Field(p, offset)) guest::Call(ctx, sub_0006F360, {set, mode});
}

// Both blocks of a kept slot from the record whose port image is given; an
// image of 0 is a record that was never written and gives nothing back.
void RestoreSlot(X86Context& ctx, uint32_t image, uint32_t p, uint32_t slot) {
  if (image == 0) return;
  Restore(ctx, InstanceKept(image, slot), Field(p, SlotInstance(slot)));
  Restore(ctx, SlotCompanionKept(image, slot), Field(p, SlotCompanion(slot)));
}

void RingSlots(X86Context& ctx, uint32_t p, uint32_t ring, uint32_t start) {
  const bool sub_state = (guest::Read8(p + game::actors::kActorState) & 0xF) != 0;
  switch (CurrentSlot(p)) {
    case 0:
      RestoreSlot(ctx, ring, p, 0);
      RestoreSlot(ctx, start, p, 1);
      if (!sub_state && KeepsSlotThree(p)) RestoreSlot(ctx, start, p, 3);
      break;
    case 1:
      RestoreSlot(ctx, start, p, 0);
      RestoreSlot(ctx, ring, p, 1);
      if (KeepsSlotThree(p)) RestoreSlot(ctx, start, p, 3);
      break;
    default:
      RestoreSlot(ctx, start, p, 0);
      RestoreSlot(ctx, start, p, 1);
      RestoreSlot(ctx, ring, p, 3);
      break;
  }
}

void AllSlots(X86Context& ctx, uint32_t p, uint32_t image) {
  Restore(ctx, InstanceKept(image, 0), Field(p, SlotInstance(0)));
  Restore(ctx, InstanceKept(image, 1), Field(p, SlotInstance(1)));
  if (KeepsSlotThree(p)) Restore(ctx, InstanceKept(image, 3), Field(p, SlotInstance(3)));
  Restore(ctx, SlotCompanionKept(image, 0), Field(p, SlotCompanion(0)));
  Restore(ctx, SlotCompanionKept(image, 1), Field(p, SlotCompanion(1)));
  if (KeepsSlotThreeCompanion(p))
    Restore(ctx, SlotCompanionKept(image, 3), Field(p, SlotCompanion(3)));
}

// Restores record r; `full` takes every kept slot from it, otherwise the
// slots the ring record does not hold come from record 3. Returns the
// record's frame field. A record never written gives nothing back: its copy
// blocks hold whatever the heap left in them.
int32_t RestoreRecord(X86Context& ctx, uint32_t r, bool full) {
  const int32_t frame = static_cast<int16_t>(guest::Read16(Record(r) + record::kFrame));
  if (frame < 0) return frame;
  const uint32_t objects[] = {PortObject(0), PortObject(1)};
  const uint32_t owner = Owner(), x = CompanionObject();

  for (uint32_t port = 0; port < kPadPorts; ++port) {
    const uint32_t p = objects[port], image = PortImage(r, port);
    if (p == 0) continue;
    Shapes(ctx, p, kShapesOff);
    Restore(ctx, FirstKept(image), FirstBlockOf(p));
    if (full) {
      AllSlots(ctx, p, image);
    } else {
      RingSlots(ctx, p, image, Empty(kStartRecord) ? 0 : PortImage(kStartRecord, port));
    }
    Restore(ctx, ExtraKept(image), Field(p, kObjectExtra));
    Shapes(ctx, p, kShapesOn);
  }
  if (x != 0) {
    for (uint32_t field : kCompanionBlocks)
      Restore(ctx, CompanionKept(Record(r), field), CompanionSource(x, field));
  }
  guest::Call(ctx, sub_0005ADF0, {}, {.ebx = x, .esi = objects[0], .edi = objects[1]});
  if (owner != 0) {
    const int16_t counter = static_cast<int16_t>(guest::Read16(Record(r) + record::kCounter));
    guest::Write32(owner + kOwnerCounter, static_cast<uint32_t>(static_cast<int32_t>(counter)));
  }
  return frame;
}

void RebuildObject(X86Context& ctx, uint32_t p) {
  for (uint32_t slot = 0; slot < 4; ++slot)
    if (const uint32_t instance = Field(p, SlotInstance(slot)))
      guest::Call(ctx, sub_0006E9A0, {instance});
  guest::Call(ctx, sub_0005A030, {p, 0});
}

}  // namespace

// (record, unused) -> the record's frame: restore from a ring record.
GUEST_FUNCTION(0005AF30) {
  ctx.eax = static_cast<uint32_t>(RestoreRecord(ctx, guest::Arg(ctx, 0), false));
  guest::Return(ctx);
}

// (record, unused) -> the record's frame: every kept block from the record.
GUEST_FUNCTION(0005B8A0) {
  ctx.eax = static_cast<uint32_t>(RestoreRecord(ctx, guest::Arg(ctx, 0), true));
  guest::Return(ctx);
}

// esi, edi: the port objects; ebx: the companion (each may be 0). Rebuilds
// the restored model instances and what the port objects derive from them.
GUEST_FUNCTION(0005ADF0) {
  const uint32_t first = ctx.esi, second = ctx.edi, x = ctx.ebx;
  guest::Call(ctx, sub_000C2B70, {0xFFFFFFFFu});
  if (first != 0) RebuildObject(ctx, first);
  if (second != 0) RebuildObject(ctx, second);
  if (x != 0) {
    for (uint32_t i = 0; i < other::kInstanceCount; ++i) {
      const uint32_t instance = Field(x, other::kInstances + 4 * i);
      if (instance == 0) continue;
      if (i == 0 && (guest::Read8(instance) & kInstanceValueBit) != 0)
        guest::Call(ctx, sub_0006D720, {instance, Field(x, other::kFirstValue)});
      guest::Call(ctx, sub_0006E9A0, {instance});
    }
  }
  guest::Call(ctx, sub_000C2B70, {0});
  guest::Return(ctx);
}
