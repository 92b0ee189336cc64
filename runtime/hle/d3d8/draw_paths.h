// The draw paths that do not come straight from a vertex buffer: vertices in
// the game's own memory (through a ring in guest memory), immediate-mode
// primitives collected from the push buffer, and the deferred states the
// library writes without a call the hooks could see. Game thread, g_lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace d3d {

// Immediate mode: the current value of each of the 16 vertex attributes, the
// open primitive (0 = none), the attributes written inside it, and one
// snapshot of all 16 attributes per vertex collected so far.
extern std::array<std::array<float, 4>, 16> g_im_attr;
extern uint32_t g_im_prim;
extern uint32_t g_im_mask;
extern std::vector<float> g_im_vertices;

// The ring for vertices from the game's memory: 8 MB in two halves.
constexpr uint32_t kUpRingSize = 0x800000;
constexpr uint32_t kUpHalfShift = 22;
constexpr uint32_t kUpMaxDraw = 0x400000;
uint32_t UpRing();  // guest address; 0 before the first draw
uint32_t UpRingPosition();
// Starts the ring over at its beginning with no fences to wait for: the
// fences it keeps belong to the renderer in use, so a new renderer needs this.
void ResetUpRing();

// Draws `count` vertices of `stride` bytes at host `vertices` through the
// ring; data over 4 MB becomes several draws of whole primitives.
void DrawUp(uint32_t type, uint32_t count, const void* vertices, uint32_t stride);
// Draws the collected immediate-mode vertices and closes the primitive.
void EndPrimitive();
// Copies the library's deferred render and texture-stage states into the state.
void SyncDeferred();

}  // namespace d3d
