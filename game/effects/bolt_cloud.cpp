/*
 * Steps a cloud of lightning bolts whose records, lists and points live in guest memory. A frame
 * call to Handler refreshes the emission point and direction, lets Bursts start trunks through
 * StartBolt, then passes the listed bolts to StepBolt, which grows them, fades them and finally
 * hands them to FreeBolt. Grow starts branches through the same StartBolt, so trunks and branches
 * share the cloud's one list. Calls between these steps go through guest entry points, some taking
 * the bolt in eax or edi. The cloud ends itself once no bursts are left and its list is empty.
 */
#include "game/effects/bolt_cloud.h"

#include <array>

#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/entries/entry_lists.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"
#include "game/scene/directions.h"
#include "game/script/objscript/records.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(000AA270);  // (cloud, parent, parameters) -> the bolt, or 0
GUEST_DECLARE(000AA610);  // eax = bolt: its frame
GUEST_DECLARE(000A87A0);  // edi = bolt -> its pool block

namespace game::effects::bolt_cloud {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;
using object::S16;
using object::W16;
using script::objscript::Give;
using script::objscript::Take;

uint32_t RandomWord(X86Context& ctx) {
  return guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
}
Real Random(X86Context& ctx) {
  return Real(ctx, static_cast<int32_t>(RandomWord(ctx)));
}
Real Lerp(X86Context& ctx, Real a, Real b) {
  return a + (b - a) * Random(ctx) * Fld(ctx, kRandomScale);
}
// a + ((b − a) × r) / 65536 in integers.
int32_t Between(X86Context& ctx, int32_t a, int32_t b) {
  // The 64-bit product keeps wide ranges from overflowing. The largest word is 65535, so b is not
  // reached unless it equals a: 10 and 20 give 10 to 19.
  return a + static_cast<int32_t>((static_cast<int64_t>(b - a) * RandomWord(ctx)) / 65536);
}

uint32_t Bolt(uint32_t node) {
  return guest::Read32(node + ob::kNodeData);
}
// The bolt's point i: its first is the list's last node, each further one
// the node before.
uint32_t PointAt(uint32_t bolt, int32_t i) {
  // Each lookup walks i + 1 links with no bounds check, so i must stay below the bolt's point
  // count; i equal to the count lands on the list head.
  uint32_t node = guest::Read32(bolt + kPointList + ob::kNodePrevious);
  for (; i > 0; --i) node = guest::Read32(node + ob::kNodePrevious);
  return node;
}

void Unlink(uint32_t node) {
  const uint32_t next = guest::Read32(node + ob::kNodeNext),
                 previous = guest::Read32(node + ob::kNodePrevious);
  guest::Write32(previous + ob::kNodeNext, next);
  guest::Write32(next + ob::kNodePrevious, previous);
}

void EmissionPoint(X86Context& ctx, uint32_t cloud) {
  const uint32_t m = guest::Read32(cloud + kPositionMatrix);
  // The translation is the fourth float of each 16-byte row, at 12, 28 and 44. kOffset is added as
  // it stands, without being turned by the matrix.
  for (uint32_t i = 0; i < 3; ++i)
    Fstp(cloud + kPoint + 4 * i, Fld(ctx, m + 12 + 16 * i) + Fld(ctx, cloud + kOffset + 4 * i));
}
void EmissionDirection(X86Context& ctx, uint32_t cloud) {
  guest::Call(
      ctx, sub_00033730,
      {guest::Read32(cloud + kDirectionMatrix), cloud + kLocalDirection, cloud + kDirection});
}

// Every point back to its pool, the bolt out of its cloud's list and back to
// its pool; returns the bolt's pool block.
uint32_t FreeBolt(uint32_t bolt) {
  const uint32_t head = bolt + kPointList;
  for (uint32_t node = guest::Read32(head + ob::kNodePrevious); node != head;) {
    // The link is read before the point goes back, because the block belongs to the pool from then
    // on.
    const uint32_t previous = guest::Read32(node + ob::kNodePrevious);
    Unlink(node);
    Give(kPointPool, node);
    node = previous;
  }
  Unlink(bolt + kNode);
  Give(kBoltPool, bolt);
  return bolt - 4;
}

uint32_t StartBolt(X86Context& ctx, uint32_t cloud, uint32_t parent, uint32_t p) {
  const uint32_t bolt = Take(kBoltPool);
  if (bolt == 0) return 0;
  guest::Fill(bolt, 0, kBoltBytes);
  // The bolt is linked and given an empty point list before it takes points, because the failure
  // path below frees it through FreeBolt, which walks the one list and unlinks from the other.
  ob::AppendNode(cloud + kBoltList, bolt + kNode);
  guest::Write32(bolt + kNode + ob::kNodeData, bolt);
  guest::Write32(bolt + kCloud, cloud);
  guest::Write32(bolt + kParent, parent);
  guest::WriteF32(bolt + kAlpha, 1.0f);
  ob::EmptyList(bolt + kPointList);

  // For a branch, p is the parent bolt's own block, so this is the parent's actual point count;
  // only 16 bits are read because kPlaced shares the word. A count of 20 gives a trunk 10 to 19
  // points and a branch 5 to 9, with 2 as the floor.
  const int32_t f = S16(p + kPointCount);
  int32_t n = parent == 0 ? Between(ctx, f / 2, f) : Between(ctx, f / 4, f / 2);
  if (n < 3) n = 2;
  W16(bolt + kPoints, n);
  guest::Write32(bolt + kMostANew, guest::Read32(p + kMostANewFrame));
  if (parent == 0) {
    for (const uint32_t field : {kHalfWidth, kSegmentLength, kForkChance})
      guest::Write32(bolt + kOwnParameters + field, guest::Read32(p + field));
  } else {
    // A branch draws width and segment length separately, each between the parent's value times
    // kBranchShrink and the full value. Its fork chance is the parent's times kForkDecay, so the
    // factor builds up over generations.
    const Real shrink = Fld(ctx, kBranchShrink);
    for (const uint32_t field : {kHalfWidth, kSegmentLength}) {
      const Real v = Fld(ctx, p + field);
      Fstp(bolt + kOwnParameters + field, Lerp(ctx, v * shrink, v));
    }
    Fstp(bolt + kBoltFork, Fld(ctx, p + kForkChance) * Fld(ctx, kForkDecay));
  }
  int32_t taken = 0;
  for (; taken < n; ++taken) {
    const uint32_t point = Take(kPointPool);
    // A dry pool shortens the bolt to the points it got, and kPoints must say so because Grow
    // stops by that count. Fewer than two points cannot make a segment, so such a bolt is given
    // back.
    if (point == 0) {
      W16(bolt + kPoints, taken);
      break;
    }
    ob::AppendNode(bolt + kPointList, point);
  }
  if (taken < 2) {
    guest::Call(ctx, sub_000A87A0, {}, {.edi = bolt});
    return 0;
  }
  const uint32_t frame = bolt + kFrame;
  W16(bolt + kPlaced, 1);
  if (parent == 0) {
    ob::Copy3(PointAt(bolt, 0) + kPointPosition, cloud + kPoint);
    guest::Call(ctx, sub_0009E000, {frame, cloud + kDirection});
    const uint32_t turn = static_cast<uint32_t>(static_cast<int16_t>(RandomWord(ctx)));
    const int32_t least = static_cast<int32_t>(guest::Read32(cloud + kLeastCone));
    const int32_t cone =
        Between(ctx, least, static_cast<int32_t>(guest::Read32(cloud + kMostCone)));
    // The random direction is taken through the frame around the cloud's direction into the second
    // half of d, and the frame is then rebuilt around the result. Grow bends its segments from
    // that last frame.
    render_device::Locals d(ctx, 24);
    guest::Call(ctx, sub_0009D8C0, {d.at(), static_cast<uint32_t>(cone), turn});
    guest::Call(ctx, sub_00033730, {frame, d.at(), d.at(12)});
    guest::Call(ctx, sub_0009E000, {frame, d.at(12)});
  } else {
    // The branch begins at the parent's newest counted point and sets off along the segment that
    // led there, so the parent needs at least two placed points. Grow tests for that before asking
    // for a fork.
    const int32_t k = S16(parent + kPlaced);
    const uint32_t newest = PointAt(parent, k - 1) + kPointPosition;
    ob::Copy3(PointAt(bolt, 0) + kPointPosition, newest);
    render_device::Locals d(ctx, 12);
    maths::StoreVec3(d.at(),
                     ob::Sub(maths::LoadVec3(ctx, newest),
                             maths::LoadVec3(ctx, PointAt(parent, k - 2) + kPointPosition)));
    guest::Call(ctx, sub_0009E000, {frame, d.at()});
  }
  return bolt;
}

// Adds up to m points, each a random step from the one before in a direction drawn around kFrame.
// The frame is not updated here, so bends do not add up and the bolt keeps its overall course.
void Grow(X86Context& ctx, uint32_t bolt) {
  const uint32_t cloud = guest::Read32(bolt + kCloud);
  const int32_t most = static_cast<int32_t>(guest::Read32(bolt + kMostANew));
  // The upper end is left out: a most of 4 gives 1 to 3 points, while 0 or 1 still gives 1.
  const int32_t m = Between(ctx, 1, most);
  const Real scale = Fld(ctx, kAngleScale), zero = Fld(ctx, maths::kZero);
  for (int32_t i = 0; i < m; ++i) {
    const Real a = Fld(ctx, cloud + kZigzag);
    const int32_t a1 = crt::TruncateToSigned(ctx, (Lerp(ctx, -a, a) * scale).value());
    const int32_t a2 = crt::TruncateToSigned(
        ctx,
        ((Random(ctx) * Fld(ctx, kAngleRange) * Fld(ctx, kRandomScale) - Fld(ctx, kAngleOffset)) *
         scale)
            .value());
    render_device::Locals d(ctx, 24);
    guest::Call(ctx, sub_0009D8C0, {d.at(), static_cast<uint32_t>(a1), static_cast<uint32_t>(a2)});
    guest::Call(ctx, sub_00033730, {bolt + kFrame, d.at(), d.at(12)});
    Vec3 dir = maths::LoadVec3(ctx, d.at(12));
    const Real length = Real(ctx, guest::CallFloat(ctx, sub_000338C0, {d.at(12)}));
    if (length != zero) dir = maths::Stored({dir.x / length, dir.y / length, dir.z / length});
    const Real segment = Fld(ctx, bolt + kBoltSegment);
    const Real step = Lerp(ctx, segment * Fld(ctx, ob::kHalf), segment);
    const int32_t placed = S16(bolt + kPlaced);
    const uint32_t newest = PointAt(bolt, placed - 1) + kPointPosition;
    maths::StoreVec3(PointAt(bolt, placed) + kPointPosition,
                     ob::Add(maths::LoadVec3(ctx, newest), ob::Scale(dir, step)));
    // kPlaced does not yet count the point just stored, so with placed = 5 the branch leaves from
    // point 4 along the line from 3 to 4. The random number is drawn even when placed is 1.
    if (Random(ctx) * Fld(ctx, kRandomScale) < Fld(ctx, bolt + kBoltFork) && placed > 1)
      guest::Call(ctx, sub_000AA270, {cloud, bolt, bolt + kOwnParameters});
    W16(bolt + kPlaced, placed + 1);
    // Growth stops here even if part of m remains, since there is no node for another point. An
    // alpha of 1 over 10 fade frames loses 0.1 a frame, starting with the next frame.
    if (placed + 1 == S16(bolt + kPoints)) {
      guest::Write32(bolt + kBoltState, kFading);
      Fstp(bolt + kFadeStep, Fld(ctx, bolt + kAlpha) / Real(ctx, S16(cloud + kFadeFrames)));
      return;
    }
  }
}

void StepBolt(X86Context& ctx, uint32_t bolt) {
  switch (guest::Read32(bolt + kBoltState)) {
    case kNew:
      guest::Write32(bolt + kBoltState, kGrowing);
      Grow(ctx, bolt);
      break;
    case kGrowing:
      Grow(ctx, bolt);
      break;
    case kFading: {
      Fstp(bolt + kAlpha, Fld(ctx, bolt + kAlpha) - Fld(ctx, bolt + kFadeStep));
      if (Fld(ctx, bolt + kAlpha) <= Fld(ctx, maths::kZero))
        guest::Call(ctx, sub_000A87A0, {}, {.edi = bolt});
      break;
    }
    default:
      break;
  }
}

// The timer starts at 0 in a new record, so the first call fires. After a burst the loop counts
// down once more in the same frame, which makes the spacing exactly the period: with 3 the timer
// goes 2, 1, 0, then below zero on the third frame after. A counted cloud with period 0 fires all
// its bursts in one frame.
void Bursts(X86Context& ctx, uint32_t cloud) {
  for (;;) {
    const int16_t timer = static_cast<int16_t>(S16(cloud + kTimer) - 1);
    W16(cloud + kTimer, timer);
    if (timer >= 0) return;
    const int16_t period = S16(cloud + kPeriod);
    W16(cloud + kTimer, period);
    for (int32_t i = 0; i < S16(cloud + kBoltsABurst); ++i)
      guest::Call(ctx, sub_000AA270, {cloud, 0, cloud + kParameters});
    const int16_t left = S16(cloud + kBursts);
    if (left > 0) {
      W16(cloud + kBursts, left - 1);
      if (left - 1 == 0) return;
    }
    if (left == 0) return;
    // An endless cloud without a period would never leave this loop: it
    // fires one burst a frame.
    if (left < 0 && period <= 0) return;
  }
}

void Handler(X86Context& ctx) {
  const uint32_t cloud = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  // Messages are handled before the pause test, so a paused cloud can still be stopped or ended.
  if (message != 0) {
    const bool end_all =
        (message & ob::kEventMessage) && guest::Read32(effects::kEventCode) == ob::kEndAllEvent;
    if ((message & ob::kEndMessage) || end_all) {
      guest::Call(ctx, sub_00028000, {guest::Read32(cloud + kEntry)});
      guest::Call(ctx, sub_0007BEF0);
      ctx.eax = 1;
    } else if ((message & ob::kEventMessage) &&
               static_cast<int32_t>(guest::Read32(effects::kEventTarget)) ==
                   S16(cloud + kEventTarget) &&
               static_cast<int32_t>(guest::Read32(effects::kEventCode)) ==
                   S16(cloud + kStopEvent)) {
      // Stopping only ends new bursts and the following of the matrices; bolts already in the list
      // go on growing and fading.
      guest::Write32(cloud + kFlags, guest::Read32(cloud + kFlags) | kStopped);
      W16(cloud + kBursts, 0);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  if (ob::Paused()) return guest::Return(ctx);
  uint32_t flags = guest::Read32(cloud + kFlags);
  if (!(flags & kStarted)) {
    flags |= kStarted;
    guest::Write32(cloud + kFlags, flags);
    if (!(flags & kKeepFirstPoint)) EmissionPoint(ctx, cloud);
    // The upward direction lasts only if kFollowDirection is clear, because that flag recomputes
    // the direction later in this same frame.
    if (flags & kUpFirst)
      guest::WriteBytes(cloud + kDirection, std::array<float, 3>{0, 1, 0}.data(), 12);
    else
      EmissionDirection(ctx, cloud);
  }
  if (!(flags & kStopped)) {
    if (flags & kFollowPosition) EmissionPoint(ctx, cloud);
    if (flags & kFollowDirection) EmissionDirection(ctx, cloud);
    if (S16(cloud + kBursts) != 0) Bursts(ctx, cloud);
  }
  const uint32_t head = cloud + kBoltList;
  // Emptiness is sampled after the bursts but before the steps, so the cloud ends one frame after
  // its last bolt is freed. A cloud whose kBursts is still 0 on its first frame ends there.
  const bool empty = guest::Read32(head + ob::kNodePrevious) == head;
  for (uint32_t node = guest::Read32(head + ob::kNodePrevious); node != head;) {
    // The step may free this bolt, so the link is saved first.
    const uint32_t previous = guest::Read32(node + ob::kNodePrevious);
    guest::Call(ctx, sub_000AA610, {}, {.eax = Bolt(node)});
    node = previous;
  }
  if (empty && S16(cloud + kBursts) == 0)
    guest::Call(ctx, sub_00028000, {guest::Read32(cloud + kEntry)});
  // The guest calls above may have left their results in eax, so it is cleared again.
  ctx.eax = 0;
  guest::Return(ctx);
}

void Release(X86Context& ctx, uint32_t cloud) {
  const uint32_t head = cloud + kBoltList;
  // The bolts go first because the list head lies inside the cloud's record.
  for (uint32_t node = guest::Read32(head + ob::kNodePrevious); node != head;) {
    const uint32_t previous = guest::Read32(node + ob::kNodePrevious);
    guest::Call(ctx, sub_000A87A0, {}, {.edi = Bolt(node)});
    node = previous;
  }
  guest::Call(ctx, sub_0007C010, {cloud});
}

}  // namespace

}  // namespace game::effects::bolt_cloud

using namespace game::effects::bolt_cloud;

// (cloud, message) -> 1 when a message was taken.
GUEST_FUNCTION(000AAED0) {
  Handler(ctx);
}

// (cloud, parent, parameters) -> the bolt, or 0.
GUEST_FUNCTION(000AA270) {
  ctx.eax = StartBolt(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// eax = bolt: its frame.
GUEST_FUNCTION(000AA610) {
  StepBolt(ctx, ctx.eax);
  guest::Return(ctx);
}

// edi = bolt -> its pool block.
GUEST_FUNCTION(000A87A0) {
  ctx.eax = FreeBolt(ctx.edi);
  guest::Return(ctx);
}

// (cloud): every bolt freed, the task deleted.
GUEST_FUNCTION(000A8E00) {
  Release(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
