// The untextured kinds of the primitive group: lines, polylines and circles,
// drawn with their line width and no texture. A run of them unbinds the
// texture only for its first item.
#include "game/overlay/group_draw.h"
#include "game/render_device/render_device.h"

using namespace game::overlay;
using maths::Fld;
using maths::Real;

namespace game::overlay::group_draw {
namespace {

// Turns line, polyline and circle items into line primitives. Each drawer first has Untextured set
// texture, matrix and width, then builds its vertices and submits them: a line from the guest
// stack, the other two through the shared scratch buffer, after ScratchHolds has accepted their
// vertex count. Lines and polylines use the view matrix as it is, while a circle builds its own.
constexpr uint32_t kWidthMarker = 5;

void Untextured(X86Context& ctx, uint32_t item, uint32_t matrix, uint32_t previous_kind) {
  if (previous_kind != kLine && previous_kind != kPolyline && previous_kind != kCircle)
    guest::Call(ctx, sub_000B5C20, {0, 0, 0, 0, 0});
  // Set for each item, since a circle leaves its own matrix behind in place of the view's.
  guest::Call(ctx, sub_00035360, {matrix, 0});
  guest::Call(ctx, sub_000356C0, {guest::Read8(item + prim::kWidth), kWidthMarker});
}

Vertex At(uint32_t point, uint32_t colour) {
  return {guest::ReadF32(point),
          guest::ReadF32(point + 4),
          guest::ReadF32(point + 8),
          VertexColour(colour),
          0.0f,
          0.0f};
}

}  // namespace

void DrawLine(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind) {
  Untextured(ctx, item, v, previous_kind);
  const Vertex ends[2] = {At(item + prim::kLineA, guest::Read32(item + prim::kLineColourA)),
                          At(item + prim::kLineB, guest::Read32(item + prim::kLineColourB))};
  // The draw call takes a guest address, so the vertices are copied to the guest stack; esp goes
  // back only after the call.
  ctx.esp -= sizeof ends;
  guest::WriteBytes(ctx.esp, ends, sizeof ends);
  guest::CallAddress(ctx, kDrawUserMemory, {kLineList, 2, ctx.esp, kVertexBytes}, {},
                     guest::Convention::kStdcall);
  ctx.esp += sizeof ends;
}

void DrawPolyline(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind) {
  const uint32_t count = guest::Read16(item + prim::kPolyCount);
  // Tested before any state changes, so an item that does not fit leaves texture, matrix and width
  // alone.
  if (!ScratchHolds(kPolyline, count)) return;
  Untextured(ctx, item, v, previous_kind);
  const bool one_colour = (guest::Read16(item + prim::kFlags) & prim::kOneColour) != 0;
  const uint32_t points = guest::Read32(item + prim::kPolyPoints);
  const uint32_t colours = guest::Read32(item + prim::kPolyColours);
  for (uint32_t i = 0; i < count; ++i) {
    // With kOneColour the colours field is the colour itself, not the address of an array.
    PutVertex(i, At(points + 12 * i, one_colour ? colours : guest::Read32(colours + 4 * i)));
  }
  if (count != 0) DrawScratch(ctx, kLineStrip, count);
}

// A closed line strip of n segments in the plane of the screen, the last
// point on the first.
void DrawCircle(X86Context& ctx, uint32_t item, uint32_t v, uint32_t previous_kind) {
  const uint32_t n = guest::Read8(item + prim::kCircleSegments);
  if (!ScratchHolds(kCircle, n + 1)) return;
  {
    const render_device::Locals locals(ctx, kMatrixBytes);
    FacingAt(ctx, v, item + prim::kCircleCentre, locals.at());
    Untextured(ctx, item, locals.at(), previous_kind);
  }
  const Real radius = Fld(ctx, item + prim::kCircleRadius);
  const Real step = (Fld(ctx, kFullTurn) / Real(ctx, n)).Stored();
  const uint32_t colour = VertexColour(guest::Read32(item + prim::kCircleColour));
  Real a = Fld(ctx, kZero);
  // One point more than segments closes the ring: n = 4 gives (0, r), (-r, 0), (0, -r), (r, 0) and
  // (0, r) again.
  for (uint32_t i = 0; i <= n; ++i) {
    const RimPoint p = Rim(ctx, SixteenBitAngle(ctx, a), radius, radius);
    PutVertex(i, {p.x.f32(), p.y.f32(), 0.0f, colour, 0.0f, 0.0f});
    // The wrap comes before the step, so the last point can carry a full turn.
    a = (Wrapped(ctx, a) + step).Stored();
  }
  DrawScratch(ctx, kLineStrip, n + 1);
}

}  // namespace game::overlay::group_draw
