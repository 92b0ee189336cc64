// Triangle strips and fans for the primitive group, and the debug shapes of
// collision volumes built from them: a box with optional filled faces, a
// triangle marker and a disc with spokes.
#include "game/maths/vector.h"
#include "game/overlay/group_draw.h"
#include "game/overlay/overlay.h"
#include "game/overlay/pool_copy.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

using game::overlay::group_draw::kMatrixBytes;

namespace {

namespace strip = game::overlay::group_draw::strip;

constexpr uint32_t kFanTail = 4;
constexpr uint32_t kWidth = 6, kMarkFlags = 0x17, kCopiedMarkFlags = 0x317;

// (points, colours, uv, orientation, position, count, texture word, binding
// word, flags) on the stack of a kind-4 or kind-5 builder.
void BuildStrip(X86Context& ctx, uint32_t kind) {
  const uint32_t points = guest::Arg(ctx, 0), colours = guest::Arg(ctx, 1);
  const uint32_t uv = guest::Arg(ctx, 2), orientation = guest::Arg(ctx, 3);
  const uint32_t position = guest::Arg(ctx, 4), count = guest::Arg(ctx, 5) & 0xFFFF;
  const uint32_t texture = guest::Arg(ctx, 6), binding = guest::Arg(ctx, 7);
  const uint32_t flags = guest::Arg(ctx, 8) & 0xFFFF;
  const uint32_t item = guest::Call(ctx, sub_000B4D60, {kind});
  ctx.eax = item;
  if (item == 0) return guest::Return(ctx);
  uint32_t words[5] = {points, colours, uv, orientation, position};
  // A fan item is four bytes shorter than the position word it carries at
  // its end: those bytes are taken from the pool right behind it.
  bool lost = kind == 5 && guest::Call(ctx, sub_000B2FC0, {kFanTail, 0}) == 0;
  if ((flags & prim::kCopyArrays) != 0) {
    const auto copy = [&](uint32_t& word, uint32_t bytes) {
      if (!lost && word != 0) {
        word = PoolCopy(ctx, word, bytes);
        lost = word == 0;
      }
    };
    copy(words[0], count * 12);
    if ((flags & prim::kOneColour) == 0) copy(words[1], count * 4);
    copy(words[2], strip::kUvBytes);
    copy(words[3], strip::kOrientationBytes);
    copy(words[4], strip::kPositionBytes);
  }
  const uint32_t fields[5] = {strip::kPoints, strip::kColours, strip::kUv, strip::kOrientation,
                              strip::kPosition};
  for (int i = 0; i < 5; ++i) guest::Write32(item + fields[i], words[i]);
  guest::Write16(item + strip::kCount, static_cast<uint16_t>(count));
  guest::Write16(item + strip::kTexture, static_cast<uint16_t>(texture));
  guest::Write8(item + prim::kBlend, static_cast<uint8_t>(texture >> 24));
  guest::Write32(item + strip::kBinding, binding);
  guest::Write16(item + prim::kFlags, static_cast<uint16_t>(flags));
  if (lost) {
    guest::Write8(item + prim::kKind, 0);
  } else {
    guest::Call(ctx, sub_000B4DF0, {item});
  }
  ctx.eax = item;
  guest::Return(ctx);
}

struct Vec {
  float x, y, z;
};

// `points` transformed by `matrix` into guest memory at `out`.
void Transform(X86Context& ctx, uint32_t matrix, const Vec* points, uint32_t n, uint32_t out) {
  ctx.esp -= 12;
  const uint32_t local = ctx.esp;
  for (uint32_t i = 0; i < n; ++i) {
    guest::WriteF32(local, points[i].x);
    guest::WriteF32(local + 4, points[i].y);
    guest::WriteF32(local + 8, points[i].z);
    guest::Call(ctx, sub_000336C0, {matrix, local, out + 12 * i});
  }
  ctx.esp += 12;
}

Vec Load(uint32_t at) {
  return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
}

}  // namespace

GUEST_FUNCTION(000B6CB0) {
  BuildStrip(ctx, 4);
}

GUEST_FUNCTION(000B6FB0) {
  BuildStrip(ctx, 5);
}

// (ignored, matrix, a, b, colour, face bits): the outline as one polyline
// and three edges, then the faces the bits ask for, a quarter as opaque.
GUEST_FUNCTION(000B8730) {
  const uint32_t m = guest::Arg(ctx, 1), colour = guest::Arg(ctx, 4);
  const uint32_t faces = guest::Arg(ctx, 5);
  const Vec a = Load(guest::Arg(ctx, 2)), b = Load(guest::Arg(ctx, 3));
  const Vec outline[10] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                           {a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z},
                           {a.x, b.y, b.z}, {a.x, a.y, b.z}};
  ctx.esp -= 10 * 12 + 4 * 12;
  const uint32_t points = ctx.esp, corners = points + 10 * 12;
  Transform(ctx, m, outline, 10, points);
  guest::Call(ctx, sub_000B4EB0, {points, colour, 10, kWidth, kCopiedMarkFlags});
  // The vertical edges the polyline does not pass along: 1-6, 2-7, 3-8.
  for (uint32_t i = 1; i <= 3; ++i) {
    guest::Call(ctx, sub_000B4E40,
                {points + 12 * i, points + 12 * (i + 5), colour, colour, kWidth, kMarkFlags});
  }
  struct Face {
    uint32_t bit;
    Vec c[4];
  };
  const Face kFaces[] = {
      {0x40000, {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}}},
      {0x20000, {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}}},
      {0x10000, {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}}},
      {0x80000, {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}}},
      {0x200000, {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}}},
      {0x100000, {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}}},
  };
  const uint32_t face_colour = (colour & ~0xFFu) | ((colour & 0xFF) / 4);
  for (const Face& f : kFaces) {
    if ((faces & f.bit) == 0) continue;
    Transform(ctx, m, f.c, 4, corners);
    guest::Call(ctx, sub_000B6CB0, {corners, face_colour, 0, 0, 0, 4, 0, 0, kCopiedMarkFlags});
  }
  ctx.esp += 10 * 12 + 4 * 12;
  ctx.eax = 0;
  guest::Return(ctx);
}

// (ignored, matrix, depth, height, colour): a triangle in the matrix's frame.
GUEST_FUNCTION(000B8D40) {
  const uint32_t m = guest::Arg(ctx, 1), colour = guest::Arg(ctx, 4);
  const float depth = guest::ArgF32(ctx, 2), height = guest::ArgF32(ctx, 3);
  const Vec corners[3] = {{0, 0, 0}, {0, 0, depth}, {0, height, 0}};
  ctx.esp -= 36;
  const uint32_t points = ctx.esp;
  Transform(ctx, m, corners, 3, points);
  ctx.eax = guest::Call(ctx, sub_000B6CB0, {points, colour, 0, 0, 0, 3, 0, 0, 0x300});
  ctx.esp += 36;
  guest::Return(ctx);
}

// (matrix, y offset, ignored, centre colour, rim colour): a flat disc of 16
// spokes in the matrix's x-z plane, raised by the offset, as one fan of
// copied points and the spokes as lines.
GUEST_FUNCTION(000B8DC0) {
  using maths::Fld;
  using maths::Real;
  constexpr uint32_t kRimPoints = 17, kPoints = kRimPoints + 1, kSpokes = 16;
  constexpr uint32_t kDiscFlags = 0x216;
  const uint32_t matrix = guest::Arg(ctx, 0), centre = guest::Arg(ctx, 3);
  const uint32_t rim = guest::Arg(ctx, 4);
  ctx.eax = 0;
  // The collision overlay's attack view passes 0 where the disc's matrix
  // goes: with no matrix there is nowhere to place the disc.
  if (matrix == 0) return guest::Return(ctx);
  const Real y_offset = maths::FloatArg(ctx, 1);
  Vec local[kPoints] = {{0, 0, 0}};
  const Real radius = Fld(ctx, kDebugDiscRadius), step = Fld(ctx, kDebugDiscStep);
  Real a = Fld(ctx, kZero);
  for (uint32_t i = 1; i < kPoints; ++i) {
    const group_draw::RimPoint p =
        group_draw::Rim(ctx, group_draw::SixteenBitAngle(ctx, a), radius, radius);
    local[i] = {p.x.f32(), 0.0f, p.y.f32()};
    a = (group_draw::Wrapped(ctx, a) + step).Stored();
  }
  const game::render_device::Locals locals(ctx, kMatrixBytes + kPoints * 12 + kPoints * 4);
  const uint32_t raised = locals.at(), points = raised + kMatrixBytes;
  const uint32_t colours = points + kPoints * 12;
  for (uint32_t i = 0; i < kMatrixBytes; i += 4)
    guest::Write32(raised + i, guest::Read32(matrix + i));
  guest::WriteF32(raised + 28, (Fld(ctx, raised + 28) + y_offset).f32());
  Transform(ctx, raised, local, kPoints, points);
  guest::Write32(colours, centre);
  for (uint32_t i = 1; i < kPoints; ++i) guest::Write32(colours + 4 * i, rim);
  guest::Call(ctx, sub_000B6FB0, {points, colours, 0, 0, 0, kPoints, 0, 0, kDiscFlags});
  for (uint32_t i = 1; i <= kSpokes; ++i) {
    guest::Call(ctx, sub_000B4E40, {points, points + 12 * i, rim, rim, kWidth, kMarkFlags});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
