// The pose family: instance flags, pose refreshes, value restarts and the
// root position of the group's models, and the addresses of their node
// matrices and scene nodes. The item commands are in pose_items.cpp.
#include "game/floatcmds/pose_family.h"
#include "game/actors/scene_object.h"
#include "game/floatcmds/group_models.h"
#include "game/model/model_instance.h"
#include "game/scene/model_refresh.h"
#include "game/scene/part_lookup.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kUnsignedBias = 0x13FD28;  // 2^32: the unsigned-conversion bias

constexpr uint32_t kActorInstance = 264, kActorPartMap = 268;

// W = 0 rebuilds the tree's world matrices, 1 the root's, 2 carries a root
// move over to the tree; any other W does nothing.
void Refresh(X86Context& ctx, uint32_t instance, uint32_t w) {
  switch (w) {
    case 0:
      guest::Call(ctx, sub_0006E900, {instance});
      break;
    case 1:
      guest::Call(ctx, sub_0006EA00, {instance, 0});
      break;
    case 2:
      guest::Call(ctx, sub_0006F080, {instance});
      break;
  }
}

// The guest's unsigned-to-float conversion: signed, plus the bias when the
// sign bit was set.
float UnsignedToFloat(X86Context& ctx, uint32_t v) {
  x87::Real f(ctx, static_cast<int32_t>(v));
  if (static_cast<int32_t>(v) < 0) f = f + x87::Real(ctx, guest::ReadF32(kUnsignedBias));
  return f.f32();
}

uint32_t SceneNodeOf(uint32_t instance, uint32_t j) {
  return guest::Read32(NodeOf(instance, j) + model::kModelNodeScene);
}

// An actor operand of 0 means the group's default actor.
uint32_t ActorOr(uint32_t env, uint32_t actor) {
  return actor != 0 ? actor : guest::Read32(env + group::kActor);
}

uint32_t Body(Command& c, uint32_t body) {
  if (IsPoseItemBody(body)) return PoseItemCommand(c, body);
  X86Context& ctx = c.ctx;
  OperandList o(c);
  switch (body) {
    case 0x95994:
    case 0x95A06:
    case 0x95AE7:
    case 0x95F2D:
    case 0x96003:
    case 0x96B45: {
      if (!o.Single()) return BadOperand(kPoseFamily, c);
      const uint32_t x = Load(o[0]), w = o.Inline(0), w2 = o.Inline(1);
      const int32_t n = static_cast<int32_t>(x);
      switch (body) {
        case 0x95994:
          ForMembers(c.env, n, [&](uint32_t m) {
            const uint32_t b = Attached(m);
            guest::Write32(b, (guest::Read32(b) | w) & ~w2);
          });
          return o.end() + 8;
        case 0x95A06:
          ForMembers(c.env, n, [&](uint32_t m) { Refresh(ctx, Attached(m), w); });
          return o.end() + 4;
        case 0x96003:
          if (Usable(x)) Refresh(ctx, x, w);
          return o.end() + 4;
        case 0x95AE7: {
          const float f = UnsignedToFloat(ctx, w);
          ForMembers(c.env, n, [&](uint32_t m) {
            guest::Call(ctx, sub_0006D650, {Attached(m), guest::F(f)});
          });
          return o.end() + 4;
        }
        case 0x95F2D:
          ForMembers(c.env, n, [&](uint32_t m) { guest::Call(ctx, sub_0009EEC0, {Attached(m)}); });
          return o.end() + 4;
        default:  // 0x96B45: the step of a node's value
          ForMembers(c.env, n, [&](uint32_t m) {
            const uint32_t s = SceneNodeOf(Attached(m), w);
            if (s == 0) return;
            const uint32_t value = guest::Read32(s + scene::kValueNode);
            if (value != 0) guest::Write32(value + 16, w2);
          });
          return o.end() + 8;
      }
    }
    case 0x95F8D:
    case 0x95FC8:
    case 0x9608D: {
      if (!o.Pair()) return BadOperand(kPoseFamily, c);
      if (body == 0x9608D) {
        const uint32_t instance = Load(o[1]);
        if (Usable(instance)) Store(o[0], SceneNodeOf(instance, o.Inline(0)) + scene::kWorld);
        return o.end() + 4;
      }
      const uint32_t instance = Load(o[0]);
      if (!Usable(instance) || !Usable(o[1])) return o.end();
      guest::Call(ctx, body == 0x95F8D ? sub_0006F120 : sub_0006EF30, {instance, o[1]});
      return o.end();
    }
    case 0x960D7:
    case 0x96172:
    case 0x961DC: {
      if (!o.Pair() || !o.Next()) return BadOperand(kPoseFamily, c);
      if (body == 0x960D7) {
        const uint32_t actor = ActorOr(c.env, Load(o[2]));
        Store(o[0], guest::Call(ctx, sub_0009DA70,
                                {guest::Read32(actor + kActorPartMap), Load(o[1]), o.Inline(0)}));
        return o.end() + 4;
      }
      const uint32_t actor = ActorOr(c.env, Load(o[1]));
      Store(o[0], guest::Call(ctx, body == 0x96172 ? sub_0009DA70 : sub_0009DAB0,
                              {guest::Read32(actor + kActorPartMap),
                               guest::Read32(actor + kActorInstance), Load(o[2])}));
      return o.end();
    }
  }
  return NoCommand(kPoseFamily, c);
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00095970) {
  game::script::RunFamily(ctx, game::floatcmds::kPoseFamily, game::floatcmds::Body);
}
