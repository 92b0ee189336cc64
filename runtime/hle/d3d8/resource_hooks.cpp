// Resource bindings: textures and palettes per stage, vertex streams and the
// index buffer. The library counts references to its resources itself, so a
// binding calls its own add-reference and release routines: the new resource
// gains its reference before the old one loses its own, which keeps binding
// the same resource again from dropping its last reference.
#include <mutex>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/library_internals.h"
#include "runtime/kernel/args.h"

namespace d3d {

namespace {

using namespace guest_data;

// Swaps the resource held in the guest word `slot` for `resource`; `store`
// writes the slot and whatever else belongs with it into the guest data.
template <class Store>
void Rebind(X86Context& ctx, uint32_t slot, uint32_t resource, Store store) {
  const uint32_t old = guest::Read32(slot);
  if (resource != 0) guest::Call(ctx, sub_000ECFC0, {resource}, {}, guest::Convention::kStdcall);
  store();
  if (old != 0) guest::Call(ctx, sub_000ED0C0, {old}, {}, guest::Convention::kStdcall);
}

}  // namespace

void hle_D3DDevice_SetTexture(X86Context& ctx, uint32_t stage, uint32_t texture) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  stage &= gpu::kStages - 1;
  const uint32_t slot = kTextures + 4 * stage;
  Rebind(ctx, slot, texture, [&] {
    guest::Write32(slot, texture);
    guest::At<uint32_t>(kDirtyFlags) |= kTextureDirty;
  });
  g_state.textures[stage] = texture;
}

void hle_D3DDevice_SetPalette(X86Context& ctx, uint32_t stage, uint32_t palette) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  stage &= gpu::kStages - 1;
  const uint32_t slot = kPalettes + 4 * stage;
  Rebind(ctx, slot, palette, [&] { guest::Write32(slot, palette); });
  g_state.palettes[stage] = palette;
}

void hle_D3DDevice_SetStreamSource(X86Context& ctx, uint32_t stream, uint32_t buffer,
                                   uint32_t stride) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  stream &= gpu::kStreams - 1;
  const uint32_t entry = kStreamTable + kStreamEntry * stream;
  Rebind(ctx, entry + kStreamBufferField, buffer, [&] {
    guest::Write32(entry, stride);
    guest::Write32(entry + kStreamBufferField, buffer);
  });
  g_state.streams[stream] = {buffer, stride};
}

void hle_D3DDevice_SetIndices(X86Context& ctx, uint32_t buffer, uint32_t base_vertex) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  uint32_t data = 0;
  if (buffer != 0 && guest::CheckRange(buffer, 8, "d3d: index buffer header")) {
    data = guest::Read32(buffer + 4);
  }
  Rebind(ctx, kIndexBuffer, buffer, [&] {
    guest::Write32(kIndexBuffer, buffer);
    guest::Write32(kIndexData, data);
    guest::Write32(kBaseVertex, base_vertex);
  });
  g_state.index_buffer = buffer;
  g_state.index_data = data;
  g_state.base_vertex = base_vertex;
}

}  // namespace d3d

GUEST_REPLACEMENT(000EB370) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetTexture(ctx, args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EB520) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetPalette(ctx, args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EC3C0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetStreamSource(ctx, args[0], args[1], args[2]);
  kernel::ReturnStdcall(ctx, 3, 0);
}

GUEST_REPLACEMENT(000EB5B0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetIndices(ctx, args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}
