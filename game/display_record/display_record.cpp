/*
 * Guest routines that edit the current display record, found through one global pointer, plus a
 * pad-driven value stepper and a routine that destroys entries by id. The setters and getters look
 * the record up afresh on a call and do nothing, or return 0, when there is none. Two setters
 * start a channel's move toward a target by storing its start, target, duration and rate, and they
 * refuse a locked record. Nothing here advances a channel; the code only prepares the values.
 */
#include "game/display_record/display_record.h"
#include "game/entries/entry_lists.h"
#include "game/overlay/overlay.h"

#include "game/maths/guest_floats.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::display_record;
using maths::Fld;
using maths::FloatArg;
using maths::Fstp;
using maths::Real;

namespace {

uint32_t Current() {
  return guest::Read32(kCurrentRecord);
}

// The record when the channel setters may change channel d, else 0.
uint32_t ChannelRecord(uint32_t d) {
  // The zero test comes first because the lock bit is read through the record; the range test
  // keeps the channel address and the bit shifts within bounds.
  const uint32_t record = Current();
  if (record == 0 || d >= kChannels || (guest::Read16(record + 6) & kChannelLock)) return 0;
  return record;
}

// Channel d occupies 16 bytes from +16: duration, rate, target, current value. Start 10, target 40
// and duration 60 store a rate of 0.5. The channel's bits at +4 and +10 are cleared, and other
// channels keep theirs.
void SetChannel(uint32_t record, uint32_t d, Real start, Real target, Real duration) {
  const uint32_t channel = record + 16 + 16 * d;
  guest::Write16(record + 4, static_cast<uint16_t>(guest::Read16(record + 4) & ~(1u << d)));
  Fstp(channel + 12, start);
  Fstp(channel + 8, target);
  Fstp(channel, duration);
  // A duration of 0 keeps what the division gives (an infinity or NaN).
  Fstp(channel + 4, (target - start) / duration);
  guest::Write8(record + 10, static_cast<uint8_t>(guest::Read8(record + 10) & ~(1u << d)));
}

template <class Body>
void WithRecord(X86Context& ctx, Body&& body) {
  // The body runs before the return, while the guest arguments can still be read from the stack.
  if (const uint32_t record = Current()) body(record);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000C0530) {
  const uint32_t value = guest::Arg(ctx, 0), flags = guest::Arg(ctx, 1);
  if (const uint32_t record = Current()) {
    // Bit 0x400 is stored inverted: flags of 0 set it, flags of 0x400 clear it.
    guest::Write16(record + 6, static_cast<uint16_t>(flags ^ 0x400));
    guest::Write8(record + 10, 0);
    guest::Write16(record + 12, static_cast<uint16_t>(value));
    guest::Call(ctx, sub_000B9320, {static_cast<uint32_t>(-5)});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0570) {
  WithRecord(
      ctx, [&](uint32_t r) { guest::Write16(r + 14, static_cast<uint16_t>(guest::Arg(ctx, 0))); });
}

GUEST_FUNCTION(000C0590) {
  const uint32_t d = guest::Arg(ctx, 0);
  if (const uint32_t record = ChannelRecord(d)) {
    // The move starts from the channel's present value, so retargeting midway causes no jump.
    const Real current = Fld(ctx, record + 16 + 16 * d + 12);
    SetChannel(record, d, current, FloatArg(ctx, 1), FloatArg(ctx, 2));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000C05F0) {
  const uint32_t d = guest::Arg(ctx, 0);
  if (const uint32_t record = ChannelRecord(d)) {
    SetChannel(record, d, FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0660) {
  WithRecord(ctx,
             [&](uint32_t r) { guest::Write8(r + 11, static_cast<uint8_t>(guest::Arg(ctx, 0))); });
}

GUEST_FUNCTION(000C0680) {
  WithRecord(ctx,
             [&](uint32_t r) { guest::Write16(r + 6, static_cast<uint16_t>(guest::Arg(ctx, 0))); });
}

GUEST_FUNCTION(000C06A0) {
  WithRecord(ctx, [&](uint32_t r) {
    guest::Write16(r + 6, static_cast<uint16_t>(guest::Read16(r + 6) | guest::Arg(ctx, 0)));
  });
}

GUEST_FUNCTION(000C06C0) {
  WithRecord(ctx, [&](uint32_t r) {
    // The argument is the mask of bits to keep: 0xFFFE clears bit 0 alone.
    guest::Write16(r + 6, static_cast<uint16_t>(guest::Read16(r + 6) & guest::Arg(ctx, 0)));
  });
}

GUEST_FUNCTION(000C06E0) {
  const uint32_t record = Current();
  // Returns the matching bits in place, not 0 or 1.
  ctx.eax = record ? (guest::Read16(record + 6) & guest::Arg(ctx, 0) & 0xFFFF) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0700) {
  const uint32_t record = Current();
  ctx.eax = record ? guest::Read8(record + 10) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0710) {
  if (const uint32_t record = Current()) guest::Call(ctx, sub_0007BED0, {record});
  guest::Return(ctx);
}

// (value address, step, count) -> 1 when a step was taken. Down wins over
// up; a count of 0 never wraps.
GUEST_FUNCTION(000C04D0) {
  const uint32_t address = guest::Arg(ctx, 0);
  const int32_t step = static_cast<int32_t>(guest::Arg(ctx, 1));
  const int32_t count = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint8_t pad = guest::Read8(kPadByte);
  int32_t value = static_cast<int32_t>(guest::Read32(address));
  ctx.eax = 0;
  if (pad & 0x04) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(step));
    if (count != 0 && value < 0) value = count - 1;
    ctx.eax = 1;
  } else if (pad & 0x08) {
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
    // Wrapping lands on the end, dropping any excess: with count 5, stepping 4 up by 2 gives 0,
    // not 1.
    if (count != 0 && value >= count) value = 0;
    ctx.eax = 1;
  }
  if (ctx.eax) guest::Write32(address, static_cast<uint32_t>(value));
  guest::Return(ctx);
}

// (id) -> the number of EntryRecords destroyed.
GUEST_FUNCTION(000C04A0) {
  const uint32_t id = guest::Arg(ctx, 0);
  uint32_t destroyed = 0;
  // The lookup restarts after each destruction, so no link of a destroyed record is followed.
  while (const uint32_t record = guest::Call(ctx, sub_000284C0, {id})) {
    guest::Call(ctx, sub_00028000, {record});
    ++destroyed;
  }
  ctx.eax = destroyed;
  guest::Return(ctx);
}
