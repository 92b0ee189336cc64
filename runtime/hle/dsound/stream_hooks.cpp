// The stream entry points: the movie player and streamed sound submit
// packets here and learn of each finished one through its status words and
// an event or their completion routine.
#include <algorithm>
#include <mutex>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/dsound/hook_form.h"
#include "runtime/hle/dsound/voice_setup.h"
#include "runtime/kernel/memory.h"

namespace dsound {
namespace {

constexpr uint32_t kStreamObjectSize = 128;
// The guest library's two stream method tables, through which the game
// calls the stream methods.
constexpr uint32_t kStreamMethods = 0x0014A918;
constexpr uint32_t kStreamMethods2 = 0x0014A90C;

enum PauseMode : uint32_t { kResume = 0, kPause = 1, kHold = 2 };

}  // namespace
}  // namespace dsound

using namespace dsound;

// Creation from a StreamDescription {u32 flags, u32 packets before full,
// u32 format, u32 routine, u32 routine context, u32 mix bins}.
GUEST_REPLACEMENT(000FE587) {
  const kernel::Args a(ctx);
  const uint32_t description = a[0];
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    Start();
    const uint32_t object = mem::AllocSystem(kStreamObjectSize, 16);
    if (object) {
      guest::Fill(object, 0, kStreamObjectSize);
      guest::Write32(object, kStreamMethods);
      guest::Write32(object + 4, kStreamMethods2);
      Voice& v = g_voices[object];
      v.object = object;
      v.is_stream = 1;
      v.max_packets = std::max(guest::Read32(description + 4), 1u);
      if (const uint32_t format = guest::Read32(description + 8)) ReadFormat(v, format);
      v.callback = guest::Read32(description + 12);
      v.callback_context = guest::Read32(description + 16);
      ReadMixBins(v, guest::Read32(description + 20));
      ApplyCreationFlags(v, guest::Read32(description));
    }
    guest::Write32(a[1], object);
  }
  FinishStream(ctx, 2, kOk);
}

GUEST_REPLACEMENT(000FD335) {
  FinishStream(ctx, 1, OnStream(kernel::Args(ctx)[0], [](Voice& v) -> uint32_t {
                 return static_cast<uint32_t>(++v.references);
               }));
}

// Release: pending packets complete as flushed, and their routines run
// before the game resumes.
GUEST_REPLACEMENT(000FD37C) {
  const uint32_t object = kernel::Args(ctx)[0];
  FinishStream(ctx, 1, OnStream(object, [&](Voice& v) -> uint32_t {
                 if (--v.references > 0) return static_cast<uint32_t>(v.references);
                 FlushStream(v);
                 g_voices.erase(object);
                 mem::FreeSystem(object);
                 return 0;
               }));
}

// Information record: {3, bytes of one input unit, 0, 0}.
GUEST_REPLACEMENT(000FD3CA) {
  const kernel::Args a(ctx);
  FinishStream(ctx, 2, OnStream(a[0], [&](Voice& v) {
                 guest::Write32(a[1], 3);
                 guest::Write32(a[1] + 4, UnitBytes(v));
                 guest::Write32(a[1] + 8, 0);
                 guest::Write32(a[1] + 12, 0);
               }));
}

// Status: 1 while the stream takes more packets, 0 when full.
GUEST_REPLACEMENT(000FD4C9) {
  const kernel::Args a(ctx);
  FinishStream(ctx, 2, OnStream(a[0], [&](Voice& v) {
                 guest::Write32(a[1], v.packets.size() < v.max_packets ? 1 : 0);
               }));
}

// Submit a GuestPacket {data, size, completed-size word, status word, event
// or context}. A full stream still queues: "full" is only advice.
GUEST_REPLACEMENT(000FD51A) {
  const kernel::Args a(ctx);
  const uint32_t packet = a[1];
  FinishStream(ctx, 3, OnStream(a[0], [&](Voice& v) {
                 if (packet == 0) return;
                 Packet p;
                 p.data = guest::Read32(packet);
                 p.size = guest::Read32(packet + 4);
                 p.completed_address = guest::Read32(packet + 8);
                 p.status_address = guest::Read32(packet + 12);
                 p.event_or_context = guest::Read32(packet + 16);
                 p.readable = guest::CheckRange(p.data, ReadExtent(v, FramesOf(v, p.size)),
                                                "dsound packet data");
                 if (p.completed_address) guest::Write32(p.completed_address, 0);
                 if (p.status_address) guest::Write32(p.status_address, kPacketPending);
                 v.packets.push_back(p);
                 v.started = 1;
                 v.end_pending = 0;
               }));
}

// End of data: queued packets play out first.
GUEST_REPLACEMENT(000FD431) {
  FinishStream(ctx, 1, OnStream(kernel::Args(ctx)[0], [](Voice& v) {
                 if (!v.packets.empty()) {
                   v.end_pending = 1;
                 } else if (v.started) {
                   FlushStream(v);
                 }
               }));
}

GUEST_REPLACEMENT(000FD47E) {
  FinishStream(ctx, 1, OnStream(kernel::Args(ctx)[0], [](Voice& v) { FlushStream(v); }));
}

GUEST_REPLACEMENT(000FD591) {
  const kernel::Args a(ctx);
  const uint32_t mode = a[1];
  FinishStream(ctx, 2, OnStream(a[0], [&](Voice& v) {
                 v.paused = mode == kPause;
                 v.held = mode == kHold;
               }));
}

GUEST_REPLACEMENT(000FD674) {
  const kernel::Args a(ctx);
  FinishStream(ctx, 2, OnStream(a[0], [&](Voice& v) { v.volume_gain = DecibelGain(a.i32(1)); }));
}
