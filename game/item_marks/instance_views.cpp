// View records of model instances and the items they are made for.
#include "game/entries/entry_lists.h"
#include "game/item_marks/item_marks.h"
#include "game/render_device/camera_view.h"
#include "game/scene/texture_views.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"

using namespace game::item_marks;

namespace {

constexpr float kNear = 0.1f, kFar = 1000.0f;

bool Listed(uint32_t value) {
  const uint32_t count = guest::Read32(kViewOwnerCount);
  for (uint32_t i = 0; i < count && i < kViewOwnerRoom; ++i) {
    if (guest::Read32(kViewOwners + 4 * i) == value) return true;
  }
  return false;
}

}  // namespace

GUEST_FUNCTION(00075640) {
  ctx.eax = Listed(guest::Arg(ctx, 0)) ? 1 : 0;
  guest::Return(ctx);
}

// InstanceViewRelease(instance or 0): the id list is emptied for every
// instance; the instance's slots keep their values.
GUEST_FUNCTION(00075670) {
  const uint32_t instance = guest::Arg(ctx, 0);
  guest::Fill(kViewOwners, 0, 4 * kViewOwnerRoom);
  guest::Write32(kViewOwnerCount, 0);
  guest::Write32(kLastItemWord, 0);
  if (instance != 0) {
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const uint32_t record = guest::Read32(instance + kInstanceSlots + 4 * slot);
      if (record != 0) guest::Call(ctx, sub_0001EBB0, {record});
    }
  }
  guest::Return(ctx);
}

// ItemViewCreate(item, ignored). Without a record from the scene tree's pool
// nothing is made and nothing is published.
GUEST_FUNCTION(000758E0) {
  const uint32_t item = guest::Arg(ctx, 0);
  const uint32_t record = guest::Call(ctx, sub_0001EAF0);
  if (record != 0) {
    guest::Write32(record + 36, item);
    const uint32_t view = guest::Read32(record + 4);
    const uint32_t kind = guest::Read8(item + 8) & 3;
    if (kind != 0) guest::Call(ctx, sub_00013550, {view, kind == 1 ? 3u : 2u});
    guest::Call(ctx, sub_0005A1F0, {record, 512, 512});
    guest::Call(ctx, sub_000133F0, {view, guest::F(kNear)});
    guest::Call(ctx, sub_00013420, {view, guest::F(kFar)});
    guest::Write32(kLastItem, item);
    // An item with no position object (an ambient light) has no direction
    // to cast along: publish none, not an address twelve bytes into page 0,
    // which the shadow pass would read through.
    const uint32_t position = guest::Read32(item + 24);
    guest::Write32(kLastItemWord, position != 0 ? position + 12 : 0);
  }
  ctx.eax = record;
  guest::Return(ctx);
}

// InstanceViewAttach(instance, item, slot, passed on). The id list has room
// for ten instances; an eleventh is not listed, though its view is made.
GUEST_FUNCTION(00075960) {
  const uint32_t instance = guest::Arg(ctx, 0);
  if (instance != 0) {
    const uint32_t record =
        guest::Call(ctx, sub_000758E0, {guest::Arg(ctx, 1), guest::Arg(ctx, 3)});
    guest::Write32(instance + kInstanceSlots + 4 * guest::Arg(ctx, 2), record);
    const uint32_t count = guest::Read32(kViewOwnerCount);
    if (!Listed(instance) && count < kViewOwnerRoom) {
      guest::Write32(kViewOwners + 4 * count, instance);
      guest::Write32(kViewOwnerCount, count + 1);
    }
  }
  guest::Return(ctx);
}

// SceneItemFind(n): the n-th item with a kind among the items of the scene
// entries, list by list.
GUEST_FUNCTION(00075860) {
  const uint32_t n = guest::Arg(ctx, 0);
  uint32_t seen = 0, found = 0;
  const uint32_t lists = game::entries::HighestList();
  for (uint32_t list = 0; list <= lists && found == 0; ++list) {
    for (game::entries::Entry e{game::entries::Slot(game::entries::kListHeads, list)};
         e.at != 0 && found == 0; e = game::entries::Entry{e.next()}) {
      if (e.id() != kSceneEntryId) continue;
      for (uint32_t item = guest::Read32(e.at + 40); item != 0; item = guest::Read32(item + 12)) {
        if ((guest::Read8(item + 8) & 3) == 0) continue;
        if (seen++ == n) {
          found = item;
          break;
        }
      }
    }
  }
  ctx.eax = found;
  guest::Return(ctx);
}
