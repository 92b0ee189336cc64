// The texture registry: 16-bit picture ids paired with texture bundles,
// searched linearly, first match wins. A removed id keeps its entry with
// value 0, so it still counts as present.
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

constexpr uint32_t kNotFound = 0xFFFFFFFF;
constexpr uint32_t kInvalid = 0xFFFFFFFF, kFull = 1, kPresent = 2;

struct Registry {
  uint32_t capacity = guest::Read16(kRegistry + registry::kCapacity);
  uint32_t count = guest::Read16(kRegistry + registry::kCount);
  uint32_t values = guest::Read32(kRegistry + registry::kValues);
  uint32_t ids = guest::Read32(kRegistry + registry::kIds);

  uint32_t Find(uint16_t id, uint32_t from = 0) const {
    for (uint32_t i = from; i < count; ++i) {
      if (guest::Read16(ids + 2 * i) == id) return i;
    }
    return kNotFound;
  }
  uint32_t Value(uint32_t i) const { return values + 4 * i; }
  void Append(uint32_t value, uint16_t id) const {
    guest::Write32(Value(count), value);
    guest::Write16(ids + 2 * count, id);
    guest::Write16(kRegistry + registry::kCount, static_cast<uint16_t>(count + 1));
  }
};

// The add-or-replace search from entry `from` on.
uint32_t AddOrReplace(uint32_t value, uint16_t id, uint32_t from) {
  if (value == 0 || id == 0) return kInvalid;
  const Registry r;
  if (const uint32_t i = r.Find(id, from); i != kNotFound) {
    guest::Write32(r.Value(i), value);
    return 0;
  }
  if (r.count >= r.capacity) return kFull;
  r.Append(value, id);
  return 0;
}

}  // namespace

// (record, capacity): empty arrays for `capacity` entries and no sprite
// layers. Without the heap blocks the registry has no room at all.
GUEST_FUNCTION(000B2DB0) {
  const uint32_t record = guest::Arg(ctx, 0), capacity = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t values = guest::Call(ctx, sub_00079FF0, {kGameHeap, capacity * 4});
  const uint32_t ids = guest::Call(ctx, sub_00079FF0, {kGameHeap, capacity * 2});
  const bool usable = values != 0 && ids != 0;
  guest::Write16(record + registry::kCapacity, static_cast<uint16_t>(usable ? capacity : 0));
  guest::Write16(record + registry::kCount, 0);
  guest::Write32(record + registry::kValues, values);
  guest::Write32(record + registry::kIds, ids);
  guest::Fill(record + registry::kLayerWords, 0, 16 * 4);
  guest::Return(ctx);
}

// (value, id) -> 0 added, 1 full (before any search), 2 already present,
// -1 for a 0 value or id.
GUEST_FUNCTION(000B2E20) {
  const uint32_t value = guest::Arg(ctx, 0);
  const uint16_t id = static_cast<uint16_t>(guest::Arg(ctx, 1));
  const Registry r;
  if (value == 0 || id == 0) {
    ctx.eax = kInvalid;
  } else if (r.count >= r.capacity) {
    ctx.eax = kFull;
  } else if (r.Find(id) != kNotFound) {
    ctx.eax = kPresent;
  } else {
    r.Append(value, id);
    ctx.eax = 0;
  }
  guest::Return(ctx);
}

// (value, id) -> 0 replaced or added, 1 absent and full, -1 invalid.
GUEST_FUNCTION(000B2EA0) {
  ctx.eax = AddOrReplace(guest::Arg(ctx, 0), static_cast<uint16_t>(guest::Arg(ctx, 1)), 0);
  guest::Return(ctx);
}

// The same search entered part-way: eax holds the entry to continue from,
// the stack the routine's own arguments.
GUEST_FUNCTION(000B2ECD) {
  ctx.eax = AddOrReplace(guest::Arg(ctx, 0), static_cast<uint16_t>(guest::Arg(ctx, 1)), ctx.eax);
  guest::Return(ctx);
}

// (id) -> 0 with the entry's value cleared, -1 when the id is absent.
GUEST_FUNCTION(000B2F30) {
  const Registry r;
  const uint32_t i = r.Find(static_cast<uint16_t>(guest::Arg(ctx, 0)));
  if (i != kNotFound) guest::Write32(r.Value(i), 0);
  ctx.eax = i != kNotFound ? 0 : kNotFound;
  guest::Return(ctx);
}

// (id) -> the bundle, or 0 for id 0 or an absent id.
GUEST_FUNCTION(000B2F80) {
  const uint16_t id = static_cast<uint16_t>(guest::Arg(ctx, 0));
  ctx.eax = 0;
  if (id != 0) {
    const Registry r;
    if (const uint32_t i = r.Find(id); i != kNotFound) ctx.eax = guest::Read32(r.Value(i));
  }
  guest::Return(ctx);
}
