// Drawing a string at a list's text cursor: the cell fonts one byte per
// character through the width codes, the page font one or two bytes per
// character through its glyph table. Each glyph is one quad placed by a
// transform uploaded to constant register 0: the view's matrix with the
// cursor as its translation.
#include <algorithm>
#include <optional>

#include "game/maths/guest_floats.h"
#include "game/overlay/font_glyphs.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::overlay;
using maths::Fld;
using maths::Real;

namespace {

// Walks a string and turns each drawn character into a placed quad, moving the list's cursor as it
// goes. Both entries open a DrawFrame, which reserves guest stack and fetches the view's matrix,
// and then work through its Pen. The cell path has 000B6330 write the glyph's corners into the
// style and then draws from that style, while the page path decodes each glyph and passes its
// texels on the guest stack. 000B6330 looks up the current list by itself, so the list given to
// the cell path must also be the current one.
constexpr uint32_t kMatrixBytes = 48;
constexpr uint32_t kProportional = 1, kAlignLines = 2;
constexpr uint8_t kLineFeed = 10, kReturn = 13, kSpace = 32, kFirstGlyphByte = 33;
constexpr uint8_t kEndOfText = 0x87, kDrawnAs127 = 0xA5;
// These are guest addresses of floats, read through Fld, and not the sizes themselves.
constexpr uint32_t kGlyphWidth = 0x141800, kGlyphHeight = 0x148F58;

// The list's drawing state while a string is drawn; the cursor is written
// back to the list as it moves so that the measures and callers see it.
struct Pen {
  X86Context& ctx;
  uint32_t list, view, matrix, transform;
  // Size and flags are read once when the frame opens, whereas the cursor is read from the list at
  // each use.
  Real width, height;
  uint32_t flags;

  Real X() const { return Fld(ctx, list + stream::kCursorX); }
  Real Y() const { return Fld(ctx, list + stream::kCursorY); }
  void SetX(Real x) const { maths::Fstp(list + stream::kCursorX, x); }
  void NewLine() const {
    // The line's start is copied as a raw word, so x returns to exactly the stored value.
    guest::Write32(list + stream::kCursorX, guest::Read32(list + stream::kLineX));
    maths::Fstp(list + stream::kCursorY, Y() + height);
  }
  // Drops the fraction, so proportional steps are whole numbers: 7.5 moves the cursor by 7.
  Real Truncated(Real v) const { return Real(ctx, crt::TruncateToSigned(ctx, v.value())); }
  bool Proportional() const { return (flags & kProportional) != 0; }

  // The view's matrix with the cursor as its translation, uploaded.
  void PlaceGlyph() const {
    guest::WriteBytes(transform, guest::Host(matrix), kMatrixBytes);
    // The matrix is three rows of four floats, and bytes 12, 28 and 44 are the last float of each
    // row. Overwriting them drops the view's own translation, and working on a copy leaves the
    // fetched matrix intact for the next glyph.
    maths::Fstp(transform + 12, X());
    maths::Fstp(transform + 28, Y());
    const int8_t depth = static_cast<int8_t>(guest::Read8(list + stream::kDepth));
    maths::Fstp(transform + 44, Real(ctx, depth) - Fld(ctx, kDepthBias));
    guest::Call(ctx, sub_00035360, {transform, 0});
  }
};

// Room on the guest stack for the view's matrix, the glyph transform and a
// measure's output, with the view's matrix fetched.
class DrawFrame {
 public:
  DrawFrame(X86Context& ctx, uint32_t list, uint32_t view) : ctx_(ctx) {
    // The space must be taken before the Pen is built, because the Pen's matrix addresses come
    // from the lowered esp. The destructor gives it back on every way out of the drawing loops.
    ctx.esp -= kBytes;
    pen_.emplace(Pen{ctx, list, view, ctx.esp, ctx.esp + kMatrixBytes,
                     Real(ctx, static_cast<int8_t>(guest::Read8(list + stream::kCharWidth))),
                     Real(ctx, static_cast<int8_t>(guest::Read8(list + stream::kCharHeight))),
                     guest::Read32(list + stream::kFlags)});
    guest::Call(ctx, sub_00014600, {view, pen_->matrix});
  }
  ~DrawFrame() { ctx_.esp += kBytes; }
  const Pen& pen() const { return *pen_; }
  // Counted from the present esp, so it is right only while esp stands where the constructor left
  // it; temporary pushes must be undone first.
  uint32_t measure() const { return ctx_.esp + 2 * kMatrixBytes; }

 private:
  static constexpr uint32_t kBytes = 2 * kMatrixBytes + 8;
  X86Context& ctx_;
  std::optional<Pen> pen_;
};

uint32_t Slot(uint32_t list) {
  const uint32_t slot = guest::Read8(list + stream::kFontSlot);
  return slot < 2 ? slot : 0;
}

// Whether the slot can place a glyph: a picture per glyph, or a grid.
bool SlotDrawable(uint32_t slot) {
  // These are the two bytes 000B6330 tests. When both are 0 it writes no corners, and drawing
  // would reuse those of an earlier glyph.
  const uint32_t metrics = kFontSlotMetrics + 4 * slot;
  return guest::Read8(metrics + 3) != 0 || guest::Read8(metrics + 2) != 0;
}

void CellText(X86Context& ctx, uint32_t list, uint32_t view, uint32_t text) {
  DrawFrame frame(ctx, list, view);
  const Pen& pen = frame.pen();
  const uint32_t slot = Slot(list);
  const uint32_t spacing = guest::Read32(kFontSlotSpacing + 4 * slot);
  const bool spaced = pen.Proportional() && spacing != 0;
  bool line_start = true;
  for (uint32_t at = text;; ++at) {
    uint8_t c = guest::Read8(at);
    // This test has to come before the cut-off, since 0xA5 lies above 0x87 and would otherwise end
    // the text.
    if (c == kDrawnAs127) {
      c = 127;
    } else if (c == 0 || c >= kEndOfText) {
      break;
    }
    // Each line is measured from its first character, and the x returned replaces the cursor's.
    if ((pen.flags & kAlignLines) != 0 && line_start) {
      const double x = guest::CallFloat(
          ctx, sub_000B48E0,
          {at, guest::Read8(list + stream::kCharWidth), guest::Read8(list + stream::kCharHeight),
           pen.flags, slot, frame.measure()});
      pen.SetX(Real(ctx, x));
      line_start = false;
    }
    // Either byte moves down a line by itself, so a return followed by a line feed moves down two.
    if (c == kLineFeed || c == kReturn) {
      pen.NewLine();
      line_start = true;
      continue;
    }
    if (c == kSpace) {
      pen.SetX(pen.X() +
               (pen.Proportional() ? pen.Truncated(pen.width * Fld(ctx, kHalf)) : pen.width));
      continue;
    }
    const uint16_t code = guest::Read16(kWidthCodes + 2 * c);
    // The low byte of the code picks the cell and the high byte an 8-byte spacing entry: 0x0321 is
    // cell 33 and the entry at offset 24.
    const uint32_t entry = spacing + 8 * (code >> 8);
    if (c >= kFirstGlyphByte) {
      guest::Call(ctx, sub_000B6330, {code});
      // The entry's first float pulls the glyph left and its second advances the cursor, both as
      // fractions of the width. With width 16 and an entry of 0.25 and 0.75, a cursor at 100 draws
      // at 96 and ends at 108.
      if (spaced) pen.SetX(pen.X() - pen.width * Fld(ctx, entry));
      if (SlotDrawable(slot)) {
        pen.PlaceGlyph();
        guest::Call(ctx, sub_000B3790, {}, {.eax = guest::Read32(list + stream::kStyle)});
      }
    }
    pen.SetX(pen.X() + (spaced ? pen.width * Fld(ctx, entry + 4) : pen.width));
  }
}

void PageText(X86Context& ctx, uint32_t list, uint32_t view, uint32_t text) {
  DrawFrame frame(ctx, list, view);
  const Pen& pen = frame.pen();
  const Real advance = pen.width * Fld(ctx, kAdvanceScale);
  const uint32_t style = guest::Read32(list + stream::kStyle);
  bool line_start = true;
  // There is no step in the loop header because a glyph takes one or two bytes: each branch moves
  // the address on itself, and DecodeGlyph returns the next one.
  for (uint32_t at = text; guest::Read8(at) != 0;) {
    const uint8_t c = guest::Read8(at);
    if ((pen.flags & kAlignLines) != 0 && line_start) {
      const double x =
          guest::CallFloat(ctx, sub_000B5950,
                           {at, guest::Read8(list + stream::kCharWidth),
                            guest::Read8(list + stream::kCharHeight), pen.flags, frame.measure()});
      pen.SetX(Real(ctx, x));
      line_start = false;
    }
    if (c == kLineFeed || c == kReturn) {
      pen.NewLine();
      line_start = true;
      ++at;
      continue;
    }
    if (c == kSpace) {
      pen.SetX(pen.X() +
               (pen.Proportional() ? pen.Truncated(advance * Fld(ctx, kSpaceScale)) : pen.width));
      ++at;
      continue;
    }
    pen.PlaceGlyph();
    Glyph g;
    at = DecodeGlyph(at, g);
    const int16_t left = static_cast<int16_t>(g.x), top = static_cast<int16_t>(g.y);
    const int16_t right = static_cast<int16_t>(
        crt::TruncateToInt(ctx, (Real(ctx, left) + Fld(ctx, kGlyphWidth)).value()));
    const int16_t bottom = static_cast<int16_t>(
        crt::TruncateToInt(ctx, (Real(ctx, top) + Fld(ctx, kGlyphHeight)).value()));
    const int16_t texels[8] = {left, top, right, top, right, bottom, left, bottom};
    // The callee takes the corners by guest address in edi, so they are put on the guest stack,
    // and released before the next line is measured.
    ctx.esp -= sizeof texels;
    guest::WriteBytes(ctx.esp, texels, sizeof texels);
    guest::Call(ctx, sub_000B5850, {g.page, 0});
    guest::Call(ctx, sub_000B58C0, {}, {.esi = style, .edi = ctx.esp});
    ctx.esp += sizeof texels;
    pen.SetX(pen.X() +
             (pen.Proportional() ? pen.Truncated(Real(ctx, g.advance) * advance) : pen.width));
  }
}

}  // namespace

// (code): the selected slot's corners for the code, or its picture.
GUEST_FUNCTION(000B6330) {
  const uint32_t list = guest::Read32(kStreamCurrent);
  if (list == 0) return guest::Return(ctx);
  const uint32_t slot = Slot(list), code = guest::Arg(ctx, 0);
  const uint32_t metrics = kFontSlotMetrics + 4 * slot;
  const uint32_t uv = guest::Read32(list + stream::kStyle) + style::kUv;
  uint8_t corners[8];
  if (guest::Read8(metrics + 3) != 0) {
    // Here each glyph is a whole picture, chosen by passing the code's low byte as the texture
    // index, so the corners are the same for every code.
    const uint8_t whole[8] = {0, 0, 128, 0, 128, 128, 0, 128};
    std::copy(whole, whole + 8, corners);
    guest::Call(ctx, sub_000B5C20,
                {guest::Read32(kFontSlotTextures + 4 * slot), 0, guest::Read8(list + stream::kPage),
                 code & 0xFF, guest::Read8(list + stream::kPalette)});
  } else {
    const uint32_t columns = guest::Read8(metrics + 2);
    if (columns == 0) return guest::Return(ctx);  // no grid: nothing to place
    const uint32_t cell = code & 0xFF;
    const uint32_t w = guest::Read8(metrics), h = guest::Read8(metrics + 1);
    // Cells run left to right, then down. With 16 columns of 8 by 16 cells, cell 33 is column 1,
    // row 2, giving 8 to 16 across and 32 to 48 down. Edges are kept as bytes, so the grid must
    // not reach past 255.
    const uint32_t column = cell % columns, row = cell / columns;
    const uint8_t l = static_cast<uint8_t>(column * w), r = static_cast<uint8_t>((column + 1) * w);
    const uint8_t t = static_cast<uint8_t>(row * h), b = static_cast<uint8_t>((row + 1) * h);
    const uint8_t grid[8] = {l, t, r, t, r, b, l, b};
    std::copy(grid, grid + 8, corners);
  }
  guest::WriteBytes(uv, corners, sizeof corners);
  guest::Return(ctx);
}

// esi list, ecx view; (string)
GUEST_FUNCTION(000B6490) {
  CellText(ctx, ctx.esi, ctx.ecx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (list, string, view)
GUEST_FUNCTION(000B8FC0) {
  // The string is the second argument and the view the third, the reverse of the order PageText
  // takes them in.
  PageText(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
