// The overlay's start-up, once per game mode that draws it: the view table,
// the frame pool and the registry, the fonts, four view slots over the
// quarters of the screen, the default list and its entry, the primitive
// group, the default font and the fade task.
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/overlay/group_calls.h"
#include "game/overlay/no_room.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

constexpr uint32_t kFontModes = 0xF;
constexpr uint32_t kFadeHandler = 0xC0730;
constexpr uint32_t kListDraw = 0xB9FC0, kListFree = 0xB3A10;
constexpr uint8_t kEmptyCell = 0x80;

// Slots 1 to 3 start hidden over the other quarters of a 640 x 480 screen.
constexpr int16_t kSlotOffsets[4][2] = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};

uint32_t Alloc(X86Context& ctx, uint32_t size) {
  return guest::Call(ctx, sub_00079FF0, {kGameHeap, size});
}

void EmptyFontSlots() {
  for (uint32_t slot = 0; slot < 2; ++slot) {
    guest::Write32(kFontSlotTextures + 4 * slot, 0);
    guest::Write8(kFontSlotMetrics + 4 * slot, kEmptyCell);
    guest::Write8(kFontSlotMetrics + 4 * slot + 1, kEmptyCell);
    guest::Write32(kFontSlotSpacing + 4 * slot, 0);
  }
}

void MakeViewSlots(X86Context& ctx) {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t entry = guest::Call(ctx, sub_000BA170, {i + 1});
    guest::Write32(kViewSlots + 4 * i, entry);
    if (entry == 0 || i == 0) continue;
    const uint32_t state = guest::Read32(entry + kSlotState);
    guest::At<uint32_t>(state + slot_state::kFlags) |= slot_state::kHidden;
    guest::Write16(state + slot_state::kX, static_cast<uint16_t>(kSlotOffsets[i][0]));
    guest::Write16(state + slot_state::kY, static_cast<uint16_t>(kSlotOffsets[i][1]));
  }
}

void LoadDefaultFont(X86Context& ctx) {
  const uint32_t texture = guest::Call(ctx, sub_000759B0, {kFontName, kFontLoadFlags});
  if (guest::Read32(kStreamCurrent) != 0) {
    guest::Write32(kFontSlotTextures, texture);
    guest::Write32(kFontSlotMetrics, kFontMetrics);
    guest::Write32(kFontSlotSpacing, kFontSpacing);
  }
  guest::Call(ctx, sub_000B2E20, {texture, kFontTextureId});
}

void StartFade(X86Context& ctx) {
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kFadePriority, kFadeHandler, kFadeBytes});
  if (data == 0) return LogNoRoom("the fade task");
  guest::Write32(data, 0);
  guest::Call(ctx, sub_0007BED0, {data});
}

}  // namespace

// (registry capacity, flags): flags 0..0xF leave the default font unloaded,
// 0x30 makes the page font as well.
GUEST_FUNCTION(000BA2B0) {
  const uint32_t capacity = guest::Arg(ctx, 0), flags = guest::Arg(ctx, 1);
  guest::Call(ctx, sub_000C0F80);
  const uint32_t pool = Alloc(ctx, kPoolBytes);
  if (pool == 0) LogNoRoom("the frame pool");
  guest::Write32(kPoolBase, pool);
  guest::Write32(kPoolTop, pool);
  guest::Call(ctx, sub_000B2DB0, {kRegistry, capacity});
  guest::Write32(kPoolUsed, 0);
  guest::Write32(kPoolCount, 0);
  EmptyFontSlots();
  guest::Fill(kOverlayWordsFirst, 0, kStreamCurrent + 4 - kOverlayWordsFirst);
  MakeViewSlots(ctx);
  guest::Call(ctx, sub_000BA0B0, {kDefaultListBytes});
  CreateGroup(ctx, 1);
  if ((flags & kFontModes) == 0) LoadDefaultFont(ctx);
  StartFade(ctx);
  if ((flags & kOverlayModeBits) != 0) guest::Call(ctx, sub_000B5770, {0});
  guest::Return(ctx);
}

// (size): the default list and the entry that draws it, unless a list is
// current already.
GUEST_FUNCTION(000BA0B0) {
  if (guest::Read32(kStreamCurrent) != 0) return guest::Return(ctx);
  const uint32_t size = guest::Arg(ctx, 0);
  const uint32_t entry =
      guest::Call(ctx, sub_00027E60, {kDisplayEntryId, kDisplayList, kDisplayPriority});
  if (entry == 0) {
    LogNoRoom("the default list's entry");
    return guest::Return(ctx);
  }
  const uint32_t list = Alloc(ctx, kStreamBytes);
  if (list == 0) {
    LogNoRoom("the default list");
    guest::Call(ctx, sub_00028000, {entry});
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_000B3950, {size}, {.esi = list});
  guest::Call(ctx, sub_00028510, {entry, kListRelease, kListFree, list});
  guest::Call(ctx, sub_00027710, {entry, kListDraw, kDisplayLayer, kDisplayOrder});
  guest::Call(ctx, sub_000283B0, {entry, game::kEmptyRoutine, 0});
  guest::Return(ctx);
}
