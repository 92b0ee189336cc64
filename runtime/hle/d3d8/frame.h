// The guest frame: the colour and depth surfaces made at device creation, the
// push buffer the guest library writes its chip commands into, and the walk
// that reads those commands back. All of it is touched on the game's thread
// under d3d::g_lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/cpu/context.h"
#include "runtime/gpu/backend/create.h"

namespace d3d {

// Colour buffers: index 0 the front buffer, 1 the back buffer the game draws
// into, 2 a second back buffer. Their headers never move; their memory rotates.
extern uint32_t g_buffers[3];
extern uint32_t g_buffer_count;
extern uint32_t g_depth;  // depth surface header; 0 = none

// The push buffer and how far it has been read.
extern uint32_t g_scratch_push;
extern uint32_t g_scratch_size;
extern uint32_t g_walk;

// Head room the library keeps below the end of the push buffer.
constexpr uint32_t kPushHeadroom = 0x10000;
constexpr uint32_t kPushMinimum = 0x200000;

// The renderers the first device creation tries, in turn, until one starts
// (gpu::RendererOrder; tests put their own in its place).
extern std::vector<gpu::RendererOption> (*g_renderers)();

// A guest allocation these hooks cannot go on without: `address`, or the
// guest trap naming `what` when it is 0.
uint32_t Need(X86Context& ctx, uint32_t address, const char* what);

// Points the library's put pointer and limit at the start of the push buffer
// (making a 2 MB one when it is smaller) and reads it from the start again.
void ResetPushBuffer(X86Context& ctx);

// Reads the chip commands from g_walk up to `put`.
void Walk(uint32_t put);
// Walks up to the library's put pointer.
void WalkToPut();

}  // namespace d3d
