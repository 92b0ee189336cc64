// Drawing the text list with the stroke font: one user-memory draw per
// stroke, point or short line, each vertex x, y, z = 0 and a colour word
// (alpha 24..31, red 16..23, green 8..15, blue 0..7).
#include "game/lights/lights.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/system/empty_routine.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/resource_hooks.h"

using namespace game::text_list;
using x87::Real;

namespace {

// The graphics library's user-memory draw, a runtime stand-in reached at
// the library's address.
constexpr uint32_t kDrawUserMemory = 0xEC970;  // stdcall (type, count, vertices, stride)

constexpr uint32_t kPointList = 1, kLineList = 2, kVertexBytes = 16, kMatrixBytes = 48;

// The glyph routine's cases for characters outside the letters and digits,
// in the order of its code: a point, a short line, the stroke glyphs from
// 36 on, and, last, the case that draws nothing.
const guest::JumpTable kGlyphTable =
    guest::JumpTable::Ranked("text glyph classes", kGlyphCases, kGlyphCaseCount, 0x76380, 0x766F0);
// HexDigitValue's four cases, in the order of its code.
const guest::JumpTable kHexTable =
    guest::JumpTable::Ranked("hex digit classes", kHexCases, kHexCaseCount, 0x76230, 0x762D0);

struct Vertex {
  float x, y;
};

void Draw(X86Context& ctx, uint32_t type, std::initializer_list<Vertex> vertices, uint32_t colour) {
  const uint32_t bytes = kVertexBytes * static_cast<uint32_t>(vertices.size());
  ctx.esp -= bytes;
  uint32_t at = ctx.esp;
  for (const Vertex& v : vertices) {
    guest::WriteF32(at, v.x);
    guest::WriteF32(at + 4, v.y);
    guest::WriteF32(at + 8, 0.0f);
    guest::Write32(at + 12, colour);
    at += kVertexBytes;
  }
  guest::CallAddress(ctx, kDrawUserMemory,
                     {type, static_cast<uint32_t>(vertices.size()), ctx.esp, kVertexBytes}, {},
                     guest::Convention::kStdcall);
  ctx.esp += bytes;
}

void DrawStrokes(X86Context& ctx, uint32_t glyph, Real x, Real y, Real sx, Real sy,
                 uint32_t colour) {
  const Real unit(ctx, guest::ReadF32(kStrokeUnit));
  const uint32_t record = kStrokes + kStrokeBytes * glyph;
  for (uint32_t i = 0; i < kMaxStrokes; ++i) {
    const uint8_t from = guest::Read8(record + 2 * i);
    if (from == 0xFF) break;
    const uint8_t to = guest::Read8(record + 2 * i + 1);
    auto at = [&](uint8_t point) {
      const Real column(ctx, point >> 4), row(ctx, point & 15);
      return Vertex{(x + column * unit * sx).f32(), (y + row * unit * sy).f32()};
    };
    Draw(ctx, kLineList, {at(from), at(to)}, colour);
  }
}

// Pen words: the vertical offset, pen y, line start and pen x, in that order.
constexpr uint32_t kPenWords[] = {kGlyphOffsetY, kPenY, kLineStartX, kPenX};

void NewLine(const X86Context& ctx, uint32_t entry) {
  guest::Write32(kPenX, guest::Read32(kLineStartX));
  guest::WriteF32(kPenY,
                  (Real(ctx, guest::ReadF32(kPenY)) + Real(ctx, guest::ReadF32(entry + 24))).f32());
}

}  // namespace

// TextListDraw().
GUEST_FUNCTION(000768C0) {
  guest::WriteF32(kLineStartX, 0.0f);
  guest::WriteF32(kPenX, 0.0f);
  guest::WriteF32(kPenY, 0.0f);
  // A list without its array (freed, or never made) has nothing to draw.
  if (guest::Read32(kCount) == 0 || guest::Read32(kArray) == 0) return guest::Return(ctx);
  const double unset = guest::ReadF32(kUnsetConstant);
  for (uint32_t e = guest::Read32(kArray); e != 0; e = guest::Read32(e)) {
    if (guest::Read32(e + 4) != 0) continue;
    const double x = static_cast<int32_t>(guest::Read32(e + 8));
    const double y = static_cast<int32_t>(guest::Read32(e + 12));
    if (!(x == unset)) {
      guest::WriteF32(kLineStartX, static_cast<float>(x));
      guest::WriteF32(kPenX, static_cast<float>(x));
    }
    if (!(y == unset)) guest::WriteF32(kPenY, static_cast<float>(y));
    guest::Call(ctx, sub_00076310);
    guest::Call(ctx, sub_000766F0, {e + kTextOffset, guest::Read32(e + 16)}, {.eax = e});
  }
  guest::Return(ctx);
}

// TextListDrawState(): the state the glyphs are drawn with.
GUEST_FUNCTION(00076310) {
  guest::Call(ctx, sub_0001C810);
  guest::Call(ctx, sub_0005A1F0, {0});
  ctx.esp -= kMatrixBytes;
  const uint32_t matrix = ctx.esp;
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00014600, {view, matrix});
  guest::Call(ctx, sub_00035360, {matrix, 0});
  ctx.esp += kMatrixBytes;
  const uint32_t state = guest::Read8(kStateByte);
  guest::Call(ctx, sub_0001F570, {state, 5});
  guest::Call(ctx, sub_0001F6A0, {state, 5});
  guest::Call(ctx, sub_0001FDF0, {0x68000002});
  guest::Call(ctx, sub_000DCE30, {0});
  guest::Call(ctx, sub_000EB370, {0, 0}, {}, guest::Convention::kStdcall);
  guest::Return(ctx);
}

// TextListDrawText: eax = the entry; (text, colour) -> eax the final pen x.
// Codes change a local colour for the rest of this text only. A code cut
// short by the end of the text ends it; nothing past the NUL is read.
GUEST_FUNCTION(000766F0) {
  const uint32_t entry = ctx.eax;
  const uint32_t text = guest::Arg(ctx, 0);
  uint32_t colour = guest::Arg(ctx, 1);
  const uint32_t saved_edi = ctx.edi;
  auto glyph = [&](uint8_t c) {
    const double x = guest::ReadF32(kPenX);
    const float y =
        (Real(ctx, guest::ReadF32(kPenY)) + Real(ctx, guest::ReadF32(kGlyphOffsetY))).f32();
    const double advance =
        guest::CallFloat(ctx, sub_00076380, {guest::F(static_cast<float>(x)), guest::F(y), colour},
                         {.eax = static_cast<uint32_t>(static_cast<int8_t>(c)), .edi = entry});
    guest::WriteF32(kPenX, (Real(ctx, x) + Real(ctx, advance)).f32());
  };
  for (uint32_t i = 0; text != 0; ++i) {
    const uint8_t c = guest::Read8(text + i);
    if (c == 0) break;
    if (c == '\n') {
      NewLine(ctx, entry);
    } else if (c == '#') {
      const uint8_t d = guest::Read8(text + ++i);
      if (d == 0) break;
      if (d == 'l' || d == 's') {
        for (uint32_t w = 0; w < 4; ++w) {
          if (d == 'l') {
            guest::Write32(kPenWords[w], guest::Read32(kPenSave + 4 * w));
          } else {
            guest::Write32(kPenSave + 4 * w, guest::Read32(kPenWords[w]));
          }
        }
      } else {
        colour = guest::Read32(kPalette + 4 * (d & 7));
      }
    } else if (c == '\\') {
      const uint8_t d = guest::Read8(text + ++i);
      if (d == 0) break;
      if (d == 'c' || d == 'C') {
        uint8_t digits[6];
        bool whole = true;
        for (uint32_t k = 0; k < 6 && whole; ++k) {
          digits[k] = guest::Read8(text + i + 1 + k);
          whole = digits[k] != 0;
        }
        if (!whole) break;
        uint32_t rgb = 0;
        for (uint32_t k = 0; k < 6; ++k) {
          rgb = rgb << 4 | (guest::Call(ctx, sub_00076230, {}, {.eax = digits[k]}) & 0xF);
        }
        colour = 0xFF000000u | rgb;
        i += 6;
      } else if (d == 'n') {
        NewLine(ctx, entry);
      } else {
        glyph(d);
      }
    } else {
      glyph(c);
    }
  }
  ctx.edi = saved_edi;
  ctx.eax = crt::TruncateToInt(ctx, guest::ReadF32(kPenX));
  guest::Return(ctx);
}

// TextListDrawGlyph: eax = the character (sign-extended), edi = the entry;
// (x, y, colour) -> the entry's x scale, the advance, on the x87 stack.
GUEST_FUNCTION(00076380) {
  const int32_t c = static_cast<int32_t>(ctx.eax);
  const uint32_t entry = ctx.edi;
  const Real x(ctx, guest::ArgF32(ctx, 0)), y(ctx, guest::ArgF32(ctx, 1));
  const uint32_t colour = guest::Arg(ctx, 2);
  const float scale_x = guest::ReadF32(entry + 20);
  const Real sx(ctx, scale_x), sy(ctx, guest::ReadF32(entry + 24));
  guest::Call(ctx, sub_000DCE30, {0});

  if (c >= '0' && c <= '9') {
    DrawStrokes(ctx, c - '0', x, y, sx, sy, colour);
  } else if (c >= 'A' && c <= 'Z') {
    DrawStrokes(ctx, c - 'A' + 10, x, y, sx, sy, colour);
  } else if (c >= 'a' && c <= 'z') {
    DrawStrokes(ctx, c - 'a' + 10, x, y, sx, sy, colour);
  } else if (c >= 36 && c <= 126) {
    const uint32_t entry_index = guest::ByteTableEntry(kGlyphClass, static_cast<uint32_t>(c));
    const int rank =
        entry_index < kGlyphCaseCount ? kGlyphTable.Case(entry_index) : guest::JumpTable::kUnknown;
    auto d = [](uint32_t address) { return guest::ReadF64(address); };
    const Real x0 = x + sx * Real(ctx, d(kLineX0)), y0 = y + sy * Real(ctx, d(kLineY0));
    const Real x1 = x + sx * Real(ctx, d(kLineX1)), y1 = y + sy * Real(ctx, d(kLineY1));
    switch (rank) {
      case 0:
        Draw(ctx, kPointList,
             {{(x + sx * Real(ctx, d(kPointX))).f32(), (y + sy * Real(ctx, d(kPointY))).f32()}},
             colour);
        break;
      case 1:
        Draw(ctx, kLineList, {{x0.f32(), y0.f32()}, {x1.f32(), y1.f32()}}, colour);
        break;
      case guest::JumpTable::kUnknown:
        if (entry_index >= kGlyphCaseCount) kGlyphTable.Trap(ctx, entry_index);
        return kGlyphTable.Jump(ctx, entry_index);
      default:
        // The last case of the routine draws nothing; those between are glyphs.
        if (rank < kGlyphTable.Cases() - 1) DrawStrokes(ctx, 36 + rank - 2, x, y, sx, sy, colour);
        break;
    }
  }
  x87::Push(ctx, scale_x);
  guest::Return(ctx);
}

// HexDigitValue: al = a character -> eax its value, 0 for a non-digit.
GUEST_FUNCTION(00076230) {
  const uint8_t c = static_cast<uint8_t>(ctx.eax);
  uint32_t value = 0;
  if (c < 103) {
    const uint32_t index = guest::ByteTableEntry(kHexClass, c);
    switch (index < kHexCaseCount ? kHexTable.Case(index) : guest::JumpTable::kUnknown) {
      case 0:
        value = c - 48u;
        break;
      case 1:
        value = c - 87u;
        break;
      case 2:
        value = c - 55u;
        break;
      case 3:
        break;
      default:
        if (index >= kHexCaseCount) kHexTable.Trap(ctx, index);
        return kHexTable.Jump(ctx, index);
    }
  }
  ctx.eax = value;
  guest::Return(ctx);
}
