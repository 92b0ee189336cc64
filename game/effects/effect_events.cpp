// The character logic's effect events and contact flashes: the shared event
// words written and message 0x800 sent to the priority-16 tasks, the
// contact point and direction recorded, emitters started there and a
// coloured light flashed in light slot 0 of the match record.
#include <bit>

#include "game/actors/actor_record.h"
#include "game/actors/light_commands.h"
#include "game/actors/light_fade_slots.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_events.h"
#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/lights/lights.h"
#include "game/match_setup/setup_block.h"
#include "game/maths/guest_floats.h"
#include "game/scene/part_lookup.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(0009D7C0);  // (out, beta, alpha): direction from two angles

namespace game::effects::events {

namespace {

namespace ac = actors;
namespace fs = actors::fade_slots;
using maths::Fld;
using maths::Real;

constexpr uint32_t kEventValue = 0x9C03A0, kEventMatrix = 0x9C03A4,
                   kBroadcastParameter = tasks::broadcast::kParameter, kStrength = 0x9BFFA0,
                   kContactPosition = 0x9C0AA0, kContactDirection = 0x9C0AB0;
constexpr uint32_t kEffectOptions = match_setup::kOptionsAFlags, kSparkOption = 0x9BFB1C;
constexpr uint32_t kEffectsOn = 0x10;
constexpr uint32_t kEventPriority = 16, kEventMessage = 0x800;

// Game-image floats of the hit flash.
constexpr uint32_t kGuardScale = 0x142690, kGuardMost = 0x141800, kGuardLeast = 0x14268C,
                   kHitScale = 0x142688, kHitBase = 0x140DA4, kSparkScale = 0x141AB8;

// The opponent's lock byte hides contacts; its attack flags mark guards.
constexpr uint32_t kNoContactEffects = 0x40, kGuarding = 0x20000;
constexpr uint32_t kHalfTurn = 0x4000;

constexpr uint32_t kPartBodies[] = {0x4582A, 0x45876};
constexpr guest::JumpTable kPartEvents{"part events", 0x45878, kPartBodies};
constexpr uint32_t kPartEventBytes = 0x4587D;

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

uint32_t PartMatrix(X86Context& ctx, uint32_t actor, uint32_t part) {
  return guest::Call(
      ctx, sub_0009DA70,
      {guest::Read32(actor + ac::kActorPartMap), guest::Read32(actor + ac::kActorInstance), part});
}

uint32_t Send(X86Context& ctx, uint32_t code) {
  guest::Write32(kEventTarget, 0);
  guest::Write32(kEventCode, code);
  return guest::Call(ctx, sub_0007BFF0, {kEventPriority, kEventMessage, 1});
}

// The opponent when the contact shows, else 0 (an actor without an
// opponent has no contact to show).
uint32_t ContactOpponent(X86Context& ctx, uint32_t actor, uint32_t position, uint32_t a, uint32_t b,
                         int32_t beta_turn) {
  const uint32_t o = guest::Read32(actor + ac::kActorOpponent);
  if (o == 0 || (guest::Read8(o + ac::kActorLocks) & kNoContactEffects)) return 0;
  for (uint32_t i = 0; i < 12; i += 4)
    guest::Write32(kContactPosition + i, guest::Read32(position + i));
  const uint32_t alpha = (a + kHalfTurn) & 0xFFFF;
  const uint32_t beta = (b + static_cast<uint32_t>(beta_turn)) & 0xFFFF;
  guest::Call(ctx, sub_0009D7C0, {kContactDirection, beta, alpha});
  return o;
}

void Flash(X86Context& ctx, float red, float green, float blue) {
  const uint32_t light = guest::Call(ctx, sub_00072480, {0, 0});
  if (light == 0) return;
  guest::Call(ctx, sub_00019630, {light, kContactPosition});
  guest::Call(ctx, sub_000195B0, {light, Bits(20.0f), Bits(0.1f), Bits(3.0f)});
  const uint32_t slot =
      guest::Call(ctx, sub_0004F980, {guest::Read32(match_setup::kMatchRecord), light, 0, 0});
  if (slot == 0) return;
  guest::Write32(slot + fs::kFlags, fs::kActive);
  guest::Write16(slot + fs::kWordB, 0);
  guest::WriteF32(slot + fs::kFade, 1.0f);
  guest::WriteF32(slot + fs::kSpeed, -0.05f);
  const float colour[6] = {red, green, blue, 0.0f, 0.0f, 0.0f};
  guest::WriteBytes(slot + fs::kColourA, colour, sizeof colour);
}

// Emitter (group 0, bank, template) at the contact point, aimed along the
// contact direction; 0 when none started.
uint32_t ContactEmitter(X86Context& ctx, uint32_t bank, uint32_t index) {
  const uint32_t m = guest::Call(ctx, sub_0002AC00, {0, bank, index});
  if (m == 0) return 0;
  for (uint32_t i = 0; i < 12; i += 4) {
    guest::Write32(m + emitter::kPosition + i, guest::Read32(kContactPosition + i));
    guest::Write32(m + emitter::kVelocity + i, guest::Read32(kContactDirection + i));
  }
  return m;
}

void Spark(X86Context& ctx, uint32_t actor, uint32_t position, uint32_t a, uint32_t b) {
  if (ContactOpponent(ctx, actor, position, a, b, -static_cast<int32_t>(kHalfTurn)) == 0) return;
  guest::WriteF32(kStrength, -60.0f);
  guest::Write32(kEventValue, 0);
  Send(ctx, 2);
  Flash(ctx, 0.8f, 0.2f, 0.8f);
}

void Hit(X86Context& ctx, uint32_t actor, uint32_t position, uint32_t a, uint32_t b,
         int32_t amount) {
  const uint32_t o = ContactOpponent(ctx, actor, position, a, b, -static_cast<int32_t>(kHalfTurn));
  if (o == 0) return;
  uint32_t code = 0;
  if (guest::Read32(o + ac::kActorAttack) & kGuarding) {
    Real v = Real(ctx, amount) * Fld(ctx, kGuardScale);
    if (v > Fld(ctx, kGuardMost)) v = Fld(ctx, kGuardMost);
    if (v < Fld(ctx, kGuardLeast)) v = Fld(ctx, kGuardLeast);
    guest::WriteF32(kStrength, -56.0f);
    guest::Write32(kBroadcastParameter, crt::TruncateToInt(ctx, v.value()));
    code = 5;
  } else {
    guest::Write32(kBroadcastParameter, static_cast<uint32_t>(amount));
    maths::Fstp(kStrength, -(Real(ctx, amount) * Fld(ctx, kHitScale) + Fld(ctx, kHitBase)));
  }
  guest::Write32(kEventValue, 0);
  Send(ctx, code);
  if (guest::Read8(kEffectOptions) & kEffectsOn) {
    const Real strength = Fld(ctx, kStrength);
    const uint32_t kind = guest::Read32(o + ac::kActorKind);
    if (guest::Read16(kSparkOption) != 0 && (kind == 2 || kind == 4 || kind == 12)) {
      if (const uint32_t m1 = ContactEmitter(ctx, 0, 2)) {
        maths::Fstp(m1 + emitter::kRate, strength * Fld(ctx, kSparkScale));
        if (const uint32_t m2 = ContactEmitter(ctx, 0, 3))
          maths::Fstp(m2 + emitter::kRate, strength * Fld(ctx, kGuardScale));
      }
    } else if (const uint32_t m = ContactEmitter(ctx, 5, 0)) {
      maths::Fstp(m + emitter::kRate, strength);
    }
  }
  Flash(ctx, 1.0f, 0.4f, 0.2f);
}

void Block(X86Context& ctx, uint32_t actor, uint32_t position, uint32_t a, uint32_t b) {
  const uint32_t o = ContactOpponent(ctx, actor, position, a, b, static_cast<int32_t>(kHalfTurn));
  if (o == 0) return;
  guest::Write32(kEventValue, 0);
  Send(ctx, (guest::Read32(o + ac::kActorAttack) & kGuarding) ? 6 : 1);
  if (static_cast<int32_t>(guest::Read32(actor + ac::kActorMoveFlags)) < 0) {
    // The bytes go into the template's own program: every later particle of
    // this template runs them too, as the game has it.
    if (const uint32_t m = ContactEmitter(ctx, 5, 8)) {
      const uint32_t program = guest::Read32(m + emitter::kProgram);
      guest::Write8(program, 0xE1);
      guest::Write8(program + 1, 0x01);
    }
    return;
  }
  Flash(ctx, 0.2f, 0.4f, 1.0f);
}

}  // namespace

}  // namespace game::effects::events

using namespace game::effects::events;

// () -> the broadcast's result: every effect ends.
GUEST_FUNCTION(00045280) {
  guest::Write32(game::effects::kEventCode, 1001);
  ctx.eax = guest::Call(ctx, sub_0007BF50, {0x800});
  guest::Return(ctx);
}

// (target, code, message, limit) -> the send's result.
GUEST_FUNCTION(000452A0) {
  guest::Write32(game::effects::kEventTarget, guest::Arg(ctx, 0));
  guest::Write32(game::effects::kEventCode, guest::Arg(ctx, 1));
  ctx.eax = guest::Call(ctx, sub_0007BFF0, {16, guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  guest::Return(ctx);
}

// (actor): event 16 with the actor and its part 5.
GUEST_FUNCTION(000452D0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  guest::Write32(kEventValue, actor);
  guest::Write32(kEventMatrix, PartMatrix(ctx, actor, 5));
  Send(ctx, 16);
  guest::Return(ctx);
}

// (actor, part): event 3 with the part's matrix, for the parts the game
// marks.
GUEST_FUNCTION(00045810) {
  const uint32_t actor = guest::Arg(ctx, 0), part = guest::Arg(ctx, 1);
  if (part >= 3 && part <= 20) {
    const uint32_t entry = guest::ByteTableEntry(kPartEventBytes, part);
    switch (kPartEvents.Case(entry)) {
      case 0:
        guest::Write32(kEventValue, 0);
        guest::Write32(kEventMatrix, PartMatrix(ctx, actor, part));
        Send(ctx, 3);
        break;
      case 1:
        break;
      default:
        return kPartEvents.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}

// (actor, position, a, b, amount): contact flashes.
GUEST_FUNCTION(00045320) {
  Spark(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(00045410) {
  Hit(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3),
      static_cast<int32_t>(guest::Arg(ctx, 4)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000456A0) {
  Block(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}
