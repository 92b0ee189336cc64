// Set-up of every list head, the two pools and the release-callback table.
#include "game/entries/entry_lists.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "game/scene/entry_kinds.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

namespace {

// The arrays are small and made once at start-up; without them no list can
// work, so an engine heap too small to hold them ends the run by name.
uint32_t AllocZeroed(X86Context& ctx, uint32_t bytes) {
  const uint32_t at = guest::Call(ctx, sub_0001A7F0, {bytes});
  if (at == 0) x86_trap(ctx, guest::Read32(ctx.esp), "entry lists: no engine heap for the lists");
  guest::Fill(at, 0, bytes);
  return at;
}

}  // namespace

// (config): the image's default configuration.
GUEST_FUNCTION(00027AC0) {
  uint8_t bytes[8];
  guest::ReadBytes(kDefaultConfig, bytes, sizeof bytes);
  guest::WriteBytes(guest::Arg(ctx, 0), bytes, sizeof bytes);
  guest::Return(ctx);
}

// (config, group) -> al: the group's base tag, the callbacks already chained.
GUEST_FUNCTION(00027A90) {
  const uint32_t config = guest::Arg(ctx, 0);
  const uint32_t group = guest::Arg(ctx, 1);
  uint32_t link = config + 4;
  uint8_t base_tag = 0;
  for (uint32_t g = guest::Read32(link); g != 0; g = guest::Read32(link)) {
    base_tag = static_cast<uint8_t>(base_tag + guest::Read8(g + 4));
    link = g;
  }
  guest::Write32(link, group);
  guest::Write32(group, 0);
  ctx.eax = base_tag;
  guest::Return(ctx);
}

// EntryListsSetup(config).
GUEST_FUNCTION(00027AE0) {
  const uint32_t config = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_000272D0, {config});
  for (uint32_t i = 0; i < 4; ++i) guest::Write8(kHighestList + i, guest::Read8(config + i));
  guest::Write32(kGroupChain, guest::Read32(config + 4));

  const uint32_t lists = HighestList() + 1;
  const uint32_t layers = TopLayer() + 1;
  const uint32_t walks = guest::Read8(kHighestWalk) + 1u;
  guest::Write32(kListHeads, AllocZeroed(ctx, lists * 4));
  guest::Write32(kListTails, AllocZeroed(ctx, lists * 4));
  guest::Write32(kLayerHeads, AllocZeroed(ctx, layers * 4));
  guest::Write32(kLayerTails, AllocZeroed(ctx, layers * 4));
  guest::Write32(kWalkHeads, AllocZeroed(ctx, walks * 4));
  guest::Write32(kWalkCells, AllocZeroed(ctx, walks * lists * 4));

  guest::Call(ctx, sub_0001C520, {kEntryPool, kEntrySize, 4});
  guest::Call(ctx, sub_0001C520, {kNodePool, kNodeSize, 4});

  uint32_t callbacks = 0;
  for (uint32_t g = guest::Read32(kGroupChain); g != 0; g = guest::Read32(g)) {
    callbacks += guest::Read8(g + 4);
  }
  uint32_t table = 0;
  if (callbacks != 0) {
    table = AllocZeroed(ctx, callbacks * 4);
    uint32_t out = table;
    for (uint32_t g = guest::Read32(kGroupChain); g != 0; g = guest::Read32(g)) {
      const uint32_t count = guest::Read8(g + 4), array = guest::Read32(g + 8);
      for (uint32_t i = 0; i < count; ++i, out += 4)
        guest::Write32(out, guest::Read32(array + 4 * i));
    }
  }
  guest::Write32(kReleaseTable, table);

  for (uint32_t word :
       {kPhase, kRunningEntry, kRunningNode, kRequests, kTopWalkEntry, kMaskWalkEntry}) {
    guest::Write32(word, 0);
  }
  guest::Return(ctx);
}
