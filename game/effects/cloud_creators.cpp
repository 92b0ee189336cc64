// The creators of the two cloud effects: each takes a pooled task and an
// entry that draws it; the strand cloud also takes its strands at once.
#include "game/effects/bolt_cloud.h"
#include "game/effects/effect_object.h"
#include "game/effects/neighbours.h"
#include "game/effects/strand_cloud.h"
#include "game/entries/entry_lists.h"
#include "game/script/objscript/records.h"

namespace {

namespace ob = game::effects::object;
namespace sc = game::effects::strand_cloud;
namespace bc = game::effects::bolt_cloud;
using game::script::objscript::Take;

// A pooled task at priority 16 with its entry linked last into the effect
// layer and its release fields set; 0 (the task given back) without an entry.
struct Cloud {
  uint32_t record = 0, entry = 0;
};
Cloud TakeCloud(X86Context& ctx, const char* kind, uint32_t pool, uint32_t handler,
                uint32_t entry_id, uint32_t entry_list, uint32_t draw, uint32_t tag,
                uint32_t release, uint32_t size) {
  const uint32_t r =
      guest::Call(ctx, sub_0007BDA0, {ob::kTaskPriority, handler, guest::Read32(pool)});
  if (r == 0) return {};
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {entry_id, entry_list, 0});
  if (entry == 0) {
    guest::Call(ctx, sub_0007C010, {r});
    ob::Refuse(kind, "no entry");
    return {};
  }
  guest::Call(ctx, sub_00027710, {entry, draw, ob::kEffectLayer, ob::kLastInLayer});
  guest::Call(ctx, sub_00028510, {entry, tag, release, r});
  guest::Fill(r, 0, size);
  return {r, entry};
}

uint32_t CreateStrandCloud(X86Context& ctx, uint32_t owner, uint32_t holder, int16_t parts,
                           int32_t count, int16_t capacity) {
  // The samples' ring steps divide by the capacity, and a chain needs a
  // segment between two parts.
  if (capacity < 1 || parts < 2) {
    ob::Refuse("strand cloud", capacity < 1 ? "sample capacity below 1" : "fewer than two parts");
    return 0;
  }
  const Cloud c =
      TakeCloud(ctx, "strand cloud", sc::kPool, sc::kHandler, ob::kEntryId, ob::kEntryList,
                sc::kDrawHandler, sc::kReleaseTag, sc::kRelease, sc::kRecordSize);
  const uint32_t r = c.record;
  if (r == 0) return 0;
  ob::EmptyList(r + sc::kStrandList);
  guest::Write32(r + sc::kEntry, c.entry);
  guest::Write32(r + sc::kOwner, owner);
  guest::Write32(r + sc::kEventTarget, guest::Read32(owner + ob::kOwnerGroup) + 1);
  guest::Write32(r + sc::kTextureHolder, holder);
  ob::W16(r + sc::kParts, parts);
  ob::W16(r + sc::kCapacity, capacity);
  ob::W16(r + sc::kFadeFrames, capacity);
  guest::Write32(r + sc::kStreamFrames, 0xFFFFFFFF);
  int32_t taken = 0;
  while (taken < count) {
    const uint32_t strand = Take(sc::kStrandPool);
    if (strand == 0) break;
    guest::Fill(strand, 0, sc::kStrandBytes);
    ob::AppendNode(r + sc::kStrandList, strand + sc::kNode);
    guest::Write32(strand + sc::kNode + ob::kNodeData, strand);
    ob::W16(r + sc::kStrands, ++taken);
  }
  if (taken == 0) {
    guest::Call(ctx, sub_00028000, {c.entry});
    return 0;
  }
  return r;
}

uint32_t CreateBoltCloud(X86Context& ctx, uint32_t flags, uint32_t owner, uint32_t holder,
                         uint32_t position, uint32_t direction) {
  const Cloud c =
      TakeCloud(ctx, "bolt cloud", bc::kPool, bc::kHandler, bc::kEntryId, bc::kEntryList,
                bc::kDrawHandler, bc::kReleaseTag, bc::kRelease, bc::kRecordSize);
  const uint32_t r = c.record;
  if (r == 0) return 0;
  guest::Write32(r + bc::kFlags, flags);
  ob::EmptyList(r + bc::kBoltList);
  guest::Write32(r + bc::kTextureHolder, holder);
  guest::Write32(r + bc::kEntry, c.entry);
  guest::Write32(r + bc::kOwner, owner);
  if (owner != 0) ob::W16(r + bc::kEventTarget, guest::Read16(owner + ob::kOwnerGroup) + 1);
  if (position != 0) guest::Write32(r + bc::kPositionMatrix, position);
  if (direction != 0) guest::Write32(r + bc::kDirectionMatrix, direction);
  guest::Write32(r + bc::kLeastCone, 0);
  guest::Write32(r + bc::kMostCone, 0x8000);
  guest::WriteF32(r + bc::kZigzag, 65.0f);
  ob::W16(r + bc::kBoltsABurst, 1);
  return r;
}

}  // namespace

// (owner, texture holder, parts, count, capacity) -> the cloud, or 0.
GUEST_FUNCTION(000AB160) {
  ctx.eax = CreateStrandCloud(
      ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int16_t>(guest::Arg(ctx, 2)),
      static_cast<int32_t>(guest::Arg(ctx, 3)), static_cast<int16_t>(guest::Arg(ctx, 4)));
  guest::Return(ctx);
}

// (flags, owner, texture holder, position matrix, direction matrix) -> the
// cloud, or 0.
GUEST_FUNCTION(000AB280) {
  ctx.eax = CreateBoltCloud(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                            guest::Arg(ctx, 3), guest::Arg(ctx, 4));
  guest::Return(ctx);
}
