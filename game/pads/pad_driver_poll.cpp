// PadDriverPoll: once a frame, the ports that came and went, and every open
// port's reading turned into the port's snapshot in the next ring slot.
#include <cmath>
#include <cstring>

#include "game/pads/pad_driver.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace pads;
using x87::Real;

// Steps the snapshot ring to its next slot, asks the device layer which ports gained or lost a
// controller, then fills that slot port by port. An open port is read into a 22-byte state: a new
// packet number goes through BuildSnapshot, a repeated one copies the port's last snapshot, and
// RepeatRule serves both. The result then replaces the port's last-snapshot record, which must
// hold the previous frame until that moment. Given an output address, the poll also passes each
// snapshot by value to the second routine, which packs it.
GUEST_DECLARE(00035980);

namespace {

// Packet number 4 bytes, buttons 2, analog buttons 8, four 16-bit axes 8.
constexpr uint32_t kStateSize = 22;
// 24 words give the 96-byte stride used wherever a port's counters are addressed.
constexpr int kHoldCountersPerPort = 24;

Real Fld(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}

// One raw axis to [-1, +1] beyond the dead zone; Y axes come out negated.
float Normalise(const X86Context& ctx, int16_t raw, bool negate) {
  const Real one = Fld(ctx, kOne), dead = Fld(ctx, kDeadZone), lower = Fld(ctx, kLowerBound);
  const Real sign = raw < 0 ? Fld(ctx, kMinusOne) : one;
  // The magnitude is taken as a double because 32768, from a raw -32768, does not fit in 16 bits.
  Real v = Real(ctx, std::abs(static_cast<double>(raw))) * Fld(ctx, kRawFactorA) *
               Fld(ctx, kRawFactorB) -
           dead;
  if (v < lower) v = lower;
  // Stretches what is left above the dead zone, so a reading at full scale gives exactly 1 before
  // the clamp.
  const Real scale = one / (Fld(ctx, kFullScale) - dead);
  v = v * scale;
  if (v > one) v = one;
  v = v * sign;
  return (negate ? -v : v).f32();
}

// Sets up, down, left and right in four consecutive bits starting at up. Y arrives negated, so up
// is negative. With up = 0x10000, x above the threshold gives 0x80000; a diagonal sets two bits,
// and a value equal to the threshold sets none.
uint32_t DirectionBits(const X86Context& ctx, float x, float y, uint32_t up) {
  const float t = guest::ReadF32(kDirectionThreshold);
  uint32_t bits = 0;
  if (y < -t) bits |= up;
  if (y > t) bits |= up << 1;
  if (x < -t) bits |= up << 2;
  if (x > t) bits |= up << 3;
  return bits;
}

void ClearHoldCounters(int port) {
  guest::Fill(kHoldCounters + 96 * port, 0, 4 * kHoldCountersPerPort);
}

// Fires on the frame held changes, then after the first delay, then every
// interval while held stays the same.
void RepeatRule(uint32_t cur, uint32_t prev, uint32_t pressed) {
  const uint32_t held = guest::Read32(cur + snap::kHeld);
  if (held == guest::Read32(prev + snap::kHeld)) {
    // A delay of 3 counts 2, 1, 0 and fires on the third unchanged frame. A stored 0 steps to -1
    // and misses the test, so an interval of 1, not 0, repeats every frame.
    int32_t countdown = static_cast<int32_t>(guest::Read32(prev + snap::kCountdown)) - 1;
    uint32_t repeat = 0;
    if (countdown == 0) {
      repeat = held;
      countdown = static_cast<int32_t>(guest::Read32(kRepeatInterval));
    }
    guest::Write32(cur + snap::kRepeat, repeat);
    guest::Write32(cur + snap::kCountdown, static_cast<uint32_t>(countdown));
  } else {
    // A release also lands here: pressed is then 0, nothing repeats, and the first delay restarts
    // for the buttons still down.
    guest::Write32(cur + snap::kRepeat, pressed);
    guest::Write32(cur + snap::kCountdown, guest::Read32(kRepeatDelay));
  }
}

void BuildSnapshot(const X86Context& ctx, int port, uint32_t cur, uint32_t prev,
                   const uint8_t* state) {
  uint16_t buttons;
  uint8_t analog[8];
  int16_t axes[4];
  std::memcpy(&buttons, state + 4, 2);
  std::memcpy(analog, state + 6, 8);
  std::memcpy(axes, state + 14, 8);
  uint32_t held = buttons;
  for (uint32_t i = 0; i < 8; ++i) {
    // Each table entry is an analog index and the held bits it sets; an index of 8 or more is
    // skipped, which keeps the lookup inside the array.
    const uint32_t index = guest::Read32(kAnalogTable + 8 * i);
    if (index < 8 && analog[index] >= kAnalogThreshold)
      held |= guest::Read32(kAnalogTable + 8 * i + 4);
  }
  const float lx = Normalise(ctx, axes[0], false), ly = Normalise(ctx, axes[1], true);
  const float rx = Normalise(ctx, axes[2], false), ry = Normalise(ctx, axes[3], true);
  guest::WriteF32(cur + snap::kLeftX, lx);
  guest::WriteF32(cur + snap::kLeftY, ly);
  guest::WriteF32(cur + snap::kRightX, rx);
  guest::WriteF32(cur + snap::kRightY, ry);
  held |= DirectionBits(ctx, lx, ly, 0x10000) | DirectionBits(ctx, rx, ry, 0x100000);
  auto flag = [held](uint32_t bit) -> uint8_t { return (held & bit) ? 0xFF : 0; };
  // Digital buttons become 0 or 0xFF to share the analog buttons' byte range. Analog 5 is stored
  // before analog 4.
  const uint8_t bytes[16] = {flag(0x8),  flag(0x4),  flag(0x1),  flag(0x2), analog[0], analog[1],
                             analog[2],  analog[3],  analog[5],  analog[4], analog[6], analog[7],
                             flag(0x40), flag(0x80), flag(0x10), flag(0x20)};
  guest::WriteBytes(cur + snap::kDpad, bytes, sizeof bytes);
  // Held 0x30 after 0x10 gives pressed 0x20. Analog buttons and stick directions are already in
  // held, so they produce presses too.
  const uint32_t pressed = held & ~guest::Read32(prev + snap::kHeld);
  guest::Write32(cur + snap::kHeld, held);
  guest::Write32(cur + snap::kPressed, pressed);
  RepeatRule(cur, prev, pressed);
  // Pairs of counter index and mask, ended by a zero mask. Any bit of the mask keeps its counter
  // rising; none resets it. An index must stay below 24 or it reaches the next port's counters.
  for (uint32_t pair = kHoldTable;; pair += 8) {
    const uint32_t k = guest::Read32(pair), mask = guest::Read32(pair + 4);
    if (mask == 0) break;
    const uint32_t counter = kHoldCounters + 96 * port + 4 * k;
    guest::Write32(counter, (held & mask) ? guest::Read32(counter) + 1 : 0);
  }
  guest::Write32(cur + snap::kStatus, 0);
}

}  // namespace

namespace pads {

uint32_t CurrentSnapshot(int port) {
  return RingRecord(static_cast<int32_t>(guest::Read32(kRingSlot)), port);
}

}  // namespace pads

// (compact records, or 0) -> 1.
GUEST_FUNCTION(00035C60) {
  const uint32_t compact = guest::Arg(ctx, 0);
  int32_t slot = static_cast<int32_t>(guest::Read32(kRingSlot)) + 1;
  // The last slot is itself used: with 3 the ring runs 0, 1, 2, 3, 0.
  if (slot > static_cast<int32_t>(guest::Read32(kLastRingSlot))) slot = 0;
  guest::Write32(kRingSlot, static_cast<uint32_t>(slot));
  guest::Call(ctx, sub_0013A437, {kGamepadType, kInsertedMask, kRemovedMask}, {},
              guest::Convention::kStdcall);
  guest::Write32(kOpenMask, 0);
  const uint32_t inserted = guest::Read32(kInsertedMask), removed = guest::Read32(kRemovedMask);
  for (int port = 0; port < kPorts; ++port) {
    const uint32_t cur = RingRecord(slot, port), prev = kLastSnapshots + kSnapshotSize * port;
    const uint32_t bit = 1u << port, handle_at = kHandles + 4 * port;
    // Removal comes before insertion, so a port with both bits set closes its old handle before
    // the new one overwrites it.
    if (removed & bit) {
      guest::Call(ctx, sub_0013A4FA, {guest::Read32(handle_at)}, {}, guest::Convention::kStdcall);
      guest::Write32(handle_at, 0);
    }
    if (inserted & bit) {
      guest::Write32(
          handle_at,
          guest::Call(ctx, sub_0013A4A4, {kGamepadType, guest::Read32(kPortTable + 4 * port), 0, 0},
                      {}, guest::Convention::kStdcall));
    }
    const uint32_t handle = guest::Read32(handle_at);
    if (handle == 0) {
      // The zeroed held word also reaches the last-snapshot record, so a button already down on
      // reconnection counts as pressed.
      guest::Fill(cur, 0, kSnapshotSize);
      ClearHoldCounters(port);
      guest::Write32(cur + snap::kStatus, static_cast<uint32_t>(kNoController));
    } else {
      guest::Write32(kOpenMask, guest::Read32(kOpenMask) | bit);
      // The reading lands in a frame of this routine's own on the guest stack.
      ctx.esp -= 32;
      const uint32_t state = ctx.esp;
      // A nonzero result means the read failed; the port then reports a neutral pad while its
      // status stays open.
      if (guest::Call(ctx, sub_0013A6E4, {handle, state}, {}, guest::Convention::kStdcall) != 0) {
        guest::Fill(state, 0, kStateSize);
      }
      uint8_t reading[kStateSize];
      guest::ReadBytes(state, reading, sizeof reading);
      ctx.esp += 32;
      uint32_t packet;
      std::memcpy(&packet, reading, 4);
      const uint32_t last_at = kLastPacket + 4 * port;
      // A fresh insertion forces a rebuild, since its packet number may equal the one left by the
      // earlier controller.
      if (packet == guest::Read32(last_at) && !(inserted & bit)) {
        uint8_t copy[kSnapshotSize];
        guest::ReadBytes(prev, copy, sizeof copy);
        guest::WriteBytes(cur, copy, sizeof copy);
        guest::Write32(cur + snap::kPressed, 0);
        // Held now matches in both records, so the countdown keeps running while the controller
        // reports nothing new.
        RepeatRule(cur, prev, 0);
      } else {
        guest::Write32(last_at, packet);
        BuildSnapshot(ctx, port, cur, prev, reading);
      }
    }
    uint8_t copy[kSnapshotSize];
    guest::ReadBytes(cur, copy, sizeof copy);
    guest::WriteBytes(prev, copy, sizeof copy);
    if (compact) {
      // The snapshot goes by value: 13 words, then the output address.
      uint32_t w[13];
      std::memcpy(w, copy, sizeof w);
      guest::Call(ctx, sub_00035980,
                  {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
                   compact + 12 * static_cast<uint32_t>(port)});
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

// (a snapshot by value, out) -> the 12-byte compact record at out when out is
// not 0: held's low half, the sticks scaled to bytes, the thumbs, the status.
GUEST_FUNCTION(00035980) {
  // The snapshot is read in place on the guest stack, just above the return address, with the
  // output address after it.
  const uint32_t s = ctx.esp + 4, out = guest::Read32(ctx.esp + 4 + kSnapshotSize);
  if (out) {
    const Real fx = Fld(ctx, kCompactFactorX), fy = Fld(ctx, kCompactFactorY);
    // The low half drops the stick direction bits: 0x80008 becomes 0x0008.
    guest::Write16(out, static_cast<uint16_t>(guest::Read32(s + snap::kHeld)));
    // The fraction is cut toward zero and the low byte kept, so -100.7 is stored as 0x9C.
    guest::Write8(out + 2, static_cast<uint8_t>(crt::TruncateToSigned(
                               ctx, (Fld(ctx, s + snap::kLeftX) * fx).value())));
    guest::Write8(out + 3, static_cast<uint8_t>(crt::TruncateToSigned(
                               ctx, (Fld(ctx, s + snap::kLeftY) * fy).value())));
    guest::Write8(out + 4, static_cast<uint8_t>(crt::TruncateToSigned(
                               ctx, (Fld(ctx, s + snap::kRightX) * fx).value())));
    guest::Write8(out + 5, static_cast<uint8_t>(crt::TruncateToSigned(
                               ctx, (Fld(ctx, s + snap::kRightY) * fy).value())));
    guest::Write8(out + 6, guest::Read8(s + snap::kThumbs));
    guest::Write8(out + 7, guest::Read8(s + snap::kThumbs + 1));
    // Bytes 8, 9 and 11 of the record keep whatever they held.
    guest::Write8(out + 10, guest::Read8(s + snap::kStatus));
  }
  guest::Return(ctx);
}
