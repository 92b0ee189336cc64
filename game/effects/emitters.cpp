// EffectEmitters: the pool and active list, the start from a bank template
// with the per-kind set-up, node following and one-shot placement, the
// per-frame tick and the end of an emitter.
#include <atomic>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_maths.h"
#include "game/effects/effect_particle.h"
#include "game/effects/emitter_template.h"
#include "game/heap/engine_heap.h"
#include "game/lights/lights.h"
#include "game/maths/normalise.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::effects;
namespace em = game::effects::emitter;
namespace sc = game::scene;

namespace {

// Kinds 0 to 8 share these six bodies, so the case numbers in KindSetUp are positions in this list
// and not kinds.
constexpr uint32_t kStartBodies[] = {0x2ADAC, 0x2ADF6, 0x2AE1C, 0x2AE5B, 0x2AF09, 0x2AFFD};
constexpr guest::JumpTable kStartKinds{"emitter start kinds", 0x2B030, kStartBodies};
constexpr uint32_t kLastTableKind = 8;
// The bits of the f32 two steps below 1.0, about 0.99999988.
constexpr uint32_t kJustBelowOne = 0x3F7FFFFE;
constexpr float kFullCircle = 6.2831855f;

uint32_t NewEmitter(X86Context& ctx) {
  const uint32_t e = guest::Call(ctx, sub_0001A7F0, {em::kSize});
  if (e != 0) guest::Fill(e, 0, em::kSize);
  return e;
}

// Each reference taken here is paired with the sub_000174E0 call in ReleaseNode. A null node is
// accepted and takes none.
void TakeNodeReference(uint32_t node) {
  if (node != 0)
    guest::Write16(node + sc::kRefs, static_cast<uint16_t>(guest::Read16(node + sc::kRefs) + 1));
}

uint16_t Control(uint32_t e) {
  return guest::Read16(e + em::kControl);
}

// Copies the raw 32-bit words, so the float bits arrive unchanged.
void CopyFloats(uint32_t to, uint32_t from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) guest::Write32(to + 4 * i, guest::Read32(from + 4 * i));
}

void AngleRange(const X86Context& ctx, uint32_t e, uint32_t t) {
  const Real a = Fld(ctx, t + templ::kKind), b = Fld(ctx, t + templ::kKind + 4);
  // A template with both angles zero means the full circle, not a range of no width.
  if (a == Zero(ctx) && b == Zero(ctx)) {
    guest::WriteF32(e + em::kKind, 0.0f);
    guest::WriteF32(e + em::kKind + 4, kFullCircle);
  } else {
    Fstp(e + em::kKind, a);
    Fstp(e + em::kKind + 4, b);
  }
}

void Box(const X86Context& ctx, uint32_t e, uint32_t t) {
  CopyFloats(e + em::kKind, t + templ::kKind, 3);
  guest::Fill(e + em::kBox, 0, 36);
  uint16_t signs = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const Real v = Fld(ctx, t + templ::kKind + 4 * i);
    // kBox holds three edge vectors of 12 bytes, so steps of 16 land on the diagonal: x of the
    // first, y of the second and z of the third. The edges keep the template's signs.
    Fstp(e + em::kBox + 16 * i, v);
    // Sides (-2, 3, -1) give mask 5. The spawn step uses this mask to choose which faces particles
    // start on; 0 means the whole volume.
    if (v < Zero(ctx)) signs |= static_cast<uint16_t>(1u << i);
  }
  guest::Write16(e + em::kBoxSigns, signs);
}

// Turns the velocity into speed, elevation and azimuth. It reads the emitter's velocity, so Start
// must have copied that already.
void Spherical(const X86Context& ctx, uint32_t e, uint32_t t) {
  const Vec3 v = maths::LoadVec3(ctx, e + em::kVelocity);
  const Real zero = Zero(ctx);
  const Real quarter_below = Fld(ctx, kQuarterBelow), quarter_above = Fld(ctx, kQuarterAbove);
  Real speed = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const Real rho = Sqrt(v.x * v.x + v.z * v.z);
  // Near the vertical the horizontal part is too small for a stable angle, so the sign of y picks
  // one of two fixed ones; the azimuth does the same when x is almost zero.
  const Real elevation = rho < Fld(ctx, kSmallRho) ? (v.y < zero ? quarter_below : quarter_above)
                                                   : Atan2(ctx, v.y, rho);
  const Real azimuth = maths::Abs(v.x) < Epsilon(ctx) ? (v.z < zero ? quarter_below : quarter_above)
                                                      : Atan2(ctx, v.z, v.x);
  Real a = Fld(ctx, t + templ::kKind);
  // The sign of a is moved onto the speed: a = -0.5 with a velocity of length 3 stores speed -3
  // and cone 0.5. The spawn step reads a negative speed as motion towards the centre.
  if (a < zero) {
    a = -a;
    speed = -speed;
  }
  Fstp(e + em::kKind, speed);
  Fstp(e + em::kKind + 4, elevation);
  Fstp(e + em::kKind + 8, a);
  Fstp(e + em::kAzimuth, azimuth);
  guest::Write32(e + em::kSphereB, guest::Read32(t + templ::kKind + 4));
}

// Relies on the control word, velocity and other template values being in the emitter already.
// Kinds above the table belong to a hook, and without one their kind values stay unset.
void KindSetUp(X86Context& ctx, uint32_t e, uint32_t t) {
  const uint32_t kind = Control(e) & em::kKindBits;
  if (kind > kLastTableKind) {
    const uint32_t hook = guest::Read32(kEmitterKindHook);
    if (hook != 0) guest::CallAddress(ctx, hook, {e});
    return;
  }
  switch (kStartKinds.Case(kind)) {
    case 0:
      AngleRange(ctx, e, t);
      break;
    case 1:
      CopyFloats(e + em::kKind, t + templ::kKind, 3);
      break;
    case 2:
      AngleRange(ctx, e, t);
      // The third value goes along with the angle range; Ring uses it as the height of its cone
      // and cylinder.
      guest::Write32(e + em::kKind + 8, guest::Read32(t + templ::kKind + 8));
      break;
    case 3:
      Box(ctx, e, t);
      break;
    case 4:
      Spherical(ctx, e, t);
      break;
    case 5:
      // Writes nothing, so a recycled record keeps whatever its kind values held before.
      break;
    default:
      kStartKinds.Call(ctx, kind, {e});
      break;
  }
}

void StartAccumulator(X86Context& ctx, uint32_t e) {
  const Real rate = Fld(ctx, e + em::kRate);
  const Real zero = Zero(ctx);
  // Start-full emitters should spawn on their first ticks. A rate of zero or more starts just
  // under the threshold, so almost any addition reaches it. A negative rate, which adds a fixed
  // amount, starts at the threshold when slow; a fast one starts at zero because its own first
  // addition is enough.
  if (guest::Read32(e + em::kFlags) & em::kStartFull) {
    if (!(rate < zero)) {
      guest::Write32(e + em::kAccumulator, kJustBelowOne);
    } else {
      const Real threshold = Threshold(ctx);
      Fstp(e + em::kAccumulator, threshold + rate > Fld(ctx, kVelocityLimit) ? threshold : zero);
    }
  } else if (rate < zero) {
    guest::WriteF32(e + em::kAccumulator, 0.0f);
  } else {
    // A random start phase keeps emitters started in the same frame from spawning in step.
    Fstp(e + em::kAccumulator, Random(ctx));
  }
}

uint32_t Start(X86Context& ctx, uint32_t group, uint32_t bank, uint32_t index) {
  // The group is later used as a bit number from 16 up in the tick's mask, which leaves eight
  // groups.
  if (group > 7) return 0;
  // Looked up before a record is taken, so a bad bank or index costs nothing from the pool.
  const uint32_t t = TemplateAt(bank, index);
  if (t == 0) return 0;
  const uint32_t e = guest::Call(ctx, sub_0002AA50);
  if (e == 0) return 0;
  guest::Write32(e + em::kFlags, guest::Read32(t + templ::kFlags));
  guest::Write32(e + em::kRate, guest::Read32(t + templ::kRate));
  guest::Write16(e + em::kLife, guest::Read16(t + templ::kLife));
  guest::Write16(e + em::kControl, guest::Read16(t + templ::kControl));
  guest::Write8(e + em::kBank, static_cast<uint8_t>(bank));
  guest::Write8(e + em::kGroup, static_cast<uint8_t>(group));
  guest::Write8(e + em::kTextureSet, static_cast<uint8_t>(guest::Read16(t + templ::kTextureSet)));
  guest::Write16(e + em::kParticleLife, guest::Read16(t + templ::kParticleLife));
  // Points into the loaded bank and is not a copy, so the template must stay in memory while the
  // emitter uses it.
  guest::Write32(e + em::kProgram, t + templ::kProgram);
  guest::Fill(e + em::kPosition, 0, 12);
  CopyFloats(e + em::kVelocity, t + templ::kVelocity, 3);
  guest::Write32(e + em::kGravity, guest::Read32(t + templ::kGravity));
  guest::Write32(e + em::kDrag, guest::Read32(t + templ::kDrag));
  guest::Write32(e + em::kParticleSize, guest::Read32(t + templ::kSize));
  guest::Write32(e + em::kSpawnRadius, guest::Read32(t + templ::kSpawnRadius));
  guest::Write32(e + em::kSpread, guest::Read32(t + templ::kSpread));
  // Reads the rate and the flags, so it has to come after both are copied.
  StartAccumulator(ctx, e);
  if (TextureSetMarker(bank, guest::Read8(e + em::kTextureSet)) != 0)
    guest::Write32(e + em::kFlags, guest::Read32(e + em::kFlags) | particle::kMarked);
  // Records are reused without being cleared, so a node or live count left by the last user must
  // be reset here.
  guest::Write32(e + em::kNode, 0);
  guest::Write32(e + em::kLive, 0);
  KindSetUp(ctx, e, t);
  // The control bit is set even if no attachment could be made; the code that uses it also tests
  // the attachment for zero. The owner field lets FollowNode and the ending code tell whether this
  // emitter controls it.
  if (guest::Read32(e + em::kFlags) & em::kOwnAttachment) {
    guest::Write16(e + em::kControl, Control(e) | em::kOwnsAttachment);
    const uint32_t a = guest::Call(ctx, sub_0002BCF0, {e, 0});
    if (a != 0) {
      guest::Write8(a + attachment::kFromEmitter, 1);
      guest::Write32(a + attachment::kOwner, e);
    }
  }
  return e;
}

// Takes group, bank and index from the first three guest arguments of the function that calls it,
// so it must run while that call's frame is current.
uint32_t StartAtNode(X86Context& ctx, uint32_t node) {
  const uint32_t e = Start(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  if (e != 0) {
    guest::Write32(e + em::kNode, node);
    TakeNodeReference(node);
    guest::Write16(e + em::kControl, Control(e) | em::kFollowsNode);
  }
  return e;
}

// Brings a pending node's world matrix up to date.
void RefreshNode(X86Context& ctx, uint32_t node) {
  // Only a node that is dirty and not managed outside is recomputed; with both bits set it is left
  // to its manager.
  if ((guest::Read32(node + sc::kFlags) & (sc::kDirty | sc::kManagedOutside)) == sc::kDirty)
    guest::Call(ctx, sub_00018CA0, {node});
}

// Node following; returns false when the emitter follows no node.
bool FollowNode(X86Context& ctx, uint32_t e) {
  const uint32_t node = guest::Read32(e + em::kNode);
  if (!(Control(e) & em::kFollowsNode) || node == 0) return false;
  RefreshNode(ctx, node);
  const Vec3 at = Translation(ctx, node);
  const uint32_t a = guest::Read32(e + em::kAttachment);
  // An emitter that owns an attachment moves the attachment's origin and leaves its own position
  // alone. If another emitter is the owner, nothing is moved here.
  if ((Control(e) & em::kOwnsAttachment) && a != 0) {
    if (guest::Read32(a + attachment::kOwner) == e) maths::StoreVec3(a + attachment::kOrigin, at);
  } else {
    maths::StoreVec3(e + em::kPosition, at);
  }
  return true;
}

void Rotate(const X86Context& ctx, const Vec3 (&columns)[3], uint32_t v) {
  // All three components are loaded before the store, so the vector can be overwritten in place.
  const Vec3 in = maths::LoadVec3(ctx, v);
  maths::StoreVec3(v, {columns[0].x * in.x + columns[1].x * in.y + columns[2].x * in.z,
                       columns[0].y * in.x + columns[1].y * in.y + columns[2].y * in.z,
                       columns[0].z * in.x + columns[1].z * in.y + columns[2].z * in.z});
}

// Rotates the stored velocity for good, so it must run once per emitter. Kind 1 keeps a second
// direction in its kind values, the line its particles start on, and that must turn with the
// velocity.
void Place(X86Context& ctx, uint32_t e) {
  if (!FollowNode(ctx, e)) return;
  const uint32_t node = guest::Read32(e + em::kNode);
  const Vec3 columns[3] = {UnitColumn(ctx, node, 0), UnitColumn(ctx, node, 1),
                           UnitColumn(ctx, node, 2)};
  Rotate(ctx, columns, e + em::kVelocity);
  if ((Control(e) & em::kKindBits) == 1) Rotate(ctx, columns, e + em::kKind);
}

void ReleaseNode(X86Context& ctx, uint32_t e) {
  const uint32_t node = guest::Read32(e + em::kNode);
  if (node == 0) return;
  guest::Call(ctx, sub_000174E0, {node});
  // Clearing the field makes a second call do nothing, so the reference is dropped once.
  guest::Write32(e + em::kNode, 0);
}

// Takes the emitter off the pending placements, so that a later user of its
// record is not placed by the old request.
void ForgetPlacement(X86Context& ctx, uint32_t e) {
  // link starts as the address of the head word and then becomes the previous node, whose next
  // pointer is its first word. Removing the first entry therefore needs no special case. The
  // emitter is the second word.
  uint32_t link = kPendingPlacements;
  for (uint32_t n = guest::Read32(link); n != 0; link = n, n = guest::Read32(n)) {
    if (guest::Read32(n + 4) != e) continue;
    guest::Write32(link, guest::Call(ctx, sub_00019160, {n}));
    return;
  }
}

}  // namespace

GUEST_FUNCTION(00029610) {
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 0));
  // The list heads are overwritten without freeing anything, so earlier records must have been
  // released first, as 0002B100 does.
  guest::Write32(kEmitterList, 0);
  guest::Write32(kEmitterFreeList, 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t e = NewEmitter(ctx);
    // A failed allocation leaves a shorter pool and is not reported; 0002AA50 allocates single
    // records when the pool is empty. A count of zero or less gives an empty pool.
    if (e == 0) break;
    guest::Write32(e + em::kNext, guest::Read32(kEmitterFreeList));
    guest::Write32(kEmitterFreeList, e);
  }
  guest::Write16(kEmitterLiveCount, 0);
  guest::Write16(kEmitterHighWater, 0);
  guest::Write32(kEmitterCursor, 0);
  // Clears 16 bytes starting at the spawn hook, so no hook from an earlier run is called.
  guest::Fill(kEmitterSpawnHook, 0, 16);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002AA50) {
  ctx.eax = 0;
  if (guest::Read32(kEmitterFreeList) == 0) {
    const uint32_t e = NewEmitter(ctx);
    if (e == 0) return guest::Return(ctx);
    guest::Write32(kEmitterFreeList, e);
  }
  const uint16_t live = static_cast<uint16_t>(guest::Read16(kEmitterLiveCount) + 1);
  guest::Write16(kEmitterLiveCount, live);
  if (live > guest::Read16(kEmitterHighWater)) guest::Write16(kEmitterHighWater, live);
  const uint32_t e = guest::Read32(kEmitterFreeList);
  guest::Write32(kEmitterFreeList, guest::Read32(e + em::kNext));
  const uint32_t cursor = guest::Read32(kEmitterCursor);
  const uint32_t head = guest::Read32(kEmitterList);
  uint32_t after = 0;
  // During a tick the cursor is the predecessor of the emitter being updated, or 0 when that is
  // the head. The new one goes behind the updated emitter: with A, B, C and the cursor on A, it
  // lands between B and C. The cursor thus stays the right predecessor if B ends, and the tick
  // reaches the new emitter in the same frame.
  if (cursor != 0 && guest::Read32(cursor + em::kNext) != 0) {
    after = guest::Read32(cursor + em::kNext);
  } else if (head != 0) {
    after = head;
  }
  if (after != 0) {
    guest::Write32(e + em::kNext, guest::Read32(after + em::kNext));
    guest::Write32(after + em::kNext, e);
  } else {
    guest::Write32(e + em::kNext, 0);
    guest::Write32(kEmitterList, e);
  }
  uint16_t serial = static_cast<uint16_t>(guest::Read16(kEffectSerial) + 1);
  // The 16-bit serial wraps from 65535 to 0 and is lifted to 256, so values below 256 are not
  // given out.
  if (serial < 256) serial = 256;
  guest::Write16(kEffectSerial, serial);
  guest::Write16(e + em::kSerial, serial);
  guest::Write32(e + em::kAttachment, 0);
  guest::Write32(e + em::kHooks, 0);
  ctx.eax = e;
  guest::Return(ctx);
}

GUEST_FUNCTION(0002AC00) {
  ctx.eax = Start(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// The emitter keeps its node and takes the node's position again on every tick that updates it.
GUEST_FUNCTION(0002B180) {
  ctx.eax = StartAtNode(ctx, guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// Follows the node for one placement only: 0002AA00 later moves and turns the emitter, then drops
// the node reference taken here.
GUEST_FUNCTION(0002B060) {
  const uint32_t e = StartAtNode(ctx, guest::Arg(ctx, 3));
  if (e != 0) {
    // The head word serves as the link before the first node.
    guest::Call(ctx, sub_000190F0, {kPendingPlacements, e});
  }
  ctx.eax = e;
  guest::Return(ctx);
}

GUEST_FUNCTION(0002A630) {
  const uint32_t e = guest::Arg(ctx, 0), node = guest::Arg(ctx, 1);
  // An earlier node's reference is not dropped here, and kFollowsNode is left as it was.
  guest::Write32(e + em::kNode, node);
  TakeNodeReference(node);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B660) {
  guest::Write32(guest::Arg(ctx, 0) + em::kHooks, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0002A650) {
  FollowNode(ctx, ctx.esi);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002A840) {
  Place(ctx, ctx.edi);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002AA00) {
  for (uint32_t n = guest::Read32(kPendingPlacements); n != 0;) {
    const uint32_t e = guest::Read32(n + 4);
    // Placement needs the node, so its reference is dropped only after this call. With the node
    // gone, later ticks no longer move the emitter.
    guest::Call(ctx, sub_0002A840, {}, {.edi = e});
    n = guest::Call(ctx, sub_00019160, {n});
    guest::Write32(kPendingPlacements, n);
    ReleaseNode(ctx, e);
  }
  guest::Write32(kPendingPlacements, 0);
  guest::Return(ctx);
}

// The tick: group g is skipped when bit 16 + g of the mask is set, so 0x40000 holds back group 2.
GUEST_FUNCTION(0002AB20) {
  const uint32_t mask = guest::Arg(ctx, 0);
  // Runs first so that emitters started since the last tick are in position before they spawn.
  guest::Call(ctx, sub_0002AA00);
  guest::Write32(kEmitterCursor, 0);
  for (uint32_t e = guest::Read32(kEmitterList); e != 0;) {
    const uint32_t group = guest::Read8(e + em::kGroup);
    if ((mask & (0x10000u << group)) || (guest::Read32(e + em::kFlags) & em::kParkedEmitter)) {
      // Skipped emitters still advance the cursor, since it must be the predecessor of the next
      // one for unlinking and insertion.
      guest::Write32(kEmitterCursor, e);
      e = guest::Read32(e + em::kNext);
      continue;
    }
    guest::Call(ctx, sub_0002A650, {}, {.esi = e});
    const Real rate = Fld(ctx, e + em::kRate);
    // A rate of -0.5 adds exactly 0.5 per tick; a rate of 0.5 adds a random part of 0.5.
    const Real acc = rate < Zero(ctx) ? Fld(ctx, e + em::kAccumulator) - rate
                                      : Random(ctx) * rate + Fld(ctx, e + em::kAccumulator);
    Fstp(e + em::kAccumulator, acc);
    if (!(acc.Stored() < Threshold(ctx))) {
      const double left = guest::CallFloat(ctx, sub_00029690, {}, {.esi = e});
      guest::WriteF32(e + em::kAccumulator, static_cast<float>(left));
    }
    const uint16_t life = guest::Read16(e + em::kLife);
    // A life of 0 has no end. The count drops after spawning, so a life of 3 gives three ticks
    // that can spawn.
    if (life != 0) {
      guest::Write16(e + em::kLife, static_cast<uint16_t>(life - 1));
      if (life == 1) {
        // The result is the predecessor if the emitter was unlinked, or the emitter itself if it
        // had to stay. Either way the walk goes on behind it, and 0 means the head was removed, so
        // it resumes at the new head.
        const uint32_t r = guest::Call(ctx, sub_0002A6C0, {e, guest::Read32(kEmitterCursor)});
        guest::Write32(kEmitterCursor, r);
        e = r != 0 ? guest::Read32(r + em::kNext) : guest::Read32(kEmitterList);
        continue;
      }
    }
    guest::Write32(kEmitterCursor, e);
    e = guest::Read32(e + em::kNext);
  }
  guest::Return(ctx);
}

// prev must be the direct predecessor in the active list, or 0 for the head, because the unlinking
// writes straight through it.
GUEST_FUNCTION(0002A6C0) {
  const uint32_t e = guest::Arg(ctx, 0), prev = guest::Arg(ctx, 1);
  const uint16_t control = Control(e);
  if (control & em::kReleaseParticles) guest::Call(ctx, sub_0002BA00, {e});
  const uint32_t a = guest::Read32(e + em::kAttachment);
  // True while this emitter steers an attachment through its node and the reference count shows
  // other users; ending it now would leave them without the emitter that moves it.
  const bool shared = (control & em::kFollowsNode) && (control & em::kOwnsAttachment) &&
                      guest::Read32(e + em::kNode) != 0 && a != 0 &&
                      guest::Read32(a + attachment::kOwner) == e &&
                      guest::Read16(a + attachment::kRefs) != 1;
  // An emitter still in use stays listed with rate 0 and life 1, so it adds nothing more to its
  // accumulator and the tick tries to end it again next time.
  if (guest::Read32(e + em::kLive) != 0 || shared) {
    guest::WriteF32(e + em::kRate, 0.0f);
    guest::Write16(e + em::kLife, 1);
    ctx.eax = e;
    return guest::Return(ctx);
  }
  guest::Write32(prev != 0 ? prev + em::kNext : kEmitterList, guest::Read32(e + em::kNext));
  if (a != 0) guest::Call(ctx, sub_0002BDD0, {e});
  // Must happen before the record can be reused, or the old request would place its next user.
  ForgetPlacement(ctx, e);
  guest::Write32(e + em::kNext, guest::Read32(kEmitterFreeList));
  guest::Write32(kEmitterFreeList, e);
  guest::Write16(kEmitterLiveCount, static_cast<uint16_t>(guest::Read16(kEmitterLiveCount) - 1));
  ReleaseNode(ctx, e);
  ctx.eax = prev;
  guest::Return(ctx);
}

// Ends an emitter from outside the tick, so it searches for the predecessor itself. An emitter not
// in the list is left alone.
GUEST_FUNCTION(0002A780) {
  const uint32_t e = guest::Arg(ctx, 0);
  uint32_t pred = 0, cur = guest::Read32(kEmitterList);
  while (cur != 0 && cur != e) {
    pred = cur;
    cur = guest::Read32(cur + em::kNext);
  }
  guest::Write32(kEmitterCursor, pred);
  if (cur == 0) return guest::Return(ctx);
  const uint32_t r = guest::Call(ctx, sub_0002A6C0, {e, pred});
  // Leaves the cursor on the last emitter. As that one has no successor, the next new emitter goes
  // in after the head.
  uint32_t last = 0;
  for (uint32_t x = r != 0 ? r : guest::Read32(kEmitterList); x != 0;
       x = guest::Read32(x + em::kNext))
    last = x;
  guest::Write32(kEmitterCursor, last);
  guest::Return(ctx);
}

namespace {

void EndAll(X86Context& ctx) {
  for (uint32_t e = guest::Read32(kEmitterList); e != 0;) {
    // Read before the call, because an ended emitter's next field links it into the free list.
    const uint32_t next = guest::Read32(e + em::kNext);
    guest::Call(ctx, sub_0002A780, {e});
    e = next;
  }
  for (uint32_t n = guest::Read32(kPendingPlacements); n != 0;)
    n = guest::Call(ctx, sub_00019160, {n});
  guest::Write32(kPendingPlacements, 0);
}

}  // namespace

GUEST_FUNCTION(0002A7F0) {
  EndAll(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002B100) {
  // Particles go first: an emitter with live ones is kept on the active list, while the loop below
  // frees just the free list.
  guest::Call(ctx, sub_0002B8F0);
  guest::Call(ctx, sub_0002A7F0);
  for (uint32_t e = guest::Read32(kEmitterFreeList); e != 0;) {
    const uint32_t next = guest::Read32(e + em::kNext);
    guest::Call(ctx, sub_0001A7D0, {e});
    e = next;
  }
  guest::Write32(kEmitterFreeList, 0);
  // With the effect camera set to zero, CameraFrame leaves its frame unchanged.
  guest::Call(ctx, sub_0002B0B0, {0});
  guest::Return(ctx);
}
