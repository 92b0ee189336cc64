// Helpers of the effect drawing: texture-pack binding, a camera's projection
// as a compact parameter record, projecting a world point, and whether a
// point is hidden behind what the depth buffer already holds.
//
// TexturePack: +0 texture count n, 24-byte header, then n 20-byte console
// texture headers (the first one's format code is byte +37), then 12-byte
// palette headers.
//
// A camera of a projection kind other than 1 to 3 has no projection: the
// builder answers 2, ProjectPoint leaves its output alone and PointHidden
// calls the point hidden without reading the depth buffer.
#include "game/maths/guest_floats.h"
#include "game/maths/projection.h"
#include "game/object_scripts/object_scripts.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(0008FBA0);
GUEST_DECLARE(0008FC40);

namespace {

using namespace game::object_scripts;

constexpr uint32_t kPackTextures = 24, kTextureHeader = 20, kPaletteHeader = 12;
constexpr uint8_t kPalettised = 11;
constexpr uint32_t kDepthScale = 0x1488A8;
constexpr uint32_t kNoProjection = 2;

// CameraView fields.
constexpr uint32_t kLeft = 12, kRight = 16, kTop = 20, kBottom = 24, kKind = 80;

bool Projects(uint32_t cam) {
  const uint8_t kind = guest::Read8(cam + kKind);
  return kind >= 1 && kind <= 3;
}

// Screen x, y and depth of a world point, into out (3 floats).
void Project(X86Context& ctx, uint32_t cam, uint32_t point, uint32_t out) {
  // view matrix 48, projection 64, parameters 28, rectangle 24.
  ctx.esp -= 176;
  const uint32_t view = ctx.esp, projection = view + 48, params = projection + 64,
                 rect = params + 28;
  guest::Call(ctx, sub_00014600, {cam, view});
  const uint32_t flag = guest::Call(ctx, sub_0008FBA0, {cam, projection});
  guest::Call(ctx, sub_0008FC40, {params, projection, flag});
  for (uint32_t i = 0; i < 4; ++i) {
    static constexpr uint32_t kOrder[] = {kLeft, kTop, kRight, kBottom};
    guest::Write32(rect + 4 * i, guest::Read32(cam + kOrder[i]));
  }
  guest::WriteF32(rect + 16, -1.0f);
  guest::WriteF32(rect + 20, 0.0f);
  guest::Call(ctx, sub_000351B0,
              {guest::Read32(point), guest::Read32(point + 4), guest::Read32(point + 8), view,
               params, rect, out, out + 4, out + 8});
  ctx.esp += 176;
}

}  // namespace

// (out, pack, n) -> out: the address of texture n.
GUEST_FUNCTION(0008FB30) {
  const uint32_t out = guest::Arg(ctx, 0);
  guest::Write32(out, guest::Arg(ctx, 1) + kPackTextures + kTextureHeader * guest::Arg(ctx, 2));
  ctx.eax = out;
  guest::Return(ctx);
}

// BindTexturePack (pack, t, p, stage).
GUEST_FUNCTION(0008FB50) {
  const uint32_t pack = guest::Arg(ctx, 0), stage = guest::Arg(ctx, 3);
  guest::CallAddress(ctx, kSetTexture,
                     {stage, pack + kPackTextures + kTextureHeader * guest::Arg(ctx, 1)}, {},
                     guest::Convention::kStdcall);
  if (guest::Read8(pack + kPackTextures + 13) == kPalettised) {
    const uint32_t palettes = pack + kPackTextures + kTextureHeader * guest::Read32(pack);
    guest::CallAddress(ctx, kSetPalette, {stage, palettes + kPaletteHeader * guest::Arg(ctx, 2)},
                       {}, guest::Convention::kStdcall);
  }
  guest::Return(ctx);
}

// (cam, out) -> 0 perspective, 1 orthographic, 2 no projection.
GUEST_FUNCTION(0008FBA0) {
  const uint32_t cam = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  auto f = [cam](uint32_t offset) { return guest::Read32(cam + offset); };
  switch (guest::Read8(cam + kKind)) {
    case 1:
      guest::Call(ctx, sub_000332B0, {out, f(64), f(68), f(56), f(60)});
      ctx.eax = 0;
      break;
    case 2:
      guest::Call(ctx, sub_00033210, {out, f(64), f(68), f(72), f(76), f(56), f(60)});
      ctx.eax = 0;
      break;
    case 3:
      guest::Call(ctx, sub_00033330, {out, f(64), f(68), f(72), f(76), f(56), f(60)});
      ctx.eax = 1;
      break;
    default:
      ctx.eax = kNoProjection;
  }
  guest::Return(ctx);
}

// ProjectionParams (out, m, flag): 0 perspective, 1 orthographic.
GUEST_FUNCTION(0008FC40) {
  const uint32_t out = guest::Arg(ctx, 0), m = guest::Arg(ctx, 1), flag = guest::Arg(ctx, 2);
  if (flag <= 1) {
    const uint32_t from[6] = {0, flag ? 3u : 2u, 5, flag ? 7u : 6u, 10, 11};
    guest::WriteF32(out, flag ? 1.0f : 0.0f);
    for (uint32_t i = 0; i < 6; ++i)
      guest::Write32(out + 4 + 4 * i, guest::Read32(m + 4 * from[i]));
  }
  guest::Return(ctx);
}

// ProjectPoint (out, cam, point).
GUEST_FUNCTION(0008FE50) {
  const uint32_t cam = guest::Arg(ctx, 1);
  if (Projects(cam)) Project(ctx, cam, guest::Arg(ctx, 2), guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// PointHidden (cam, point, tolerance) -> 1 hidden, 0 visible.
GUEST_FUNCTION(0008FCB0) {
  const uint32_t cam = guest::Arg(ctx, 0), point = guest::Arg(ctx, 1);
  const uint32_t tolerance = guest::Arg(ctx, 2);
  ctx.eax = 1;
  if (!Projects(cam)) return guest::Return(ctx);
  ctx.esp -= 16;
  const uint32_t screen = ctx.esp, depth = screen + 12;
  Project(ctx, cam, point, screen);
  const maths::Real sx = maths::Fld(ctx, screen), sy = maths::Fld(ctx, screen + 4);
  bool hidden = sx < maths::Fld(ctx, cam + kLeft) || sx > maths::Fld(ctx, cam + kRight) ||
                sy < maths::Fld(ctx, cam + kTop) || sy > maths::Fld(ctx, cam + kBottom);
  if (!hidden) {
    guest::Call(ctx, sub_00035940,
                {crt::TruncateToInt(ctx, sx.value()), crt::TruncateToInt(ctx, sy.value()), depth});
    const uint32_t b = guest::Read32(depth);
    const uint32_t q = crt::TruncateToInt(
        ctx, (maths::Fld(ctx, screen + 8) * maths::Fld(ctx, kDepthScale)).value());
    hidden = b < q && tolerance < q - b;
  }
  ctx.esp += 16;
  ctx.eax = hidden ? 1 : 0;
  guest::Return(ctx);
}

// (out, column, m): one column of a 3x4 matrix.
GUEST_FUNCTION(0008FFA0) {
  const uint32_t out = guest::Arg(ctx, 0), column = guest::Arg(ctx, 1), m = guest::Arg(ctx, 2);
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write32(out + 4 * i, guest::Read32(m + 4 * (4 * i + column)));
  guest::Return(ctx);
}
