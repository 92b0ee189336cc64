// Measuring one line of text before it is drawn, so that the text drawer can
// centre it: the page font by its glyph advances, the cell fonts by their
// width codes and spacing tables. Both write the line's width and height as
// floats and return the start x that centres the line.
#include "game/maths/guest_floats.h"
#include "game/overlay/font_glyphs.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::overlay;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kProportional = 1;
constexpr uint8_t kLineFeed = 10, kReturn = 13, kSpace = 32;
constexpr uint8_t kFirstUnmeasured = 135, kMeasuredAs127 = 165;

Real Truncated(X86Context& ctx, Real v) {
  return Real(ctx, crt::TruncateToSigned(ctx, v.value()));
}

// Stores the measure and pushes the centring start x.
void Result(X86Context& ctx, uint32_t out, Real width, Real height) {
  maths::Fstp(out, width);
  maths::Fstp(out + 4, height);
  x87::Push(ctx, ((Fld(ctx, kScreenU) - width.Stored()) * Fld(ctx, kHalf)).value());
  guest::Return(ctx);
}

}  // namespace

// (text, width, height, flags, out).
GUEST_FUNCTION(000B5950) {
  uint32_t text = guest::Arg(ctx, 0);
  const uint8_t width = static_cast<uint8_t>(guest::Arg(ctx, 1));
  const uint8_t height = static_cast<uint8_t>(guest::Arg(ctx, 2));
  const bool proportional = (guest::Arg(ctx, 3) & kProportional) != 0;
  const Real a = Real(ctx, width) * Fld(ctx, kAdvanceScale);
  Real x(ctx, 0), y(ctx, 0);
  for (uint8_t c; (c = guest::Read8(text)) != 0;) {
    if (c == kLineFeed || c == kReturn) {
      y = y + Real(ctx, height);
      break;
    }
    if (c == kSpace) {
      x = x + (proportional ? Truncated(ctx, a * Fld(ctx, kSpaceScale)) : Real(ctx, width));
      ++text;
      continue;
    }
    Glyph g;
    text = DecodeGlyph(text, g);
    x = x + (proportional ? Truncated(ctx, Real(ctx, g.advance) * a) : Real(ctx, width));
  }
  Result(ctx, guest::Arg(ctx, 4), x, y);
}

// (text, width, height, flags, slot, out).
GUEST_FUNCTION(000B48E0) {
  uint32_t text = guest::Arg(ctx, 0);
  const uint8_t width = static_cast<uint8_t>(guest::Arg(ctx, 1));
  const uint8_t height = static_cast<uint8_t>(guest::Arg(ctx, 2));
  const bool proportional = (guest::Arg(ctx, 3) & kProportional) != 0;
  // Only two slots exist; others are slot 0, as in the slot definition.
  const uint32_t slot = guest::Arg(ctx, 4) < 2 ? guest::Arg(ctx, 4) : 0;
  const uint32_t spacing = guest::Read32(kFontSlotSpacing + 4 * slot);
  const Real w(ctx, width);
  Real x(ctx, 0), y(ctx, 0);
  for (;; ++text) {
    uint8_t c = guest::Read8(text);
    if (c == kMeasuredAs127) c = 127;
    if (c == 0 || c >= kFirstUnmeasured) break;
    if (c == kLineFeed || c == kReturn) {
      y = y + Real(ctx, height);
      break;
    }
    if (c == kSpace) {
      x = x + (proportional ? Truncated(ctx, w * Fld(ctx, kHalf)) : w);
    } else if (proportional && spacing != 0) {
      const uint32_t entry = spacing + 8 * (guest::Read16(kWidthCodes + 2 * c) >> 8);
      if (c > kSpace) x = x - w * Fld(ctx, entry);
      x = x + w * Fld(ctx, entry + 4);
    } else {
      x = x + w;
    }
  }
  Result(ctx, guest::Arg(ctx, 5), x, y);
}
