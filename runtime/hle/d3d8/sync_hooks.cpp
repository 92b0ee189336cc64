// Synchronisation around the push buffer and the renderer: blocking on a
// resource before the processor touches it, locks of surfaces the GPU may
// have written, fences, flushes, push-buffer space, the surface queries, and
// the library routines that only waited for the console's hardware.
#include <mutex>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/cpu/routine_bodies.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/frame.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/memory.h"

namespace d3d {

namespace {

// A texture or surface (the type bits the library tests before a lock).
constexpr uint32_t kTypeMask = 0x60000;
constexpr uint32_t kTextureOrSurface = 0x40000;
// Lock flag: the game accepts slightly old contents (a late read-back).
constexpr uint32_t kLockNoOverwrite = 0x20;

// A surface the game gets: one more reference on the library's count.
uint32_t Referenced(uint32_t surface) {
  if (surface != 0) guest::Write32(surface, guest::Read32(surface) + 1);
  return surface;
}

}  // namespace

void hle_D3D_BlockOnResource(uint32_t resource) {
  if (resource != 0 && guest::CheckRange(resource, 8, "d3d: blocked resource")) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_backend) {
      if ((guest::Read32(resource) & kTypeMask) == kTextureOrSurface) {
        // Whatever the GPU rendered into it must be in guest memory first.
        g_backend->Sync(mem::VirtualFromPhysical(guest::Read32(resource + 4)), 0);
      } else {
        g_backend->WaitResource(resource);
      }
    }
  }
  // The processor is about to change the resource.
  gpu::MarkDirty(resource);
}

uint32_t hle_D3DDevice_MakeSpace(X86Context& ctx) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  WalkToPut();
  ResetPushBuffer(ctx);
  return g_scratch_push;
}

}  // namespace d3d

GUEST_REPLACEMENT(000EFF00) {
  const kernel::Args args(ctx);
  d3d::hle_D3D_BlockOnResource(args[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000F09E0) {
  const kernel::Args args(ctx);
  const uint32_t resource = args[0];
  if (resource != 0 && (args[5] & d3d::kLockNoOverwrite) != 0 &&
      guest::CheckRange(resource, 8, "d3d: locked resource")) {
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    if (d3d::g_backend) {
      d3d::g_backend->SyncLate(mem::VirtualFromPhysical(guest::Read32(resource + 4)));
    }
  }
  // The library's own body of the resource lock.
  const X86Function body = cpu::FindBody(0xF09E0);
  if (body == nullptr) {
    x86_trap(ctx, args.return_address(), "the resource lock body __imp__sub_000F09E0 is missing");
  }
  body(ctx, base);
}

// Waits until the chip passes a fence: it never lags behind.
GUEST_REPLACEMENT(000EFBC0) {
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EFB10) {
  std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
  kernel::ReturnStdcall(ctx, 1, d3d::g_backend ? d3d::g_backend->Fence() : 0);
}

GUEST_REPLACEMENT(000EFEE0) {
  {
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    if (d3d::g_backend) d3d::g_backend->Flush();
  }
  kernel::ReturnStdcall(ctx, 0, 0);
}

GUEST_REPLACEMENT(000EF9C0) {
  kernel::ReturnStdcall(ctx, 0, 0);
}

GUEST_REPLACEMENT(000EFE80) {
  kernel::ReturnStdcall(ctx, 0, d3d::hle_D3DDevice_MakeSpace(ctx));
}

GUEST_REPLACEMENT(000EFD00) {
  kernel::ReturnStdcall(ctx, 2, d3d::hle_D3DDevice_MakeSpace(ctx));
}

// The wait for the vertical-blank event and two display-encoder option setters.
GUEST_REPLACEMENT(000EB040) {
  kernel::ReturnStdcall(ctx, 0, 0);
}
GUEST_REPLACEMENT(000EB070) {
  kernel::ReturnStdcall(ctx, 1, 0);
}
GUEST_REPLACEMENT(000EB0C0) {
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000EB180) {
  const int32_t index = static_cast<int32_t>(kernel::Args(ctx)[0]);
  std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
  uint32_t surface = 0;
  if (d3d::g_buffer_count != 0) {
    const uint32_t last = d3d::g_buffer_count - 1;
    surface = index < 0 ? d3d::g_buffers[0]
                        : d3d::g_buffers[static_cast<uint32_t>(index) + 1 < last
                                             ? static_cast<uint32_t>(index) + 1
                                             : last];
  }
  kernel::ReturnStdcall(ctx, 1, d3d::Referenced(surface));
}

GUEST_REPLACEMENT(000EB1D0) {
  kernel::ReturnStdcall(ctx, 0, d3d::Referenced(guest::Read32(d3d::guest_data::kRenderTarget)));
}

GUEST_REPLACEMENT(000EB1F0) {
  kernel::ReturnStdcall(ctx, 0, d3d::Referenced(guest::Read32(d3d::guest_data::kDepthSurface)));
}
