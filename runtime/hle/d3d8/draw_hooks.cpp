// The draw hooks: vertex-buffer draws, draws from the game's memory, the
// immediate-mode begin, and blocks of chip commands the game writes itself.
#include <mutex>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/push_commands.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/memory.h"

namespace d3d {

namespace {

// Start of the block handed out by BeginPush, 0 when none is open; EndPush interprets a block only
// while this is set.
uint32_t g_push_begin = 0;

constexpr uint32_t kDeviceInImmediateMode = 0x800;
constexpr uint32_t kMethodInlineVertex = 0x1818;
constexpr uint32_t kMethodBeginEnd = 0x17FC;
constexpr uint32_t kMethodClearReport = 0x17C8;
constexpr uint32_t kMethodReportMode = 0x17CC;
constexpr uint32_t kMethodGetReport = 0x17D0;
constexpr uint32_t kMethodEnd = 0x2000;

// The vertex size of the bound layout: the program's stream 0, or the
// flexible vertex format's.
uint32_t InlineStride() {
  // Bit 0 of the handle marks a created program rather than a vertex format. With no program
  // object behind it the stride is 0, which EndPush takes as nothing to draw.
  if ((g_state.vs_handle & 1) != 0) return g_state.vs ? g_state.vs->strides[0] : 0;
  gpu::VertexShader layout;
  gpu::FvfInputs(g_state.vs_handle, layout);
  return layout.strides[0];
}

}  // namespace

void hle_D3DDevice_DrawVertices(uint32_t type, uint32_t start, uint32_t count) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  // Commands the library has already written come before this draw, so they are read first; then
  // the deferred states are copied, so that g_state is current when the renderer gets it.
  WalkToPut();
  SyncDeferred();
  if (g_backend) g_backend->Draw(g_state, type, start, count, nullptr);
}

void hle_D3DDevice_DrawIndexedVertices(uint32_t type, uint32_t count, uint32_t indices) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  WalkToPut();
  SyncDeferred();
  // The byte count is formed in 64 bits, as 0x80000000 indices would wrap to 0 in 32. Address 0
  // skips the check and draws without indices from vertex 0.
  if (indices != 0 && !guest::CheckRange(indices, uint64_t{count} * 2, "d3d: draw indices")) return;
  const auto* host =
      indices != 0 ? reinterpret_cast<const uint16_t*>(guest::Host(indices)) : nullptr;
  if (g_backend) g_backend->Draw(g_state, type, 0, count, host);
}

void hle_D3DDevice_DrawVerticesUP(uint32_t type, uint32_t count, uint32_t vertices,
                                  uint32_t stride) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  WalkToPut();
  if (vertices == 0 ||
      !guest::CheckRange(vertices, uint64_t{count} * stride, "d3d: vertices from user memory")) {
    return;
  }
  DrawUp(type, count, guest::Host(vertices), stride);
}

void hle_D3DDevice_Begin(uint32_t type) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  // Pending commands are read before the collection is emptied, since they may still belong to the
  // earlier primitive.
  WalkToPut();
  g_im_mask = 0;
  g_im_vertices.clear();
  g_im_prim = type;
  guest::Write32(guest_data::kDeviceFlags,
                 guest::Read32(guest_data::kDeviceFlags) | kDeviceInImmediateMode);
}

uint32_t hle_D3DDevice_BeginPush(X86Context& ctx, uint32_t words) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  WalkToPut();
  // Rounds to whole 4 KB pages with at least 4 KB to spare: 0x100000 words are 0x400000 bytes and
  // give 0x401000. Anything smaller than 2 MB becomes 2 MB.
  uint64_t size = (4ull * words + 0x1FFF) & ~uint64_t{0xFFF};
  if (size <= kPushMinimum) size = kPushMinimum;
  if (size > 0x80000000ull) size = 0x80000000ull;  // more than the machine's memory
  if (size > g_scratch_size) {
    // The walk above has caught up with put, so the old buffer holds no unread commands and can go
    // before the larger one is made.
    if (g_scratch_push != 0) mem::FreeContiguous(g_scratch_push);
    g_scratch_push = 0;
    g_scratch_size = 0;
    g_scratch_push =
        Need(ctx, mem::AllocContiguous(static_cast<uint32_t>(size), 0, 0xFFFFFFFF, 4096),
             "a push block");
    g_scratch_size = static_cast<uint32_t>(size);
  }
  guest::Write32(guest_data::kPushPut, g_scratch_push);
  guest::Write32(guest_data::kPushLimit, g_scratch_push + g_scratch_size - kPushHeadroom);
  g_walk = g_push_begin = g_scratch_push;
  return g_scratch_push;
}

// Interprets the block the game wrote itself. Plain methods go to the state; inline words between
// a non-zero and a zero begin/end command gather as raw vertex bytes and are drawn at the closing
// one. A primitive still open when the block ends is dropped, because the open type is local to
// the call.
void hle_D3DDevice_EndPush(X86Context& ctx, uint32_t end) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (g_push_begin != 0) {
    // A block can only lie inside the push buffer it was given.
    const uint64_t limit = static_cast<uint64_t>(g_scratch_push) + g_scratch_size;
    const uint32_t stop = end > limit ? static_cast<uint32_t>(limit) : end;
    static std::vector<uint8_t> s_vertices;
    uint32_t open = 0;
    ParsePush(g_push_begin, stop, [&](uint32_t m, uint32_t v) {
      if (m == kMethodReportMode) g_state.Method(m) = v;
      if (g_backend && m <= 0x17FB) {
        if (m == kMethodClearReport) g_backend->ClearReport();
        // The low 24 bits of the value are a physical address, turned into a virtual one for the
        // renderer.
        if (m == kMethodGetReport) g_backend->GetReport(mem::VirtualFromPhysical(v & 0xFFFFFF));
        g_state.Method(m) = v;
      } else if (m == kMethodBeginEnd) {
        if (v != 0) {
          s_vertices.clear();
          open = v;
        } else if (open != 0) {
          const uint32_t stride = InlineStride();
          // Only whole vertices are drawn: 18 inline words are 72 bytes, three vertices at stride
          // 24, while 17 words leave a remainder and draw nothing.
          if (stride != 0 && s_vertices.size() % stride == 0) {
            DrawUp(open, static_cast<uint32_t>(s_vertices.size() / stride), s_vertices.data(),
                   stride);
          }
          open = 0;
        }
      } else if (m == kMethodInlineVertex) {
        if (open != 0) {
          const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
          s_vertices.insert(s_vertices.end(), bytes, bytes + 4);
        }
      } else if (m < kMethodEnd) {
        g_state.Method(m) = v;
      }
    });
  }
  // BeginPush left put at the start of the block and nothing here advances it to the end, so the
  // walk picks up only what the library itself has added since. The reset has to follow the walk,
  // as it rewinds both pointers.
  g_push_begin = 0;
  WalkToPut();
  ResetPushBuffer(ctx);
}

}  // namespace d3d

GUEST_REPLACEMENT(000ECAD0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_DrawVertices(args[0], args[1], args[2]);
  kernel::ReturnStdcall(ctx, 3, 0);
}

GUEST_REPLACEMENT(000ECB70) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_DrawIndexedVertices(args[0], args[1], args[2]);
  kernel::ReturnStdcall(ctx, 3, 0);
}

GUEST_REPLACEMENT(000EC970) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_DrawVerticesUP(args[0], args[1], args[2], args[3]);
  kernel::ReturnStdcall(ctx, 4, 0);
}

GUEST_REPLACEMENT(000ECE10) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_Begin(args[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000EF990) {
  const kernel::Args args(ctx);
  const uint32_t at = d3d::hle_D3DDevice_BeginPush(ctx, args[0]);
  kernel::ReturnStdcall(ctx, 1, at);
}

GUEST_REPLACEMENT(000EF9B0) {
  const kernel::Args args(ctx);
  const uint32_t end = args[0];
  d3d::hle_D3DDevice_EndPush(ctx, end);
  // Hands back the end address as the game passed it, not the clamped stop.
  kernel::ReturnStdcall(ctx, 1, end);
}
