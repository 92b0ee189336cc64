// The model viewer as a game mode: start the services it needs, build its
// scene and menu, run frames with catch-up logic steps until the leave word
// turns negative, then tear everything down again.
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/object_scripts/object_scripts.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/camera_view.h"
#include "game/resources/resource_cache.h"
#include "game/scene/viewer/viewer.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::viewer;

namespace {

// The leave word ends the frame loop when it is negative and is also the mode's result.
constexpr uint32_t kLeaveWord = 0x9BFB8C, kLoopWord = 0x9BFB90;
constexpr uint32_t kListHeads = 0x9C3ACC;
constexpr uint32_t kLightsDescription = 0x9607FC, kLightsEntryKind = 0x9C3B5A;
constexpr uint32_t kBrowserSize = 720;
constexpr uint32_t kBrowserUpdate = 0x9FB60, kModelPicker = 0x9ED90;

// Services of the frame, the pads and the tasks.

int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

// One logic step. A negative result from the combined pad's call sets the leave word to -1, but
// the step still runs to its end; the frame loop tests the word later.
void LogicStep(X86Context& ctx) {
  guest::Call(ctx, sub_0007B7E0);
  if (static_cast<int32_t>(guest::Call(ctx, sub_0007BB10, {pads::kCombined})) < 0) {
    guest::Call(ctx, sub_0007BF50, {1});
    guest::Write32(kLeaveWord, 0xFFFFFFFF);
  }
  guest::Call(ctx, sub_0007BE80, {0, 5});
  guest::Call(ctx, sub_000274B0);
  guest::Call(ctx, sub_0007BE80, {5, 25});
}

// Two reads: the word at kListHeads points to an array with one 4-byte head per list, so list 10
// is found at offset 40. An empty list gives 0.
uint32_t Head(uint32_t list) {
  return guest::Read32(guest::Read32(kListHeads) + 4 * list);
}

// Takes the head again after each destroy instead of following links, so it relies on sub_00028000
// to remove the entry from its list; otherwise the loop would not end.
void DestroyAll(X86Context& ctx, uint32_t list) {
  while (const uint32_t entry = Head(list)) guest::Call(ctx, sub_00028000, {entry});
}

// The tear-down from one of its loops on: 10, 11, 12, 13, 14, 16. The camera
// list first lets the current-view holder go of the camera's view.
void Teardown(X86Context& ctx, uint32_t from) {
  // `from` works as a threshold: 13 skips lists 10, 11 and 12 and clears 13, 14 and 16. The menu's
  // list goes first, ahead of the model and resource lists its tools add entries to.
  if (from <= kMenuList) DestroyAll(ctx, kMenuList);
  if (from <= kCameraList) {
    while (const uint32_t entry = Head(kCameraList)) {
      guest::Call(ctx, sub_0002B0B0, {0});
      guest::Write8(entry + 6, 0xFF);
      guest::Call(ctx, sub_00028000, {entry});
    }
  }
  for (const uint32_t list : {12u, 13u, 14u, 16u}) {
    if (from <= list) DestroyAll(ctx, list);
  }
  // The guest return is made here, so the entry points that call this must not make one of their
  // own.
  guest::Return(ctx);
}

}  // namespace

// The menu has to be started first, since adding an item needs its pool, entry and head.
GUEST_FUNCTION(0009FF30) {
  guest::Call(ctx, sub_000A0390);
  guest::Call(ctx, sub_0009EF70);

  const uint32_t lights_entry = guest::Call(ctx, sub_00027E60, {kLightsEntryId, kLightsList, 0});
  const uint32_t lights = guest::Call(ctx, sub_000196E0, {kLightsDescription});
  guest::Call(ctx, sub_00027CF0, {lights_entry, guest::Read8(kLightsEntryKind), lights});
  guest::Call(ctx, sub_00027710, {lights_entry, kLightHandler, 10, 0});
  guest::Call(ctx, sub_0001A790, {lights});

  const uint32_t grid = guest::Call(ctx, sub_00027E60, {kModelEntryId, kModelList, 0});
  guest::Call(ctx, sub_00027710, {grid, 0x9EA90, 11, 0});

  // The browser's state is the item's data and goes back to the heap through the item's close
  // handler. Clearing it after the add is early enough, because adding an item does not run its
  // update handler.
  const uint32_t browser = guest::Call(ctx, sub_00079FF0, {kGameHeap, kBrowserSize});
  guest::Call(ctx, sub_000A0130, {0, kBrowserName, browser, kBrowserUpdate, kHeapRelease});
  if (browser != 0) guest::Fill(browser, 0, kBrowserSize);
  // The picker keeps its state in fixed words, so it has no data and no close handler. Added last,
  // it is the newest item and takes index 0.
  guest::Call(ctx, sub_000A0130, {0, kPickerName, 0, kModelPicker, 0});
  guest::Return(ctx);
}

// The lowest threshold, so every loop of the tear-down runs; this is the entry the mode itself
// uses when it ends.
GUEST_FUNCTION(0009E520) {
  Teardown(ctx, kMenuList);
}
GUEST_FUNCTION(0009E53A) {
  Teardown(ctx, kCameraList);
}
GUEST_FUNCTION(0009E57C) {
  Teardown(ctx, kModelList);
}
GUEST_FUNCTION(0009E597) {
  Teardown(ctx, kResourceList);
}
GUEST_FUNCTION(0009E599) {
  Teardown(ctx, kResourceList);
}
GUEST_FUNCTION(0009E5B8) {
  Teardown(ctx, 16);
}
GUEST_FUNCTION(0009E5BA) {
  Teardown(ctx, 16);
}

// Runs at least one frame, since the leave word is tested at the bottom of the loop. Set-up comes
// before the two words are cleared, so a value left there by an earlier run or by set-up cannot
// end the loop.
GUEST_FUNCTION(0009FFA0) {
  guest::Call(ctx, sub_0008FF80);
  guest::Call(ctx, sub_0007BA80, {0});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  guest::Call(ctx, sub_0009FF30);
  guest::Write32(kLeaveWord, 0);
  guest::Write32(kLoopWord, 0);
  do {
    // The count of catch-up steps is kept in the suppress word while they run. A count of 2 gives
    // steps with the word at 2 and at 1, then the regular step at 0: three logic steps in the
    // frame.
    int32_t c = static_cast<int32_t>(guest::Call(ctx, sub_00014620));
    guest::Write32(game::system::kSuppressDisplayList, static_cast<uint32_t>(c));
    while (c > 0) {
      LogicStep(ctx);
      // Counts down from the word in memory, not the local copy, so a change made to it during the
      // step takes effect.
      c = Signed(game::system::kSuppressDisplayList) - 1;
      guest::Write32(game::system::kSuppressDisplayList, static_cast<uint32_t>(c));
    }
    guest::Call(ctx, sub_000C20E0);
    // The regular step must see 0 here. The loop above does not ensure that if the count came back
    // negative, as it was stored unchanged.
    guest::Write32(game::system::kSuppressDisplayList, 0);
    LogicStep(ctx);
    // Called once per frame, however many logic steps ran. A leave request raised in a catch-up
    // step therefore still lets the whole frame finish.
    guest::Call(ctx, sub_00079220);
  } while (Signed(kLeaveWord) >= 0);

  guest::Call(ctx, sub_0009E520);
  guest::Call(ctx, sub_0007BE50);
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00079480);
  guest::Call(ctx, sub_0007BAE0);
  guest::Call(ctx, sub_0008FDF0);
  guest::Call(ctx, sub_000751D0, {0xFF, 0x10000});
  // Loaded last because the calls before it can leave their own results in eax.
  ctx.eax = guest::Read32(kLeaveWord);
  guest::Return(ctx);
}
