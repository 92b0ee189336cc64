// The camera view's field accessors. A null view makes a setter do nothing
// and a getter return the image's zero. Fields that every application reads
// again mark nothing.
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_points.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

using namespace game::render_device;
using namespace game::render_device::view;

namespace {

uint32_t View(const X86Context& ctx) {
  return guest::Arg(ctx, 0);
}

// Pushes exactly one x87 value on every path, the kZero word when the view is null or `present` is
// false, so the caller can pop without a check. It also performs the guest return, so a caller
// must do nothing after it.
void GetFloat(X86Context& ctx, uint32_t field, bool present = true) {
  const uint32_t v = View(ctx);
  x87::Push(ctx, v != 0 && present ? guest::ReadF32(v + field) : guest::ReadF32(kZero));
  guest::Return(ctx);
}

// Copies guest arguments 1 to `words` into consecutive fields as raw 32-bit words, so floats
// arrive bit for bit with no conversion. It ends with the guest return, so any other write must
// come before the call.
void SetWords(X86Context& ctx, uint32_t field, int words, bool allowed = true) {
  const uint32_t v = View(ctx);
  if (v != 0 && allowed) {
    for (int i = 0; i < words; ++i) guest::Write32(v + field + 4 * i, guest::Arg(ctx, 1 + i));
  }
  guest::Return(ctx);
}

bool KindIs(const X86Context& ctx, uint8_t kind) {
  const uint32_t v = View(ctx);
  return v != 0 && guest::Read8(v + kKind) == kind;
}

// The field holds the address of a position object; the routine receives that object and the
// caller's vector address, not the view.
void Position(X86Context& ctx, uint32_t field, X86Function routine) {
  const uint32_t v = View(ctx);
  guest::Call(ctx, routine, {guest::Read32(v + field), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00013330) {
  Position(ctx, kTarget, sub_000270B0);
}
GUEST_FUNCTION(00013340) {
  Position(ctx, kTarget, sub_00026F50);
}
GUEST_FUNCTION(00013350) {
  Position(ctx, kEye, sub_000270B0);
}
GUEST_FUNCTION(00013360) {
  Position(ctx, kEye, sub_00026F50);
}

GUEST_FUNCTION(00013370) {
  GetFloat(ctx, kP0, KindIs(ctx, 1));
}
// Limited to kind 1, where p0 is the view angle; in kind 3 the same word is the top extent.
GUEST_FUNCTION(00013390) {
  SetWords(ctx, kP0, 1, KindIs(ctx, 1));
}
GUEST_FUNCTION(000133B0) {
  SetWords(ctx, kP0 + 4, 1, KindIs(ctx, 1));
}
GUEST_FUNCTION(000133D0) {
  GetFloat(ctx, kNear);
}
GUEST_FUNCTION(000133F0) {
  SetWords(ctx, kNear, 1);
}
GUEST_FUNCTION(00013400) {
  GetFloat(ctx, kFar);
}
GUEST_FUNCTION(00013420) {
  SetWords(ctx, kFar, 1);
}

// (view, out): the clip rectangle as its two words.
GUEST_FUNCTION(00013430) {
  const uint32_t v = View(ctx), out = guest::Arg(ctx, 1);
  if (v != 0 && out != 0) {
    // One 32-bit word carries two s16 edges, the first in the low half: left 10 and right 630
    // travel as 0x0276000A.
    guest::Write32(out, guest::Read32(v + kClipLeft));
    guest::Write32(out + 4, guest::Read32(v + kClipTop));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00013450) {
  const uint32_t v = View(ctx), source = guest::Arg(ctx, 1);
  if (v != 0 && source != 0) {
    guest::Write32(v + kClipLeft, guest::Read32(source));
    guest::Write32(v + kClipTop, guest::Read32(source + 4));
  }
  guest::Return(ctx);
}

// (view, left, right, top, bottom): the low halves.
GUEST_FUNCTION(00013470) {
  const uint32_t v = View(ctx);
  if (v != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      // Arguments are cut to 16 bits: -1 is stored as 0xFFFF and reads back as -1, but 70000
      // becomes 4464.
      guest::Write16(v + kClipLeft + 2 * i, static_cast<uint16_t>(guest::Arg(ctx, 1 + i)));
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000134A0) {
  const uint32_t v = View(ctx), out = guest::Arg(ctx, 1);
  if (v != 0 && out != 0) {
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(out + 4 * i, guest::Read32(v + kLeft + 4 * i));
  }
  guest::Return(ctx);
}

// (view, four s16 at source): the viewport rectangle as floats.
GUEST_FUNCTION(000134D0) {
  const uint32_t v = View(ctx), source = guest::Arg(ctx, 1);
  if (v != 0 && source != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      // The signed cast keeps edges left of or above the origin negative: 0xFFF0 becomes -16.0,
      // not 65520.0.
      const int16_t edge = static_cast<int16_t>(guest::Read16(source + 2 * i));
      guest::WriteF32(v + kLeft + 4 * i, static_cast<float>(edge));
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00013520) {
  SetWords(ctx, kLeft, 4);
}

GUEST_FUNCTION(00013550) {
  const uint32_t v = View(ctx);
  // Only the low byte is kept, with no range check; applying a view whose kind is outside 1 to 3
  // uploads no projection.
  if (v != 0) guest::Write8(v + kKind, static_cast<uint8_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00013560) {
  const uint32_t v = View(ctx);
  // The kind goes first because SetWords returns to the guest. p2 and p3 keep their old values,
  // which kind 1 does not use.
  if (v != 0) guest::Write8(v + kKind, 1);
  SetWords(ctx, kP0, 2);
}

GUEST_FUNCTION(00013580) {
  const uint32_t v = View(ctx);
  if (v != 0) guest::Write8(v + kKind, 3);
  SetWords(ctx, kP0, 4);
}

GUEST_FUNCTION(000135B0) {
  const uint32_t v = View(ctx);
  // Bits are only added: flags 0x1 with argument 0x2 give 0x3, and an argument of 0 changes
  // nothing.
  if (v != 0) guest::Write32(v + kFlags, guest::Read32(v + kFlags) | guest::Arg(ctx, 1));
  guest::Return(ctx);
}
