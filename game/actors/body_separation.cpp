// Body separation: the fighters' bodies never overlap; the deepest overlap
// is shared out in inverse proportion to their weights, along the line
// between them or along each model's own sideways axis.
#include "game/actors/actor_record.h"
#include "game/actors/shape_sets.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"

// Measures how deeply an actor and its linked opponent overlap and moves both models apart in one
// pass. The body shapes are switched first, then sub_0004C880 gives the depth, which is split by
// the two weights and laid along one horizontal axis per fighter. The resulting vectors go to the
// model instances through guest memory. A missing opponent, a lock on either side or no overlap
// ends the work early, but the status and shape writes made before that point stay.
GUEST_DECLARE(0004C880);

using namespace game::actors;
using maths::Fld;
using maths::Real;
using maths::Vec3;
namespace n = game::model::collision;

namespace {

constexpr uint32_t kZero = 0x13FC68, kUnit = 0x13FD18, kMirror = 0x140AA8;
constexpr uint32_t kExtraShapes = 6, kSpareShape = 5;
// The world matrix of a SceneNode: m[2] and m[10] give the sideways axis.
constexpr uint32_t kSceneM2 = 76, kSceneM10 = 108;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
// Either of 0x10000 and 0x20000 is enough, unless 0x8000000 is set as well.
bool ExtraBody(uint32_t x) {
  const uint32_t move = R(x + kActorMoveFlags);
  return (move & 0x30000) != 0 && (move & 0x8000000) == 0;
}

void Separate(X86Context& ctx, uint32_t a) {
  const uint32_t b = R(a + kActorOpponent);
  if (b == 0) return;
  // Cleared on both records before the lock test, so a locked pair loses the bit too.
  for (const uint32_t x : {a, b})
    guest::Write32(x + kActorStatus, R(x + kActorStatus) & ~0x800000u);
  if (((R(a + kActorLocks) | R(b + kActorLocks)) & 0x200002) != 0) return;

  // One fighter's flags decide for both body sets.
  const bool extra = ExtraBody(a) || ExtraBody(b);
  for (const uint32_t x : {a, b}) {
    const uint32_t set = R(x + kActorBodyShapes);
    const uint32_t count = R(set + kSetCount);
    if (extra && count > kExtraShapes) {
      // In a set of 8 shapes this turns on 6 and 7; a set of 6 or fewer is left as it is.
      for (uint32_t k = kExtraShapes; k < count; ++k) {
        guest::Write32(ShapeAt(set, k), R(ShapeAt(set, k)) & ~kOff);
      }
    } else if (!extra && count > kSpareShape) {
      guest::Write32(ShapeAt(set, kSpareShape), R(ShapeAt(set, kSpareShape)) | kOff);
    }
  }

  const bool fixed_a = (R(a + kActorStatus) & 0x8000) != 0;
  const bool fixed_b = (R(b + kActorStatus) & 0x8000) != 0;
  Real wa(ctx, 0.0), wb(ctx, 0.0);
  // Each side moves by the other's weight, so a fixed actor against a free one gets weights 1 and
  // 0: it stays put and the other takes the full depth. Two fixed actors get 1 and 1, half each.
  if (fixed_a) {
    wa = Real(ctx, 1.0);
    wb = Real(ctx, fixed_b ? 1.0 : 0.0);
  } else if (fixed_b) {
    wb = Real(ctx, 1.0);
  } else {
    wa = Real(ctx, static_cast<int32_t>(R(a + kActorWeight)));
    wb = Real(ctx, static_cast<int32_t>(R(b + kActorWeight)));
  }
  const Real sum = wa + wb;

  guest::Call(ctx, sub_0004C880, {a, guest::F(0.0f)});
  // The depth comes back on the x87 stack and has to be popped even when it is then rejected.
  const Real depth(ctx, x87::Pop(ctx));
  if (!(depth > Fld(ctx, kZero))) return;
  // Two weightless sides share nothing out.
  if (sum == Real(ctx, 0.0)) return;
  const Real reciprocal = Fld(ctx, kUnit) / sum;

  // Three 16-byte vectors in guest memory, because the guest routines take addresses.
  game::render_device::Locals locals(ctx, 48);
  const uint32_t move_a = locals.at(0), move_b = locals.at(16), diff = locals.at(32);
  const Vec3 pa = maths::LoadVec3(ctx, a + kActorPosition),
             pb = maths::LoadVec3(ctx, b + kActorPosition);
  Vec3 d = {pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};
  const Real zero(ctx, 0.0);
  // Without a horizontal difference the line between the bodies has no direction, so the sideways
  // axes are used instead.
  const bool along = ((R(a + kActorMoveFlags) | R(b + kActorMoveFlags)) & 0x80000) != 0 &&
                     (!(d.x == zero) || !(d.z == zero));
  Vec3 axis_a = {zero, zero, zero}, axis_b = axis_a;
  // The weights are crossed: depth 8 with weights 100 and 300 moves a by 6 and b by 2.
  Real share_a = depth * wb * reciprocal, share_b = depth * wa * reciprocal;
  if (along) {
    // Dropping the height keeps the push horizontal.
    d.y = zero;
    maths::StoreVec3(diff, d);
    guest::Call(ctx, sub_0003C400, {diff, diff});
    // The difference runs from b to a, so a moves along it and b along its negative.
    axis_a = maths::LoadVec3(ctx, diff);
    axis_b = {-axis_a.x, -axis_a.y, -axis_a.z};
  } else {
    const auto sideways = [&](uint32_t x) {
      const uint32_t model = R(x + kActorInstance);
      const uint32_t scene =
          R(R(model + game::model::kInstanceNodes) + game::model::kModelNodeScene);
      // (m10, 0, -m2) is at right angles to (m2, 0, m10) in the ground plane, since the products
      // cancel.
      return Vec3{Fld(ctx, scene + kSceneM10), zero, -Fld(ctx, scene + kSceneM2)};
    };
    axis_a = sideways(a);
    axis_b = sideways(b);
    // Each fighter's own status bit scales its own share, and only on the sideways path; the line
    // between the bodies needs no such factor.
    if ((R(a + kActorStatus) & 0x400000) != 0) {
      share_a = depth * (wb * Fld(ctx, kMirror)) * reciprocal;
    }
    if ((R(b + kActorStatus) & 0x400000) != 0) {
      share_b = depth * (wa * Fld(ctx, kMirror)) * reciprocal;
    }
  }
  maths::StoreVec3(move_a, {axis_a.x * share_a, axis_a.y * share_a, axis_a.z * share_a});
  maths::StoreVec3(move_b, {axis_b.x * share_b, axis_b.y * share_b, axis_b.z * share_b});
  // Both vectors are complete before either model is moved, so the first move cannot affect the
  // second.
  guest::Call(ctx, sub_0006EE60, {R(a + kActorInstance), move_a});
  guest::Call(ctx, sub_0006EE60, {R(b + kActorInstance), move_b});
  guest::Call(ctx, sub_0006F080, {R(a + kActorInstance)});
  guest::Call(ctx, sub_0006F080, {R(b + kActorInstance)});
}

}  // namespace

// (actor): pushes the actor and its opponent apart.
GUEST_FUNCTION(0004D7B0) {
  Separate(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
