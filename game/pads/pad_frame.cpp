// PadFrameUpdate: once in every frame loop, the frame's sound requests, the
// text list cleared, the driver polled, players re-dealt, and each port's
// snapshot copied into the pad words of the player it feeds.
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/player_ports.h"
#include "game/sound/requests.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

using namespace pads;

namespace {

constexpr uint32_t kUpdateCounter = 0x9BFB74, kPollCounter = 0x9BFB70;
constexpr uint32_t kAnyMissing = combined::kStatus;
constexpr uint32_t kTwoTo32 = 0x13FD28;
constexpr uint32_t kLatchButtons = 0x610;

void Increment(uint32_t address) {
  guest::Write32(address, guest::Read32(address) + 1);
}

// The device half: also run while a movie plays.
void PollDevices(X86Context& ctx) {
  Increment(kPollCounter);
  guest::Call(ctx, sub_00035C60, {0});
  guest::Call(ctx, sub_0007AE10);
  guest::Call(ctx, sub_0007B410);
}

// An integer stored as the float of the same bits read unsigned.
float UnsignedFloat(const X86Context& ctx, int32_t v) {
  x87::Real r(ctx, static_cast<double>(v));
  if (v < 0) r = r + x87::Real(ctx, guest::ReadF32(kTwoTo32));
  return r.f32();
}

void OrInto(uint32_t address, uint32_t bits) {
  guest::Write32(address, guest::Read32(address) | bits);
}

}  // namespace

GUEST_FUNCTION(0007B7E0) {
  Increment(kUpdateCounter);
  guest::Call(ctx, sub_000C2900);
  guest::Call(ctx, sub_00076200);
  PollDevices(ctx);
  guest::Write32(kAnyMissing, 0);
  guest::Fill(kCombined + word::kRepeat, 0, 16);
  for (uint32_t port = 0; port < kPorts; ++port) {
    const uint32_t player = guest::Read8(kPlayerOfPort + port);
    if (player > 3) continue;  // a port dealt no player feeds nobody
    const uint32_t p = PlayerState(player);
    const uint32_t s = guest::Call(ctx, sub_00035BB0, {port, 0, 0});
    const uint32_t status = guest::Read32(s + snap::kStatus);
    guest::Write32(p + word::kStatus, status);
    if (status != 0) {
      guest::Write32(kAnyMissing, 0xFFFFFFFF);
      guest::Fill(p, 0, word::kStatus);
      guest::Write32(p + word::kLatch, 0);
      continue;
    }
    const uint32_t repeat = guest::Call(ctx, sub_00035A90, {port, 0, 0});
    const uint32_t previous = guest::Read32(p + word::kHeld);
    const uint32_t held = guest::Call(ctx, sub_000359F0, {port, 0, 0});
    const uint32_t pressed = guest::Call(ctx, sub_00035A40, {port, 0, 0});
    guest::Write32(p + word::kRepeat, repeat);
    guest::Write32(p + word::kPrevious, previous);
    guest::Write32(p + word::kHeld, held);
    guest::Write32(p + word::kPressed, pressed);
    const int32_t x = static_cast<int32_t>(guest::Call(ctx, sub_00035AF0, {port, 0, 0}));
    guest::WriteF32(p + word::kStickX, UnsignedFloat(ctx, x));
    const int32_t y = static_cast<int32_t>(guest::Call(ctx, sub_00035B30, {port, 0, 0}));
    guest::WriteF32(p + word::kStickY, UnsignedFloat(ctx, y));
    const uint32_t released = previous & ~held;
    guest::Write32(p + word::kReleased, released);
    OrInto(kCombined + word::kRepeat, repeat);
    OrInto(kCombined + word::kPressed, pressed);
    OrInto(kCombined + word::kHeld, held);
    OrInto(kCombined + word::kReleased, released);
    if (static_cast<int32_t>(guest::Read32(p + word::kLatch)) < 0 && (held & kLatchButtons) == 0) {
      guest::Write32(p + word::kLatch, 0);
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0007B6D0) {
  PollDevices(ctx);
  guest::Return(ctx);
}
