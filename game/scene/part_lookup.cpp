// The scene node of a numbered model part. A character's part map remaps
// part numbers to node indices, with a second table while it faces the other
// way; part numbers past the table index the node array directly.
//
// ModelPartMap: +0 byte flags (4: facing), +36 remap table, +40 remap table
// while facing. Remap table: s16 count, then count s16 node indices.
#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;

namespace {

constexpr uint8_t kFacing = 4;
constexpr uint32_t kRemap = 36, kFacingRemap = 40;

uint32_t PartNode(uint32_t part_map, uint32_t instance, int32_t part) {
  const bool facing = (guest::Read8(part_map) & kFacing) != 0;
  const uint32_t table = guest::Read32(part_map + (facing ? kFacingRemap : kRemap));
  if (part < static_cast<int16_t>(guest::Read16(table))) {
    part = static_cast<int16_t>(guest::Read16(table + 2 + 2 * static_cast<uint32_t>(part)));
  }
  return guest::Read32(guest::Read32(instance + kInstanceNodes) +
                       static_cast<uint32_t>(part) * kModelNodeSize + kModelNodeScene);
}

}  // namespace

// NodeMatrixOf (part map, instance, part): the world matrix as it stands.
GUEST_FUNCTION(0009DA70) {
  ctx.eax =
      PartNode(guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(guest::Arg(ctx, 2))) +
      game::scene::kWorld;
  guest::Return(ctx);
}

// NodeOf (part map, instance, part).
GUEST_FUNCTION(0009DAB0) {
  ctx.eax =
      PartNode(guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}
