// Posting into the SoundVoiceTable and its per-frame service.
#include "game/sound/requests.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

using namespace game::sound;

namespace {

struct Slot {
  uint32_t at;
  guest::Ref<uint16_t> id() const { return guest::At<uint16_t>(at); }
  guest::Ref<uint16_t> param() const { return guest::At<uint16_t>(at + 2); }
  guest::Ref<uint16_t> delay() const { return guest::At<uint16_t>(at + 6); }
  guest::Ref<uint16_t> third() const { return guest::At<uint16_t>(at + 8); }
};

// Clears only the id; Post overwrites the other fields on reuse. The slot must be in use, or the
// count goes wrong.
void Free(Slot slot) {
  slot.id() = 0;
  guest::Write32(kRequestCount, guest::Read32(kRequestCount) - 1);
}

uint32_t Post(int32_t id, int32_t param, int32_t third, int32_t delay) {
  // Tested before the clear below, so id 0 with param -1 is refused and leaves the table alone.
  if ((id & 0xFF) == 0 && param < 0) return 0;
  if (id == 0) {
    ClearRequests();
    return 1;
  }
  // A stop drops every waiting match: 0x1305 with param 7 frees all slots holding 0x305 with param
  // 7.
  if (id & 0x1000) {
    for (uint32_t i = 0; i < kRequestSlots; ++i) {
      const Slot slot{RequestSlot(i)};
      // Without the zero test, id 0x1000 could match a free slot's stale param and lower the
      // count.
      if (slot.id() != 0 && (slot.id() & 0xFFF) == (id & 0xFFF) &&
          static_cast<int16_t>(slot.param()) == param) {
        Free(slot);
      }
    }
    return 1;
  }
  // A full table drops the request yet still answers 1.
  if (static_cast<int32_t>(guest::Read32(kRequestCount)) >= static_cast<int32_t>(kRequestSlots)) {
    return 1;
  }
  // The lowest free slot is taken, and the service scans in the same order, so position decides
  // which due request starts first.
  for (uint32_t i = 0; i < kRequestSlots; ++i) {
    const Slot slot{RequestSlot(i)};
    if (slot.id() != 0) continue;
    slot.id() = static_cast<uint16_t>(id);
    slot.param() = static_cast<uint16_t>(param);
    slot.delay() = static_cast<uint16_t>(delay);
    slot.third() = static_cast<uint16_t>(third);
    guest::Write32(kRequestCount, guest::Read32(kRequestCount) + 1);
    break;
  }
  return 1;
}

}  // namespace

namespace game::sound {
void ClearRequests() {
  for (uint32_t i = 0; i < kRequestSlots; ++i) guest::Write16(RequestSlot(i), 0);
  guest::Write32(kRequestCount, 0);
}
}  // namespace game::sound

GUEST_FUNCTION(000C2CF0) {
  ctx.eax =
      Post(static_cast<int32_t>(guest::Arg(ctx, 0)), static_cast<int32_t>(guest::Arg(ctx, 1)),
           static_cast<int32_t>(guest::Arg(ctx, 2)), static_cast<int32_t>(guest::Arg(ctx, 3)));
  guest::Return(ctx);
}

// Counts the delays down and starts at most one due request; a due request
// of a category that has no handler is freed.
GUEST_FUNCTION(000C2900) {
  bool started = false;
  for (uint32_t i = 0; i < kRequestSlots; ++i) {
    const Slot slot{RequestSlot(i)};
    const uint16_t id = slot.id();
    if (id == 0) continue;
    // A delay of 2 reaches 0 after two runs; the request is due on the third.
    if (slot.delay() != 0) {
      slot.delay() = static_cast<uint16_t>(slot.delay() - 1);
      continue;
    }
    const uint32_t category = (id >> 8) & 0xF;
    if (category == 2 || category == 3) {
      // Skipped without being freed, so it stays due for the next run.
      if (started) continue;
      started = true;
      // Sign extension restores negative codes: a stored 0xFFFF reaches the handler as -1.
      const uint32_t param =
          static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(slot.param())));
      guest::Call(ctx, category == 2 ? sub_000C20F0 : sub_000C2610, {id & 0xFFu, param, 0, 0});
    }
    Free(slot);
  }
  guest::Return(ctx);
}

// The handlers read the mask when a request starts, so a change also affects requests already
// waiting.
GUEST_FUNCTION(000C28C0) {
  const uint32_t value = guest::Arg(ctx, 0);
  guest::Write32(kEnableMask, value);
  ctx.eax = value;
  guest::Return(ctx);
}

// With mask 0x13, clearing 0x10 stores and returns 0x03.
GUEST_FUNCTION(000C28E0) {
  const uint32_t mask = guest::Read32(kEnableMask) & ~guest::Arg(ctx, 0);
  guest::Write32(kEnableMask, mask);
  ctx.eax = mask;
  guest::Return(ctx);
}
