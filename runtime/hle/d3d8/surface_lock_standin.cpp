// The library's LockRect of a surface (surface, locked-rectangle out,
// rectangle, flags; popped), as the game's depth read uses it: the whole
// surface, read-only. What the renderer drew into it is brought into guest
// memory first, then {pitch, address of the bits} is stored.
#include <mutex>

#include "runtime/cpu/guest_function.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/kernel/args.h"

GUEST_REPLACEMENT(000F0040) {
  const kernel::Args args(ctx);
  const uint32_t surface = args[0], locked = args[1];
  gpu::TextureDesc desc;
  uint32_t pitch = 0, bits = 0;
  if (gpu::Describe(surface, desc)) {
    pitch = desc.pitch;
    bits = desc.data;
    std::lock_guard lock(d3d::Lock());
    if (d3d::g_backend) d3d::g_backend->Sync(bits, pitch * desc.height);
  }
  if (locked != 0) {
    guest::Write32(locked, pitch);
    guest::Write32(locked + 4, bits);
  }
  kernel::ReturnStdcall(ctx, 4, 0);
}
