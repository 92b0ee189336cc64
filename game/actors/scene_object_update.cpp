// The scene object's frame: publish the view for the visibility tests, damp
// the parts' shaking, show the node that matches each part's damage, hide
// nodes that block the camera's view of the fighters, start the burst when
// the gauge is full, and probe the ground below the object.
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/actors/shape_sets.h"
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/render_device/locals.h"
#include "game/scene/scene_node.h"
#include "game/sound/requests.h"
#include "game/traversal/tree_visit.h"

using namespace game::actors;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;
namespace n = game::model::collision;
namespace model = game::model;
namespace scene = game::scene;

namespace {

// These are addresses in the image, not values. kLiftScale is read as a double, the other two
// through Fld.
constexpr uint32_t kDampThreshold = 0x141AA0, kLiftScale = 0x141950, kDepthMargin = 0x140DA4;
constexpr uint32_t kBlockingMark = 0x10000, kClearMark = 0x20000;
// kNodeMarks is both marks together, 0x10000 | 0x20000, so one Clear removes whichever was set
// last frame.
constexpr uint32_t kNodeFresh = 0x40, kNodeMoved = 0x6, kNodeMarks = 0x30000;
constexpr uint32_t kQueryCallback = 0x6D660;
// A full turn is 0x10000 units, so 80 degrees is 80 / 360 * 65536 = 14563, or 0x38E3.
constexpr int32_t kOcclusionLimit = 0x38E3;  // 80 degrees

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) | bits);
}
void Clear(uint32_t a, uint32_t bits) {
  guest::Write32(a, R(a) & ~bits);
}
void Hide(X86Context& ctx, uint32_t node) {
  guest::Call(ctx, sub_00017F20, {node, scene::kHidden});
}
void Show(X86Context& ctx, uint32_t node) {
  guest::Call(ctx, sub_00017FC0, {node, scene::kHidden});
}
void ZeroVector(uint32_t address) {
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(address + 4 * i, 0.0f);
}

// Does its work on one call in (period + 1) and only counts down on the others. With the period of
// 2 that Reset writes, the shake changes on every third unpaused frame.
void Damp(X86Context& ctx, uint32_t object) {
  if (R(object + kObjectDampCountdown) != 0) {
    guest::Write32(object + kObjectDampCountdown, R(object + kObjectDampCountdown) - 1);
    return;
  }
  guest::Write32(object + kObjectDampCountdown, R(object + kObjectDampPeriod));
  const int32_t count = static_cast<int32_t>(R(object + kObjectEntryCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = EntryAt(object, static_cast<uint32_t>(i));
    if ((R(e) & kEntryShaking) == 0) continue;
    // The negative factor flips the shake as it shrinks it: 1.0 becomes -0.8, then 0.64, then
    // -0.512.
    const Real factor(ctx, -0.8);
    bool settled = true;
    for (uint32_t c = 0; c < 3; ++c) {
      const Real v = Fld(ctx, e + kEntryShake + 4 * c) * factor;
      maths::Fstp(e + kEntryShake + 4 * c, v);
      // All three components must fall below the threshold in the same step; one larger component
      // keeps the whole entry shaking.
      if (!(maths::Abs(v.Stored()) < Fld(ctx, kDampThreshold))) settled = false;
    }
    if (settled) {
      // Clearing the flag takes the entry out of later steps, and the exact zeros leave no small
      // offset behind.
      Clear(e, kEntryShaking);
      ZeroVector(e + kEntryShake);
    }
  }
}

// ready(X): standing or in a move that lets the burst go, and not locked.
bool Ready(uint32_t actor) {
  const uint32_t move = R(actor + kActorMoveFlags), status = R(actor + kActorStatus);
  bool ready = (move & 0x40100000) == 0 && ((move & 0x8000) != 0 || (status & 0x10000080) != 0);
  // These bits override whatever the move and status words allowed.
  if ((R(actor + kActorLocks) & 0x810000) != 0 || (status & 0x80000) != 0) ready = false;
  return ready;
}

// Returns false when a fighter is missing: the frame ends there.
bool Burst(X86Context& ctx, uint32_t object) {
  // Called on each unpaused frame from the time the gauge is full until both fighters are ready.
  // Returning true does not mean that the burst went off, only that the frame may go on.
  const uint32_t a = R(kActorTable), b = R(kActorTable + 4);
  if (a == 0 || b == 0) return false;
  const bool ready_a = Ready(a), ready_b = Ready(b);
  {
    Locals centre(ctx, 12);
    const Real half(ctx, 0.5);
    for (uint32_t c = 0; c < 3; ++c) {
      const Real pb = Fld(ctx, b + kActorPosition + 4 * c);
      // The midpoint, as b + (a - b) * 0.5: positions 4 and 2 give 3.
      maths::Fstp(centre.at(4 * c), pb + (Fld(ctx, a + kActorPosition + 4 * c) - pb) * half);
    }
    guest::Call(ctx, sub_0006C8E0, {object, R(object + kObjectBurstModel), centre.at()});
  }
  if (ready_a && ready_b) {
    // The value contains kObjectBurstDone (0x10), which stops Update from coming here again, so
    // the shape changes and the sound request below happen once.
    Or(object, 0x60010);
    const uint32_t set = R(object + kObjectBurstShapes);
    // The burst set must hold at least six shapes: number 5 is switched on in place of number 0.
    Clear(ShapeAt(set, 5), kOff);
    Or(ShapeAt(set, 0), kOff);
    guest::Call(ctx, sub_000C2CF0, {0x300, 1030, 0x7F00, 0});
  }
  return true;
}

// Probes from the fixed height 1000 at the object's x and z, and stores the surface value in
// kObjectGround. The probe's result is not used.
void ProbeBelow(X86Context& ctx, uint32_t object) {
  Locals point(ctx, 12);
  guest::WriteF32(point.at(), guest::ReadF32(object + kObjectX));
  guest::WriteF32(point.at(4), 1000.0f);
  guest::WriteF32(point.at(8), guest::ReadF32(object + kObjectZ));
  guest::Call(ctx, sub_0006A1B0, {point.at(), object + kObjectGround, 0});
}

void Update(X86Context& ctx, uint32_t object, uint32_t value) {
  if (R(object) & kObjectFrozen) return;
  const uint32_t main = R(object + kObjectMainModel);
  // The result code can be ignored because NodeQuery writes 0 as the value when it finds nothing.
  if (main != 0 && (R(main) & model::kUpdateWalkRoot) != 0) {
    Locals found(ctx, 8);
    guest::Call(ctx, sub_0006D690, {main, found.at(), found.at(4)});
    guest::Write32(object + kObjectQueryValue, R(found.at()));
  }
  // The view, heading and depth must be published before the entry loop, since Occlusion reads
  // them for each shown node.
  guest::Write32(kObjectView, guest::Call(ctx, sub_0003E210, {0}));
  guest::Write32(kObjectViewHeading, guest::Call(ctx, sub_0003E230, {0}));
  // Runs before the entry loop, so EntryNodes takes its lift from this frame's shake.
  if (!Paused()) Damp(ctx, object);
  const uint32_t camera = R(R(kMatchRecordPointer) + 48);
  guest::Call(ctx, sub_0003E260, {camera, value});
  // The call leaves its result on the x87 stack; the pop both fetches it and keeps the stack
  // balanced.
  guest::WriteF32(kObjectViewDepth, static_cast<float>(x87::Pop(ctx)));

  const uint32_t shapes = R(object + kObjectEntryShapes);
  const int32_t count = static_cast<int32_t>(R(object + kObjectEntryCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = EntryAt(object, static_cast<uint32_t>(i));
    // Shapes and entries are parallel arrays: shape i belongs to entry i.
    const uint32_t shape = ShapeAt(shapes, static_cast<uint32_t>(i));
    // Each shape starts the frame switched on; only a broken entry whose timer is at 0 has it
    // switched off again below.
    Clear(shape, kOff);
    guest::Call(ctx, sub_0006B1E0, {object, e, shape, 0});
    if (Paused() || Field16(e + kEntryDamage) >= 0) continue;
    int16_t timer = Field16(e + kEntryShapeTimer);
    // A timer of 2 becomes 1 on the first frame and 0 on the second, and the shape goes off in
    // that second frame. A negative timer is never counted and never switches the shape off.
    if (timer > 0) guest::Write16(e + kEntryShapeTimer, static_cast<uint16_t>(--timer));
    if (timer == 0) Or(shape, kOff);
  }

  if (!Paused() && (R(object) & kObjectBurstDone) == 0 &&
      static_cast<int32_t>(R(object + kObjectGauge)) >= kObjectGaugeMaximum) {
    // With a fighter missing the ground probe is skipped too, and kObjectGround keeps its earlier
    // value.
    if (!Burst(ctx, object)) return;
  }
  ProbeBelow(ctx, object);
}

// Hides a node's SceneNode and, with the marks on, marks the ModelNode.
void HideMarked(X86Context& ctx, uint32_t node, uint32_t mark, bool marks) {
  Hide(ctx, SceneOf(node));
  if (marks) Or(node, mark);
}

// Hides the node if it is at or behind the camera plane, or if its angle lies within `limit` of
// the view heading; otherwise shows it. Flag 1 turns off marks and the depth check, flag 0x10
// takes the angle from the scene's centre.
uint32_t Occlusion(X86Context& ctx, uint32_t instance, int32_t index, int32_t limit,
                   uint32_t flags) {
  if (index < 0) return 0;
  const uint32_t node = ModelNodeAt(instance, index);
  const uint32_t sn = SceneOf(node);
  const bool marks = (flags & 1) == 0;
  const Real z = NodeViewZ(ctx, sn);
  const Real zero = Fld(ctx, kImageZero);
  // The view looks along negative z. Such a node is hidden and marked, yet the result is 0: 1 is
  // kept for nodes hidden by the angle test.
  if (!(z < zero)) {
    HideMarked(ctx, node, kBlockingMark, marks);
    return 0;
  }
  Locals local(ctx, 16);
  const uint32_t d = local.at();
  int32_t angle;
  if (flags & 0x10) {
    const std::optional<int32_t> from_centre = AngleFromCentre(ctx, sn);
    // No direction can be formed, so the node keeps the visibility and marks it had on entry.
    if (!from_centre) return 0;
    angle = *from_centre;
  } else {
    // Words 16 bytes apart take one element from each row of a matrix with four-word rows.
    for (uint32_t c = 0; c < 3; ++c) guest::Write32(d + 4 * c, R(sn + 76 + 16 * c));
    angle = -static_cast<int32_t>(guest::Call(ctx, sub_00079C50, {d})) - 0x4000;
  }
  // The 16-bit cast wraps the difference to the short way round. Angle 0x100 against heading
  // 0xFF00 gives 0x200, well inside the limit, and not nearly a full turn.
  const int16_t diff = static_cast<int16_t>(angle - static_cast<int32_t>(R(kObjectViewHeading)));
  bool blocking = (diff < 0 ? -diff : diff) < limit;
  // z falls as a node gets farther ahead, so a node below the published depth less the margin lies
  // too far away to count as blocking.
  if (marks && Fld(ctx, kObjectViewDepth) - Fld(ctx, kDepthMargin) > z) blocking = false;
  if (!blocking) {
    Show(ctx, sn);
    if (marks) Or(node, kClearMark);
    return 0;
  }
  HideMarked(ctx, node, kBlockingMark, marks);
  return 1;
}

// A stage node that is not shown: reset, hidden, and (for the intact and
// damaged nodes) the one the entry's shape follows.
void ResetStageNode(X86Context& ctx, uint32_t node, bool full) {
  // The broken node is reset with `full` false: it keeps its position and pose flags unless it is
  // the node shown, which EntryNodes resets later.
  if (full) {
    ZeroVector(node + model::kModelNodePosition);
    Or(node, kNodeFresh);
    Clear(node, kNodeMoved);
  }
  Clear(node, kNodeMarks);
  Hide(ctx, SceneOf(node));
}

// Picks the stage from the damage, resets and hides all stage nodes, then shows the one that
// matches and lets the occlusion test hide it again. The order matters: showing before the reset
// would lose the node.
void EntryNodes(X86Context& ctx, uint32_t object, uint32_t e, uint32_t shape) {
  const uint32_t ef = R(e), of = R(object);
  const uint32_t instance =
      R(object + ((ef & kEntryInFlaggedModel) ? kObjectFlaggedPartsModel : kObjectPartsModel));
  const int16_t damage = Field16(e + kEntryDamage);
  int stage;
  int16_t shown;
  if (damage < 0) {
    stage = 2;
    shown = Field16(e + kEntryBrokenNode);
  } else if (damage > Field16(e + kEntryMaximum) / 2) {
    stage = 1;
    shown = Field16(e + kEntryDamagedNode);
  } else {
    stage = 0;
    shown = Field16(e + kEntryIntactNode);
  }
  for (const uint32_t field : {kEntryIntactNode, kEntryDamagedNode}) {
    const int16_t k = Field16(e + field);
    if (k < 0) continue;
    const uint32_t node = ModelNodeAt(instance, k);
    ResetStageNode(ctx, node, true);
    // The shape follows a node that is not shown, so the lift given to the shown node below does
    // not move it. When the entry is broken both nodes qualify, and the damaged one, coming last,
    // wins.
    if (k != shown) guest::Write32(shape + kShapeMatrix, SceneOf(node) + scene::kWorld);
  }
  if (const int16_t k = Field16(e + kEntryBrokenNode); k >= 0) {
    ResetStageNode(ctx, ModelNodeAt(instance, k), false);
  }
  if (const int16_t k = Field16(e + kEntryWholeNode); k >= 0) {
    const uint32_t sn = SceneOf(ModelNodeAt(instance, k));
    Show(ctx, sn);
    // The whole node goes when the part breaks, or once the burst is done for parts outside the
    // flagged model.
    if (((of & kObjectBurstDone) && !(ef & kEntryInFlaggedModel)) || stage == 2) Hide(ctx, sn);
  }
  if (const int16_t k = Field16(e + kEntryRuinNode); k >= 0) {
    const uint32_t sn = SceneOf(ModelNodeAt(instance, k));
    Show(ctx, sn);
    // The ruin node is the counterpart: it stays visible only in the broken stage.
    if (stage < 2) Hide(ctx, sn);
  }
  // An entry without a node for this stage shows nothing, but the resets above have still taken
  // effect.
  if (shown < 0) return;
  const uint32_t node = ModelNodeAt(instance, shown);
  Clear(node, kNodeMarks);
  Show(ctx, SceneOf(node));
  ZeroVector(node + model::kModelNodePosition);
  if (stage != 2) {
    const Real lift = Fld(ctx, e + kEntryShake + 8);
    // Only a negative third component moves the node. Damp flips the sign at each step, so the
    // node moves on one step and sits at zero on the next.
    if (lift < Fld(ctx, kImageZero)) {
      maths::Fstp(node + model::kModelNodePosition + 8,
                  lift * Real(ctx, guest::ReadF64(kLiftScale)));
    }
  }
  // The vector was just zeroed: its pose is built again in every stage.
  Or(node, kNodeFresh);
  Clear(node, kNodeMoved);
  if ((ef & kEntryNoOcclusion) || (of & 0x80)) return;
  // Moves two flags to where Occlusion expects them: kEntryFromCentre 0x80 >> 3 is 0x10, and
  // object bit 0x40 >> 6 is 1.
  const uint32_t flags = ((ef & kEntryFromCentre) >> 3) | ((of >> 6) & 1);
  guest::Call(
      ctx, sub_0006ACA0,
      {instance, static_cast<uint32_t>(shown), static_cast<uint32_t>(kOcclusionLimit), flags});
}

// The node query: the item of the greatest key among the tree's kind-6
// items, when that key is not below zero.
uint32_t NodeQuery(X86Context& ctx, uint32_t instance, uint32_t value_out, uint32_t key_out) {
  // A value and key pair that the callback updates in place. The key starts at -1, so a key must
  // be greater than that to be taken.
  Locals best(ctx, 8);
  guest::Write32(best.at(), 0);
  guest::WriteF32(best.at(4), -1.0f);
  // The instance can have several root nodes, so each one in the chain is walked with the same
  // pair.
  for (uint32_t sn = R(instance + model::kInstanceRoot); sn != 0; sn = R(sn + scene::kNext)) {
    guest::Call(ctx, sub_000116F0, {sn, 6, 0xFFFF, kQueryCallback, 2, best.at()});
  }
  // A best key between -1 and 0 is still rejected here, and the outputs are then 0 and -1 as if no
  // item had been found.
  if (!(Fld(ctx, best.at(4)) < Fld(ctx, kImageZero))) {
    guest::Write32(value_out, R(best.at()));
    guest::Write32(key_out, R(best.at(4)));
    return 0;
  }
  guest::Write32(value_out, 0);
  guest::WriteF32(key_out, -1.0f);
  return 0xFFFFFFFF;
}

}  // namespace

// (object, value): the per-frame update.
GUEST_FUNCTION(0006B4F0) {
  Update(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (object, entry, shape, ignored): visibility of one entry's nodes.
GUEST_FUNCTION(0006B1E0) {
  EntryNodes(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (instance, node, limit, flags) -> 1 when the node was hidden as blocking.
GUEST_FUNCTION(0006ACA0) {
  ctx.eax = Occlusion(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)),
                      static_cast<int32_t>(guest::Arg(ctx, 2)), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// (instance, value out, key out) -> 0 found, -1 none.
GUEST_FUNCTION(0006D690) {
  ctx.eax = NodeQuery(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (item, best): keeps the item of the greater key.
GUEST_FUNCTION(0006D660) {
  const uint32_t item = guest::Arg(ctx, 0), best = guest::Arg(ctx, 1);
  // The comparison is strict, so among equal keys the item visited first stays.
  if (Fld(ctx, item + 12) > Fld(ctx, best + 4)) {
    guest::Write32(best, R(item + 4));
    guest::Write32(best + 4, R(item + 12));
  }
  guest::Return(ctx);
}
