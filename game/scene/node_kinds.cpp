// The offset and hinge transform kinds. Both run after the plain composition
// and overwrite parts of the world matrix from data of the node controller
// records: the parent's kind-4 record holds its bone length, a hinge node's
// kind-2 records its angle limits.
#include "game/maths/guest_floats.h"
#include "game/maths/rotation.h"
#include "game/maths/vector.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_axes.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/maths.h"

using namespace maths;
using namespace game::scene;

namespace {

constexpr uint32_t kAcosLow = 0x140AA8;
constexpr uint32_t kAcosHighResult = 0x13FC68;
constexpr uint32_t kAcosLowResult = 0x140AA4;
constexpr uint32_t kLowerLimitId = 5, kUpperLimitId = 6, kTargetId = 1;
constexpr uint32_t kSignBit = 0x4;

uint32_t FindController(X86Context& ctx, uint32_t node, uint32_t kind, uint32_t id) {
  return guest::Call(ctx, sub_0001D9F0, {guest::Read32(node + kControllers), kind, id});
}

Real WorldScaleX(const X86Context& ctx, uint32_t node) {
  const uint32_t record = guest::Read32(node + kWorldScale);
  return record != 0 ? Fld(ctx, record) : Real(ctx, 1.0);
}

// The end of the parent's bone: its origin plus its X axis times its length.
Vec3 BoneEnd(const X86Context& ctx, uint32_t parent, uint32_t record) {
  const Vec3 pos = WorldColumn(ctx, parent, 3);
  const Vec3 a = FastNormal(ctx, WorldColumn(ctx, parent, 0));
  const Real d = (WorldScaleX(ctx, parent) * Fld(ctx, record + 8)).Stored();
  return {pos.x + a.x * d, pos.y + a.y * d, pos.z + a.z * d};
}

Real ClampedAcos(X86Context& ctx, Real x) {
  if (x >= Fld(ctx, kUnit)) return Fld(ctx, kAcosHighResult);
  if (x <= Fld(ctx, kAcosLow)) return Fld(ctx, kAcosLowResult);
  x87::Push(ctx, x.value());
  guest::Call(ctx, sub_000E3798);
  return Real(ctx, x87::Pop(ctx));
}

// The first kind-0x600000 node from `candidate` on, when it carries the
// target record; a first one without it ends the search.
uint32_t HingeTarget(X86Context& ctx, uint32_t candidate) {
  for (uint32_t c = candidate; c != 0; c = guest::Read32(c + kNext)) {
    if ((guest::Read32(c + kFlags) & kKindMask) != kOffsetKind) continue;
    return FindController(ctx, c, kControllerKind1, kTargetId) != 0 ? c : 0;
  }
  return 0;
}

// The aim direction turned back inside [lo, hi] about the parent's Z axis.
Vec3 LimitedDirection(X86Context& ctx, uint32_t node, uint32_t parent, const Vec3& d) {
  const uint32_t lo = FindController(ctx, node, kControllerKind2, kLowerLimitId);
  const uint32_t hi = FindController(ctx, node, kControllerKind2, kUpperLimitId);
  const uint32_t sign = FindController(ctx, node, kControllerKind4, 0);
  // Without its own kind-4 record the measured angle has no sign: no limits.
  if ((lo == 0 && hi == 0) || sign == 0) return d;
  ctx.esp -= 64;
  const uint32_t axis = ctx.esp, rotation = ctx.esp + 16;
  StoreVec3(axis, WorldColumn(ctx, parent, 0));
  guest::Call(ctx, sub_00033830, {axis, axis});
  const Vec3 a = LoadVec3(ctx, axis);
  // The angle comes from its routine's entry, as the game's code takes it.
  Real theta = Real(ctx, guest::CallFloat(ctx, sub_00017230, {guest::F(Dot(a, d).f32())}));
  if ((guest::Read32(sign + 4) & kSignBit) == 0) theta = -theta;
  theta = theta.Stored();
  uint32_t limit = 0;
  if (lo != 0 && theta < Fld(ctx, lo + 8)) {
    limit = lo;
  } else if (hi != 0 && theta > Fld(ctx, hi + 8)) {
    limit = hi;
  }
  Vec3 out = d;
  if (limit != 0) {
    StoreVec3(axis + 48, WorldColumn(ctx, parent, 2));
    guest::Call(ctx, sub_00032C80, {rotation, axis + 48, guest::Read32(limit + 8)});
    const Matrix34 m(ctx, rotation);
    out = Stored(Vec3{m[0] * a.x + m[1] * a.y + m[2] * a.z, m[4] * a.x + m[5] * a.y + m[6] * a.z,
                      m[8] * a.x + m[9] * a.y + m[10] * a.z});
  }
  ctx.esp += 64;
  return out;
}

}  // namespace

// Offset kind (node): placed at the end of its parent's bone.
GUEST_FUNCTION(00017A40) {
  const uint32_t node = guest::Arg(ctx, 0);
  const uint32_t parent = guest::Read32(node + kParent);
  if (parent != 0) {
    if (const uint32_t r = FindController(ctx, parent, kControllerKind4, 0)) {
      StoreWorldColumn(node, 3, BoneEnd(ctx, parent, r));
    }
  }
  guest::Return(ctx);
}

// Hinge kind (esi node): the second bone of a limb, at the end of its
// parent's bone and aimed at its target child's translation, a world point.
GUEST_FUNCTION(00017690) {
  const uint32_t node = ctx.esi;
  const uint32_t parent = guest::Read32(node + kParent);
  // The target comes from its routine's entry, as the game's code finds it.
  const uint32_t target = guest::Call(ctx, sub_00017140, {}, {.eax = node});
  // A parent without a bone length leaves the plain composition.
  const uint32_t bone =
      target != 0 && parent != 0 ? FindController(ctx, parent, kControllerKind4, 0) : 0;
  if (bone == 0) return guest::Return(ctx);
  const uint32_t scale_record = guest::Read32(node + kWorldScale);
  const Vec3 s = scale_record != 0 ? LoadVec3(ctx, scale_record)
                                   : Vec3{Real(ctx, 1.0), Real(ctx, 1.0), Real(ctx, 1.0)};
  const Vec3 q = Stored(BoneEnd(ctx, parent, bone));
  const Vec3 g = LoadVec3(ctx, target + kTranslation);
  Vec3 d = FastNormal(ctx, Stored(Vec3{g.x - q.x, g.y - q.y, g.z - q.z}));
  d = LimitedDirection(ctx, node, parent, d);
  const Vec3 y = FastNormal(ctx, Stored(Cross(WorldColumn(ctx, parent, 2), d)));
  const Vec3 z = Stored(Cross(d, y));
  StoreWorldColumn(node, 0, {d.x * s.x, d.y * s.x, d.z * s.x});
  StoreWorldColumn(node, 1, {y.x * s.y, y.y * s.y, y.z * s.y});
  StoreWorldColumn(node, 2, {z.x * s.z, z.y * s.z, z.z * s.z});
  StoreWorldColumn(node, 3, q);
  guest::Return(ctx);
}

// eax node -> eax: the child a hinge node aims at, or 0.
GUEST_FUNCTION(00017140) {
  ctx.eax = HingeTarget(ctx, guest::Read32(ctx.eax + kFirstChild));
  guest::Return(ctx);
}

// The same search from the node in eax itself.
GUEST_FUNCTION(0001714A) {
  ctx.eax = HingeTarget(ctx, ctx.eax);
  guest::Return(ctx);
}

// (float x) -> ST(0): arc cosine, clamped at the ends of its domain.
GUEST_FUNCTION(00017230) {
  const Real r = ClampedAcos(ctx, FloatArg(ctx, 0));
  x87::Push(ctx, r.value());
  guest::Return(ctx);
}
