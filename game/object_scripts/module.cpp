// Start and stop of the object-script module, its scene entry's draw handler
// and the dispatch of call commands into the call table.
//
// Stop acts only on what start obtained: a pool or block that start could not
// get stays 0 and is never freed, and the globals of what stop frees are
// cleared, so a second stop finds nothing to free.
#include "game/draw_lists/draw_list.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/object_scripts/object_scripts.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::object_scripts;

struct PoolSpec {
  uint32_t global;
  bool task;
  uint32_t count, size;
};

// In creation order, which is also the order they are freed in.
constexpr PoolSpec kPools[] = {
    {0x9BF9EC, true, 60, 112},   {0x9BF9E4, true, 24, 120},   {0x9BF9D8, true, 16, 56},
    {0x9BF9F0, true, 16, 284},   {0x9BF9F4, true, 16, 72},    {0x9BF9CC, true, 24, 88},
    {0x9BF9C0, true, 24, 112},   {0x9BFA00, true, 40, 144},   {0x9BF9C8, false, 800, 24},
    {0x9BF9FC, false, 300, 112}, {0x9BF9DC, false, 120, 68},  {0x9BF9E0, false, 140, 112},
    {0x9BF9D0, false, 140, 16},  {0x9BF9D4, false, 120, 164}, {0x9BF9C4, false, 400, 72},
    {0x9BF9E8, false, 4, 20},    {0x9BF9F8, false, 32, 64},
};

constexpr uint16_t kEntryId = 0xA06E;
constexpr uint32_t kEntryList = 10;
constexpr uint32_t kDrawOrder = 14;
constexpr uint8_t kReleaseByte = 20;
constexpr uint32_t kSceneDrawHandler = 0x8FE10;

bool Started() {
  if (guest::Read32(kSceneEntryBlock) != 0) return true;
  for (const PoolSpec& p : kPools) {
    if (guest::Read32(p.global) != 0) return true;
  }
  return false;
}

}  // namespace

GUEST_FUNCTION(0008F8F0) {
  for (const PoolSpec& p : kPools) {
    guest::Write32(p.global,
                   guest::Call(ctx, p.task ? sub_0007BD90 : sub_0007A410, {p.count, p.size}));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0008FA00) {
  for (const PoolSpec& p : kPools) {
    const uint32_t pool = guest::Read32(p.global);
    if (pool == 0) continue;
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, pool});
    guest::Write32(p.global, 0);
  }
  guest::Return(ctx);
}

// ObjectScriptStart.
GUEST_FUNCTION(0008FF80) {
  guest::Call(ctx, sub_0008F8F0);
  guest::Call(ctx, sub_000AB940, {1200, 120, 120});
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kEntryId, kEntryList, 0});
  const uint32_t view = guest::Call(ctx, sub_00013600, {kViewOwner});
  if (entry != 0) {
    guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kLayerByte), view});
    guest::Call(ctx, sub_000277B0, {entry, kSceneDrawHandler, kDrawOrder});
    guest::Write32(entry + 32, 0);
    guest::Write32(entry + 36, 4096);
    const uint32_t block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, 8});
    if (block != 0) {
      guest::Write32(block, 0);
      guest::Write32(block + 4, entry);
      guest::Call(ctx, sub_00028510, {entry, kReleaseByte, kHeapRelease, block});
    }
    guest::Write32(kSceneEntryBlock, block);
  }
  guest::Return(ctx);
}

// ObjectScriptStop.
GUEST_FUNCTION(0008FDF0) {
  if (!Started()) {
    guest::Return(ctx);
    return;
  }
  const uint32_t block = guest::Read32(kSceneEntryBlock);
  if (block != 0) {
    guest::Write32(kSceneEntryBlock, 0);
    // Destroying the entry runs its release, which frees the block.
    guest::Call(ctx, sub_00028000, {guest::Read32(block + 4)});
  }
  guest::Call(ctx, sub_000AB540);
  guest::Call(ctx, sub_0008FA00);
  guest::Return(ctx);
}

// SceneDrawHandler (entry).
GUEST_FUNCTION(0008FE10) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
  if (guest::Call(ctx, sub_000143F0, {guest::Read32(entry + 40)}) != 0) {
    guest::Call(ctx, sub_000273A0, {entry, 7});
    guest::Call(ctx, sub_00013320);
  }
  guest::Return(ctx);
}

// ObjectScriptCall (env, code, number, target, object, data) -> next instruction.
GUEST_FUNCTION(0008FFD0) {
  const uint32_t env = guest::Arg(ctx, 0), code = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t number = guest::Arg(ctx, 2) & 0xFFFF, object = guest::Arg(ctx, 4);
  guest::Write32(kEventTarget, TargetOf(guest::Arg(ctx, 3)));
  guest::Write32(kEventCode, code);
  Word(0) = object;
  ctx.eax = guest::CallAddress(ctx, guest::Read32(kCallTable + 4 * number),
                               {env, object, guest::Arg(ctx, 5)});
  guest::Return(ctx);
}
