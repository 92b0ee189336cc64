// Slot 7 of SceneNodeClass: the node's model-view matrix V = view · world,
// or a billboard built from V that keeps V's column lengths (the node's
// scale) and its translation (the node's position in view space): turned
// to the view fully, about the local y or x axis, or a screen sprite turned
// only by the node's z rotation.
#include "game/debug/debug_print.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/maths/rotation.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_node.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using namespace game::scene::draw;
using namespace maths;

namespace {

struct Columns {
  Vec3 c[4];
};

Columns Load(const X86Context& ctx, uint32_t m) {
  const Matrix34 v(ctx, m);
  Columns r{{{v[0], v[4], v[8]}, {v[1], v[5], v[9]}, {v[2], v[6], v[10]}, {v[3], v[7], v[11]}}};
  return r;
}

void Store(uint32_t out, const Vec3 (&c)[4]) {
  for (uint32_t k = 0; k < 4; ++k) {
    Fstp(out + 4 * k, c[k].x);
    Fstp(out + 16 + 4 * k, c[k].y);
    Fstp(out + 32 + 4 * k, c[k].z);
  }
}

Real Length(const Vec3& v) {
  return Sqrt(Dot(v, v));
}
// v scaled to the given length.
Vec3 Resized(const Vec3& v, Real length) {
  const Real s = length / Length(v);
  return {v.x * s, v.y * s, v.z * s};
}

bool FacesEye(uint32_t node) {
  return (guest::Read32(node + kFlags) & kFaceEye) != 0;
}

void Full(const X86Context& ctx, uint32_t v, uint32_t out, uint32_t node) {
  const Columns m = Load(ctx, v);
  const Vec3 &t = m.c[3], &y = m.c[1];
  const bool eye = FacesEye(node);
  const Vec3 k = LoadVec3(ctx, kFullReference);
  const Vec3 x2 = eye ? Cross(t, y) : Cross(y, k);
  const Vec3 y2 = eye ? Cross(x2, t) : Cross(k, x2);
  const Vec3 z2 = Resized(eye ? Vec3{-t.x, -t.y, -t.z} : k, Length(m.c[2]));
  Store(out, {Resized(x2, Length(m.c[0])), Resized(y2, Length(m.c[1])), z2, t});
}

void AboutY(const X86Context& ctx, uint32_t v, uint32_t out, uint32_t node) {
  const Columns m = Load(ctx, v);
  const Vec3 &t = m.c[3], &y = m.c[1];
  const Vec3 x2 = FacesEye(node) ? Cross(t, y) : Cross(y, LoadVec3(ctx, kAboutYReference));
  const Vec3 z2 = Cross(x2, y);
  Store(out, {Resized(x2, Length(m.c[0])), y, Resized(z2, Length(m.c[2])), t});
}

void AboutX(const X86Context& ctx, uint32_t v, uint32_t out, uint32_t node) {
  const Columns m = Load(ctx, v);
  const Vec3 &t = m.c[3], &x = m.c[0];
  Vec3 w = LoadVec3(ctx, kAboutXReference);
  if (FacesEye(node)) {
    // The up direction square to the line of sight; straight above or below
    // the eye there is none, and the reference serves.
    const Real h = Sqrt(t.x * t.x + t.z * t.z);
    if (!(h == Real(ctx, 0.0))) w = {-(t.x * t.y) / h, h, -(t.z * t.y) / h};
  }
  const Vec3 z2 = Cross(x, w);
  const Vec3 y2 = Cross(z2, x);
  Store(out, {x, Resized(y2, Length(m.c[1])), Resized(z2, Length(m.c[2])), t});
}

void ScreenSprite(X86Context& ctx, uint32_t v, uint32_t out, uint32_t node) {
  const Columns m = Load(ctx, v);
  const uint32_t saved = ctx.esp;
  ctx.esp = (ctx.esp - 96) & ~15u;
  const uint32_t r = ctx.esp, s = ctx.esp + 48;
  guest::Call(ctx, sub_000331E0, {r, 'z', guest::Read32(node + kRotation + 8)});
  Fstp(r + 12, m.c[3].x);
  Fstp(r + 28, m.c[3].y);
  Fstp(r + 44, m.c[3].z);
  guest::Call(ctx, sub_00032DC0,
              {s, guest::F(Length(m.c[0]).f32()), guest::F(Length(m.c[1]).f32()),
               guest::F(Length(m.c[2]).f32())});
  guest::Call(ctx, sub_00032870, {r, s, out});
  ctx.esp = saved;
}

}  // namespace

GUEST_FUNCTION(00015110) {
  const uint32_t node = guest::Arg(ctx, 0), view = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  const uint32_t mode = guest::Read32(node + kFlags) & kBillboardMask;
  if (mode == 0) {
    guest::Call(ctx, sub_00032870, {view, node + kWorld, out});
    ctx.eax = out;
    return guest::Return(ctx);
  }
  const game::traversal::KeepCalleeSaved keep(ctx);
  const uint32_t saved = ctx.esp;
  ctx.esp = (ctx.esp - 48) & ~15u;
  const uint32_t v = ctx.esp;
  guest::Call(ctx, sub_00032870, {view, node + kWorld, v});
  switch (mode) {
    case kBillboardFull:
      guest::Call(ctx, sub_00014E70, {node}, {.eax = v, .edi = out});
      break;
    case kBillboardAboutY:
      guest::Call(ctx, sub_00014BA0, {node}, {.eax = v, .esi = out});
      break;
    case kBillboardAboutX:
      guest::Call(ctx, sub_00014CF0, {}, {.eax = v, .edx = node, .esi = out});
      break;
    case kScreenSprite:
      guest::Call(ctx, sub_00015020, {node, out}, {.esi = v});
      break;
    default:
      guest::Call(ctx, sub_000147D0, {kReportSource, kReportLine, kReportText});
      // The plain model-view matrix rather than whatever the caller's
      // matrix held.
      guest::Call(ctx, sub_00032810, {v, out});
      break;
  }
  ctx.esp = saved;
  ctx.eax = out;
  guest::Return(ctx);
}

GUEST_FUNCTION(00014E70) {
  Full(ctx, ctx.eax, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00014BA0) {
  AboutY(ctx, ctx.eax, ctx.esi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00014CF0) {
  AboutX(ctx, ctx.eax, ctx.esi, ctx.edx);
  guest::Return(ctx);
}

GUEST_FUNCTION(00015020) {
  ScreenSprite(ctx, ctx.esi, guest::Arg(ctx, 1), guest::Arg(ctx, 0));
  guest::Return(ctx);
}
