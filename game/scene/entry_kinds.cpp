// The scene module's entry kinds and its two entry handlers.
#include "game/scene/entry_kinds.h"

#include "game/entries/entry_lists.h"
#include "game/lights/lights.h"
#include "game/render_device/camera_view.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using namespace game::scene::entry_kinds;

// Reserves the scene's kind bytes from one registered base and runs its entry handlers, where
// light set-up and drawing both fetch the object from the entry and drawing first turns its pass
// number into a mask.
GUEST_FUNCTION(000272D0) {
  const uint8_t first =
      static_cast<uint8_t>(guest::Call(ctx, sub_00027A90, {guest::Arg(ctx, 0), kKindNode}));
  // The sums wrap at eight bits; a base of 5 stores 8, 5, 6, 7 from kKinds upward and returns 8.
  guest::Write8(kKinds + 1, first);
  guest::Write8(kKinds + 2, static_cast<uint8_t>(first + 1));
  guest::Write8(kKinds + 3, static_cast<uint8_t>(first + 2));
  guest::Write8(kKinds, static_cast<uint8_t>(first + 3));
  ctx.eax = static_cast<uint8_t>(first + 3);
  guest::Return(ctx);
}

GUEST_FUNCTION(00027390) {
  // The index is used as given, so n must lie within the table of four-byte masks.
  ctx.eax = guest::Read32(kPassMasks + 4 * guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00027300) {
  DropReference(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00027340) {
  guest::Call(ctx, sub_0001A7A0, {guest::Read32(guest::Arg(ctx, 0) + kEntryObject)});
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00019FC0, {view});
  guest::Return(ctx);
}

GUEST_FUNCTION(00027360) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t mask = guest::Call(ctx, sub_00027390, {guest::Arg(ctx, 1)});
  guest::Call(ctx, sub_00018F70, {guest::Read32(entry + kEntryObject), 0, mask, 0});
  guest::Return(ctx);
}
