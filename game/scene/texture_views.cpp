// TextureViewRecords: a camera view with a 256 x 256 viewport and a material
// with a 256 x 256 texture block, made and given back together.
#include "game/scene/texture_views.h"

#include "game/heap/engine_heap.h"
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/camera_view.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using namespace game::scene::texture_view;

namespace {

// Returns 0 when no material can be had. If just the texture block fails, the material still comes
// back with a zero texture word, which FreeMaterial accepts.
uint32_t NewMaterial(X86Context& ctx) {
  const uint32_t material = guest::Call(ctx, sub_00024E10);
  if (material == 0) return 0;
  guest::Write32(material + kMaterialWord16, 0);
  guest::Write32(material + kMaterialWord64, 3);
  guest::Write32(material + kMaterialWord68, 3);
  guest::Write32(material + kMaterialWord76, kMaterialState);
  const uint32_t block = guest::Call(ctx, sub_00024E50);
  guest::Write32(material + kMaterialTexture, block);
  if (block != 0) {
    guest::Write16(block + 4, kSide);
    guest::Write16(block + 6, kSide);
    guest::Write32(block + 8, 0);
  }
  return material;
}

// Works from the inside out, because the memory's address is read from the block and the block's
// from the material. A zero address skips its step, so a material without a block can be passed.
void FreeMaterial(X86Context& ctx, uint32_t material) {
  if (material == 0) return;
  if (const uint32_t block = guest::Read32(material + kMaterialTexture)) {
    if (const uint32_t memory = guest::Read32(block)) guest::Call(ctx, sub_0001A7D0, {memory});
    guest::Call(ctx, sub_00024E70, {block});
  }
  guest::Call(ctx, sub_00024E30, {material});
}

}  // namespace

GUEST_FUNCTION(0001EAD0) {
  ctx.eax = guest::Call(ctx, sub_0001C520, {kPool, kSize, 4});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001EAC0) {
  ctx.eax = kPool;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001EAF0) {
  const uint32_t record = guest::Call(ctx, sub_0001C460, {kPool});
  ctx.eax = record;
  if (record == 0) return guest::Return(ctx);
  // Clearing leaves the chain empty and kModelListed at 0, so a record released straight away
  // skips both of those steps.
  guest::Fill(record, 0, kSize);
  const uint32_t view = guest::Call(ctx, sub_000135E0);
  guest::Write32(record + kView, view);
  guest::Write32(record + kMaterial, NewMaterial(ctx));
  // With these, clip x -1 gives -1 * 0.5 + 0.5 = 0 and x 1 gives 1, while clip y 1 gives 1 * -0.5
  // + 0.5 = 0 and y -1 gives 1.
  guest::WriteF32(record + kScaleX, 0.5f);
  guest::WriteF32(record + kScaleY, -0.5f);
  guest::WriteF32(record + kOffsetX, 0.5f);
  guest::WriteF32(record + kOffsetY, 0.5f);
  guest::Write8(record + kByte, 0);
  const uint32_t side = guest::F(static_cast<float>(kSide)), zero = guest::F(0.0f);
  if (view != 0) {
    guest::Call(ctx, sub_00013520, {view, zero, side, zero, side});
    guest::Call(ctx, sub_00013470, {view, 0, kSide, 0, kSide});
  }
  ctx.eax = record;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001EBB0) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (record == 0) return guest::Return(ctx);
  DropReference(ctx, guest::Read32(record + kView));
  // The object word is read before the link goes to sub_00019160, whose result becomes the new
  // head. The loop ends when that result is 0.
  while (const uint32_t link = guest::Read32(record + kChain)) {
    guest::Call(ctx, sub_000174E0, {guest::Read32(link + 4)});
    guest::Write32(record + kChain, guest::Call(ctx, sub_00019160, {link}));
  }
  const uint32_t material = guest::Read32(record + kMaterial);
  // Has to run before FreeMaterial, while the material still exists.
  if (guest::Read32(record + kModelListed) != 0) {
    guest::Call(ctx, sub_0001B290, {material});
  }
  FreeMaterial(ctx, material);
  guest::Call(ctx, sub_0001C500, {kPool, record});
  guest::Return(ctx);
}
