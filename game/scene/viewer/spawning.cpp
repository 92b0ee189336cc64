// The browser's three actions (a notice, opening the file as a resource,
// spawning it as a model set), the model picker over the game's fixed model
// list, and the close handlers that release what they made.
#include <bit>

#include "game/actors/scene_object.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "game/resources/resource_cache.h"
#include "game/scene/viewer/browser.h"
#include "game/scene/viewer/viewer.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::viewer;
using namespace game::model;
using maths::Fld;
using x87::Real;

namespace {

using namespace game::scene::viewer::buttons;
constexpr uint32_t kGlobalScale = 0x1419DC;
constexpr uint32_t kSceneEntryDraw = 0x27360;
constexpr uint32_t kModelEntryKind = 0x9C3B5B;
constexpr uint32_t kNodeInspector = 0x9F210;
constexpr uint32_t kResourceRecordSize = 44, kPickedSize = 36, kInspectorSize = 56;

uint32_t Pressed() {
  return guest::Read32(kPadPressed);
}
// Tests kConfirm through the second byte of the pressed word: guest words are little-endian, so
// bit 0 of that byte is bit 8 of the word, 0x100.
bool Confirmed() {
  return (guest::Read8(kPadPressed + 1) & 1) != 0;
}
// Passes on at most two values; a longer list would lose the rest. A double uses up both, as its
// low and high words.
void Print(X86Context& ctx, uint32_t format, std::initializer_list<uint32_t> values = {}) {
  switch (values.size()) {
    case 0:
      guest::Call(ctx, sub_00075ED0, {format});
      break;
    case 1:
      guest::Call(ctx, sub_00075ED0, {format, *values.begin()});
      break;
    default:
      guest::Call(ctx, sub_00075ED0, {format, values.begin()[0], values.begin()[1]});
      break;
  }
}
void Cursor(X86Context& ctx, uint32_t x, uint32_t y) {
  guest::Call(ctx, sub_00075E60, {x, y});
}
// Returns 0 when the heap has no room, and callers test for that before they write to the block.
uint32_t Zeroed(X86Context& ctx, uint32_t bytes) {
  const uint32_t at = guest::Call(ctx, sub_00079FF0, {kGameHeap, bytes});
  if (at != 0) guest::Fill(at, 0, bytes);
  return at;
}
// An entry of the model list drawing `instance` with `handler`. The entry
// stands for the instance's root scene node, which the draw handlers walk.
void ModelEntry(X86Context& ctx, uint32_t instance, uint32_t handler) {
  const uint32_t e = guest::Call(ctx, sub_00027E60, {kModelEntryId, kModelList, 0});
  // Ties the two together both ways: the instance records its entry here, and the entry is given
  // the instance's root node next.
  guest::Write32(instance + game::model::kInstanceOwnerEntry, e);
  guest::Call(
      ctx, sub_00027CF0,
      {e, guest::Read8(kModelEntryKind), guest::Read32(instance + game::model::kInstanceRoot)});
  guest::Call(ctx, sub_00027710, {e, handler, 11, 0});
}
int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

}  // namespace

// The notice stays until confirm or back is pressed. Like the other two actions, it ends by
// clearing the browser's busy word.
GUEST_FUNCTION(0009DDD0) {
  const uint32_t b = guest::Arg(ctx, 0);
  Cursor(ctx, 30, 36);
  Print(ctx, 0x148A10, {b + kBrowserChosen});
  Print(ctx, 0x1489FC);
  if (Pressed() & (kConfirm | kBack)) guest::Write32(b + kBrowserBusy, 0);
  guest::Return(ctx);
}

// On confirm, opens the chosen file as a resource and gives it a list entry and a menu item. The
// busy word is cleared first, so the action ends even if the open or the allocation fails.
GUEST_FUNCTION(0009F1A0) {
  const uint32_t b = guest::Arg(ctx, 0);
  Cursor(ctx, 40, 36);
  Print(ctx, 0x148BCC, {b + kBrowserChosen});
  Print(ctx, 0x1417F0);
  Print(ctx, 0x1417F0);
  Print(ctx, 0x148BB8);
  if (Confirmed()) {
    guest::Write32(b + kBrowserBusy, 0);
    const uint32_t resource = guest::Call(ctx, sub_000759B0, {b + kBrowserChosen, 0});
    if (resource != 0) {
      const uint32_t q = Zeroed(ctx, kResourceRecordSize);
      if (q != 0) {
        // The record holds the resource at +0, its entry at +4 and its menu item at +8. It is the
        // item's data, so closing the item returns the record to the heap.
        guest::Write32(q, resource);
        const uint32_t e = guest::Call(ctx, sub_00027E60, {kResourceEntryId, kResourceList, 0});
        guest::Write32(q + 4, e);
        guest::Call(ctx, sub_00027710, {e, game::kEmptyRoutine, 12, 0});
        // The item has nothing to do each frame, but the menu calls update handlers without a zero
        // test, hence the empty routine.
        guest::Write32(q + 8, guest::Call(ctx, sub_000A0130,
                                          {kSelectMe, b + kBrowserChosen, q, game::kEmptyRoutine,
                                           kHeapRelease}));
      }
    }
  } else if (Pressed() & kBack) {
    guest::Write32(b + kBrowserBusy, 0);
  }
  guest::Return(ctx);
}

// Edits the spawn settings, prints them, and spawns on confirm. Field 0 is the count and 1 to 3
// are the three offsets; any other field number edits nothing. The settings are in fixed words and
// so outlast the action.
GUEST_FUNCTION(0009F970) {
  const uint32_t b = guest::Arg(ctx, 0);
  const uint32_t pressed = Pressed();
  int32_t field = Signed(kSpawnField);
  if (pressed & kUp) --field;
  if (pressed & kDown) ++field;
  guest::Write32(kSpawnField, static_cast<uint32_t>(field));
  if (field == 0) {
    // The count is kept between 1 and 0x7FFFFFFF. Less from 1 gives 0, which is put back to 1;
    // more from 0x7FFFFFFF starts again at 1. The unsigned comparison also catches negative
    // values, which become 1.
    uint32_t count = guest::Read32(kSpawnCount);
    if (pressed & kLess) --count;
    if (pressed & kMore) {
      count = count > 0x7FFFFFFE ? 1 : count + 1;
    } else if (static_cast<int32_t>(count) <= 0) {
      count = 1;
    }
    guest::Write32(kSpawnCount, count);
  } else if (field >= 1 && field <= 3) {
    const uint32_t at = kSpawnOffset + 4 * static_cast<uint32_t>(field - 1);
    // A press moves the offset by one kGlobalScale, rounded as if stored before the next sum. The
    // stick's value is added on every frame this field is selected, with or without a press.
    Real v = Fld(ctx, at);
    if (pressed & kLess) v = (v - Fld(ctx, kGlobalScale)).Stored();
    if (pressed & kMore) v = (v + Fld(ctx, kGlobalScale)).Stored();
    maths::Fstp(at, v + Fld(ctx, kPadYawInput));
  }

  Cursor(ctx, 40, 36);
  Print(ctx, 0x148DF8, {b + kBrowserChosen});
  Print(ctx, 0x1417F0);
  Print(ctx, 0x148DEC);
  Print(ctx, 0x148DE4, {guest::Read32(kSpawnCount)});
  Print(ctx, 0x148DD8);
  constexpr uint32_t kOffsetFormats[] = {0x148DC8, 0x148DB8, 0x148DA8};
  for (uint32_t k = 0; k < 3; ++k) {
    // Variadic printf arguments take a float as a double, which fills two 32-bit words with the
    // low one first. An offset of 1.0 is passed as 0 and then 0x3FF00000.
    const auto d =
        std::bit_cast<uint64_t>(static_cast<double>(guest::ReadF32(kSpawnOffset + 4 * k)));
    Print(ctx, kOffsetFormats[k], {static_cast<uint32_t>(d), static_cast<uint32_t>(d >> 32)});
  }
  Print(ctx, 0x1417F0);
  Print(ctx, 0x148BB8);
  // Puts the marker beside the selected field, 12 units per row: 72 for the count and 108 for the
  // third offset.
  Cursor(ctx, 20, static_cast<uint32_t>(72 + 12 * Signed(kSpawnField)));
  Print(ctx, 0x144498);

  if (Confirmed()) {
    guest::Write32(b + kBrowserBusy, 0);
    // The scaled position goes to words of its own, so the offsets keep their edited values for
    // the next spawn.
    for (uint32_t k = 0; k < 3; ++k) {
      maths::Fstp(kSpawnPosition + 4 * k, Fld(ctx, kSpawnOffset + 4 * k) * Fld(ctx, kGlobalScale));
    }
    // The callee takes the browser in eax and the count in ecx; just the position's address goes
    // on the stack.
    guest::Call(ctx, sub_0009F810, {kSpawnPosition}, {.eax = b, .ecx = guest::Read32(kSpawnCount)});
  } else if (pressed & kBack) {
    guest::Write32(b + kBrowserBusy, 0);
  }
  guest::Return(ctx);
}

// Loads the chosen file as a model set and draws up to n instances from it, each with a list
// entry, an inspector record and a menu item. If the set cannot be prepared for n instances it is
// released and nothing is spawned.
GUEST_FUNCTION(0009F810) {
  // The register arguments are copied out before the first guest call, which may overwrite eax and
  // ecx.
  const uint32_t b = ctx.eax, n = ctx.ecx, position = guest::Arg(ctx, 0);
  const uint32_t set = guest::Call(ctx, sub_00072920, {b + kBrowserChosen, 0, 0});
  if (set == 0) return guest::Return(ctx);
  if (guest::Call(ctx, sub_00072C10, {set, n, 0}) == 0) {
    guest::Call(ctx, sub_00072B00, {set});
    return guest::Return(ctx);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = guest::Call(ctx, sub_00072890, {set, 0xFFFFFFFF});
    if (j == 0) break;  // the set ran out early
    guest::Write32(j + kInstanceFlags, (guest::Read32(j + kInstanceFlags) | 0x20000) & ~1u);
    ModelEntry(ctx, j, 0x9ECB0);
    // The inspector record ties the instance to its tool. If it cannot be allocated, the instance
    // is still set up and drawn, but it has no menu item.
    const uint32_t r = Zeroed(ctx, kInspectorSize);
    if (r != 0) {
      guest::Write32(r, j);
      // All the items share one name, so three instances appear plain, then numbered 2 and 3, if
      // no earlier item has that name. All ask to be selected, and the next menu frame settles on
      // the oldest, the first one spawned.
      guest::Write32(r + 4,
                     guest::Call(ctx, sub_000A0130,
                                 {kSelectMe, b + kBrowserChosen, r, kNodeInspector, 0x9DDB0}));
    }
    guest::Write32(j + kInstanceFlags, guest::Read32(j + kInstanceFlags) | 0x40);
    guest::Call(ctx, sub_0006D520, {j, 0});
    const int32_t nodes = static_cast<int32_t>(guest::Read32(j + kInstanceNodeCount));
    const uint32_t array = guest::Read32(j + kInstanceNodes);
    // The count is signed, so a model with zero or fewer nodes skips the loop.
    for (int32_t k = 0; k < nodes; ++k) {
      const uint32_t node = array + static_cast<uint32_t>(k) * kModelNodeSize;
      const uint32_t flags = guest::Read32(node + kModelNodeFlags);
      if (k == 0) {
        // Node 0 ends with bits 0x2 and 0x8 clear, while the other nodes have 0x2 set. Flags of
        // 0xB, for example, become 0x1EF and then 0x1E5.
        guest::Write32(node + kModelNodeFlags, (flags | 0x1E4) & ~0xAu);
        // Just node 0 receives the position, its three components placed 16 bytes apart. It does
        // not depend on i, so all instances of one spawn start at the same point.
        guest::Write32(node + 128, guest::Read32(position));
        guest::Write32(node + 144, guest::Read32(position + 4));
        guest::Write32(node + 160, guest::Read32(position + 8));
      } else {
        guest::Write32(node + kModelNodeFlags, flags | 0x6);
      }
    }
  }
  guest::Return(ctx);
}

// Steps through the fixed list with wrap-around and loads the shown model on confirm. The index is
// stored back in range on every call, before it is used to find a name.
GUEST_FUNCTION(0009ED90) {
  const uint32_t pressed = Pressed();
  int32_t index = Signed(kModelIndex);
  if (pressed & kLess) --index;
  if (pressed & kMore) ++index;
  if (index < 0) index = kModelCount - 1;
  if (index > static_cast<int32_t>(kModelCount - 1)) index = 0;
  guest::Write32(kModelIndex, static_cast<uint32_t>(index));
  // Names lie 32 bytes apart, so index 2 is at offset 64.
  const uint32_t name = kModelNames + 32 * static_cast<uint32_t>(index);
  Cursor(ctx, 20, 36);
  Print(ctx, 0x148AF4, {name});
  if (Confirmed()) {
    if (const uint32_t instance = guest::Call(ctx, sub_00072920, {name, 0, 1})) {
      // The entry is made before the record, so the model is in the draw list even when the
      // record's allocation fails.
      ModelEntry(ctx, instance, kSceneEntryDraw);
      if (const uint32_t m = Zeroed(ctx, kPickedSize)) {
        // This record keeps its instance at +12, unlike the inspector's at +0, which is why the
        // two kinds of item need different close handlers.
        guest::Write32(m + 12, instance);
        guest::Write32(m + 16, guest::Call(ctx, sub_000759B0, {0x148AE0, 0}));
        guest::Write32(
            m + 8, guest::Call(ctx, sub_000A0130, {0, 0x148AD0, m, game::kEmptyRoutine, 0x9DE20}));
        guest::WriteF32(m + 32, 1.0f);
      }
      guest::Call(ctx, sub_0006E900, {instance});
    }
  }
  guest::Return(ctx);
}

// Close handler of an inspector item. Its argument is the record, and the instance must be read
// from it before the record is freed. The menu item itself is left to the menu code that called
// this.
GUEST_FUNCTION(0009DDB0) {
  const uint32_t r = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00072B00, {guest::Read32(r)});
  guest::Call(ctx, sub_00079FA0, {kGameHeap, r});
  guest::Return(ctx);
}

// Close handler of a picked model's item: the same order as above, with the instance taken from
// +12.
GUEST_FUNCTION(0009DE20) {
  const uint32_t m = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00072B00, {guest::Read32(m + 12)});
  guest::Call(ctx, sub_00079FA0, {kGameHeap, m});
  guest::Return(ctx);
}
