// The console's controller functions, answered from the host pad layer: a
// guest port is the port number input::Poll and input::Rumble take. The
// guest's own USB stack never starts.
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace xapi {

std::mutex g_ports_lock;
PadSource g_pad_source = {input::Poll, input::Rumble};

namespace {

// Console error codes the controller functions answer with.
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotConnected = 1167;
constexpr uint32_t kIoPending = 997;

struct Handle {
  int32_t port;
  uint32_t packet;
  input::Pad last;
};

// Keyed by the guest address of the handle's 16-byte system block, so
// handles are unique while open.
std::unordered_map<uint32_t, Handle>& Handles() {
  static auto* s_handles = [] {
    auto* m = new std::unordered_map<uint32_t, Handle>;
    m->max_load_factor(1.0f);
    return m;
  }();
  return *s_handles;
}

bool g_poller = false;

// The port of an open handle, or -1.
int32_t PortOf(uint32_t handle) {
  std::lock_guard lock(g_ports_lock);
  const auto it = Handles().find(handle);
  return it == Handles().end() ? -1 : it->second.port;
}

}  // namespace

void ApplyPortMask() {
  const uint32_t mask = 3u | uint32_t{g_pad_source.poll(2).connected != 0} << 2 |
                        uint32_t{g_pad_source.poll(3).connected != 0} << 3;
  const uint32_t old = guest::Read32(kPresentNow);
  if (mask == old) return;
  guest::Write32(kChanged, guest::Read32(kChanged) | (mask ^ old));
  guest::Write32(kPresentNow, mask);
  logx::Write(logx::kTrace, "xapi: controller ports now %X", mask);
}

}  // namespace xapi

using namespace xapi;

// Mount of the utility drive (ignored) -> 1.
GUEST_REPLACEMENT(000DEC57) {
  kernel::CreateSymbolicLink("\\??\\Z:", "\\Device\\Harddisk0\\Partition5");
  kernel::ReturnStdcall(ctx, 1, 1);
}

// XInitDevices (ignored, ignored) -> 0: every present port reads as new.
GUEST_REPLACEMENT(0013A410) {
  std::lock_guard lock(g_ports_lock);
  guest::Write32(kPresentNow, 0);
  guest::Write32(kChanged, 0);
  guest::Write32(kReported, 0);
  ApplyPortMask();
  if (!g_poller) {
    g_poller = true;
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::lock_guard lock(g_ports_lock);
        ApplyPortMask();
      }
    }).detach();
  }
  kernel::ReturnStdcall(ctx, 2, 0);
}

// XInputOpen (device type, port, slot, parameters) -> handle, or 0.
GUEST_REPLACEMENT(0013A4A4) {
  const kernel::Args a(ctx);
  const uint32_t type = a[0], port = a[1];
  logx::Write(logx::kTrace,
              "xapi: XInputOpen type=%08X (expected %08X) port=%u slot=%u params=%08X", type,
              kGamepadType, port, a[2], a[3]);
  if (type != kGamepadType || port >= 4) {
    logx::Write(logx::kError, "xapi: XInputOpen failed type=%08X expected=%08X port=%u", type,
                kGamepadType, port);
    kernel::ReturnStdcall(ctx, 4, 0);
    return;
  }
  const uint32_t handle = mem::AllocSystem(16, 16);
  if (handle) {
    std::lock_guard lock(g_ports_lock);
    Handles()[handle] = Handle{static_cast<int32_t>(port), 0, input::Pad{}};
    logx::Write(logx::kTrace, "xapi: XInputOpen succeeded -> handle=%08X", handle);
  }
  kernel::ReturnStdcall(ctx, 4, handle);
}

// XInputClose (handle) -> 0.
GUEST_REPLACEMENT(0013A4FA) {
  const uint32_t handle = kernel::Args(ctx)[0];
  logx::Write(logx::kTrace, "xapi: XInputClose handle=%08X", handle);
  bool known;
  {
    std::lock_guard lock(g_ports_lock);
    known = Handles().erase(handle) != 0;
  }
  if (known) mem::FreeSystem(handle);
  kernel::ReturnStdcall(ctx, 1, 0);
}

// XInputGetState (handle, state) -> 0, 1167 (no controller) or 6 (no handle).
// The state: +0 packet number, +4 buttons, +6 eight analog bytes, +14 the
// four thumb axes.
GUEST_REPLACEMENT(0013A6E4) {
  const kernel::Args a(ctx);
  const uint32_t handle = a[0], state = a[1];
  const int32_t port = PortOf(handle);
  if (port < 0) {
    kernel::ReturnStdcall(ctx, 2, kInvalidHandle);
    return;
  }
  input::Pad pad = g_pad_source.poll(port);
  if (port == 0) pad.connected = 1;
  if (!pad.connected) {
    kernel::ReturnStdcall(ctx, 2, kNotConnected);
    return;
  }
  std::lock_guard lock(g_ports_lock);
  const auto it = Handles().find(handle);
  if (it == Handles().end()) {
    // Closed while the pad was read: the handle stays closed.
    kernel::ReturnStdcall(ctx, 2, kInvalidHandle);
    return;
  }
  Handle& h = it->second;
  if (std::memcmp(&pad, &h.last, sizeof pad) != 0) ++h.packet;
  h.last = pad;
  static uint32_t s_poll_count = 0;
  if (++s_poll_count <= 5) {
    logx::Write(logx::kTrace,
                "xapi: XInputGetState count=%u handle=%08X port=%u packet=%u buttons=%04X",
                s_poll_count, handle, static_cast<unsigned>(port), h.packet, pad.buttons);
  }
  guest::Write32(state, h.packet);
  guest::Write16(state + 4, pad.buttons);
  guest::WriteBytes(state + 6, pad.analog, 8);
  guest::Write16(state + 14, static_cast<uint16_t>(pad.left_x));
  guest::Write16(state + 16, static_cast<uint16_t>(pad.left_y));
  guest::Write16(state + 18, static_cast<uint16_t>(pad.right_x));
  guest::Write16(state + 20, static_cast<uint16_t>(pad.right_y));
  kernel::ReturnStdcall(ctx, 2, 0);
}

// Rumble (handle, feedback) -> 997 (pending, although it has completed) or 6.
// The feedback: +0 status, +4 event to signal, +66 left and +68 right motor.
GUEST_REPLACEMENT(0013A750) {
  const kernel::Args a(ctx);
  const uint32_t handle = a[0], feedback = a[1];
  const int32_t port = PortOf(handle);
  if (port < 0) {
    kernel::ReturnStdcall(ctx, 2, kInvalidHandle);
    return;
  }
  g_pad_source.rumble(port, guest::Read16(feedback + 66), guest::Read16(feedback + 68));
  guest::Write32(feedback, 0);
  if (const uint32_t event = guest::Read32(feedback + 4)) {
    if (auto object = kernel::FromHandle(event)) kernel::SetEvent(*object);
  }
  kernel::ReturnStdcall(ctx, 2, kIoPending);
}
