// Transform constants of a mesh: the object matrix for rigid meshes, with the
// bound node's matrix beside it, or up to ten bone matrices for skinned
// meshes, each followed on request by its normal matrix. The two upload pairs
// {node, state} are the loaders' only memory of what is loaded.
#include "game/materials/materials.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/meshes/mesh.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

using namespace game::meshes;
using game::render_device::Locals;

namespace {

constexpr uint32_t kMatrixBytes = 48;
constexpr uint32_t kSkinnedState = 2;
constexpr uint8_t kNormalsRequest = 0x80;

struct Pair {
  uint32_t at;
  uint32_t node() const { return guest::Read32(at); }
  uint32_t state() const { return guest::Read32(at + 4); }
  void Set(uint32_t node, uint32_t state) const {
    guest::Write32(at, node);
    guest::Write32(at + 4, state);
  }
};
constexpr Pair kUpload0{kPair0}, kUpload1{kPair1};

uint32_t CurrentNode(X86Context& ctx) {
  return guest::Call(ctx, sub_00017130);
}

// Normals are wanted for a node that asks for them, or for materials that
// generate texture coordinates from normals (kinds 1 and 2).
bool NormalsRequested(X86Context& ctx, uint32_t node) {
  bool request = node != 0 && (guest::Read8(node + game::scene::kFlags) & kNormalsRequest) != 0;
  request |= guest::Call(ctx, sub_00023F40, {0, 1}) != 0;
  request |= guest::Call(ctx, sub_00023F40, {0, 2}) != 0;
  return request;
}

// The normal matrix of m into slots r..r+2; a singular m stands for its own.
void LoadNormals(X86Context& ctx, uint32_t m, uint32_t r) {
  Locals normal(ctx, kMatrixBytes);
  if (guest::Call(ctx, sub_0001B990, {m, normal.at()}) == 0) {
    guest::Call(ctx, sub_00032810, {m, normal.at()});
  }
  guest::Call(ctx, sub_000356B0, {normal.at(), r});
}

void Refresh(X86Context& ctx, uint32_t node) {
  if (game::scene::Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
}

// out = world x reference of a bone's node; a node without a reference
// matrix uses its world matrix alone.
void BoneMatrix(X86Context& ctx, uint32_t node, uint32_t out) {
  const uint32_t reference = guest::Read32(node + game::scene::kFrameMatrix);
  if (reference == 0) {
    guest::Call(ctx, sub_00032810, {node + game::scene::kWorld, out});
  } else {
    guest::Call(ctx, sub_00032870, {node + game::scene::kWorld, reference, out});
  }
}

void LoadRigid(X86Context& ctx, uint32_t object) {
  const uint32_t current = CurrentNode(ctx);
  if (current == kUpload0.node() && kUpload0.state() == 1) return;
  guest::Call(ctx, sub_00035360, {object, 0});
  if (NormalsRequested(ctx, current)) LoadNormals(ctx, object, 0);
}

void LoadBound(X86Context& ctx, uint32_t mesh, uint32_t base, uint32_t object) {
  const uint32_t current = CurrentNode(ctx);
  const uint32_t bound = guest::Read32(mesh + kKindData);
  bool object_normals = current != kUpload0.node() && kUpload0.state() != 1;
  const bool node_changed = bound != kUpload1.node() && kUpload1.state() != 1;
  if (!object_normals && !node_changed) return;
  object_normals |= NormalsRequested(ctx, current);
  guest::Call(ctx, sub_00035360, {object, 0});
  if (object_normals) LoadNormals(ctx, object, 0);
  Refresh(ctx, bound);
  Locals m(ctx, kMatrixBytes);
  guest::Call(ctx, sub_00032870, {base, bound + game::scene::kWorld, m.at()});
  guest::Call(ctx, sub_00035360, {m.at(), 3});
  if (object_normals) LoadNormals(ctx, m.at(), 3);
}

// The bone's matrix into b: one weight at or above one takes its node's
// matrix (the identity without a node); otherwise the weighted sum of the
// weights' node matrices, where a weight without a node adds nothing.
void BlendBone(X86Context& ctx, uint32_t first_weight, uint32_t parent, uint32_t b) {
  const x87::Real one(ctx, guest::ReadF32(kOne));
  Locals t(ctx, kMatrixBytes);
  if (first_weight != 0 && x87::Real(ctx, guest::ReadF32(first_weight + kWeightValue)) >= one) {
    const uint32_t node = guest::Read32(first_weight + kWeightNode);
    if (node == 0) {
      guest::Call(ctx, sub_000327E0, {b});
      return;
    }
    Refresh(ctx, node);
    if (parent == 0) {
      guest::Call(ctx, sub_00032810, {node + game::scene::kWorld, b});
      return;
    }
    BoneMatrix(ctx, node, t.at());
    guest::Call(ctx, sub_00032870, {t.at(), parent, b});
    return;
  }
  guest::Fill(b, 0, kMatrixBytes);
  for (uint32_t w = first_weight; w != 0; w = guest::Read32(w + kWeightNext)) {
    const uint32_t node = guest::Read32(w + kWeightNode);
    if (node == 0) continue;
    Refresh(ctx, node);
    BoneMatrix(ctx, node, t.at());
    guest::Call(ctx, sub_0001BE00, {guest::Read32(w + kWeightValue), t.at(), b, b});
  }
  if (parent != 0) guest::Call(ctx, sub_00032870, {b, parent, b});
}

void LoadSkinned(X86Context& ctx, uint32_t mesh, uint32_t base) {
  kUpload0.Set(0, kSkinnedState);
  kUpload1.Set(0, kSkinnedState);
  const uint32_t current = CurrentNode(ctx);
  const bool normals = NormalsRequested(ctx, current);
  Locals local(ctx, 3 * kMatrixBytes);
  const uint32_t relative = local.at(0), bone = local.at(kMatrixBytes),
                 loaded = local.at(2 * kMatrixBytes);
  const uint32_t parent = current != 0 ? guest::Call(ctx, sub_00014870, {current, relative}) : 0;
  uint32_t k = 0;
  for (uint32_t link = guest::Read32(mesh + kKindData); link != 0 && k < kMaxBones;
       link = guest::Read32(link + kLinkNext), ++k) {
    const uint32_t r = guest::Call(ctx, sub_000266F0, {k});
    BlendBone(ctx, guest::Read32(link + kLinkWeights), parent, bone);
    guest::Call(ctx, sub_00032870, {base, bone, loaded});
    guest::Call(ctx, sub_00035360, {loaded, r});
    if (normals) LoadNormals(ctx, loaded, r);
  }
}

}  // namespace

// (node, state)
GUEST_FUNCTION(0001CD00) {
  const uint32_t node = guest::Arg(ctx, 0), state = guest::Arg(ctx, 1);
  kUpload0.Set(node, state);
  kUpload1.Set(node, state);
  guest::Return(ctx);
}

// edi = object matrix; (mesh, base matrix, draw flags).
GUEST_FUNCTION(0001CD20) {
  LoadRigid(ctx, ctx.edi);
  guest::Return(ctx);
}

// edi = object matrix; (mesh, base matrix, draw flags).
GUEST_FUNCTION(0001D290) {
  LoadBound(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), ctx.edi);
  guest::Return(ctx);
}

// Slot 6 (mesh, base matrix, object matrix, draw flags).
GUEST_FUNCTION(0001D660) {
  const uint32_t mesh = guest::Arg(ctx, 0), base_matrix = guest::Arg(ctx, 1);
  const uint32_t object = guest::Arg(ctx, 2), flags = guest::Arg(ctx, 3);
  switch (KindOf(mesh)) {
    case kUntransformed:
      break;
    case kSkinned:
      LoadSkinned(ctx, mesh, base_matrix);
      break;
    case kRigid:
      if (guest::Read32(mesh + kKindData) != 0) {
        guest::Call(ctx, sub_0001D290, {mesh, base_matrix, flags}, {.edi = object});
        break;
      }
      [[fallthrough]];
    default:
      guest::Call(ctx, sub_0001CD20, {mesh, base_matrix, flags}, {.edi = object});
      break;
  }
  guest::Return(ctx);
}
