// Node view tests: whether a model node lies behind the camera plane or in a
// sector of headings around the camera heading, answered in the instance's
// flag word or by hiding the node. They read the view the scene object's
// update publishes each frame.
#include <optional>

#include "game/actors/scene_object.h"
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/wrapping.h"

using namespace game::actors;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;
namespace scene = game::scene;

namespace {

constexpr uint32_t kBehind = 0x2;  // instance flag

enum class Answer { kInstanceFlag, kNodeHidden };

void Refresh(X86Context& ctx, uint32_t sn) {
  const uint32_t flags = guest::Read32(sn + scene::kFlags);
  if ((flags & scene::kDirty) != 0 && (flags & scene::kManagedOutside) == 0) {
    guest::Call(ctx, sub_00018CA0, {sn});
  }
}

bool InFront(X86Context& ctx, uint32_t sn) {
  return NodeViewZ(ctx, sn) < Fld(ctx, kImageZero);
}

// Whether the direction from the scene's centre to the node lies within
// `limit` of the camera heading; nothing when the node is at the origin.
std::optional<bool> InSector(X86Context& ctx, uint32_t sn, int32_t limit) {
  const std::optional<int32_t> angle = AngleFromCentre(ctx, sn);
  if (!angle) return std::nullopt;
  const int16_t diff =
      static_cast<int16_t>(*angle - static_cast<int32_t>(guest::Read32(kObjectViewHeading)));
  return (diff < 0 ? -diff : diff) < limit;
}

void Record(X86Context& ctx, Answer answer, uint32_t instance, uint32_t sn, bool yes) {
  if (answer == Answer::kInstanceFlag) {
    const uint32_t flags = guest::Read32(instance);
    guest::Write32(instance, yes ? flags | kBehind : flags & ~kBehind);
  } else {
    guest::Call(ctx, yes ? sub_00017F20 : sub_00017FC0, {sn, scene::kHidden});
  }
}

uint32_t BehindTest(X86Context& ctx, Answer answer, std::optional<int32_t> limit) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const int32_t index = static_cast<int32_t>(guest::Arg(ctx, 1));
  if (index < 0) return 0;
  const uint32_t sn = SceneOf(ModelNodeAt(instance, index));
  bool yes = !InFront(ctx, sn);
  if (!yes && limit) {
    const std::optional<bool> inside = InSector(ctx, sn, *limit);
    if (!inside) return 0;
    yes = *inside;
  }
  Record(ctx, answer, instance, sn, yes);
  return yes ? 1 : 0;
}

uint32_t AngleTest(X86Context& ctx) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const int32_t index = static_cast<int32_t>(guest::Arg(ctx, 1));
  if (index < 0) return 0;
  const uint32_t sn = SceneOf(ModelNodeAt(instance, index));
  if (sn != 0) Refresh(ctx, sn);
  const int32_t angle = static_cast<int32_t>(guest::Arg(ctx, 2));
  const int32_t limit = static_cast<int32_t>(guest::Arg(ctx, 3));
  // Any angle may be asked for: the difference wraps, as the guest's does.
  const int16_t diff = static_cast<int16_t>(guest::WrapAdd(
      guest::WrapSub(angle, static_cast<int32_t>(guest::Read32(kObjectViewHeading))), 0x4000));
  const bool inside = (diff < 0 ? -diff : diff) < limit;
  Record(ctx, Answer::kNodeHidden, instance, sn, inside);
  return inside ? 1 : 0;
}

}  // namespace

std::optional<int32_t> game::actors::AngleFromCentre(X86Context& ctx, uint32_t sn) {
  const Real zero = Fld(ctx, kImageZero);
  const Real x = Fld(ctx, sn + 80), y = Fld(ctx, sn + 96), z = Fld(ctx, sn + 112);
  if (x == zero && y == zero && z == zero) return std::nullopt;
  const uint32_t centre = SceneCentreMatrix();
  Locals d(ctx, 16);
  maths::StoreVec3(d.at(), {x - Fld(ctx, centre + 12), y, z - Fld(ctx, centre + 44)});
  guest::Call(ctx, sub_0003C400, {d.at(), d.at()});
  return 0x4000 - static_cast<int32_t>(guest::Call(ctx, sub_00079C50, {d.at()}));
}

Real game::actors::NodeViewZ(X86Context& ctx, uint32_t sn) {
  if (sn != 0) Refresh(ctx, sn);
  Locals m(ctx, 48);
  guest::Call(ctx, sub_00032870, {guest::Read32(kObjectView) + 84, sn + scene::kWorld, m.at()});
  return Fld(ctx, m.at(44));
}

// (instance, node) -> 1 behind the camera plane: instance flag 0x2.
GUEST_FUNCTION(0006A6F0) {
  ctx.eax = BehindTest(ctx, Answer::kInstanceFlag, std::nullopt);
  guest::Return(ctx);
}

// (instance, node) -> 1 behind the camera plane: the node hidden.
GUEST_FUNCTION(0006A7A0) {
  ctx.eax = BehindTest(ctx, Answer::kNodeHidden, std::nullopt);
  guest::Return(ctx);
}

// (instance, node, limit) -> 1 behind, or in front inside the sector: flag 0x2.
GUEST_FUNCTION(0006A860) {
  ctx.eax = BehindTest(ctx, Answer::kInstanceFlag, static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// (instance, node, limit) -> as above: the node hidden.
GUEST_FUNCTION(0006AA20) {
  ctx.eax = BehindTest(ctx, Answer::kNodeHidden, static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// (instance, node, angle, limit) -> 1 when the angle lies inside the sector:
// the node hidden.
GUEST_FUNCTION(0006AC00) {
  ctx.eax = AngleTest(ctx);
  guest::Return(ctx);
}
