// PadDriverInit: the configuration record, the vibration pool, and a handle
// for every port that holds a gamepad at start-up.
#include "game/pads/pad_driver.h"
#include "game/pads/vibration.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

namespace {
constexpr uint32_t kUnusedDefault = 0x14B658;  // 68 bytes
constexpr uint32_t kUnusedCopies[] = {0x9C3E80, 0x9C3EC4, 0x9C3F08, 0x9C3F4C,
                                      0x9C3FE0, 0x9C4024, 0x9C4068, 0x9C40AC};
}  // namespace

// (buffered count, buffer ring, effect node count, effect node buffer) -> 1.
GUEST_FUNCTION(00014700) {
  uint8_t config[kSnapshotSize];
  guest::ReadBytes(kConfigDefault, config, sizeof config);
  guest::WriteBytes(kConfig, config, sizeof config);
  guest::Write8(kConfig, static_cast<uint8_t>(guest::Arg(ctx, 0)));
  guest::Write32(kConfig + 8, guest::Arg(ctx, 1));
  guest::Call(ctx, sub_0001EA10, {guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  uint8_t unused[68];
  guest::ReadBytes(kUnusedDefault, unused, sizeof unused);
  for (uint32_t a : kUnusedCopies) guest::WriteBytes(a, unused, sizeof unused);
  // Asking marks these ports as reported, so the first poll sees no insertion.
  const uint32_t present =
      guest::Call(ctx, sub_0013A415, {kGamepadType}, {}, guest::Convention::kStdcall);
  for (uint32_t port = 0; port < kPorts; ++port) {
    if (!(present & (1u << port))) continue;
    const uint32_t handle =
        guest::Call(ctx, sub_0013A4A4, {kGamepadType, port, 0, 0}, {}, guest::Convention::kStdcall);
    guest::Write32(kHandles + 4 * port, handle);
    guest::Call(ctx, sub_0013A506, {handle, kCapabilities + 25 * port}, {},
                guest::Convention::kStdcall);
  }
  guest::Write32(kLastRingSlot, 1);
  ctx.eax = 1;
  guest::Return(ctx);
}
