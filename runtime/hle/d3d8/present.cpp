// The end of a guest frame: a pending gamma ramp, the last push-buffer
// commands, the movie overlay, the present, the flip of the guest's colour
// buffers and the frame limiter; and the clear, which the overlay restricts.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "runtime/app/scripted_run/scripted_run.h"
#include "runtime/app/shell.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/frame_fields.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/overlay.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/boot/launch_data.h"
#include "runtime/kernel/memory.h"
#include "runtime/platform/threads.h"

namespace d3d {

namespace {

using namespace frame_fields;

std::atomic<uint32_t> g_presents{0};
std::atomic<int64_t> g_last_swap_time{0};

// The game stopped calling swap while a movie plays: the overlay presents.
constexpr int64_t kOverlayPresentsAfterNs = 101'000'000;

// Rotates the colour buffers' memory (data word and word +8): the buffer just
// presented becomes the front buffer. The headers stay where they are.
void Flip() {
  if (g_buffer_count < 2) return;
  const uint32_t k = g_buffer_count - 1;
  const uint32_t data = guest::Read32(g_buffers[k] + 4), lock = guest::Read32(g_buffers[k] + 8);
  for (uint32_t i = k; i >= 1; --i) {
    guest::Write32(g_buffers[i] + 4, guest::Read32(g_buffers[i - 1] + 4));
    guest::Write32(g_buffers[i] + 8, guest::Read32(g_buffers[i - 1] + 8));
  }
  guest::Write32(g_buffers[0] + 4, data);
  guest::Write32(g_buffers[0] + 8, lock);
}

void ApplyPendingGamma() {
  const uint32_t which = guest::Read32(guest_data::kSwapCount) & 1;
  const uint32_t pending = kGammaPending + 4 * which;
  if (guest::Read32(pending) != 1) return;
  guest::Write32(pending, 0);
  g_backend->SetGamma(guest::Host(kGammaRamps + 768 * which));
}

// Copies the back buffer's frame into every other colour buffer, so the
// movie shows whichever buffer the game presents next.
void SpreadBackBuffer() {
  gpu::TextureDesc desc;
  const uint32_t back_data = guest::Read32(g_buffers[1] + 4);
  if (back_data == 0 || !gpu::Describe(g_buffers[1], desc)) return;
  const uint64_t bytes = uint64_t{desc.height} * desc.pitch;
  const uint32_t from = mem::VirtualFromPhysical(back_data);
  if (!guest::CheckRange(from, bytes, "d3d: back buffer")) return;
  for (uint32_t i = 0; i < g_buffer_count; ++i) {
    if (i == 1) continue;
    const uint32_t data = guest::Read32(g_buffers[i] + 4);
    if (data == 0 || data == back_data) continue;
    const uint32_t to = mem::VirtualFromPhysical(data);
    if (!guest::CheckRange(to, bytes, "d3d: colour buffer")) continue;
    std::memmove(guest::Host(to), guest::Host(from), bytes);
    gpu::MarkDirty(g_buffers[i]);
  }
}

}  // namespace

uint32_t hle_D3DDevice_Swap() {
  g_last_swap_time = platform::MonotonicNs();
  app::SplashFirstFrame();
  if (app::HandingOver() && g_presents.load() >= 2) {
    // The hand-over completes once the frames recorded so far have run.
    {
      std::lock_guard<std::recursive_mutex> lock(g_lock);
      if (g_backend) g_backend->Flush();
    }
    app::FinishHandover();
  }
  uint32_t swaps;
  const uint32_t number = g_presents.fetch_add(1) + 1;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    kernel::SetSavedDataAddress(0);
    if (g_backend) ApplyPendingGamma();
    WalkToPut();
    if (g_overlay_surface != 0 && g_overlay_enabled) {
      DrawOverlay(g_overlay_surface, g_buffers[1]);
      gpu::MarkDirty(g_buffers[1]);
    }
    if (g_backend) {
      app::BeforePresent(number, *g_backend);
      g_backend->Present(SurfaceOf(g_buffers[1]));
    }
    Flip();
    g_state.render_target = SurfaceOf(guest::Read32(guest_data::kRenderTarget));
    swaps = guest::Read32(guest_data::kSwapCount) + 1;
    guest::Write32(guest_data::kSwapCount, swaps);
  }
  if (g_backend) app::AfterPresent(number, *g_backend);
  // No other hook waits for the frame limiter.
  if (g_overlay_enabled) {
    PaceMovie30();
  } else {
    app::Pace();
  }
  return swaps;
}

void hle_D3DDevice_Clear(uint32_t count, uint32_t rects, uint32_t flags, uint32_t color,
                         float depth, uint32_t stencil) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const void* host = nullptr;
  if (count != 0 && rects != 0) {
    if (!guest::CheckRange(rects, uint64_t{count} * 16, "d3d: clear rectangles")) return;
    host = guest::Host(rects);
  }
  // The movie covers the colour buffer.
  if (g_overlay_enabled) flags &= ~0xF0u;
  if (flags != 0 && g_backend) g_backend->Clear(g_state, count, host, flags, color, depth, stencil);
}

void hle_D3DDevice_EnableOverlay(uint32_t enable) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_overlay_enabled = enable != 0;
  if (enable == 0) g_overlay_surface = 0;
}

void hle_D3DDevice_UpdateOverlay(uint32_t surface) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_overlay_surface = surface;
  g_overlay_enabled = surface != 0;
  if (surface == 0 || !g_backend || g_buffers[1] == 0) return;
  DrawOverlay(surface, g_buffers[1]);
  gpu::MarkDirty(g_buffers[1]);
  SpreadBackBuffer();
  if (platform::MonotonicNs() - g_last_swap_time.load() >= kOverlayPresentsAfterNs) {
    g_backend->Present(SurfaceOf(g_buffers[1]));
    PaceMovie30();
  }
}

}  // namespace d3d

GUEST_REPLACEMENT(000EF4D0) {
  const uint32_t swaps = d3d::hle_D3DDevice_Swap();
  kernel::ReturnStdcall(ctx, 1, swaps);
}

GUEST_REPLACEMENT(000EAAC0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_Clear(args[0], args[1], args[2], args[3], guest::ArgF32(ctx, 4), args[5]);
  kernel::ReturnStdcall(ctx, 6, 0);
}

GUEST_REPLACEMENT(000F0320) {
  d3d::hle_D3DDevice_EnableOverlay(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000F01A0) {
  d3d::hle_D3DDevice_UpdateOverlay(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 5, 0);
}
