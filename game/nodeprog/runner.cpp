// The node-program runner the script machine calls once per frame for an
// instance, the per-state driver it calls for each running state, the
// fixed-pose set-up and the transform refresh.
//
// The runner keeps four random jitter vectors per caller group; the stages of
// the secondary step read the one a state's jitterIndex names. The instance's
// shapes take part in collision tests only while the runner runs.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/secondary_step.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ABC30);  // (state, matrix): lastPosition
GUEST_DECLARE(000B2110);
GUEST_DECLARE(000AEA00);  // (instance, states, nodes, index): the program run
GUEST_DECLARE(000ADD50);  // (instance, states, nodes, index): the secondary step

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;

constexpr uint32_t kRandomScale = 0x140B78;
constexpr uint32_t kSettleThreshold = 0x148EF0;  // double
constexpr uint32_t kSettling = 0x1000;
constexpr uint32_t kReanchor = 0x800;
constexpr uint32_t kNoTransform = 0x800000, kTransformDirty = 0x40;
constexpr uint32_t kSceneFlags = 20;

using model::collision::kSetCount;
using model::collision::kSetShapes;
using model::collision::kShapeSize;
constexpr uint32_t kShapeOffBits = 0x3;

// Bits 0 and 1 of every shape of the instance's two sets.
void SwitchShapes(uint32_t instance, bool off) {
  for (uint32_t slot : {model::kInstanceShapes, model::kInstanceShapes2}) {
    const uint32_t set = guest::Read32(instance + slot);
    if (set == 0) continue;
    const int32_t count = static_cast<int32_t>(guest::Read32(set + kSetCount));
    const uint32_t shapes = guest::Read32(set + kSetShapes);
    for (int32_t i = 0; i < count; ++i) {
      guest::Ref<uint32_t> flags = guest::At<uint32_t>(shapes + kShapeSize * i);
      if (off) {
        flags |= kShapeOffBits;
      } else {
        flags &= ~kShapeOffBits;
      }
    }
  }
}

void RefreshJitter(X86Context& ctx, uint32_t group) {
  const Real zero = Fld(ctx, maths::kZero);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t v = kJitterVectors + 64 * group + 16 * k;
    for (uint32_t c = 0; c < 3; ++c) {
      const Real s = Fld(ctx, kJitterScales + 4 * c);
      Real value = zero;
      if (s > zero) {
        const Real r(ctx, guest::Call(ctx, sub_0001D8D0));
        value = r * s * Fld(ctx, kRandomScale);
      } else if (s < zero) {
        const Real r(ctx, guest::Call(ctx, sub_0001D8D0));
        value = s + (-s) * r * Fld(ctx, kRandomScale);
      } else {
        value = Real(ctx, 0.0);
      }
      Fstp(v + 4 * c, value);
    }
  }
}

// Moves a quarter of the way toward the goal vector (x, y, z).
void EaseToGoal(const X86Context& ctx, uint32_t at) {
  const Vec3 g = maths::LoadVec3(ctx, kGoalVector), o = maths::LoadVec3(ctx, at);
  const Vec3 d = maths::Stored(Vec3{g.x - o.x, g.y - o.y, g.z - o.z});
  const Real quarter(ctx, 0.25f);
  maths::StoreVec3(at, {o.x + (d.x * quarter).Stored(), o.y + (d.y * quarter).Stored(),
                        o.z + (d.z * quarter).Stored()});
}

// Whether the node's orientation has come to rest in y and z.
bool Settled(const X86Context& ctx, uint32_t node) {
  const Real sum = maths::Abs(Fld(ctx, node + model::kModelNodeDirection + 8)) +
                   maths::Abs(Fld(ctx, node + model::kModelNodeDirection + 4));
  return sum < Real(ctx, guest::ReadF64(kSettleThreshold));
}

void WriteUnit(uint32_t at) {
  guest::WriteF32(at, 1.0f);
  guest::WriteF32(at + 4, 0.0f);
  guest::WriteF32(at + 8, 0.0f);
  guest::WriteF32(at + 12, 0.0f);
}

void Reinitialise(X86Context& ctx, uint32_t s, uint32_t node) {
  const uint32_t flags = Flags(s);
  guest::Call(ctx, sub_000BFE60, {s + kOrientation});
  guest::Call(ctx, sub_000BFE60, {node + model::kModelNodeDirection});
  if (flags & kResetScale) {
    WriteUnit(node + model::kModelNodeScale);
    guest::WriteF32(node + model::kModelNodeScale + 4, 1.0f);
    guest::WriteF32(node + model::kModelNodeScale + 8, 1.0f);
  }
  if (const uint32_t scene = guest::Read32(node + model::kModelNodeScene))
    guest::Call(ctx, sub_000ABC30, {s, scene + kSceneWorld});
  const uint32_t pc = guest::Read32(s + kPc);
  if ((flags & kPoseFromPc) && pc != 0)
    Fstp(node + model::kModelNodePosition + 4, Fld(ctx, pc + 4) * Fld(ctx, kLengthScale));
  Flags(s) &= ~kReinitialise;
}

void PostStep(X86Context& ctx, uint32_t instance, uint32_t states, uint32_t nodes, uint32_t index,
              uint32_t started_flags) {
  const uint32_t s = states + kStateSize * index, node = NodeAt(nodes, index);
  if ((Flags(s) & kStartOption10) && (started_flags & kStarted)) {
    for (uint32_t k = 0; k < 12; k += 4)
      guest::Write32(s + kOrientation + k, guest::Read32(node + model::kModelNodeDirection + k));
  }
  if (Flags(s) & kSettling) {
    EaseToGoal(ctx, s + kOrientation);
    EaseToGoal(ctx, node + model::kModelNodeDirection);
    if (Settled(ctx, node)) Flags(s) &= ~kSettling;
    return;
  }
  // A state without a description has nothing to step by.
  const uint32_t d = DescriptionOf(s);
  const uint32_t dflags = d ? guest::Read32(d) : kDescNoSecondary;
  const uint32_t scene = guest::Read32(node + model::kModelNodeScene);
  if (Flags(s) & (kReanchor | kRequest)) {
    if (Flags(s) & kRequest) {
      if (d && (guest::Read8(d + 3) & 0x3)) WriteUnit(s + kDirection);
      guest::Fill(s + kVelocity, 0, 16);
      if ((dflags & kDescNoSecondary) && scene)
        guest::At<uint32_t>(scene + kSceneFlags) |= 0x3800000;
    }
    if (scene) guest::Call(ctx, sub_000ABC30, {s, scene + kSceneWorld});
    Flags(s) &= ~(kReanchor | kRequest);
  }
  if (!(dflags & kDescNoSecondary))
    guest::Call(ctx, sub_000ADD50, {instance, states, nodes, index});
}

}  // namespace
}  // namespace game::nodeprog

using namespace game::nodeprog;
namespace model = game::model;

// (instance, caller): jitter refresh, shapes on, one driver call per running
// state, shapes off.
GUEST_FUNCTION(000B2580) {
  const uint32_t instance = guest::Arg(ctx, 0), caller = guest::Arg(ctx, 1);
  const uint32_t states = StateArray(instance);
  if (caller == 0 || states == 0) return guest::Return(ctx);
  guest::Write32(kCaller, caller);
  guest::Write32(kCallerHeight, guest::Read32(caller + 340));

  const bool refresh = (guest::Call(ctx, sub_0001D8D0) >> 12) <= 7;
  if (refresh) RefreshJitter(ctx, guest::Read32(caller + 4));
  SwitchShapes(instance, false);
  const uint32_t nodes = Nodes(instance);
  for (int32_t i = 0; i < NodeCount(instance); ++i) {
    const uint32_t s = states + kStateSize * i;
    if (!(Flags(s) & kRunning)) continue;
    if (refresh && (guest::Read32(s + kOptions) & 0x1)) {
      const uint32_t r = guest::Call(ctx, sub_0001D8D0);
      guest::Write16(s + kJitterIndex,
                     static_cast<uint16_t>(4 * guest::Read16(caller + 4) + (r >> 14)));
    }
    guest::Call(ctx, sub_000B2110, {instance, states, nodes, static_cast<uint32_t>(i)});
  }
  SwitchShapes(instance, true);
  guest::Return(ctx);
}

// (instance, states, nodes, index): re-initialise when asked, run the program
// (or settle), then the post step of an active node.
GUEST_FUNCTION(000B2110) {
  const uint32_t instance = guest::Arg(ctx, 0), states = guest::Arg(ctx, 1);
  const uint32_t nodes = guest::Arg(ctx, 2), index = guest::Arg(ctx, 3);
  if (states == 0) return guest::Return(ctx);
  const uint32_t s = states + kStateSize * index, node = NodeAt(nodes, index);
  if (Flags(s) & kReinitialise) Reinitialise(ctx, s, node);
  const uint32_t f = Flags(s);
  guest::Ref<uint32_t> node_flags = guest::At<uint32_t>(node + model::kModelNodeFlags);
  if (f & kStarted) {
    if ((f & kSettling) && !(f & kSecondary) && (node_flags & 0x1)) {
      EaseToGoal(ctx, s + kOrientation);
      EaseToGoal(ctx, node + model::kModelNodeDirection);
      if (Settled(ctx, node)) {
        // A linked state settles first. An empty link (-1) or one outside the
        // array links nothing rather than reading outside the states.
        const int16_t j = Link(s, 4);
        const bool linked = j > 0 && HasNode(instance, static_cast<uint32_t>(j));
        if (!linked || !(Flags(states + kStateSize * j) & kSettling)) Flags(s) &= ~kSettling;
      }
    } else {
      guest::Call(ctx, sub_000AEA00, {instance, states, nodes, index});
    }
    node_flags |= model::kNodeChanged;
  }
  if ((node_flags & 0x1) && (Flags(s) & kSecondary))
    PostStep(ctx, instance, states, nodes, index, f);
  guest::Return(ctx);
}

// (instance, description, index, mark): state `index` held in a fixed pose.
GUEST_FUNCTION(000B1E90) {
  const uint32_t instance = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  const uint32_t index = guest::Arg(ctx, 2), mark = guest::Arg(ctx, 3);
  const uint32_t s = StateOf(instance, index);
  if (s == 0) return guest::Return(ctx);
  const uint32_t node = NodeAt(Nodes(instance), index);
  Flags(s) |= 0x17;
  WriteUnit(s + kOrientation);
  guest::Fill(s + kVelocity, 0, 16);
  guest::Fill(s + kLastPosition, 0, 12);
  guest::Write16(s + kModeBits, 0);
  guest::Write32(s + kRestAngle, 0);
  if (mark) guest::At<uint32_t>(node + model::kModelNodeFlags) |= 0x1;
  guest::Write32(s + kDescription, d);
  const Real zero = Fld(ctx, maths::kZero);
  if (!(Fld(ctx, d + kDescJitter) == zero)) guest::At<uint32_t>(s + kOptions) |= 0x1;
  const Real h = Fld(ctx, d + 36), v = Fld(ctx, d + 40);
  switch (guest::Read32(d) & kDescAngleKind) {
    case 0:
      guest::Fill(s + kDirection, 0, 16);
      break;
    case 1:
      guest::Fill(s + kDirection, 0, 8);
      guest::Write32(s + kDirection + 8, guest::Read32(d + 36));
      guest::Write32(s + kDirection + 12, guest::Read32(d + 40));
      break;
    case 2: {
      const Real limit = Fld(ctx, kHalfTurn);
      Real a0 = h, a1 = zero;
      if (!(v == zero)) {
        if (v < zero) {
          a1 = maths::Abs(v);
          if (a1 > limit) a1 = a1 - Fld(ctx, kFullTurn);
        }
      } else if (h > limit) {
        a0 = limit - (h - limit);
        a1 = Real(ctx, 180.0);
      } else if (h < zero) {
        a0 = -h;
        a1 = Real(ctx, 180.0);
      }
      game::render_device::Locals locals(ctx, 64);
      const uint32_t w = locals.at(0), o = locals.at(16);
      Fstp(w, a0);
      Fstp(w + 4, a1);
      guest::Write32(w + 8, 0);
      guest::Write32(w + 12, 0);
      guest::Call(ctx, sub_000ABD50, {w, w});
      guest::Call(ctx, sub_000AC2F0, {w, o});
      const uint32_t local = node + model::kModelNodeBind;
      guest::Call(ctx, sub_00032870, {local, o, local});
      guest::Fill(s + kDirection, 0, 16);
      break;
    }
    default:
      break;
  }
  guest::Return(ctx);
}

namespace {
void RefreshTransforms(X86Context& ctx) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const uint32_t states = StateArray(instance);
  if (states == 0) return;
  for (int32_t i = 0; i < NodeCount(instance); ++i) {
    const uint32_t scene = guest::Read32(NodeAt(Nodes(instance), i) + model::kModelNodeScene);
    if (scene != 0) {
      const uint32_t flags = guest::Read32(scene + kSceneFlags);
      if ((flags & kTransformDirty) && !(flags & kNoTransform))
        guest::Call(ctx, sub_00018CA0, {scene});
    }
    guest::Write32(states + kStateSize * i + kParentNode,
                   scene ? guest::Read32(scene + kSceneParent) : 0);
  }
  guest::Write32(instance + model::kInstanceShapes2, 0);
  guest::Write32(instance + model::kInstanceShapes, 0);
}
}  // namespace

// (instance): node transforms up to date, parent scene nodes recorded, the
// set pointers cleared (the sets are not freed here).
GUEST_FUNCTION(000B2080) {
  RefreshTransforms(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(000B2078) {
  RefreshTransforms(ctx);
  guest::Return(ctx);
}
