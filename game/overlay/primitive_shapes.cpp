// Shapes other subsystems add to the primitive group (a line, a circle, the
// axes of a matrix, a small marker), and the projection the group is drawn
// with. The builders ignore their first argument, which callers still push.
#include "game/maths/axis_letters.h"
#include "game/maths/projection.h"
#include "game/maths/vector.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

GUEST_DECLARE(00033800);  // (v, out, s): s v

namespace {

constexpr uint32_t kWidth = 6, kMarkFlags = 0x17, kCircleSegments = 32;

using game::render_device::Locals;

}  // namespace

// (ignored, a, b, colour): a line with one colour at both ends.
GUEST_FUNCTION(000B5570) {
  const uint32_t colour = guest::Arg(ctx, 3);
  ctx.eax =
      guest::Call(ctx, sub_000B4E40,
                  {guest::Arg(ctx, 1), guest::Arg(ctx, 2), colour, colour, kWidth, kMarkFlags});
  guest::Return(ctx);
}

// (ignored, centre, radius, colour)
GUEST_FUNCTION(000B56B0) {
  ctx.eax = guest::Call(ctx, sub_000B5260,
                        {guest::Arg(ctx, 1), guest::Arg(ctx, 3), guest::Arg(ctx, 2),
                         kCircleSegments, kWidth, kMarkFlags});
  guest::Return(ctx);
}

// (ignored, matrix, length): the three axes from the matrix's translation,
// opaque at the origin and fading out at the tip.
GUEST_FUNCTION(000B5590) {
  const uint32_t m = guest::Arg(ctx, 1), length = guest::Arg(ctx, 2);
  struct Axis {
    char letter;
    uint32_t origin, tip;
  };
  static constexpr Axis kAxes[] = {
      {'x', 0xFF0000FF, 0xFF000000}, {'y', 0x00FF00FF, 0x00FF0000}, {'z', 0x0000FFFF, 0x0000FF00}};
  Locals locals(ctx, 36);
  const uint32_t origin = locals.at(0), axis = locals.at(12), tip = locals.at(24);
  guest::Write32(origin, guest::Read32(m + 12));
  guest::Write32(origin + 4, guest::Read32(m + 28));
  guest::Write32(origin + 8, guest::Read32(m + 44));
  for (const Axis& a : kAxes) {
    guest::Call(ctx, sub_000BFEA0, {m, static_cast<uint32_t>(a.letter), axis});
    guest::Call(ctx, sub_00033800, {axis, axis, length});
    guest::Call(ctx, sub_000337A0, {origin, axis, tip});
    guest::Call(ctx, sub_000B4E40, {origin, tip, a.origin, a.tip, kWidth, kMarkFlags});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (ignored, matrix, c, d, colour): a closed polyline through (0, 0, 0),
// (0, 0, c), (0, d, 0) in the matrix's frame, its points copied.
GUEST_FUNCTION(000B56D0) {
  const uint32_t m = guest::Arg(ctx, 1), colour = guest::Arg(ctx, 4);
  const float c = guest::ArgF32(ctx, 2), d = guest::ArgF32(ctx, 3);
  const float corners[4][3] = {{0, 0, 0}, {0, 0, c}, {0, d, 0}, {0, 0, 0}};
  Locals locals(ctx, 4 * 12 + 12);
  const uint32_t points = locals.at(0), local = locals.at(48);
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t k = 0; k < 3; ++k) guest::WriteF32(local + 4 * k, corners[i][k]);
    guest::Call(ctx, sub_000336C0, {m, local, points + 12 * i});
  }
  ctx.eax = guest::Call(ctx, sub_000B4EB0, {points, colour, 4, kWidth, 0x300});
  guest::Return(ctx);
}

// eax view, edx out: the view's projection by its kind. An unknown kind
// leaves the output alone and returns -1, which the group drawer takes as
// "no projection to upload".
GUEST_FUNCTION(000B4C70) {
  const uint32_t view = ctx.eax, out = ctx.edx;
  const auto word = [&](uint32_t offset) { return guest::Read32(view + offset); };
  switch (guest::Read8(view + 80)) {
    case 1:
      guest::Call(ctx, sub_000332B0, {out, word(64), word(68), word(56), word(60)});
      ctx.eax = 0;
      break;
    case 2:
      guest::Call(ctx, sub_00033210,
                  {out, word(64), word(68), word(72), word(76), word(56), word(60)});
      ctx.eax = 0;
      break;
    case 3:
      guest::Call(ctx, sub_00033330,
                  {out, word(64), word(68), word(72), word(76), word(56), word(60)});
      ctx.eax = 1;
      break;
    default:
      ctx.eax = 0xFFFFFFFF;
      break;
  }
  guest::Return(ctx);
}
