// Scene nodes bound to meshes and bone weights by identifier, and the meshes'
// value nodes. Every binding holds one user count on its node; binding again
// gives the old one back first.
#include "game/engine/engine_start.h"
#include "game/meshes/mesh.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::meshes;

namespace {

// The node under `id` in the default IdHashTable (0 when there is none), with
// one more user; the node held at `slot` before is released.
void Rebind(X86Context& ctx, uint32_t slot, uint32_t id) {
  guest::Call(ctx, sub_00017560, {guest::Read32(slot)});
  guest::Write32(slot, 0);
  if (id == 0) return;
  const uint32_t node = guest::Call(ctx, sub_00016770, {0, id, 0});
  guest::Write32(slot, node);
  if (node != 0) guest::At<uint16_t>(node + game::scene::kLocks) += 1;
}

void BindBones(X86Context& ctx, uint32_t first_link, uint32_t bones) {
  if (bones == 0) return;
  uint32_t link = first_link;
  for (uint32_t b = bones; link != 0 && guest::Read32(b) != 0; b += 4) {
    uint32_t pair = guest::Read32(b);
    for (uint32_t w = guest::Read32(link + kLinkWeights); w != 0 && guest::Read32(pair) != 0;
         w = guest::Read32(w + kWeightNext), pair += 8) {
      Rebind(ctx, w + kWeightNode, guest::Read32(pair));
    }
    link = guest::Read32(link + kLinkNext);
  }
}

}  // namespace

// eax = first BoneLink; (bone array of the source).
GUEST_FUNCTION(0001D060) {
  BindBones(ctx, ctx.eax, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (first mesh, first source)
GUEST_FUNCTION(0001D0C0) {
  uint32_t mesh = guest::Arg(ctx, 0), source = guest::Arg(ctx, 1);
  for (; mesh != 0 && source != 0;
       mesh = guest::Read32(mesh + kNext), source = guest::Read32(source + kNext)) {
    const uint32_t id = guest::Read32(source + kKindData);
    switch (KindOf(mesh)) {
      case kRigid:
        Rebind(ctx, mesh + kKindData, id);
        break;
      case kSkinned:
        guest::Call(ctx, sub_0001D060, {id}, {.eax = guest::Read32(mesh + kKindData)});
        break;
      default:
        break;
    }
  }
  guest::Return(ctx);
}

// (first mesh, first value entry {+0 next, +4 source}). A list shorter than
// the chain leaves the remaining meshes as they are.
GUEST_FUNCTION(0001C5A0) {
  uint32_t mesh = guest::Arg(ctx, 0), entry = guest::Arg(ctx, 1);
  for (; mesh != 0 && entry != 0;
       mesh = guest::Read32(mesh + kNext), entry = guest::Read32(entry)) {
    guest::Call(ctx, sub_000119C0, {guest::Read32(mesh + kValueNode)});
    guest::Write32(mesh + kValueNode, guest::Call(ctx, sub_00011900, {guest::Read32(entry + 4)}));
  }
  guest::Return(ctx);
}

// (first mesh, value, options)
GUEST_FUNCTION(0001C5F0) {
  const uint32_t value = guest::Arg(ctx, 1);
  if ((guest::Arg(ctx, 2) & 8) != 0) {
    for (uint32_t mesh = guest::Arg(ctx, 0); mesh != 0; mesh = guest::Read32(mesh + kNext)) {
      guest::Call(ctx, sub_00011070, {guest::Read32(mesh + kValueNode), value});
    }
  }
  guest::Return(ctx);
}

// (first mesh)
GUEST_FUNCTION(0001C660) {
  for (uint32_t mesh = guest::Arg(ctx, 0); mesh != 0; mesh = guest::Read32(mesh + kNext)) {
    guest::Call(ctx, sub_000110D0, {guest::Read32(mesh + kValueNode), mesh, 0x1C620});
  }
  guest::Return(ctx);
}

// Slot 8 (mesh, channel, value address): a morph mesh takes the value as its
// keyframe position, or in table mode into its channel table. Channels past
// the table are dropped: the table holds only the record's count.
GUEST_FUNCTION(0001C620) {
  const uint32_t mesh = guest::Arg(ctx, 0), channel = guest::Arg(ctx, 1);
  const uint32_t value_address = guest::Arg(ctx, 2);
  const uint32_t record = mesh != 0 && KindOf(mesh) == kMorph ? guest::Read32(mesh + kKindData) : 0;
  if (record != 0) {
    const uint32_t value = guest::Read32(value_address);
    if ((guest::Read16(record + kMorphFlags) & kChannelTable) == 0) {
      guest::Write32(record + kMorphValue, value);
    } else {
      const uint32_t table = guest::Read32(record + kMorphValue);
      const uint32_t index = channel - 2;
      if (table != 0 && index < guest::Read16(record + kMorphCount)) {
        guest::Write32(table + 4 * index, value);
      }
    }
  }
  guest::Return(ctx);
}
