// Applying a camera view: it becomes the current view, and one of four
// set-up variants, chosen by the frame's clear mode, sets the viewport cache,
// hands on the clip rectangle and uploads the projection. The two band
// variants show the part of the view above or below the display height.
#include <atomic>

#include "game/debug/debug_print.h"
#include "game/engine/engine_start.h"
#include "game/match_setup/neighbours.h"
#include "game/maths/guest_floats.h"
#include "game/maths/projection.h"
#include "game/overlay/overlay.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/node_draw.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::render_device;
using namespace game::render_device::view;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kVariantCases = 0x14468;
constexpr uint32_t kModes = 4;
const guest::JumpTable kVariantTable =
    guest::JumpTable::Ranked("view set-up variants", kVariantCases, kModes, 0x143F0, kVariantCases);
constexpr X86Function kVariants[kModes] = {sub_000132B0, sub_00013720, sub_00013860, sub_00013A80};
constexpr uint32_t kAssertFile = 0x13FD40, kAssertText = 0x13FD6C, kAssertLine = 663;
constexpr uint32_t kBandMargin = 8;
constexpr uint32_t kTanFactorA = 0x13FD10, kTanFactorB = 0x13FD20;  // doubles

std::atomic<uint32_t> s_no_projection{0};

Real F32(const X86Context& ctx, uint32_t view, uint32_t field) {
  return Fld(ctx, view + field);
}
int32_t S16(uint32_t view, uint32_t field) {
  return static_cast<int16_t>(guest::Read16(view + field));
}
uint32_t Int(X86Context& ctx, Real v) {
  return crt::TruncateToInt(ctx, v.value());
}

// The clip rectangle, as integers, to the game's empty routine.
void Clip(X86Context& ctx, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  guest::Call(ctx, sub_0005A1F0, {left, top, width, height});
}

void Viewport(X86Context& ctx, Real x, Real y, Real w, Real h) {
  guest::Call(ctx, sub_00034D10,
              {guest::F(x.f32()), guest::F(y.f32()), guest::F(w.f32()), guest::F(h.f32()),
               guest::F(0.0f), guest::F(1.0f)});
}

bool HasProjection(uint32_t view) {
  const uint8_t kind = guest::Read8(view + kKind);
  if (kind >= 1 && kind <= 3) return true;
  // A view without a projection of its own keeps the last one uploaded.
  if (logx::FirstFew(s_no_projection, 1)) {
    logx::Write(logx::kError, "camera view %08X: kind %u has no projection", view, kind);
  }
  return false;
}

// The projection by the view's own kind, uploaded.
void Project(X86Context& ctx, uint32_t view) {
  if (!HasProjection(view)) return;
  ctx.esp -= 64;
  const uint32_t m = ctx.esp;
  const uint32_t k = guest::Call(ctx, sub_000B4C70, {}, {.eax = view, .edx = m});
  guest::Call(ctx, sub_000352E0, {m, k});
  ctx.esp += 64;
}

// The projection of a band of the view: extents (top, bottom, left, right)
// at the near plane, by kind.
void ProjectBand(X86Context& ctx, uint32_t view, Real top, Real bottom, Real left, Real right) {
  const uint8_t kind = guest::Read8(view + kKind);
  ctx.esp -= 64;
  const uint32_t m = ctx.esp;
  guest::Call(ctx, kind == 3 ? sub_00033330 : sub_00033210,
              {m, guest::F(top.f32()), guest::F(bottom.f32()), guest::F(left.f32()),
               guest::F(right.f32()), guest::Read32(view + kNear), guest::Read32(view + kFar)});
  guest::Call(ctx, sub_000352E0, {m, kind == 3 ? 1u : 0u});
  ctx.esp += 64;
}

// Half-height of a kind-1 view at the near plane, and the half-width.
void Frustum(const X86Context& ctx, uint32_t view, Real& t, Real& s) {
  const Real angle = F32(ctx, view, kP0) * Real(ctx, guest::ReadF64(kTanFactorA)) *
                     Real(ctx, guest::ReadF64(kTanFactorB));
  t = F32(ctx, view, kNear) * Tan(angle);
  s = t * F32(ctx, view, kP0 + 4);
}

// The projection of the visible part `part` of a band, the upper one taken
// from the view's top edge down, the lower one from its bottom edge up.
void BandProjection(X86Context& ctx, uint32_t v, Real part, bool upper) {
  const Real one = Fld(ctx, kOne), two(ctx, 2.0);
  if (guest::Read8(v + kKind) == 1) {
    Real t(ctx, 0), s(ctx, 0);
    Frustum(ctx, v, t, s);
    if (upper) {
      ProjectBand(ctx, v, t, t * (one - two * part), -s, s);
    } else {
      ProjectBand(ctx, v, t * (two * part - one), -t, -s, s);
    }
  } else if (HasProjection(v)) {
    const Real p0 = F32(ctx, v, kP0), p1 = F32(ctx, v, kP0 + 4);
    const Real top = upper ? p0 : (p0 - p1) * part + p1;
    const Real bottom = upper ? p0 - (p0 - p1) * part : p1;
    ProjectBand(ctx, v, top, bottom, F32(ctx, v, kP0 + 8), F32(ctx, v, kP0 + 12));
  }
}

uint32_t DisplayHeight() {
  return guest::Read16(display::kHeight);
}

}  // namespace

// (view) -> 1 when set up and its matrix brought up to date, 0 when declined
// or for no view. A declined view is still the current one.
GUEST_FUNCTION(000143F0) {
  const uint32_t v = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (v == 0) return guest::Return(ctx);
  const uint32_t mode = guest::Call(ctx, sub_00016A50);
  guest::Call(ctx, sub_00014AB0);
  guest::Write32(kCurrent, v);
  if (mode >= kModes) {
    // After the report nothing is set up: the table has only four entries.
    guest::Call(ctx, sub_000147D0, {kAssertFile, kAssertLine, kAssertText});
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const int variant = kVariantTable.Case(mode);
  if (variant == guest::JumpTable::kUnknown) kVariantTable.Trap(ctx, mode);
  if (guest::Call(ctx, kVariants[variant], {}, {.esi = v}) == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_00014330, {v});
  ctx.eax = 1;
  guest::Return(ctx);
}

// The whole view.
GUEST_FUNCTION(000132B0) {
  const uint32_t v = ctx.esi;
  const Real l = F32(ctx, v, kLeft), r = F32(ctx, v, kRight);
  const Real t = F32(ctx, v, kTop), b = F32(ctx, v, kBottom);
  Viewport(ctx, l, t, r - l, b - t);
  const int32_t cl = S16(v, kClipLeft), cr = S16(v, kClipRight);
  const int32_t ct = S16(v, kClipTop), cb = S16(v, kClipBottom);
  Clip(ctx, cl, ct, cr - cl, cb - ct);
  Project(ctx, v);
  ctx.eax = 1;
  guest::Return(ctx);
}

// The view in reference units scaled to the display.
GUEST_FUNCTION(00013720) {
  const uint32_t v = ctx.esi;
  const Real sx = Real(ctx, guest::Read16(display::kWidth)) /
                  Real(ctx, static_cast<int32_t>(guest::Read32(kUnitsWide)));
  const Real sy =
      Real(ctx, DisplayHeight()) / Real(ctx, static_cast<int32_t>(guest::Read32(kUnitsHigh)));
  const Real x = F32(ctx, v, kLeft) * sx, y = F32(ctx, v, kTop) * sy;
  const Real w = F32(ctx, v, kRight) * sx - x, h = F32(ctx, v, kBottom) * sy - y;
  if (guest::Read8(display::kKeepViewport) != 0) {
    const uint32_t extra = guest::Call(ctx, sub_0005A940);
    guest::Call(ctx, sub_0005A1F0,
                {guest::F(x.f32()), guest::F(y.f32()), guest::F(w.f32()), guest::F(h.f32()),
                 guest::F(0.0f), guest::F(1.0f), extra});
  } else {
    Viewport(ctx, x, y, w, h);
  }
  const Real cl = Real(ctx, S16(v, kClipLeft)) * sx, cr = Real(ctx, S16(v, kClipRight)) * sx;
  const Real ct = Real(ctx, S16(v, kClipTop)) * sy, cb = Real(ctx, S16(v, kClipBottom)) * sy;
  Clip(ctx, Int(ctx, cl), Int(ctx, ct), Int(ctx, cr - cl), Int(ctx, cb - ct));
  Project(ctx, v);
  ctx.eax = 1;
  guest::Return(ctx);
}

// The part of the view above the display height H; declines a view that
// starts at or below H.
GUEST_FUNCTION(00013860) {
  const uint32_t v = ctx.esi;
  const Real h(ctx, DisplayHeight());
  const Real l = F32(ctx, v, kLeft), r = F32(ctx, v, kRight);
  const Real t = F32(ctx, v, kTop), b = F32(ctx, v, kBottom);
  ctx.eax = 0;
  if (h <= t) return guest::Return(ctx);
  const Real cut = h <= b ? h : b;
  Clip(ctx, Int(ctx, l), Int(ctx, t), Int(ctx, r - l), Int(ctx, cut - t));
  Viewport(ctx, l, t, r - l, cut - t);
  BandProjection(ctx, v, (cut - t) / (b - t), true);
  ctx.eax = 1;
  guest::Return(ctx);
}

// The part of the view below the line B = H - 8, moved up by B; declines a
// view that ends above B. H below 8 makes B wrap, so every view declines.
GUEST_FUNCTION(00013A80) {
  const uint32_t v = ctx.esi;
  const uint32_t line = DisplayHeight() - kBandMargin;
  const Real band(ctx, static_cast<double>(line));
  const Real l = F32(ctx, v, kLeft), r = F32(ctx, v, kRight);
  const Real t = F32(ctx, v, kTop), b = F32(ctx, v, kBottom);
  ctx.eax = 0;
  if (b < band) return guest::Return(ctx);
  const int32_t cl = S16(v, kClipLeft), cr = S16(v, kClipRight);
  const int32_t ct = S16(v, kClipTop), cb = S16(v, kClipBottom);
  const uint32_t ct2 = static_cast<uint32_t>(ct) < line ? 0 : ct - line;
  const uint32_t cb2 = cb - line;
  Clip(ctx, cl, ct2, cr - cl, cb2 - ct2);
  const Real from = t <= band ? band : t;
  Viewport(ctx, l, from - band, r - l, b - from);
  BandProjection(ctx, v, (b - from) / (b - t), false);
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(000135D0) {
  ctx.eax = guest::Read32(kCurrent);
  guest::Return(ctx);
}

GUEST_FUNCTION(00014620) {
  ctx.eax = guest::Read8(kExtraPasses);
  guest::Return(ctx);
}
