// Menu selection records: a list cursor moved by a player's (or everyone's)
// auto-repeat, with the step sound, wrapping at both ends, drawn through the
// owner's callback.
//
// MenuSelection (28 bytes): +2 state (0 new, 1 active, above 1 idle), +3
// input lock, +4 marker switch (0 prints a marker before each item), +5 axis
// (0 vertical, 1 vertical on the left stick only, 2 horizontal), +6 item
// count, +7 cursor from 1, +8 callback, +16 the callback's context, +24 the
// PadPortState to read (0 = the combined record).
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

GUEST_DECLARE(0007A490);
GUEST_DECLARE(0007A980);

namespace {

constexpr uint32_t kMarkerCurrent = 0x144FF0, kMarkerOther = 0x144FF4;
constexpr uint32_t kDrawBegin = 256, kDrawEnd = 511;

void Callback(X86Context& ctx, uint32_t record, uint32_t code) {
  guest::CallAddress(ctx, guest::Read32(record + 8), {guest::Read32(record + 16), code});
}

}  // namespace

// (record, callback, count). Word +12 belongs to the record's owner (the
// option pages keep their parent there) and is left alone.
GUEST_FUNCTION(0007A450) {
  const uint32_t record = guest::Arg(ctx, 0);
  guest::Fill(record, 0, 12);
  guest::Fill(record + 16, 0, 12);
  guest::Write8(record + 6, static_cast<uint8_t>(guest::Arg(ctx, 2)));
  guest::Write8(record + 7, 1);
  guest::Write32(record + 8, guest::Arg(ctx, 1));
  guest::Write32(record + 16, record);
  guest::Return(ctx);
}

// (record) -> the cursor: one step forward and/or back by the repeat mask,
// unless buttons other than the directions are held.
GUEST_FUNCTION(0007A490) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t pad = guest::Read32(record + 24) ? guest::Read32(record + 24) : kCombined;
  const uint32_t held = guest::Read32(pad + word::kHeld),
                 repeat = guest::Read32(pad + word::kRepeat);
  uint8_t cursor = guest::Read8(record + 7);
  const uint8_t count = guest::Read8(record + 6);
  struct Axis {
    uint32_t forward, back, sound;
  };
  constexpr Axis kAxes[] = {{0x20002, 0x10001, kVerticalStep},
                            {0x20000, 0x10000, kVerticalStep},
                            {0x80008, 0x40004, kHorizontalStep}};
  const uint8_t axis = guest::Read8(record + 5);
  if ((held & ~0x000F000Fu) == 0 && axis < 3) {
    const Axis& a = kAxes[axis];
    if (repeat & a.forward) {
      PostSound(ctx, a.sound);
      cursor = cursor == count ? 1 : cursor + 1;
      guest::Write8(record + 7, cursor);
    }
    if (repeat & a.back) {
      PostSound(ctx, a.sound);
      cursor = cursor == 1 ? count : cursor - 1;
      guest::Write8(record + 7, cursor);
    }
  }
  ctx.eax = cursor;
  guest::Return(ctx);
}

// (record): activation, the cursor step and its callback, the drawing.
GUEST_FUNCTION(0007AA00) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint8_t state = guest::Read8(record + 2);
  if (state == 0) guest::Write8(record + 2, 1);
  if (state <= 1) {
    if (guest::Read8(record + 3) == 0) {
      const uint32_t cursor = guest::Call(ctx, sub_0007A490, {record});
      Callback(ctx, record, cursor & 0xFF);
    }
    guest::Call(ctx, sub_0007A980, {record});
  }
  guest::Return(ctx);
}

// (record): callback 256, each item (with its marker) as 256 + i, then 511.
GUEST_FUNCTION(0007A980) {
  const uint32_t record = guest::Arg(ctx, 0);
  Callback(ctx, record, kDrawBegin);
  const uint8_t count = guest::Read8(record + 6);
  for (uint32_t i = 1; i <= count; ++i) {
    if (guest::Read8(record + 4) == 0) {
      PrintText(ctx, i == guest::Read8(record + 7) ? kMarkerCurrent : kMarkerOther);
    }
    Callback(ctx, record, kDrawBegin + i);
  }
  Callback(ctx, record, kDrawEnd);
  guest::Return(ctx);
}

// (ignored, which): one of two fixed labels.
GUEST_FUNCTION(0007A950) {
  const uint32_t which = guest::Arg(ctx, 1);
  if (which == 0) PrintText(ctx, 0x144FF8);
  if (which == 1) PrintText(ctx, 0x145000);
  guest::Return(ctx);
}
