// Placing and turning a whole instance through its root offset matrix, and
// reading the root's world position and heading. The readers recompute the
// root first unless its world matrix still comes from the last recompute.
#include <algorithm>

#include "game/angles/atan2_angle.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/model/model_instance.h"
#include "game/model/pose_angles.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;
using namespace maths;
namespace scene = game::scene;

namespace {

constexpr uint32_t kMatrixBytes = 48;

struct Root {
  uint32_t node, scene;
};
Root RootOf(uint32_t inst) {
  const uint32_t node = guest::Read32(inst + kInstanceNodes);
  return {node, guest::Read32(node + kModelNodeScene)};
}
uint32_t Flags(uint32_t at) {
  return guest::Read32(at);
}
void ClearRecomputed(const Root& r) {
  guest::Write32(r.node + kModelNodeFlags, Flags(r.node) & ~kNodeRecomputed);
}
void Recompute(X86Context& ctx, uint32_t inst, bool keep_pose) {
  guest::Call(ctx, sub_0006EA00, {inst, keep_pose ? 1u : 0u});
}
void RecomputeUnlessFresh(X86Context& ctx, uint32_t inst, const Root& r) {
  if ((Flags(r.node) & kNodeRootFresh) == 0) Recompute(ctx, inst, false);
}
Vec3 WorldPosition(const X86Context& ctx, uint32_t s) {
  const uint32_t w = s + scene::kWorld;
  return {Fld(ctx, w + 12), Fld(ctx, w + 28), Fld(ctx, w + 44)};
}

// With kYawAxes x, y, z go to the offset's translation words in order;
// without, x goes to z's word, y to x's and z to y's.
void AddToOffset(const X86Context& ctx, uint32_t inst, const Vec3& d) {
  const bool yaw = Flags(inst + kInstanceFlags) & kYawAxes;
  const uint32_t words[3] = {yaw ? kOffsetX : kOffsetZ, yaw ? kOffsetY : kOffsetX,
                             yaw ? kOffsetZ : kOffsetY};
  const Real v[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) Fstp(inst + words[i], Fld(ctx, inst + words[i]) + v[i]);
}

// R(angle) of the instance's convention: about y with kYawAxes, else about x.
void TurnRows(uint32_t inst, int32_t angle, float (&m)[12]) {
  const SinCos t = TurnBack(angle);
  if (Flags(inst + kInstanceFlags) & kYawAxes) {
    const float rows[12] = {t.c, 0, t.s, 0, 0, 1, 0, 0, -t.s, 0, t.c, 0};
    std::copy(rows, rows + 12, m);
  } else {
    const float rows[12] = {1, 0, 0, 0, 0, t.c, -t.s, 0, 0, t.s, t.c, 0};
    std::copy(rows, rows + 12, m);
  }
}

// Changes the offset's rotation by `change`, then moves the offset so that
// the root's world position stays where it was.
template <typename Change>
void TurnAboutRoot(X86Context& ctx, uint32_t inst, Change change) {
  const Root r = RootOf(inst);
  RecomputeUnlessFresh(ctx, inst, r);
  const Vec3 old = Stored(WorldPosition(ctx, r.scene));
  change();
  Recompute(ctx, inst, true);
  const Vec3 now = WorldPosition(ctx, r.scene);
  AddToOffset(ctx, inst, Stored(Vec3{old.x - now.x, old.y - now.y, old.z - now.z}));
  ClearRecomputed(r);
  Recompute(ctx, inst, false);
}

}  // namespace

GUEST_FUNCTION(0006EA00) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const bool keep_pose = guest::Arg(ctx, 1) != 0;
  const Root r = RootOf(inst);
  const uint32_t owner = guest::Read32(r.node + kModelNodeOwner);
  const uint32_t world = r.scene + scene::kWorld;
  if (!keep_pose) {
    guest::Call(ctx, sub_0006E200, {r.node}, {.eax = owner + kInstancePose, .ecx = r.scene});
  }
  if (Flags(r.node) & kNodeRoot) {
    guest::Call(ctx, sub_00032870, {owner + kInstanceOffset, owner + kInstancePose, world});
  }
  const uint32_t parent = guest::Read32(r.scene + scene::kParent);
  const uint32_t p =
      parent != 0 ? parent + scene::kWorld : guest::Read32(inst + kInstanceParentMatrix);
  if (p != 0) guest::Call(ctx, sub_00032870, {p, world, world});
  guest::Write32(r.node + kModelNodeFlags, Flags(r.node) | kNodeRecomputed);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006EA90) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const int32_t angle = static_cast<int32_t>(guest::Arg(ctx, 1));
  TurnAboutRoot(ctx, inst, [&] {
    float m[12];
    TurnRows(inst, angle, m);
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t col = 0; col < 3; ++col) {
        guest::WriteF32(inst + kInstanceOffset + 16 * row + 4 * col, m[4 * row + col]);
      }
    }
  });
  guest::Return(ctx);
}

GUEST_FUNCTION(0006EC50) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const int32_t angle = static_cast<int32_t>(guest::Arg(ctx, 1));
  TurnAboutRoot(ctx, inst, [&] {
    float m[12];
    TurnRows(inst, angle, m);
    ctx.esp -= kMatrixBytes;
    const uint32_t r = ctx.esp;
    StoreMatrix34(r, m);
    guest::Call(ctx, sub_00032870, {inst + kInstanceOffset, r, inst + kInstanceOffset});
    ctx.esp += kMatrixBytes;
  });
  guest::Return(ctx);
}

// The routine ends by running the root recompute in place with its own
// second argument word set to 0, which its caller sees.
GUEST_FUNCTION(0006EE60) {
  const uint32_t inst = guest::Arg(ctx, 0);
  AddToOffset(ctx, inst, LoadVec3(ctx, guest::Arg(ctx, 1)));
  ClearRecomputed(RootOf(inst));
  guest::Write32(ctx.esp + 8, 0);
  Recompute(ctx, inst, false);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F120) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const Root r = RootOf(inst);
  RecomputeUnlessFresh(ctx, inst, r);
  const Vec3 p = LoadVec3(ctx, guest::Arg(ctx, 1));
  const Vec3 now = WorldPosition(ctx, r.scene);
  AddToOffset(ctx, inst, Stored(Vec3{p.x - now.x, p.y - now.y, p.z - now.z}));
  ClearRecomputed(r);
  Recompute(ctx, inst, false);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006EF00) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const Root r = RootOf(inst);
  RecomputeUnlessFresh(ctx, inst, r);
  const uint32_t w = r.scene + scene::kWorld;
  ctx.eax = guest::Call(ctx, sub_00079AB0, {guest::Read32(w + 40), guest::Read32(w + 8)});
  guest::Return(ctx);
}

GUEST_FUNCTION(0006EF30) {
  const uint32_t inst = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  const Root r = RootOf(inst);
  RecomputeUnlessFresh(ctx, inst, r);
  const uint32_t w = r.scene + scene::kWorld;
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(out + 4 * i, guest::Read32(w + 12 + 16 * i));
  ctx.eax = out;
  guest::Return(ctx);
}
