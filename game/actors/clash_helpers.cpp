// Around the attack and probe shapes: the clash of two attacks that land at
// once, switching attack shapes off, the attack reset, the probe shapes, the
// probe contact depth and the attack-state printout.
#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/rise.h"
#include "game/actors/scene_object.h"
#include "game/actors/shape_sets.h"
#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/x87.h"

using namespace game::actors;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kRiseScale = 0x142AB8, kGlobalScale = 0x1419DC;
constexpr uint32_t kAttackFormat = 0x142AC4;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
int32_t S(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}
// Probe class of a port: the two sides of a match test against each other.
uint32_t ProbeClass(uint32_t actor) {
  switch (R(actor + kActorPort)) {
    case 0:
      return 512;
    case 1:
      return 1024;
    default:
      return 0;
  }
}

}  // namespace

// X in ecx, Y in edi; stack: scale, hit point (unread). X's attack clashed:
// X recoils and Y is pushed up by X's damage base.
GUEST_FUNCTION(0004C6A0) {
  const uint32_t x = ctx.ecx, y = ctx.edi;
  const int32_t scale = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t v = scale * S(x + kActorDamageBase) / 128;
  guest::Write32(
      y + kActorLaunchAngle,
      static_cast<uint32_t>(static_cast<int16_t>(R(x + kActorYaw0) + R(x + kActorYaw1))));
  if (R(x + kActorPitch) == 0) guest::Write32(x + kActorPitch, 0x4000);
  guest::Write32(x + kActorHitFlags, R(x + kActorHitFlags) | 0x40000000);
  const uint32_t ecx = ctx.ecx, edi = ctx.edi;
  guest::Call(ctx, sub_00036320, {x, 0, 30});
  ctx.ecx = ecx;
  ctx.edi = edi;
  guest::Write32(x + kActorAttackSlot, 0xFFFFFFFF);
  const Real r = Real(ctx, v * 128 + 1280) * Fld(ctx, kRiseScale) * Fld(ctx, kGlobalScale);
  maths::Fstp(y + kActorRise, r);
  if (RiseSet(ctx, y)) {
    guest::WriteF32(y + kActorDamping, 0.8125f);
    NormaliseRise(ctx, y);
  }
  guest::Return(ctx);
}

// (actor): every attack slot free.
GUEST_FUNCTION(0004C790) {
  ctx.eax = guest::Call(ctx, sub_0006F360, {R(guest::Arg(ctx, 0) + kActorAttackShapes), 2});
  guest::Return(ctx);
}

// (actor): no attack under way.
GUEST_FUNCTION(0004C7B0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Write32(actor + kActorAttackSlot, 0xFFFFFFFF);
  guest::Write32(actor + kActorHitMarker, 0);
  guest::Write16(actor + kActorChain, 0);
  guest::Write16(actor + kActorChain2, 0);
  if ((R(actor + kActorFlags) & 0x4) == 0) {
    guest::Write32(actor + kActorHurtShapes, 0);
    guest::Write32(actor + kActorBodyShapes, 0);
  }
  guest::Call(ctx, sub_00069FD0, {0});
  guest::WriteF32(actor + kActorHeight, static_cast<float>(x87::Pop(ctx)));
  guest::Call(ctx, sub_0006F360, {R(actor + kActorAttackShapes), 2});
  guest::Return(ctx);
}

// (actor): the probe shapes on, the first five of them off again.
GUEST_FUNCTION(0004C810) {
  const uint32_t set = R(guest::Arg(ctx, 0) + kActorBodyShapes);
  guest::Call(ctx, sub_0006F360, {set, 1});
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t shape = ShapeAt(set, k);
    guest::Write32(shape + kShapeFlags, R(shape + kShapeFlags) | kOff);
  }
  guest::Return(ctx);
}

// (actor) -> x87: the deepest contact of the actor's probe shapes with the
// other side; a contact marks both fighters.
GUEST_FUNCTION(0004C880) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t set = R(actor + kActorBodyShapes);
  const uint32_t opponent = R(actor + kActorOpponent);
  double depth = 0.0;
  for (uint32_t k = 0; k < R(set + kSetCount); ++k) {
    if (guest::Call(ctx, sub_00072250,
                    {set, k, 64, ProbeClass(actor), game::model::collision::kProbeList}) == 0) {
      continue;
    }
    for (const uint32_t side : {actor, opponent}) {
      guest::Write32(side + kActorStatus, R(side + kActorStatus) | 0x800000);
    }
    guest::Call(ctx, sub_0006F500, {game::model::collision::kProbeList});
    const double d = x87::Pop(ctx);
    if (d > depth) depth = d;
  }
  x87::Push(ctx, depth);
  guest::Return(ctx);
}

// (actor): slot, marker and chain counters on the text list.
GUEST_FUNCTION(0004C930) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00075ED0,
              {kAttackFormat, R(actor + kActorAttackSlot), R(actor + kActorHitMarker),
               static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(actor + kActorChain))),
               static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(actor + kActorChain2)))});
  guest::Return(ctx);
}
