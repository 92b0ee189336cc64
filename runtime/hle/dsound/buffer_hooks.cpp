// The device and buffer entry points of the console sound library that the
// game reaches. Buffers never call guest code, so each hook holds g_lock to
// its end.
#include <mutex>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/dsound/audit_exports.h"
#include "runtime/hle/dsound/buffers.h"
#include "runtime/hle/dsound/hook_form.h"
#include "runtime/hle/dsound/voice_setup.h"
#include "runtime/kernel/memory.h"

namespace dsound {
namespace {
constexpr uint32_t kDeviceObjectSize = 64;
constexpr uint32_t kPlayLooping = 1, kPlayFromStart = 2, kPlayHeld = 4;
}  // namespace
}  // namespace dsound

using namespace dsound;

// Device creation: one device per process; the first call also audits which
// library functions still run as translated code.
GUEST_REPLACEMENT(000FE540) {
  const kernel::Args a(ctx);
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Start();
  if (g_ds == 0) {
    AuditExports();
    g_ds = mem::AllocSystem(kDeviceObjectSize, 16);
    if (g_ds) guest::Fill(g_ds, 0, kDeviceObjectSize);
  }
  guest::Write32(a[1], g_ds);
  Finish(ctx, 3, kOk);
}

GUEST_REPLACEMENT(000FD6C6) {
  guest::Write32(kernel::Args(ctx)[1], 0);
  Finish(ctx, 2, kOk);
}

GUEST_REPLACEMENT(000FE040) {
  Finish(ctx, 3, kOk);
}

GUEST_REPLACEMENT(000FE376) {
  const kernel::Args a(ctx);
  NewBuffer(a[1], a[2]);
  Finish(ctx, 4, kOk);
}

// Release: the last reference frees the voice, the runtime's own data block
// and the guest object; data the game gave stays the game's.
GUEST_REPLACEMENT(000FCCE1) {
  const uint32_t object = kernel::Args(ctx)[0];
  const uint32_t status = OnBuffer(object, [&](Voice& v) -> uint32_t {
    if (--v.references > 0) return static_cast<uint32_t>(v.references);
    if (v.owned_data) mem::FreeContiguous(v.owned_data);
    g_voices.erase(object);
    mem::FreeSystem(object);
    return 0;
  });
  Finish(ctx, 1, status);
}

GUEST_REPLACEMENT(000FE060) {
  const kernel::Args a(ctx);
  Finish(ctx, 3, OnBuffer(a[0], [&](Voice& v) {
           return SetBufferData(v, a[1], a[2]) ? kOk : kUnreadableData;
         }));
}

// Play: restarting is asked for explicitly; otherwise a buffer continues
// where it stopped.
GUEST_REPLACEMENT(000FD741) {
  const kernel::Args a(ctx);
  const uint32_t flags = a[3];
  Finish(ctx, 4, OnBuffer(a[0], [&](Voice& v) {
           v.playing = 1;
           v.looping = (flags & kPlayLooping) ? 1 : 0;
           if (flags & kPlayFromStart) v.position = 0;
           v.held = (flags & kPlayHeld) ? 1 : 0;
         }));
}

GUEST_REPLACEMENT(000FD765) {
  Finish(ctx, 1, OnBuffer(kernel::Args(ctx)[0], [](Voice& v) { v.playing = 0; }));
}

GUEST_REPLACEMENT(000FD77D) {
  Finish(ctx, 4, OnBuffer(kernel::Args(ctx)[0], [](Voice& v) { v.playing = 0; }));
}

// Status: 0 stopped, 1 playing, 5 playing and looping.
GUEST_REPLACEMENT(000FD7A1) {
  const kernel::Args a(ctx);
  Finish(ctx, 2, OnBuffer(a[0], [&](Voice& v) {
           guest::Write32(a[1], v.playing ? 1u + 4u * v.looping : 0u);
         }));
}

GUEST_REPLACEMENT(000FD725) {
  const kernel::Args a(ctx);
  Finish(ctx, 2, OnBuffer(a[0], [&](Voice& v) { v.volume_gain = DecibelGain(a.i32(1)); }));
}
