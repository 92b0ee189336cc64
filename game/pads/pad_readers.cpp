// One field of a port's snapshot for the rest of the game, the handle of a
// port, the number of open ports, and the two device callback words.
#include "game/pads/pad_driver.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace pads;

namespace {

// Readers take (port, ignored, frames back); looking back stays inside the
// slots the ring uses and wraps below slot 0.
uint32_t Snapshot(const X86Context& ctx) {
  const int port = static_cast<int>(guest::Arg(ctx, 0));
  int32_t back = static_cast<int32_t>(guest::Arg(ctx, 2));
  const int32_t last = static_cast<int32_t>(guest::Read32(kLastRingSlot));
  if (back > last - 1) back = last - 1;
  if (back < 0) back = 0;
  int32_t slot = static_cast<int32_t>(guest::Read32(kRingSlot)) - back;
  if (slot < 0) slot += last;
  return RingRecord(slot, port);
}

void ReturnWord(X86Context& ctx, uint32_t offset) {
  ctx.eax = guest::Read32(Snapshot(ctx) + offset);
  guest::Return(ctx);
}

void ReturnTruncated(X86Context& ctx, uint32_t offset) {
  const uint32_t s = Snapshot(ctx);
  ctx.eax = static_cast<uint32_t>(crt::TruncateToSigned(ctx, guest::ReadF32(s + offset)));
  guest::Return(ctx);
}

void ExchangeCallback(X86Context& ctx, uint32_t word) {
  ctx.eax = guest::Read32(word);
  guest::Write32(word, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000359F0) {
  ReturnWord(ctx, snap::kHeld);
}
GUEST_FUNCTION(00035A40) {
  ReturnWord(ctx, snap::kPressed);
}
GUEST_FUNCTION(00035A90) {
  ReturnWord(ctx, snap::kRepeat);
}
GUEST_FUNCTION(00035BB0) {
  ctx.eax = Snapshot(ctx);
  guest::Return(ctx);
}
// Left stick X and Y as -1, 0 or 1: only a full deflection reads as one.
GUEST_FUNCTION(00035AF0) {
  ReturnTruncated(ctx, snap::kLeftX);
}
GUEST_FUNCTION(00035B30) {
  ReturnTruncated(ctx, snap::kLeftY);
}

// (port) -> the port's open handle.
GUEST_FUNCTION(00035AE0) {
  ctx.eax = guest::Read32(kHandles + 4 * guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// () -> the ports with an open handle in the current slot.
GUEST_FUNCTION(00035B70) {
  uint32_t n = 0;
  for (int port = 0; port < kPorts; ++port) {
    if (guest::Read32(CurrentSnapshot(port) + snap::kStatus) == 0) ++n;
  }
  ctx.eax = n;
  guest::Return(ctx);
}

// (address) -> the previous callback word, replaced by address.
GUEST_FUNCTION(000362E0) {
  ExchangeCallback(ctx, kCallbackA);
}
GUEST_FUNCTION(000362F0) {
  ExchangeCallback(ctx, kCallbackB);
}
// Both callback words to the empty routine.
GUEST_FUNCTION(00036300) {
  guest::Write32(kCallbackA, game::kEmptyRoutine);
  guest::Write32(kCallbackB, game::kEmptyRoutine);
  guest::Return(ctx);
}
