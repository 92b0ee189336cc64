// The panel's drawing: its draw set-up, filled boxes written into the push
// buffer, stroke-font characters and text, coloured pieces along a line and
// rulers with tick marks. Every vertex is {x, y, 0.0, colour} with the
// colour's bytes 0 and 2 exchanged.
#include <atomic>
#include <cmath>

#include "game/lights/lights.h"
#include "game/primitives/primitives.h"
#include "game/primitives/text_escapes.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/text_list/text_list.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::primitives;
using game::render_device::Locals;
using x87::Real;

namespace {

constexpr uint32_t kVertexBytes = 16;
// Three opening words, four vertices of four words and two closing words make 21.
constexpr uint32_t kBoxWords = 21;
constexpr uint32_t kBeginEnd = 0x000417FC, kTriangleStrip = 6, kInlineVertices = 0x40401818;
// At most 21 strokes of two bytes are read, but glyphs lie 13 bytes apart, which holds six strokes
// and an end mark. A glyph without the mark would run on into the strokes of the next ones.
constexpr uint32_t kStrokeBytes = 42;
constexpr uint8_t kStrokeEnd = 0xFF;

// Stage 0's texture-stage shadow and the library's dirty word.
constexpr uint32_t kStageColourOp = 0xFA380, kStageColourArg1 = 0xFA388, kStageAlphaOp = 0xFA390,
                   kStageAlphaArg1 = 0xFA398;
constexpr uint32_t kDirtyWord = 0xFA348, kStageDirty = 0x800;
constexpr uint32_t kSelectArg1 = 2, kDiffuse = 0;
constexpr uint32_t kPanelFlags = 0x68000002;

// The character cases in code order: a point, glyphs 36..46, nothing.
constexpr uint32_t kCharacterCaseCount = 13;
const guest::JumpTable kCharacterTable = guest::JumpTable::Ranked(
    "character cases", kCharacterCases, kCharacterCaseCount, 0x28F40, kCharacterCases);
constexpr int kPointCase = 0, kFirstGlyphCase = 1, kNothingCase = 12;
constexpr uint32_t kFirstOtherGlyph = 36;

std::atomic<uint32_t> s_no_view{0};

// 0xFF112233 becomes 0xFF332211. A second swap would undo the first, so colours stay unswapped up
// to the function that writes the vertices.
uint32_t Swapped(uint32_t colour) {
  return (colour & 0xFF00FF00u) | (colour & 0xFF) << 16 | (colour >> 16 & 0xFF);
}

void Vertex(uint32_t at, float x, float y, uint32_t swapped) {
  guest::WriteF32(at, x);
  guest::WriteF32(at + 4, y);
  guest::WriteF32(at + 8, 0.0f);
  guest::Write32(at + 12, swapped);
}

// The count is in vertices, not primitives: one line is passed as 2.
void Draw(X86Context& ctx, uint32_t primitive, uint32_t count, uint32_t vertices) {
  guest::CallAddress(ctx, kDrawUserVertices, {primitive, count, vertices, kVertexBytes}, {},
                     guest::Convention::kStdcall);
}

void Line(X86Context& ctx, float x0, float y0, float x1, float y1, uint32_t colour) {
  Locals v(ctx, 2 * kVertexBytes);
  const uint32_t c = Swapped(colour);
  Vertex(v.at(0), x0, y0, c);
  Vertex(v.at(kVertexBytes), x1, y1, c);
  Draw(ctx, kLineList, 2, v.at());
}

float F(uint32_t address) {
  return guest::ReadF32(address);
}

Real Fld(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}

void DrawGlyph(X86Context& ctx, uint32_t glyph, Real x, Real y, uint32_t colour) {
  const Real cell = Fld(ctx, kGlyphCell), sx = Fld(ctx, kScaleX), sy = Fld(ctx, kScaleY);
  // A stroke is two bytes, one per end point, with x in the high four bits and y in the low four,
  // in grid cells. The byte 0x25 lies 2 cells along x and 5 along y from the character's origin,
  // each scaled by its axis.
  const uint32_t strokes = kGlyphs + kGlyphBytes * glyph;
  for (uint32_t o = 0; o < kStrokeBytes; o += 2) {
    const uint8_t a = guest::Read8(strokes + o);
    // The mark is looked for in the first byte of a stroke, so no stroke can start at grid point
    // 15, 15.
    if (a == kStrokeEnd) break;
    const uint8_t b = guest::Read8(strokes + o + 1);
    const auto px = [&](uint8_t p) { return (x + Real(ctx, p >> 4) * cell * sx).f32(); };
    const auto py = [&](uint8_t p) { return (y + Real(ctx, p & 0xF) * cell * sy).f32(); };
    Line(ctx, px(a), py(a), px(b), py(b), colour);
  }
}

void DrawCharacter(X86Context& ctx, uint32_t code, Real x, Real y, uint32_t colour) {
  if (code >= '0' && code <= '9') return DrawGlyph(ctx, code - '0', x, y, colour);
  if (code >= 'A' && code <= 'Z') return DrawGlyph(ctx, code - 'A' + 10, x, y, colour);
  // Small letters share the capitals' glyphs: 'C' and 'c' both give glyph 12.
  if (code >= 'a' && code <= 'z') return DrawGlyph(ctx, code - 'a' + 10, x, y, colour);
  // Codes outside 36 to 126, the space among them, draw nothing; the caller still advances past
  // them.
  if (code < 36 || code > 126) return;
  const uint32_t index = guest::ByteTableEntry(kCharacterBytes, code);
  const int body = kCharacterTable.Case(index);
  if (body == guest::JumpTable::kUnknown) kCharacterTable.Trap(ctx, index);
  if (body == kPointCase) {
    Locals v(ctx, kVertexBytes);
    Vertex(v.at(), (x + Fld(ctx, kScaleX) * Fld(ctx, kPointX)).f32(),
           (y + Fld(ctx, kScaleY) * Fld(ctx, kPointY)).f32(), Swapped(colour));
    Draw(ctx, kPointList, 1, v.at());
  } else if (body >= kFirstGlyphCase && body < kNothingCase) {
    // Case 1 gives glyph 36 and case 11 gives glyph 46.
    DrawGlyph(ctx, kFirstOtherGlyph + static_cast<uint32_t>(body - kFirstGlyphCase), x, y, colour);
  }
}

uint32_t HexDigit(X86Context& ctx, uint8_t c) {
  // The character goes in through eax. The mask keeps the result to four bits, so it cannot spill
  // into the neighbouring digit when bytes are put together.
  return guest::Call(ctx, sub_00076230, {}, {.eax = c}) & 0xF;
}

}  // namespace

// (scale x, scale y, state byte)
GUEST_FUNCTION(00029220) {
  // The scales are copied as raw words, so the float bits arrive unchanged.
  const uint32_t sx = guest::Arg(ctx, 0), sy = guest::Arg(ctx, 1);
  const uint8_t state = static_cast<uint8_t>(guest::Arg(ctx, 2));
  guest::Write32(kScaleX, sx);
  guest::Write32(kScaleY, sy);
  guest::Write8(kStateByte, state);
  // The panel's matrix is derived from the current view through a 48-byte block on each set-up.
  // Without a view this step is skipped and the rest still runs, with the error logged once.
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  if (view != 0) {
    Locals block(ctx, 48);
    guest::Call(ctx, sub_00014600, {view, block.at()});
    guest::Call(ctx, sub_00035360, {block.at(), 0});
  } else if (logx::FirstFew(s_no_view, 1)) {
    logx::Write(logx::kError, "overlay panel: no current view; its matrix is left as it was");
  }
  guest::Call(ctx, sub_0001F570, {state, 5});
  // The doubled state is cut to a byte: 24 passes 48, while 200 would pass 144.
  guest::Call(ctx, sub_0001F6A0, {static_cast<uint8_t>(state * 2), 5});
  guest::Call(ctx, sub_0001FDF0, {kPanelFlags});
  guest::Call(ctx, sub_000DCE30, {0});
  // Colour and alpha are both taken from the vertex alone, so no texture affects the panel. These
  // writes go straight to the shadow, and the library learns of them through the dirty bit, which
  // is added with an OR to keep other pending bits.
  guest::Write32(kStageColourOp, kSelectArg1);
  guest::Write32(kStageColourArg1, kDiffuse);
  guest::Write32(kStageAlphaOp, kSelectArg1);
  guest::Write32(kStageAlphaArg1, kDiffuse);
  guest::At<uint32_t>(kDirtyWord) |= kStageDirty;
  guest::Call(ctx, sub_000EB370, {0, 0}, {}, guest::Convention::kStdcall);
  guest::Call(ctx, sub_000EB520, {0, 0}, {}, guest::Convention::kStdcall);
  guest::Call(ctx, sub_0001F5B0, {0});
  guest::Return(ctx);
}

// (x, y, width, height, colour): a triangle strip straight into the push
// buffer.
GUEST_FUNCTION(00028E40) {
  const Real x(ctx, guest::ArgF32(ctx, 0)), y(ctx, guest::ArgF32(ctx, 1));
  const Real w(ctx, guest::ArgF32(ctx, 2)), h(ctx, guest::ArgF32(ctx, 3));
  const uint32_t c = Swapped(guest::Arg(ctx, 4));
  const uint32_t p =
      guest::CallAddress(ctx, kPushBegin, {kBoxWords}, {}, guest::Convention::kStdcall);
  // When no room is given, nothing is written and kPushEnd is not called.
  if (p == 0) return guest::Return(ctx);
  guest::Write32(p, kBeginEnd);
  guest::Write32(p + 4, kTriangleStrip);
  guest::Write32(p + 8, kInlineVertices);
  // Vertices sit 16 bytes apart after the three opening words. A strip needs this zigzag order,
  // both corners at y and then both at y + h; going round the outline would leave part of the box
  // uncovered.
  Vertex(p + 12, x.f32(), y.f32(), c);
  Vertex(p + 28, (x + w).f32(), y.f32(), c);
  Vertex(p + 44, x.f32(), (y + h).f32(), c);
  Vertex(p + 60, (x + w).f32(), (y + h).f32(), c);
  guest::Write32(p + 76, kBeginEnd);
  guest::Write32(p + 80, 0);
  // The end address is p + 84, just past the closing word at p + 80; it must agree with the words
  // reserved.
  guest::CallAddress(ctx, kPushEnd, {p + 4 * kBoxWords}, {}, guest::Convention::kStdcall);
  guest::Return(ctx);
}

// (code, x, y, colour) -> x87: the advance.
GUEST_FUNCTION(00028F40) {
  DrawCharacter(ctx, guest::Arg(ctx, 0), Real(ctx, guest::ArgF32(ctx, 1)),
                Real(ctx, guest::ArgF32(ctx, 2)), guest::Arg(ctx, 3));
  // The advance is the x scale whether or not anything was drawn, so all characters are equally
  // wide. With the layout's scale of 10 this matches its 10 units per column. It is returned on
  // the x87 stack, so the caller must take it off.
  x87::Push(ctx, F(kScaleX));
  guest::Return(ctx);
}

// (text, x, y, colour) -> the final x as an integer. A colour escape holds
// for the rest of the line; an escape cut short by the end of the text ends it.
GUEST_FUNCTION(00029250) {
  const uint32_t text = guest::Arg(ctx, 0);
  Real x(ctx, guest::ArgF32(ctx, 1));
  const float y = guest::ArgF32(ctx, 2);
  uint32_t colour = guest::Arg(ctx, 3);
  // A text address of 0 draws nothing and returns the starting x, truncated.
  for (uint32_t p = text; p != 0;) {
    const uint8_t c = guest::Read8(p);
    if (c == 0) break;
    if (c != '\\') {
      const double advance =
          guest::CallFloat(ctx, sub_00028F40, {c, guest::F(x.f32()), guest::F(y), colour});
      x = x + Real(ctx, advance);
      ++p;
      continue;
    }
    const uint32_t bytes = EscapeBytes(p);
    if (bytes == 0) break;
    // Other escapes are skipped without drawing or advancing.
    if (bytes != kColourEscapeBytes) {
      p += bytes;
      continue;
    }
    uint32_t rgb = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t byte = HexDigit(ctx, guest::Read8(p + 2 + 2 * k)) << 4 |
                            HexDigit(ctx, guest::Read8(p + 3 + 2 * k));
      // The first pair of digits lands in the lowest byte: 112233 gives 0x332211 here, and Swapped
      // later puts 0x112233 into the vertex.
      rgb |= byte << (8 * k);
    }
    // The escape makes the text opaque, whatever alpha the caller's colour had.
    colour = rgb | 0xFF000000u;
    p += bytes;
  }
  ctx.eax = crt::TruncateToInt(ctx, x.value());
  guest::Return(ctx);
}

// (x0, y0, x1, y1, pair list): one line piece per {fraction, colour} pair.
GUEST_FUNCTION(00029330) {
  const Real x0(ctx, guest::ArgF32(ctx, 0)), y0(ctx, guest::ArgF32(ctx, 1));
  const Real x1(ctx, guest::ArgF32(ctx, 2)), y1(ctx, guest::ArgF32(ctx, 3));
  const uint32_t list = guest::Arg(ctx, 4);
  const double threshold = guest::ReadF64(kGaugeThreshold);
  // The end mark is a fraction below the threshold, which lets a list hold fractions from the
  // threshold upwards.
  const auto below = [&](uint32_t pair) { return guest::ReadF32(pair) < threshold; };
  if (list == 0 || below(list)) return guest::Return(ctx);
  float px = x0.f32(), py = y0.f32();
  for (uint32_t pair = list; !below(pair); pair += 8) {
    const Real f(ctx, guest::ReadF32(pair));
    // Fractions are positions along the whole line, not lengths. From x 0 to 600, the pairs 0.25
    // and 0.75 draw 0 to 150 and 150 to 450. Each end is computed from the start of the line, so
    // rounding does not build up from piece to piece.
    const float qx = (x0 + (x1 - x0) * f).f32(), qy = (y0 + (y1 - y0) * f).f32();
    Line(ctx, px, py, qx, qy, guest::Read32(pair + 4));
    px = qx;
    py = qy;
  }
  guest::Return(ctx);
}

// (x1, y1, x2, y2, tick count, colour): a ruler with count + 1 ticks, every
// fifth one long.
GUEST_FUNCTION(00029440) {
  const Real x1(ctx, guest::ArgF32(ctx, 0)), y1(ctx, guest::ArgF32(ctx, 1));
  const Real x2(ctx, guest::ArgF32(ctx, 2)), y2(ctx, guest::ArgF32(ctx, 3));
  const Real count(ctx, guest::ArgF32(ctx, 4));
  const uint32_t colour = guest::Arg(ctx, 5);
  const Real one = Fld(ctx, kOne);
  const Real dx = x2 - x1, dy = y2 - y1;
  const Real k = one / Sqrt(dx * dx + dy * dy);
  // The tick direction, scaled by the ruler's length. For the horizontal bars of the layout, dy is
  // 0 and dx positive, so ticks point towards smaller y.
  const Real tx = -dy * k, ty = -dx * k;
  Line(ctx, x1.f32(), y1.f32(), x1.f32(), y1.f32(), colour);
  // Written as a negated comparison so that a NaN count leaves here as well as a negative one. A
  // count of 0 goes on and draws the tick at the start; the step from dividing by 0 is added after
  // that tick and no other uses it.
  if (!(count >= Fld(ctx, kZero))) return guest::Return(ctx);
  const Real sx = dx * one / count, sy = dy * one / count;
  Real px = x1, py = y1;
  // The count stays a float: 4 gives ticks 0 to 4 at quarter steps, and 2.5 gives three ticks.
  for (uint32_t i = 0; Real(ctx, i) <= count; ++i) {
    // Tick 0 is long, so each segment of a bar opens with a long tick and counts its fives afresh.
    const Real length = Fld(ctx, i % 5 == 0 ? kLongTick : kShortTick);
    Line(ctx, px.f32(), py.f32(), (px + length * tx).f32(), (py + length * ty).f32(), colour);
    px = px + sx;
    py = py + sy;
  }
  guest::Return(ctx);
}
