/*
 * Keeps the state, renderer, lock and shader tables that the Direct3D hooks share, and derives two
 * things from the state and from guest memory. SurfaceOf turns a guest resource header into the
 * form the state stores. UpdateViewportConstants works from the viewport, screen offset and depth
 * surface already in g_state, so it has to run after those are set; its results go to the shader
 * constants and to the guest device.
 */
#include "runtime/hle/d3d8/device.h"

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/d3d8/guest_data.h"

namespace d3d {

gpu::State g_state;
std::unique_ptr<gpu::Backend> g_backend;
std::recursive_mutex g_lock;
VertexShaderTable g_vs;
PixelShaderTable g_ps;
bool g_own_constants = false;

gpu::State& State() {
  return g_state;
}
std::recursive_mutex& Lock() {
  return g_lock;
}

namespace {
// Format codes of the 16-bit depth formats; anything else scales as 24-bit.
constexpr uint32_t kDepth16 = 0x2C;
constexpr uint32_t kDepth16Float = 0x30;
// What the depth format counts as with no depth surface bound.
constexpr uint32_t kDepthNone = 0x2E;
}  // namespace

gpu::Surface SurfaceOf(uint32_t resource) {
  if (resource == 0 || !guest::CheckRange(resource, 20, "d3d: surface header")) return {};
  return {resource, guest::Read32(resource + 4), guest::Read32(resource + 12),
          guest::Read32(resource + 16)};
}

void UpdateViewportConstants() {
  gpu::State& s = g_state;
  const uint32_t depth_format =
      s.depth_surface.resource != 0 ? (s.depth_surface.format >> 8) & 0xFF : kDepthNone;
  s.z_scale = (depth_format == kDepth16 || depth_format == kDepth16Float) ? gpu::kDepthScale16
                                                                          : gpu::kDepthScale24;
  if (!g_own_constants) {
    const gpu::Viewport& v = s.viewport;
    const float x = static_cast<float>(v.x), y = static_cast<float>(v.y);
    const float w = static_cast<float>(v.width), h = static_cast<float>(v.height);
    // Clip space runs from -1 to 1 with y up and the screen has y down, hence the halves and the
    // negated height. A 640x480 viewport at the origin gives scale 320, -240 and, with no screen
    // offset, centre 320, 240.
    s.constants[gpu::kViewportScaleConstant] = {w * 0.5f, -(h * 0.5f),
                                                (v.max_z - v.min_z) * s.z_scale, 0.0f};
    s.constants[gpu::kViewportOffsetConstant] = {x + s.screen_offset[0] + w * 0.5f,
                                                 y + s.screen_offset[1] + h * 0.5f,
                                                 v.min_z * s.z_scale, 0.0f};
    ++s.constants_epoch;
  }
  guest::Write(guest_data::kViewport, s.viewport);
}

}  // namespace d3d
