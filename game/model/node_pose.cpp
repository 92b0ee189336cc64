// A ModelNode's pose as a matrix: from direction, roll, scale and position,
// or from Euler angles when the node gives them or keeps its SceneNode's
// own fields; and the local-transform method of SceneNodes attached to
// ModelNodes, which puts the root's placement, the bind matrix and the
// parent's world matrix around it.
#include "game/angles/angle_vectors.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/model/pose_angles.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::model;
using namespace maths;
namespace scene = game::scene;

namespace {

// Turns a ModelNode's pose into a matrix and composes it into the world matrix of the SceneNode
// attached to it. 0006E2B0 drives this: it brings a pending parent up to date, has 0006E200 build
// the local pose, then multiplies the instance offset (root only), the bind matrix and the
// parent's matrix in from the left. 0006E200 copies the pose into the SceneNode unless the node is
// held, and builds from angles or, through 0006DFF0, from the direction. Matrices are three rows
// of four floats with the translation in the fourth column, and sub_00032870 takes left factor,
// right factor and output in that order.
constexpr uint32_t kMatrixBytes = 48;

// Words count along the rows, so word 6 is row 1, column 2, at byte 24.
void StoreAt(uint32_t m, int word, Real v) {
  Fstp(m + 4 * static_cast<uint32_t>(word), v);
}
Real LoadAt(const X86Context& ctx, uint32_t m, int word) {
  return Fld(ctx, m + 4 * static_cast<uint32_t>(word));
}

// Rotation that takes the x axis onto (x, y, z), the roll about that axis
// first, columns scaled, translation last.
void BuildFromDirection(X86Context& ctx, uint32_t direction, uint32_t out, uint32_t scale,
                        uint32_t translation) {
  const Real k1 = Fld(ctx, kUnit), zero = Fld(ctx, kZero);
  const Vec3 v = LoadVec3(ctx, direction);
  const Real roll = Fld(ctx, direction + 12);
  // The direction may have any length except zero, since it is divided by that length here.
  const Real q = k1 / Sqrt(Dot(v, v));
  const Real nx = (v.x * q).Stored(), ny = (v.y * q).Stored(), nz = (v.z * q).Stored();
  StoreAt(out, 0, nx);
  StoreAt(out, 4, ny);
  StoreAt(out, 8, nz);
  const Real d = ny * ny + nz * nz;
  // d is the squared distance of the unit direction from the x axis. At zero the direction lies
  // along that axis and k below would divide by zero, so only the roll is written, into rows and
  // columns 1 and 2.
  if (d == zero) {
    const SinCos t = TurnBack(crt::TruncateToSigned(ctx, (roll * Fld(ctx, kRollToAngle)).value()));
    guest::WriteF32(out + 4, 0.0f);
    guest::WriteF32(out + 8, 0.0f);
    guest::WriteF32(out + 20, t.c);
    guest::WriteF32(out + 24, -t.s);
    guest::WriteF32(out + 36, t.s);
    guest::WriteF32(out + 40, t.c);
  } else {
    // Direction (0, 1, 0) gives nx = 0, d = 1 and k = 1, so the columns become (0, 1, 0), (-1, 0,
    // 0) and (0, 0, 1): a quarter turn about z.
    const Real k = (k1 - nx) / d;
    StoreAt(out, 1, -ny);
    StoreAt(out, 2, -nz);
    StoreAt(out, 5, nx + k * nz * nz);
    StoreAt(out, 6, -(k * ny * nz));
    StoreAt(out, 9, -(k * nz * ny));
    StoreAt(out, 10, nx + k * ny * ny);
    if (!(roll == zero)) {
      const SinCos t =
          TurnBack(crt::TruncateToSigned(ctx, (roll * Fld(ctx, kRollToAngle)).value()));
      // The roll matrix's translation words play no part: the translation
      // below overwrites the result's.
      ctx.esp -= kMatrixBytes;
      const uint32_t r = ctx.esp;
      const float rows[12] = {1, 0, 0, 0, 0, t.c, -t.s, 0, 0, t.s, t.c, 0};
      StoreMatrix34(r, rows);
      // As the right factor, the roll acts before the turn onto the direction.
      guest::Call(ctx, sub_00032870, {out, r, out});
      ctx.esp += kMatrixBytes;
    }
  }
  if (scale != 0) {
    const Vec3 s = LoadVec3(ctx, scale);
    const Real factors[3] = {s.x, s.y, s.z};
    for (int col = 0; col < 3; ++col) {
      for (int row = 0; row < 3; ++row) {
        // Scaling whole columns applies the scale along the node's own axes, before the rotation.
        StoreAt(out, 4 * row + col, LoadAt(ctx, out, 4 * row + col) * factors[col]);
      }
    }
  }
  for (uint32_t row = 0; row < 3; ++row) {
    guest::Write32(out + 16 * row + 12, guest::Read32(translation + 4 * row));
  }
}

void CopyWords(uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) guest::Write32(dst + 4 * i, guest::Read32(src + 4 * i));
}

void PoseToScene(X86Context& ctx, uint32_t out, uint32_t s, uint32_t node) {
  const uint32_t flags = guest::Read32(node + kModelNodeFlags);
  // A held node keeps the rotation, scale and translation its SceneNode already has; any other
  // node overwrites them with its own pose.
  if ((flags & kNodeHold) == 0) {
    if ((flags & kNodeEuler) == 0) {
      // Angles are refreshed from the direction first, so the rotation copied to the SceneNode
      // agrees with the direction used for the matrix.
      guest::Call(ctx, sub_00079D10, {node + kModelNodeAngles, node + kModelNodeDirection});
    }
    CopyWords(s + scene::kRotation, node + kModelNodeAngles, 3);
    CopyWords(s + scene::kScale, node + kModelNodeScale, 3);
    CopyWords(s + scene::kTranslation, node + kModelNodePosition, 3);
  }
  const uint32_t parent = guest::Read32(s + scene::kParent);
  const uint32_t parent_scale = parent != 0 ? guest::Read32(parent + scene::kWorldScale) : 0;
  // A held node must take this path even without kNodeEuler, because its rotation exists as angles
  // in the SceneNode, while the other path reads the ModelNode's direction.
  if (flags & (kNodeHold | kNodeEuler)) {
    guest::Call(
        ctx, sub_0001BB90,
        {out, s + scene::kScale, s + scene::kRotation, s + scene::kTranslation, parent_scale});
  } else {
    guest::Call(ctx, sub_0006DFF0, {s + scene::kTranslation, parent_scale},
                {.ecx = node + kModelNodeDirection, .esi = out, .edi = s + scene::kScale});
  }
}

// The node's world-scale record follows its parent's, or goes.
void FollowParentScale(X86Context& ctx, uint32_t s, uint32_t parent) {
  const uint32_t parent_scale = parent != 0 ? guest::Read32(parent + scene::kWorldScale) : 0;
  const scene::Node n{s};
  if ((n.flags() & scene::kNotDirtiedWithParent) || parent_scale == 0) {
    if (n.world_scale() != 0) guest::Call(ctx, sub_0001C200, {n.world_scale()});
    // Cleared after the release so that the same record is not released again on the next pass.
    n.world_scale() = 0;
    return;
  }
  // An existing record is reused; one is taken from the pool only when the node has none.
  if (n.world_scale() == 0) n.world_scale() = guest::Call(ctx, sub_0001C1F0);
  // An exhausted pool leaves the node without a record.
  if (n.world_scale() != 0) CopyWords(n.world_scale(), parent_scale, 3);
}

}  // namespace

// ecx direction record, esi out, edi scale or 0; stack: translation.
GUEST_FUNCTION(0006DFF0) {
  BuildFromDirection(ctx, ctx.ecx, ctx.esi, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// eax out, ecx SceneNode; stack: ModelNode.
GUEST_FUNCTION(0006E200) {
  PoseToScene(ctx, ctx.eax, ctx.ecx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0006E2B0) {
  const uint32_t s = guest::Arg(ctx, 0);
  const uint32_t parent = guest::Read32(s + scene::kParent);
  // The parent's scale and world matrix are used below, so they have to be current first.
  if (parent != 0 && scene::Pending(parent)) guest::Call(ctx, sub_00018CA0, {parent});
  // Attaching replaces the transform slot of the whole SceneNode class, so nodes that were not
  // attached arrive here too and go to sub_00018D30.
  if ((guest::Read32(s + scene::kFlags) & kSceneAttached) == 0) {
    guest::Call(ctx, sub_00018D30, {s});
    guest::Return(ctx);
    return;
  }
  // While attached, the template word holds the address of the ModelNode; the real template is
  // saved in that node.
  const uint32_t node = guest::Read32(s + scene::kTemplate);
  const uint32_t inst = guest::Read32(node + kModelNodeOwner);
  const uint32_t world = s + scene::kWorld;
  FollowParentScale(ctx, s, parent);
  const uint32_t old_flags = guest::Read32(node + kModelNodeFlags);
  guest::Write32(node + kModelNodeFlags, old_flags & ~kNodeRootFresh);
  if (old_flags & kNodeRoot) {
    // The root's pose goes to the instance instead of straight to world, because the motion
    // restart later folds this matrix into the offset.
    guest::Call(ctx, sub_0006E200, {node}, {.eax = inst + kInstancePose, .ecx = s});
    guest::Call(ctx, sub_00032870, {inst + kInstanceOffset, inst + kInstancePose, world});
  } else {
    guest::Call(ctx, sub_0006E200, {node}, {.eax = world, .ecx = s});
  }
  const uint32_t flags = guest::Read32(node + kModelNodeFlags);
  // The bind matrix applies only if kNodeBind is set and kNodeHold is not.
  if ((flags & (kNodeBind | kNodeHold)) == kNodeBind) {
    guest::Call(ctx, sub_00032870, {node + kModelNodeBind, world, world});
  }
  // A node without a parent uses the matrix whose address the instance holds; if that is 0 as
  // well, world stays as built.
  const uint32_t p =
      parent != 0 ? parent + scene::kWorld : guest::Read32(inst + kInstanceParentMatrix);
  if (p != 0) guest::Call(ctx, sub_00032870, {p, world, world});
  const uint32_t value_node = guest::Read32(s + scene::kValueNode);
  if ((flags & kNodeHold) && value_node != 0) {
    if (const uint32_t x = guest::Read32(value_node + scene::kValueNodeHeld)) {
      // For a held node with such an object, the rotation built above stays and only the
      // translation is replaced: the SceneNode's translation is carried through the world matrix
      // of x and stored in words 3, 7 and 11.
      guest::Call(ctx, sub_00014B80, {x});
      ctx.esp -= 12;
      const uint32_t v = ctx.esp;
      guest::Call(ctx, sub_000336C0, {x + scene::kWorld, s + scene::kTranslation, v});
      for (uint32_t i = 0; i < 3; ++i)
        guest::Write32(world + 12 + 16 * i, guest::Read32(v + 4 * i));
      ctx.esp += 12;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0006DFB0) {
  CopyWords(guest::Arg(ctx, 0), guest::Arg(ctx, 1), 4);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006DFD0) {
  // Takes the output first and passes it last, the order sub_00032870 expects.
  guest::Call(ctx, sub_00032870, {guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
