// The module data of the Direct3D replacements: the one captured state they
// all write, the renderer they drive, their lock and the shader tables.
//
// Lock: g_lock is recursive. Every replacement that calls the renderer or
// touches the shader tables holds it for its whole body, also while it calls
// back into guest code (which may re-enter the replacements on the same
// thread). The simple setters of render states, texture-stage states,
// transforms, material, screen-space offset and vertex constants run without
// it: they are a store to the state and one to the guest shadow, on the
// game's own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "runtime/gpu/backend/backend.h"
#include "runtime/gpu/state/state.h"

namespace d3d {

using VertexShaderTable = std::unordered_map<uint32_t, std::shared_ptr<gpu::VertexShader>>;
using PixelShaderTable = std::unordered_map<uint32_t, std::shared_ptr<gpu::PixelShader>>;

extern gpu::State g_state;
// Empty until the first device creation; calls that need a renderer do
// nothing (and report the neutral result) while it is empty.
extern std::unique_ptr<gpu::Backend> g_backend;
extern std::recursive_mutex g_lock;
extern VertexShaderTable g_vs;  // created vertex shaders by handle, never emptied
extern PixelShaderTable g_ps;   // pixel shaders by handle from the creation hook
// The game manages the viewport constants 58 and 59 itself.
extern bool g_own_constants;

gpu::State& State();
std::recursive_mutex& Lock();

// The surface reference of the resource header at `resource`, as hooks store
// surfaces into the state: {resource, data word, format word, size word};
// four zeros for resource 0 (or a header past the guest window).
gpu::Surface SurfaceOf(uint32_t resource);

// Recomputes the depth scale and, unless the game owns them, the viewport
// scale and offset constants from the viewport, the screen-space offset and
// the bound depth surface; then writes the viewport to the guest device.
void UpdateViewportConstants();

}  // namespace d3d
