// The records' copy blocks and the two snapshots: the ring snapshot keeps
// each port object's script memory, current model slot and extra block; the
// full snapshot keeps every kept slot. Both keep the companion's blocks.
#include "game/heap/game_heap.h"
#include "game/slot_data/kept_blocks.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_call.h"

using namespace slot_data;

namespace {

// Allocates a missing copy block from the top end of the heap, sized by the
// live block or given a length. A live block of 0 (or nothing to keep)
// leaves the field for a later preparation, as does a failed allocation.
void Allocate(X86Context& ctx, const Kept& kept, uint32_t live, uint32_t length) {
  if (guest::Read32(kept.field) != 0 || live == 0) return;
  if (kept.sized_by_live) length = guest::Call(ctx, sub_0007A250, {live});
  guest::Write32(kept.length, length);
  if (length == 0) return;
  guest::Write32(kept.field, guest::Call(ctx, sub_0007A060, {game::heap::kGameHeap, length}));
}

uint32_t Field(uint32_t object, uint32_t offset) {
  return guest::Read32(object + offset);
}

void PreparePort(X86Context& ctx, uint32_t image, uint32_t p) {
  Allocate(ctx, FirstKept(image), FirstBlockOf(p), 0);
  for (uint32_t slot : kKeptSlots) {
    if (slot == 3 && !KeepsSlotThree(p)) continue;
    Allocate(ctx, InstanceKept(image, slot), Field(p, SlotInstance(slot)), 0);
  }
  for (uint32_t slot : kKeptSlots) {
    if (slot == 3 && !KeepsSlotThreeCompanion(p)) continue;
    Allocate(ctx, SlotCompanionKept(image, slot), Field(p, SlotCompanion(slot)), 0);
  }
  Allocate(ctx, ExtraKept(image), Field(p, kObjectExtra), 0);
}

void PrepareCompanion(X86Context& ctx, uint32_t r, uint32_t x) {
  for (uint32_t field : kCompanionBlocks) {
    uint32_t length = 0;
    if (field == companion::kArrayA) length = Field(x, other::kCountA) * other::kSizeA;
    if (field == companion::kArrayB) length = Field(x, other::kCountB) * other::kSizeB;
    Allocate(ctx, CompanionKept(r, field), CompanionSource(x, field), length);
  }
}

void SaveSlot(X86Context& ctx, uint32_t image, uint32_t p, uint32_t slot) {
  Save(ctx, InstanceKept(image, slot), Field(p, SlotInstance(slot)));
  Save(ctx, SlotCompanionKept(image, slot), Field(p, SlotCompanion(slot)));
}

void Header(uint32_t r, uint32_t frame, uint32_t mark) {
  const uint32_t owner = Owner();
  guest::Write32(Record(r) + record::kMark, mark);
  guest::Write16(Record(r) + record::kFrame, static_cast<uint16_t>(frame));
  guest::Write16(Record(r) + record::kCounter,
                 owner == 0 ? 0 : guest::Read16(owner + kOwnerCounter));
}

void SaveCompanion(X86Context& ctx, uint32_t r) {
  const uint32_t x = CompanionObject();
  if (x == 0) return;
  for (uint32_t field : kCompanionBlocks)
    Save(ctx, CompanionKept(Record(r), field), CompanionSource(x, field));
}

void SaveAllSlots(X86Context& ctx, uint32_t image, uint32_t p) {
  Save(ctx, InstanceKept(image, 0), Field(p, SlotInstance(0)));
  Save(ctx, InstanceKept(image, 1), Field(p, SlotInstance(1)));
  if (KeepsSlotThree(p)) Save(ctx, InstanceKept(image, 3), Field(p, SlotInstance(3)));
  Save(ctx, SlotCompanionKept(image, 0), Field(p, SlotCompanion(0)));
  Save(ctx, SlotCompanionKept(image, 1), Field(p, SlotCompanion(1)));
  if (KeepsSlotThreeCompanion(p))
    Save(ctx, SlotCompanionKept(image, 3), Field(p, SlotCompanion(3)));
}

// The snapshot routines' common body: `full` keeps every kept slot, the
// ring snapshot only the one in use.
void TakeSnapshot(X86Context& ctx, bool full) {
  const uint32_t r = guest::Arg(ctx, 0);
  Header(r, guest::Arg(ctx, 1), guest::Arg(ctx, 3));
  for (uint32_t port = 0; port < kPadPorts; ++port) {
    const uint32_t p = PortObject(port), image = PortImage(r, port);
    if (p == 0) continue;
    Save(ctx, FirstKept(image), FirstBlockOf(p));
    if (full) {
      SaveAllSlots(ctx, image, p);
    } else {
      SaveSlot(ctx, image, p, CurrentSlot(p));
    }
    Save(ctx, ExtraKept(image), Field(p, kObjectExtra));
  }
  SaveCompanion(ctx, r);
}

}  // namespace

// (unused) -> 0: every record empty, every missing copy block allocated.
GUEST_FUNCTION(0005BC10) {
  const uint32_t x = CompanionObject();
  for (uint32_t r = 0; r < kRecordCount; ++r) {
    guest::Write16(Record(r) + record::kFrame, 0xFFFF);
    for (uint32_t port = 0; port < kPadPorts; ++port) {
      if (const uint32_t p = PortObject(port)) PreparePort(ctx, PortImage(r, port), p);
    }
    if (x != 0) PrepareCompanion(ctx, Record(r), x);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (record, frame, unused, mark): the objects' current state.
GUEST_FUNCTION(0005AB20) {
  TakeSnapshot(ctx, false);
  guest::Return(ctx);
}

// (record, frame, unused, mark): every kept block.
GUEST_FUNCTION(0005B5F0) {
  TakeSnapshot(ctx, true);
  guest::Return(ctx);
}
