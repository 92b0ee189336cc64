// The aim and reach transform kind: the first bone of a two-bone limb. After
// the plain composition the node is rebuilt at its parent's origin and turned
// so that, with its hinge child as the second bone, the limb ends at the goal
// its target child carries. The bone lengths and the goal's distance give the
// elbow's place along and across the reach line (the two-bone triangle); a
// pole, or the node's own Z axis, gives the side the elbow bends to.
#include <optional>

#include "game/maths/guest_floats.h"
#include "game/maths/rotation.h"
#include "game/maths/vector.h"
#include "game/maths/vector_helpers.h"
#include "game/scene/controller_update.h"
#include "game/scene/node_axes.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace maths;
using namespace game::scene;

namespace {

constexpr uint32_t kNoTwist = 0x13FC68;       // K0: also the floor of the squared height
constexpr uint32_t kOnShoulder = 0x140AB0;    // K3: a squared reach this short is no reach
constexpr uint32_t kHeightFactor = 0x140AAC;  // K4
constexpr uint32_t kGoalId = 1, kPoleId = 3;
constexpr uint32_t kMirrorElbow = 0x4;

uint32_t Find(X86Context& ctx, uint32_t node, uint32_t kind, uint32_t id) {
  return guest::Call(ctx, sub_0001D9F0, {Node{node}.controllers(), kind, id});
}

uint32_t HingeChild(uint32_t node) {
  for (uint32_t c = Node{node}.first_child(); c != 0; c = Node{c}.next()) {
    if ((Node{c}.flags() & kKindMask) == kHingeKind) return c;
  }
  return 0;
}

// sqrt'(x) = x · sqrt(K1 / (K2 + x)), the square root of the fast normalisation.
Real FastSqrt(const X86Context& ctx, Real x) {
  return x * Sqrt(Fld(ctx, kFastNormNumerator) / (Fld(ctx, kFastNormBias) + x));
}

Vec3 SubStored(const Vec3& a, const Vec3& b) {
  return Stored(maths::Sub(a, b));
}
Vec3 Times(const Vec3& v, Real s) {
  return Stored(Vec3{v.x * s, v.y * s, v.z * s});
}

// The limb as the node's records describe it.
struct Limb {
  Vec3 scale;
  Real upper, lower, twist;
  bool mirrored;
  uint32_t target;
};

// None when a bone lacks the record that gives its length, or the limb has
// no target: the node then keeps its plain composition.
std::optional<Limb> ReadLimb(X86Context& ctx, uint32_t node) {
  const uint32_t hinge = HingeChild(node);
  const uint32_t scale_record = Node{node}.world_scale();
  const Real one(ctx, 1.0);
  const Vec3 scale = scale_record != 0 ? LoadVec3(ctx, scale_record) : Vec3{one, one, one};
  const uint32_t upper = Find(ctx, node, kControllerKind4, 0);
  if (upper == 0) return std::nullopt;
  Limb limb{scale,          (scale.x * Fld(ctx, upper + 8)).Stored(),
            Real(ctx, 0.0), Fld(ctx, upper + 12),
            false,          0};
  if (hinge != 0) {
    const uint32_t lower = Find(ctx, hinge, kControllerKind4, 0);
    if (lower == 0) return std::nullopt;
    limb.lower = (Fld(ctx, lower + 8) * Fld(ctx, hinge + kScale) * scale.x).Stored();
    limb.mirrored = (guest::Read32(lower + controllers::kControl) & kMirrorElbow) != 0;
  }
  limb.target = guest::Call(ctx, sub_00017140, {}, {.eax = hinge != 0 ? hinge : node});
  if (limb.target == 0) return std::nullopt;
  return limb;
}

// The bend, as unit vectors across the reach line v from the shoulder o:
// the normal of the bending plane and the direction the elbow bends to.
struct Bend {
  Vec3 normal, side;
};

Bend BendAxes(X86Context& ctx, uint32_t node, const Vec3& o, const Vec3& v, Real twist,
              uint32_t scratch) {
  const uint32_t pole = scratch, rotation = scratch + 16, axis = scratch + 64;
  if (guest::Call(ctx, sub_0001DE40, {Node{node}.controllers(), kPoleId, pole}) != 0) {
    StoreVec3(pole, SubStored(LoadVec3(ctx, pole), o));
    if (!(twist == Fld(ctx, kNoTwist))) {
      StoreVec3(axis, v);
      guest::Call(ctx, sub_00032C80, {rotation, axis, guest::F(twist.f32())});
      guest::Call(ctx, sub_000336C0, {rotation, pole, pole});
    }
    const Vec3 a = Stored(Cross(v, LoadVec3(ctx, pole)));
    return {FastNormal(ctx, a), FastNormal(ctx, Stored(Cross(a, v)))};
  }
  const Vec3 b = Stored(Cross(WorldColumn(ctx, node, 2), v));
  return {FastNormal(ctx, Stored(Cross(v, b))), FastNormal(ctx, b)};
}

void Reach(X86Context& ctx) {
  const uint32_t node = ctx.edi;
  const std::optional<Limb> limb = ReadLimb(ctx, node);
  if (!limb) return;
  if (Find(ctx, node, kControllerKind1, kPoleId) == 0) guest::Call(ctx, sub_00018710, {node});

  const uint32_t saved = ctx.esp;
  ctx.esp = (ctx.esp - 96) & ~15u;
  const uint32_t scratch = ctx.esp;
  Vec3 o{Real(ctx, 0.0), Real(ctx, 0.0), Real(ctx, 0.0)};
  if (const uint32_t parent = Node{node}.parent()) {
    guest::Call(ctx, sub_000C0030, {parent + kWorld, scratch});
    o = LoadVec3(ctx, scratch);
  }
  const uint32_t goal = limb->target + kTranslation;
  guest::Call(ctx, sub_0001DE40, {Node{limb->target}.controllers(), kGoalId, goal});
  const Vec3 v = SubStored(LoadVec3(ctx, goal), o);
  const Real c2 = Dot(v, v).Stored();

  // The goal on the shoulder gives no direction: the limb keeps the node's
  // current axes, with the elbow a bone's length along its X axis.
  Bend bend{FastNormal(ctx, WorldColumn(ctx, node, 2)), FastNormal(ctx, WorldColumn(ctx, node, 0))};
  Real f(ctx, 0.0), h = limb->upper;
  if (c2 > Fld(ctx, kOnShoulder)) {
    bend = BendAxes(ctx, node, o, v, limb->twist, scratch);
    const Real l1 = limb->upper * limb->upper, l2 = limb->lower * limb->lower;
    const Real inv = Fld(ctx, kFastNormNumerator) / c2;
    const Real d = l1 - l2;
    Real h2 = Fld(ctx, kHeightFactor) * (Real(ctx, 2.0) * (l1 + l2) - c2 - inv * (d * d));
    if (h2 < Fld(ctx, kNoTwist)) h2 = Fld(ctx, kNoTwist);
    h2 = h2.Stored();
    f = FastSqrt(ctx, (l1 - h2) * inv).Stored();
    h = FastSqrt(ctx, h2).Stored();
    // The elbow's foot lies behind the shoulder only when the lower bone
    // outgrows the upper one by more than the reach: L2² - L1² >= c2.
    if (!(l2 - l1 < c2)) f = -f;
  }
  ctx.esp = saved;
  if (limb->mirrored) h = -h;

  const Vec3 along = Times(v, f), across = Times(bend.side, h);
  const Vec3 x =
      FastNormal(ctx, Stored(Vec3{along.x + across.x, along.y + across.y, along.z + across.z}));
  const Vec3 y = Stored(Cross(bend.normal, x));
  StoreWorldColumn(node, 0, Times(x, limb->scale.x));
  StoreWorldColumn(node, 1, Times(y, limb->scale.y));
  StoreWorldColumn(node, 2, Times(bend.normal, limb->scale.z));
  StoreWorldColumn(node, 3, o);
}

}  // namespace

GUEST_FUNCTION(00018760) {
  Reach(ctx);
  guest::Return(ctx);
}

// Everything before the hinge-child search only sets up the frame, so the
// second entry runs the same body.
GUEST_FUNCTION(00018799) {
  Reach(ctx);
  guest::Return(ctx);
}
