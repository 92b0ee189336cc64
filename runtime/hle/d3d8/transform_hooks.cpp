// Viewport, screen-space offset, transforms, material and the shader constant
// mode. The guest library reads the viewport and the transforms from its own
// device object, so those are written there as well.
#include <mutex>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/args.h"

namespace d3d {

namespace {

using namespace guest_data;

constexpr uint32_t kGuestTransformTypes = 10;
// State slot of each guest transform type: view, projection, texture 0 to 3,
// world 0 to 3.
constexpr uint32_t kTransformSlot[kGuestTransformTypes] = {
    gpu::kViewTransform,         gpu::kProjectionTransform,   gpu::kTextureTransform0,
    gpu::kTextureTransform0 + 1, gpu::kTextureTransform0 + 2, gpu::kTextureTransform0 + 3,
    gpu::kWorldTransform0,       gpu::kWorldTransform0 + 1,   gpu::kWorldTransform0 + 2,
    gpu::kWorldTransform0 + 3};

// The constant-mode bit by which the game takes over constants 58 and 59.
constexpr uint32_t kOwnConstantsBit = 0x10;

}  // namespace

void hle_D3DDevice_SetViewport(uint32_t viewport) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!guest::CheckRange(viewport, sizeof(gpu::Viewport), "d3d: viewport")) return;
  g_state.viewport = guest::Read<gpu::Viewport>(viewport);
  g_state.scissor_count = 0;
  UpdateViewportConstants();
}

void hle_D3DDevice_SetScreenSpaceOffset(float x, float y) {
  g_state.screen_offset = {x, y};
  UpdateViewportConstants();
}

void hle_D3DDevice_SetTransform(uint32_t type, uint32_t matrix) {
  if (type >= kGuestTransformTypes) return;
  if (!guest::CheckRange(matrix, sizeof(gpu::Matrix), "d3d: transform")) return;
  const auto m = guest::Read<gpu::Matrix>(matrix);
  guest::Write(kTransforms + sizeof(gpu::Matrix) * type, m);
  g_state.transforms[kTransformSlot[type]] = m;
}

void hle_D3DDevice_SetMaterial(uint32_t material) {
  if (!guest::CheckRange(material, sizeof(gpu::Material), "d3d: material")) return;
  g_state.material = guest::Read<gpu::Material>(material);
}

void hle_D3DDevice_SetShaderConstantMode(uint32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_own_constants = (mode & kOwnConstantsBit) != 0;
  UpdateViewportConstants();
}

}  // namespace d3d

GUEST_REPLACEMENT(000EB210) {
  d3d::hle_D3DDevice_SetViewport(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000EB8D0) {
  d3d::hle_D3DDevice_SetScreenSpaceOffset(guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1));
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EAEC0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SetTransform(args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EAFD0) {
  d3d::hle_D3DDevice_SetMaterial(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000EC530) {
  d3d::hle_D3DDevice_SetShaderConstantMode(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}
