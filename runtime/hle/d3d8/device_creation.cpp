// Device creation: the guest device object, the colour and depth surfaces,
// the push buffer, the renderer (made and started once) and a fresh state.
#include <cstdio>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/renderer/start_renderer.h"
#include "runtime/app/settings/settings.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/recorder/threaded.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/frame_fields.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/library_internals.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/kernel/memory.h"

namespace d3d {

uint32_t g_buffers[3] = {};
uint32_t g_buffer_count = 0;
uint32_t g_depth = 0;
uint32_t g_scratch_push = 0;
uint32_t g_scratch_size = 0;
uint32_t g_walk = 0;
std::vector<gpu::RendererOption> (*g_renderers)() = &gpu::RendererOrder;

void StartVerticalBlank(X86Context& ctx);

namespace {

using namespace guest_data;
using namespace frame_fields;

// Linear depth formats of two bytes per pixel.
constexpr uint32_t kLinearD16 = 0x30;
constexpr uint32_t kLinearF16 = 0x31;

struct PresentParameters {
  uint32_t width, height, format, count, depth, depth_format, flags, interval;
};

// Picks eight words out of the 52-byte guest structure. A null or out-of-range address leaves them
// zero, so the caller gets 640x480, one back buffer and no depth surface.
PresentParameters ReadParameters(uint32_t at) {
  PresentParameters p{};
  if (at != 0 && guest::CheckRange(at, 52, "d3d: present parameters")) {
    p = {guest::Read32(at),      guest::Read32(at + 4),  guest::Read32(at + 8),
         guest::Read32(at + 12), guest::Read32(at + 32), guest::Read32(at + 36),
         guest::Read32(at + 40), guest::Read32(at + 48)};
  }
  if (p.width == 0) p.width = 640;
  if (p.height == 0) p.height = 480;
  if (p.count == 0) p.count = 1;
  return p;
}

// A linear surface of width x height in format `code`: a 24-byte header and
// a contiguous data block.
uint32_t MakeSurface(X86Context& ctx, uint32_t width, uint32_t height, uint32_t code,
                     uint32_t bytes_per_pixel) {
  // Rounds the row up to a multiple of 64 bytes, since the size word below stores the pitch in
  // units of 64: 100 pixels of 4 bytes are 400 bytes and become 448.
  const uint32_t pitch = (width * bytes_per_pixel + 63) & ~63u;
  const uint32_t header = Need(ctx, mem::AllocSystem(24, 16), "a surface header");
  const uint32_t data =
      Need(ctx, mem::AllocContiguous(pitch * height, 0, 0xFFFFFFFF, 4096), "a surface's memory");
  guest::Write32(header, 0xD0001);
  // The header carries the physical address of the block, not the virtual one the allocator
  // returned.
  guest::Write32(header + 4, mem::PhysicalFromVirtual(data));
  guest::Write32(header + 8, 0);
  guest::Write32(header + 12, (code << 8) | 0x10021);
  // Packs width, height and pitch, each less one, into 12, 12 and 8 bits. For 640x480 at 4 bytes
  // the pitch is 2560, or 40 units, so the fields are 639, 479 and 39 and the word is 0x271DF27F.
  guest::Write32(header + 16, (width - 1) | ((height - 1) << 12) | ((pitch / 64 - 1) << 24));
  guest::Write32(header + 20, 0);
  return header;
}

void StartRenderer(uint32_t width, uint32_t height) {
  gpu::StartedRenderer started =
      gpu::StartRenderer(g_renderers(), width, height, app::SettingsPath());
  if (!started.renderer) {
    // A game that cannot be shown ends with a message rather than running
    // unseen.
    logx::Write(logx::kError, "d3d: no renderer could start");
    app::ShowError(started.failure.c_str());
    kernel::Shutdown(1);
  }
  // The threaded wrapper takes over the started renderer and g_backend owns the wrapper; later
  // device creations find it set and do not come here again.
  g_backend = gpu::CreateThreadedBackend(std::move(started.renderer));
}

void FillDevice(const PresentParameters& p) {
  guest::Write32(kRenderTarget, g_buffers[1]);
  guest::Write32(kColorSurface2, g_buffers[1]);
  guest::Write32(kColorSurface3, g_buffers[1]);
  guest::Write32(kDepthSurface, g_depth);
  guest::Write32(kDepthSurface2, g_depth);
  // Reads the format code back from bits 8 to 15 of the header word that MakeSurface wrote.
  const bool depth16 = g_depth != 0 && ((guest::Read32(g_depth + 12) >> 8) & 0xFF) == kLinearD16;
  guest::WriteF32(kDepthScale, depth16 ? gpu::kDepthScale16 : gpu::kDepthScale24);
  for (uint32_t i = 0; i < 4; ++i) guest::WriteF32(kUnitFloats + 4 * i, 1.0f);
  guest::Write32(kVideoFlags, ((app::Widescreen() ? 1u : 0u) | 0x40u) << 16);
  // A signalled notification event of four words.
  guest::Write32(kVerticalBlankEvent, 0x00040000);
  guest::Write32(kVerticalBlankEvent + 4, 1);
}

}  // namespace

uint32_t Need(X86Context& ctx, uint32_t address, const char* what) {
  if (address != 0) return address;
  // The trap receives a pointer to this text, so it must not live in the stack frame. Nothing is
  // returned after x86_trap: callers rely on it not coming back.
  static thread_local char s_reason[128];
  std::snprintf(s_reason, sizeof(s_reason), "d3d: guest memory for %s is exhausted", what);
  x86_trap(ctx, guest::Read32(ctx.esp), s_reason);
}

void ResetPushBuffer(X86Context& ctx) {
  if (g_scratch_size < kPushMinimum) {
    if (g_scratch_push != 0) mem::FreeContiguous(g_scratch_push);
    // Address and size are zeroed before the new allocation, so that a trap in Need does not leave
    // the globals naming freed memory.
    g_scratch_push = 0;
    g_scratch_size = 0;
    g_scratch_push =
        Need(ctx, mem::AllocContiguous(kPushMinimum, 0, 0xFFFFFFFF, 4096), "the push buffer");
    g_scratch_size = kPushMinimum;
  }
  guest::Write32(kPushPut, g_scratch_push);
  guest::Write32(kPushLimit, g_scratch_push + g_scratch_size - kPushHeadroom);
  // Put and walk now meet at the start, so WalkToPut has nothing to read until the library writes
  // new commands.
  g_walk = g_scratch_push;
}

void hle_Direct3D_CreateDevice(X86Context& ctx, uint32_t parameters, uint32_t device_out) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const PresentParameters p = ReadParameters(parameters);

  // The clear comes first because the steps below write into the same object, beginning with the
  // put pointer and limit in its first two words.
  guest::Fill(kDevice, 0, kDeviceSize);
  guest::Write32(kDevicePointer, kDevice);
  ResetPushBuffer(ctx);

  // One front buffer plus the requested back buffers, at most three: a count of 1 makes two
  // surfaces and leaves the third entry 0.
  g_buffer_count = p.count + 1 < 3 ? p.count + 1 : 3;
  const uint32_t color = gpu::LinearColorFormat(p.format);
  for (uint32_t i = 0; i < 3; ++i) {
    g_buffers[i] = i < g_buffer_count ? MakeSurface(ctx, p.width, p.height, color, 4) : 0;
  }
  g_depth = 0;
  if (p.depth != 0) {
    const uint32_t code = gpu::LinearDepthFormat(p.depth_format);
    const uint32_t bytes = (code == kLinearD16 || code == kLinearF16) ? 2 : 4;
    g_depth = MakeSurface(ctx, p.width, p.height, code, bytes);
  }

  if (!g_backend) StartRenderer(p.width, p.height);

  // Drops the bindings and constants of an earlier device, while the renderer and the shader
  // tables carry on.
  g_state = gpu::State{};
  g_state.viewport = {0, 0, p.width, p.height, 0.0f, 1.0f};
  g_state.render_target = SurfaceOf(g_buffers[1]);
  g_state.depth_surface = SurfaceOf(g_depth);
  FillDevice(p);
  StartVerticalBlank(ctx);
  UpdateViewportConstants();
  // Runs after FillDevice because this routine picks the depth-test default from kDepthSurface. It
  // sets its states through guest calls made while g_lock is held, which the recursive mutex
  // permits to be taken again.
  guest::Call(ctx, sub_000F17F0, {}, {}, guest::Convention::kStdcall);
  if (device_out != 0) guest::Write32(device_out, kDevice);
}

}  // namespace d3d

GUEST_REPLACEMENT(000F0390) {
  const kernel::Args args(ctx);
  d3d::hle_Direct3D_CreateDevice(ctx, args[4], args[5]);
  kernel::ReturnStdcall(ctx, 6, 0);
}
