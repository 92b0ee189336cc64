// Drawing one sprite item as one quad: its texture, palette and blend, the
// pass states, its own rotation and scale with the position carried through
// the view, and four vertices top left, top right, bottom right, bottom left.
#include <algorithm>

#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/maths/rotation.h"
#include "game/maths/vector_helpers.h"
#include "game/overlay/overlay.h"
#include "game/overlay/sprite_pages.h"
#include "game/overlay/vertices.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using maths::Fld;
using maths::Real;

namespace {

// Draws a sprite item as a quad in the item's own space and leaves the placing to a matrix
// uploaded beforehand. The entry hands item and view to Draw, which drops an item with nothing to
// show before it binds a texture or sets a pass state. BuildTransform then makes the rotation and
// scale, and PlaceThroughView adds the position and uploads the result, so the two must run in
// that order and before DrawQuad. The matrices live on the guest stack and are released once the
// upload is done.
constexpr uint32_t kMatrixBytes = 48;

struct Axis {
  uint16_t flag;
  uint32_t angle;
  char letter;
};
// Table order is multiplication order: each turn goes to the right of what m already holds, so
// with all three in use m is X times Y times Z.
constexpr Axis kAxes[] = {{sprite::kRotateX, sprite::kAngleX, 'x'},
                          {sprite::kRotateY, sprite::kAngleY, 'y'},
                          {sprite::kRotateZ, sprite::kAngleZ, 'z'}};

// The item's rotation and scale into m; r is scratch.
void BuildTransform(X86Context& ctx, uint32_t item, uint32_t m, uint32_t r) {
  const uint16_t flags = guest::Read16(item + sprite::kFlags);
  const Real zero = Fld(ctx, kZero);
  guest::Call(ctx, sub_000327E0, {m});
  for (const Axis& axis : kAxes) {
    const Real angle = Fld(ctx, item + axis.angle);
    // An axis needs both its flag and a nonzero angle; an angle stored without the flag has no
    // effect.
    if ((flags & axis.flag) == 0 || angle == zero) continue;
    const Real radians = angle * Fld(ctx, kAngleUnit);
    guest::Call(ctx, sub_000331E0,
                {r, static_cast<uint32_t>(axis.letter), guest::F(radians.f32())});
    guest::Call(ctx, sub_00032870, {m, r, m});
  }
  const uint32_t scale = guest::Read32(item + sprite::kScale);
  if (guest::ReadF32(item + sprite::kScale) != 1.0f) {
    guest::Call(ctx, sub_00032DC0, {r, scale, scale, scale});
    guest::Call(ctx, sub_00032870, {m, r, m});
  }
}

// The item's position through the view: m keeps its own rotation and scale
// and takes the translation of view x m.
void PlaceThroughView(X86Context& ctx, uint32_t item, uint32_t view, uint32_t m, uint32_t v,
                      uint32_t t) {
  guest::Call(ctx, sub_00014600, {view, v});
  // Positions are signed 16-bit: a stored 0xFFF6 is -10, where an unsigned read would give 65526.
  const Real x(ctx, static_cast<int16_t>(guest::Read16(item + sprite::kX)));
  const Real y(ctx, static_cast<int16_t>(guest::Read16(item + sprite::kY)));
  Real z(ctx, static_cast<int16_t>(guest::Read16(item + sprite::kZ)));
  if ((guest::Read16(item + sprite::kFlags) & sprite::kViewDepth) != 0) {
    const Real far(ctx, guest::CallFloat(ctx, sub_00013400, {view}));
    // The stored depth is taken relative to the view's value: with 500 from the view and a bias of
    // 1, a z of 10 becomes 10 - 499 = -489.
    z = z - (far - Fld(ctx, kDepthBias));
  }
  guest::Call(ctx, sub_000C0080, {guest::F(x.f32()), guest::F(y.f32()), guest::F(z.f32()), m});
  // The full product goes to t so that only its translation comes back into m: the view moves the
  // item's position but does not turn or scale the quad itself.
  guest::Call(ctx, sub_00032870, {v, m, t});
  guest::Call(ctx, sub_000C00A0, {t, m});
  guest::Call(ctx, sub_00035360, {m, 0});
}

void Draw(X86Context& ctx, uint32_t item, uint32_t view) {
  if (guest::Read8(item + sprite::kHidden) != 0) return;
  const uint32_t bundle =
      guest::Call(ctx, sub_000B2F80, {guest::Read16(item + sprite::kTextureId)});
  const uint8_t page_index = guest::Read8(item + sprite::kPage);
  int32_t width = static_cast<int16_t>(guest::Read16(item + sprite::kWidth));
  int32_t height = static_cast<int16_t>(guest::Read16(item + sprite::kHeight));
  if (bundle != 0) {
    const Page page{Bundle{bundle}.PageAddress(page_index)};
    // A stored size of 0 stands for the page's own size, each side separately. Without a bundle
    // there is no page to ask, so the item must carry both sizes or the test below drops it.
    if (width == 0) width = page.Width();
    if (height == 0) height = page.Height();
  }
  if (Fld(ctx, item + sprite::kScale) == Fld(ctx, kZero) || width == 0 || height == 0) return;

  const uint8_t blend = guest::Read8(item + sprite::kBlend);
  guest::Call(ctx, sub_000B5C20,
              {bundle, blend, page_index, guest::Read8(item + sprite::kTexture),
               guest::Read8(item + sprite::kPalette)});
  const uint16_t flags = guest::Read16(item + sprite::kFlags);
  if ((flags & 0xFF) != 0) {
    guest::Call(ctx, sub_000B2B70, {flags & 0xFFu, 0xFFFFFFFF});
  } else if ((guest::Read32(kRenderWord) & kPassSet) == 0) {
    guest::Call(ctx, sub_000B2B70, {kDefaultPassMode, 1});
  }

  ctx.esp -= 4 * kMatrixBytes;
  const uint32_t m = ctx.esp, r = m + kMatrixBytes, v = r + kMatrixBytes, t = v + kMatrixBytes;
  BuildTransform(ctx, item, m, r);
  PlaceThroughView(ctx, item, view, m, v, t);
  ctx.esp += 4 * kMatrixBytes;

  const bool centred = (flags & sprite::kCentred) != 0;
  // The left half is rounded down and the right side takes the rest, so an odd size keeps its full
  // span: a width of 5 runs from -2 to 3.
  const int32_t left = centred ? -(width / 2) : 0, top = centred ? -(height / 2) : 0;
  const int32_t right = centred ? width - width / 2 : width;
  const int32_t bottom = centred ? height - height / 2 : height;

  float uv[8];
  const uint32_t record = guest::Read32(item + sprite::kUvRecord);
  // The record holds a u and v pair for each vertex in drawing order, and counts only when the
  // flag is set too.
  if ((flags & sprite::kUseUv) != 0 && record != 0) {
    guest::ReadBytes(record, uv, sizeof uv);
  } else {
    const float zero = guest::ReadF32(kZero), one = guest::ReadF32(kOne);
    const float corners[8] = {zero, zero, one, zero, one, one, zero, one};
    std::copy(corners, corners + 8, uv);
  }
  if (bundle == 0 && IsScreenSource(blend)) {
    for (int i = 0; i < 4; ++i) {
      uv[2 * i] = (Real(ctx, uv[2 * i]) * Fld(ctx, kScreenU)).f32();
      uv[2 * i + 1] = (Real(ctx, uv[2 * i + 1]) * Fld(ctx, kScreenV)).f32();
    }
  }
  const uint32_t colour = VertexColour(guest::Read32(item + sprite::kColour));
  const int32_t xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  Quad quad;
  for (int i = 0; i < 4; ++i) {
    quad[i] = {static_cast<float>(xs[i]),
               static_cast<float>(ys[i]),
               0.0f,
               colour,
               uv[2 * i],
               uv[2 * i + 1]};
  }
  DrawQuad(ctx, quad);
  guest::Call(ctx, sub_000B29F0, {blend});
}

}  // namespace

// esi item; (view).
GUEST_FUNCTION(000B5DC0) {
  const uint32_t item = ctx.esi, view = guest::Arg(ctx, 0);
  if (item != 0 && view != 0) Draw(ctx, item, view);
  guest::Return(ctx);
}
