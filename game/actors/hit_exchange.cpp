// Attack shapes and the hit exchange: binding attack shapes to model nodes,
// their world centres each frame, the contact centroid, the hit test of one
// side's attack against the other's hurt shapes, and the exchange itself,
// which applies one hit, both, or plays a clash.
#include "game/actors/hit_exchange.h"
#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/launch_helpers.h"
#include "game/actors/shape_sets.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "game/tasks/tasks.h"

GUEST_DECLARE(000C1580);  // effect task (kind, a, b, duration, f, g)
GUEST_DECLARE(0004B630);
GUEST_DECLARE(0004B730);
GUEST_DECLARE(0004B900);
GUEST_DECLARE(0004C6A0);
GUEST_DECLARE(0004CFB0);
GUEST_DECLARE(0004D220);

using namespace game::actors;
using maths::Fld;
using maths::Real;
using maths::Vec3;
namespace n = game::model::collision;

namespace {

constexpr uint32_t kMirror = 0x140AA8, kZero = 0x13FC68, kUnit = 0x13FD18, kGlobalScale = 0x1419DC;
constexpr uint32_t kWorldBlock = 0x9BFB40;  // the matrix of centres held in world space
constexpr uint32_t kSceneWorld = 68;        // a SceneNode's world 3x4 matrix
constexpr uint32_t kAttackSlots = 20;
constexpr uint32_t kSingle = 8, kSingleTrigger = 0x1004, kTwoNodes = 0x20000008;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}

// Node numbers of the script through the facing's part-remap table, and the
// model's node count.
struct Nodes {
  uint32_t model = 0, table = 0;
  int32_t count = 0;
  bool facing = false;

  explicit Nodes(uint32_t actor) {
    model = R(actor + kActorInstance);
    const uint32_t counted = model != 0 ? R(model + 36) : 0;
    count = counted != 0 ? static_cast<int16_t>(guest::Read16(counted)) : 0;
    const uint32_t motion = R(actor + kActorPartMap);
    facing = (guest::Read8(motion) & 0x4) != 0;
    table = R(motion + (facing ? 40 : 36));
  }
  uint32_t Remap(uint32_t node) const {
    if (table == 0) return node;
    const uint32_t entries = static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(table)));
    return node < entries
               ? static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(table + 2 + 2 * node)))
               : node;
  }
  bool Valid(uint32_t node) const { return count > 0 && node < static_cast<uint32_t>(count); }
  uint32_t Matrix(uint32_t node) const {
    return R(R(model + game::model::kInstanceNodes) + game::model::kModelNodeSize * node +
             game::model::kModelNodeScene) +
           kSceneWorld;
  }
};

// out = m(node) · v.
void Transform(X86Context& ctx, const Nodes& nodes, uint32_t node, uint32_t v, uint32_t out) {
  guest::Call(ctx, sub_000336C0, {nodes.Matrix(node), v, out});
}

// out = b + (a - b) × t.
void Blend(X86Context& ctx, uint32_t a, uint32_t b, Real t, uint32_t out) {
  const Vec3 pa = maths::LoadVec3(ctx, a), pb = maths::LoadVec3(ctx, b);
  maths::StoreVec3(out,
                   {pb.x + (pa.x - pb.x) * t, pb.y + (pa.y - pb.y) * t, pb.z + (pa.z - pb.z) * t});
}

void CopyVec(uint32_t to, uint32_t from) {
  guest::WriteBytes(to, guest::Host(from), 12);
}

// Binds a free attack slot; -1 when none takes the nodes.
int32_t Bind(X86Context& ctx, uint32_t actor, uint32_t mode, uint32_t a, uint32_t v, bool two,
             uint32_t b, float t) {
  const Nodes nodes(actor);
  const uint32_t set = R(actor + kActorAttackShapes);
  for (uint32_t k = 0; k < kAttackSlots; ++k) {
    const uint32_t shape = ShapeAt(set, k);
    if ((R(shape + kShapeFlags) & (kOff | kUnbound)) == 0) continue;
    if (nodes.facing) maths::Fstp(v + 8, Fld(ctx, v + 8) * Fld(ctx, kMirror));
    const uint32_t na = nodes.Remap(a), nb = two ? nodes.Remap(b) : 0;
    if (!nodes.Valid(na) || (two && !nodes.Valid(nb))) continue;
    guest::Write32(shape + kShapeMatrix, kWorldBlock);
    guest::WriteBytes(shape + kShapeContact, guest::Host(v), 12);
    if (mode != 0 || !two) {
      guest::Write32(shape + kShapeMatrix2, 0);
      guest::Write32(shape + kShapeFlags, mode != 0 ? kSingleTrigger : kSingle);
      Transform(ctx, nodes, na, v, shape + kShapeSecond);
    } else {
      guest::Write32(shape + kShapeFlags, kTwoNodes);
      guest::Write32(shape + kShapeMatrix2, nb);
      game::render_device::Locals points(ctx, 32);
      Transform(ctx, nodes, na, v, points.at());
      Transform(ctx, nodes, nb, v, points.at(16));
      Blend(ctx, points.at(), points.at(16), Real(ctx, t), shape + kShapeSecond);
      guest::WriteF32(shape + kShapeBlend, t);
    }
    CopyVec(shape + kShapeFirst, shape + kShapeSecond);
    guest::Write32(shape + kShapeRadius, R(v + 12));
    guest::Write32(shape + kShapeNode, a);
    return static_cast<int32_t>(a);
  }
  return -1;
}

void Refresh(X86Context& ctx, uint32_t actor) {
  const Nodes nodes(actor);
  const uint32_t set = R(actor + kActorAttackShapes);
  for (uint32_t k = 0; k < kAttackSlots; ++k) {
    const uint32_t shape = ShapeAt(set, k);
    const uint32_t flags = R(shape + kShapeFlags);
    if ((flags & (kOff | kUnbound)) != 0) continue;
    const uint32_t na = nodes.Remap(R(shape + kShapeNode));
    if (!nodes.Valid(na)) continue;
    CopyVec(shape + kShapeFirst, shape + kShapeSecond);
    if ((flags & 0x20000000) == 0) {
      Transform(ctx, nodes, na, shape + kShapeContact, shape + kShapeSecond);
    } else {
      game::render_device::Locals points(ctx, 32);
      Transform(ctx, nodes, na, shape + kShapeContact, points.at());
      Transform(ctx, nodes, R(shape + kShapeMatrix2), shape + kShapeContact, points.at(16));
      Blend(ctx, points.at(), points.at(16), Fld(ctx, shape + kShapeBlend), shape + kShapeSecond);
    }
  }
}

// The mean centre of the shapes in contact; (0, 0, 0) when none is.
void Centroid(X86Context& ctx, uint32_t set, uint32_t out) {
  const Real zero = Fld(ctx, kZero);
  Real sum[3] = {Real(ctx, 0.0), Real(ctx, 0.0), Real(ctx, 0.0)};
  Real count(ctx, 0.0);
  for (uint32_t k = 0; k < R(set + kSetCount); ++k) {
    const uint32_t shape = ShapeAt(set, k);
    if ((R(shape + kShapeFlags) & 3) != 0 || !(Fld(ctx, shape + kShapeDepth) > zero)) continue;
    const uint32_t m = R(shape + kShapeMatrix);
    for (int i = 0; i < 3; ++i) sum[i] = sum[i] + Fld(ctx, m + 12 + 16 * i);
    count = count + Fld(ctx, kUnit);
  }
  if (count == Real(ctx, 0.0)) {
    guest::Fill(out, 0, 12);
    return;
  }
  const Real f = Fld(ctx, kUnit) / count;
  for (int i = 0; i < 3; ++i) maths::Fstp(out + 4 * i, sum[i] * f);
}

void Midpoint(X86Context& ctx, uint32_t a, uint32_t b, uint32_t out) {
  const Vec3 pa = maths::LoadVec3(ctx, a), pb = maths::LoadVec3(ctx, b);
  const Real half(ctx, 0.5);
  maths::StoreVec3(out, {(pa.x + pb.x) * half, (pa.y + pb.y) * half, (pa.z + pb.z) * half});
}

uint32_t HitTest(X86Context& ctx, uint32_t a, uint32_t d, uint32_t p) {
  const uint32_t move = R(d + kActorMoveFlags);
  const bool guards = (move & 0x40000) != 0 || ((move & 0x30000) != 0 && (move & 0x8000000) == 0 &&
                                                (R(d + kActorStatus) & 0x80000080) != 0x80);
  guest::WriteF32(p + 12, 0.0f);
  if (guards && (R(a + kActorAttack) & 0x1000) == 0) return 0;
  const uint32_t set = R(a + kActorAttackShapes);
  const int32_t count = static_cast<int32_t>(R(set + kSetCount));
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t shape = ShapeAt(set, static_cast<uint32_t>(k));
    const uint32_t flags = R(shape + kShapeFlags);
    if ((flags & 3) != 0) continue;
    if ((flags & 0x1000) != 0) {
      if (guest::Call(ctx, sub_00072250,
                      {set, static_cast<uint32_t>(k), 0x1000, 0, n::kWallProbeList}) != 0) {
        const int32_t strength = static_cast<int32_t>(R(a + kActorWeight)) / 20;
        guest::Write32(kBroadcastParameter, 1);
        guest::Write32(kBroadcastValue, static_cast<uint32_t>(strength));
        guest::Write32(kBroadcastKind, 1);
        if (strength != 0) guest::Call(ctx, sub_0007BF50, {0x200});
      }
      continue;
    }
    const Real radius = Fld(ctx, shape + kShapeRadius);
    if (radius < Fld(ctx, kZero)) {
      if ((R(d + kActorStatus) & 0x40080) == 0 && -radius > Fld(ctx, a + kActorDistance)) {
        CopyVec(p, d + kActorPosition);
        return 4;
      }
      continue;
    }
    const uint32_t hurt = R(d + kActorHurtShapes);
    if (guest::Call(ctx, sub_00072070, {hurt, set, shape}) == 0) continue;
    Midpoint(ctx, shape + kShapeFirst, shape + kShapeSecond, p);
    game::render_device::Locals c(ctx, 16);
    guest::Call(ctx, sub_0004D170, {hurt, c.at()});
    Midpoint(ctx, p, c.at(), p);
    guest::WriteF32(p + 12, 1.0f);
    return 1;
  }
  return 0;
}

void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}

// Both attacks at once without priority: a flash of three effect tasks and
// both sides recoil.
void PlayClash(X86Context& ctx, uint32_t a, uint32_t b, int32_t da, int32_t db, uint32_t ca,
               uint32_t cb, uint32_t pa, uint32_t pb) {
  int32_t m = (da + db) * 3 / 4;
  if (m <= 24) m = 25;
  guest::Call(ctx, sub_0003DA50, {static_cast<uint32_t>(m), 4});
  const Real scale = Fld(ctx, kGlobalScale);
  const struct {
    uint32_t kind;
    int32_t frames;
    float size;
  } flashes[] = {{0x1000, 2 * m, 1.05f}, {0x413, m >> 1, 0.9f}, {0x181, m, 0.9f}};
  for (const auto& f : flashes) {
    const float duration = (Real(ctx, f.frames) * scale).f32();
    guest::Call(ctx, sub_000C1580,
                {f.kind, pa, pb, guest::F(duration), guest::F(f.size), guest::F(f.size)});
  }
  const uint32_t ecx = ctx.ecx, edi = ctx.edi;
  guest::Call(ctx, sub_0004C6A0, {ca, pa}, {.ecx = a, .edi = b});
  guest::Call(ctx, sub_0004C6A0, {cb, pb}, {.ecx = b, .edi = a});
  ctx.ecx = ecx;
  ctx.edi = edi;
}

void Exchange(X86Context& ctx, uint32_t a) {
  const uint32_t b = R(a + kActorOpponent);
  for (const uint32_t x : {a, b}) {
    if ((R(x + kActorMoveFlags) & 0x10000000) != 0) Or(x + kActorStatus, 0x40000000);
  }
  for (const uint32_t x : {a, b}) {
    if ((R(x + kActorMoveFlags) & 0x800000) != 0) Or(x + kActorStatus, 0x2002);
  }
  guest::Call(ctx, sub_0004CFB0, {a});
  guest::Call(ctx, sub_0004CFB0, {b});
  const bool live_a = guest::Call(ctx, sub_0004B810, {a, b}) != 0;
  const bool live_b = guest::Call(ctx, sub_0004B810, {b, a}) != 0;

  game::render_device::Locals points(ctx, 32);
  const uint32_t pa = points.at(), pb = points.at(16);
  guest::Fill(pa, 0, 32);
  struct Side {
    uint32_t hit = 0, scale = 0;
    int32_t power = 0;
  } side_a, side_b;
  const auto measure = [&](uint32_t x, uint32_t y, uint32_t p, Side& s) {
    guest::Write32(y + kActorHitFlags, guest::Call(ctx, sub_0004B630, {x, y}));
    s.scale = guest::Call(ctx, sub_0004B730, {x, y});
    s.power = static_cast<int32_t>(s.scale) * static_cast<int32_t>(R(x + kActorSpark)) / 128;
    s.hit = guest::Call(ctx, sub_0004D220, {x, y, p});
  };
  if (live_a) measure(a, b, pa, side_a);
  if (live_b) measure(b, a, pb, side_b);

  bool apply_a = side_a.hit != 0, apply_b = side_b.hit != 0;
  if (apply_a && apply_b) {
    const bool priority_a = (R(a + kActorAttack) & 0x20000) != 0;
    const bool priority_b = (R(b + kActorAttack) & 0x20000) != 0;
    if (priority_a == priority_b) {
      PlayClash(ctx, a, b, side_a.power, side_b.power, side_a.scale, side_b.scale, pa, pb);
      apply_a = apply_b = false;
    } else {
      apply_a = priority_a;
      apply_b = priority_b;
    }
  }
  if (apply_a) guest::Call(ctx, sub_0004B900, {a, b, side_a.scale, side_a.hit, pa});
  if (apply_b) guest::Call(ctx, sub_0004B900, {b, a, side_b.scale, side_b.hit, pb});

  for (const uint32_t x : {a, b}) {
    const uint32_t move = R(x + kActorMoveFlags), status = x + kActorStatus;
    if ((move & 0x48000) == 0 && (R(status) & 0x4000000) == 0) {
      guest::Write32(status, R(status) & ~0x20000000u);
    }
    if ((move & 0x10000000) == 0 && (R(status) & 0x2000000) == 0) {
      guest::Write32(status, R(status) & ~0x40002000u);
    }
  }
  const bool chain_a = (R(a + kActorStatus) & 0x60000000) != 0;
  const bool chain_b = (R(b + kActorStatus) & 0x60000000) != 0;
  if (!chain_a) guest::Write32(b + kActorChain, 0);
  if (!chain_b) guest::Write32(a + kActorChain, 0);
}

}  // namespace

// (actor, mode, node, v: local x, y, z and radius) -> node, or -1.
GUEST_FUNCTION(0004CC10) {
  ctx.eax = static_cast<uint32_t>(Bind(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                                       guest::Arg(ctx, 2), guest::Arg(ctx, 3), false, 0, 0.0f));
  guest::Return(ctx);
}

// (actor, mode, node A, v, node B, t) -> node A, or -1.
GUEST_FUNCTION(0004CD50) {
  ctx.eax = static_cast<uint32_t>(Bind(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                                       guest::Arg(ctx, 2), guest::Arg(ctx, 3), true,
                                       guest::Arg(ctx, 4), guest::ArgF32(ctx, 5)));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004CFB0) {
  Refresh(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (set, out) -> out.
GUEST_FUNCTION(0004D170) {
  const uint32_t out = guest::Arg(ctx, 1);
  Centroid(ctx, guest::Arg(ctx, 0), out);
  ctx.eax = out;
  guest::Return(ctx);
}

// (attacker, defender, point) -> 0, 1 shape hit, 4 proximity hit.
GUEST_FUNCTION(0004D220) {
  ctx.eax = HitTest(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004D460) {
  Exchange(ctx, guest::Arg(ctx, 0));
  ctx.eax = 1;
  guest::Return(ctx);
}
