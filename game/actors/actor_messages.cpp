// Messages, effects, sounds and vibration of one fighter.
#include "game/actors/actor_messages.h"

#include "game/actors/actor_record.h"
#include "game/actors/launch_helpers.h"
#include "game/effects/effect_events.h"
#include "game/effects/node_effects.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/vibration.h"
#include "game/slot_data/slot_data.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::actors {

uint32_t PortSound(uint32_t actor, uint32_t number) {
  return (number & 0xF00) == 0x200 ? number + 256 * guest::Read32(actor + kActorPort) : number;
}

void PostSound(X86Context& ctx, uint32_t id, uint32_t number, uint32_t delay) {
  guest::Call(ctx, sub_000C2CF0, {id, number, kSoundLevel, delay});
}

}  // namespace game::actors

using namespace game::actors;

namespace {

// Bit 3 of the option byte: effects of the effect command.
constexpr uint32_t kOptionByte = match_setup::kOptionsAFlags;
constexpr uint32_t kImpactWord = 0x9BFB74;  // a new value allows a new impact sound
constexpr uint32_t kLastImpactActor = 0x9A53F0, kLastImpactWord = 0x9A53F8;
constexpr uint32_t kImpactSound = 292, kNoImpactMove = 287;
constexpr uint32_t kTaskMessage = 0x100;

int32_t I32(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}

// The message record, or 0 when there is none (the message is then dropped).
uint32_t StartMessage(uint32_t actor, uint32_t code) {
  const uint32_t record = guest::Read32(kMessageRecordPointer);
  if (record != 0) {
    guest::Write32(record + kMessageCode, code);
    guest::Write32(record + kMessagePort, guest::Read32(actor + kActorPort));
  }
  return record;
}

// The kinds of the effect command: six spawning cases and the empty one.
constexpr uint32_t kKindBodies[] = {0x36DD8, 0x36E46, 0x36EB4, 0x36F22, 0x36F90, 0x36FF5, 0x37042};
constexpr guest::JumpTable kKinds{"effect kinds", 0x37110, kKindBodies};
constexpr int kEmptyKind = 6;

struct SpawnCase {
  uint32_t bytes;  // indexed by the sub-kind
  guest::JumpTable nodes;
  X86Function spawn;
  int node_of[4];
};
constexpr uint32_t kNodes0[] = {0x36DF2, 0x36E07, 0x36E1C, 0x36E31, 0x37042};
constexpr uint32_t kNodes1[] = {0x36E60, 0x36E75, 0x36E8A, 0x36E9F, 0x37042};
constexpr uint32_t kNodes2[] = {0x36ECE, 0x36EE3, 0x36EF8, 0x36F0D, 0x37042};
constexpr uint32_t kNodes3[] = {0x36F3C, 0x36F51, 0x36F66, 0x36F7B, 0x37042};
constexpr uint32_t kNodes4[] = {0x36FAA, 0x36FBF, 0x36FD1, 0x36FE3, 0x37042};
constexpr uint32_t kNodes5[] = {0x3700B, 0x37017, 0x37023, 0x3702F, 0x37042};
constexpr SpawnCase kSpawnCases[] = {
    {0x3713E, {"effect nodes 0", 0x37134, kNodes0}, sub_000458A0, {10, 14, 17, 20}},
    {0x3715E, {"effect nodes 1", 0x37154, kNodes1}, sub_00045A90, {10, 14, 45, 51}},
    {0x3717E, {"effect nodes 2", 0x37174, kNodes2}, sub_00045CA0, {10, 14, 45, 51}},
    {0x3719E, {"effect nodes 3", 0x37194, kNodes3}, sub_00045DF0, {10, 14, 45, 51}},
    {0x371BE, {"effect nodes 4", 0x371B4, kNodes4}, sub_00045FF0, {10, 14, 45, 51}},
    {0x371DE, {"effect nodes 5", 0x371D4, kNodes5}, sub_00045ED0, {10, 14, 45, 51}},
};

// Whole frames of an effect timing: a set word counts frames of the data; a
// negative one derives from a move timer (8.8) plus a fixed part. A time
// step of 0 gives 0.
int32_t Frames(int32_t word, int32_t timer, int32_t extra, int32_t step) {
  if (step == 0) return 0;
  return word >= 0 ? (word << 8) / step : timer / step + extra;
}

}  // namespace

// (actor, pattern, length): no vibration while the slot data is being moved
// or for an actor that never vibrates the pad.
GUEST_FUNCTION(00036320) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t pattern = guest::Arg(ctx, 1), length = guest::Arg(ctx, 2);
  const uint32_t state = guest::Call(ctx, sub_0005C400, {0xFFFFFFFF});
  if ((state >= 3 && state <= 5) || guest::Read32(actor + kActorNoVibration) != 0) {
    ctx.eax = state;
  } else {
    ctx.eax = guest::Call(ctx, sub_0007B610, {guest::Read32(actor + kActorPort), pattern, length});
  }
  guest::Return(ctx);
}

// (actor, a, b): message 20 to every task.
GUEST_FUNCTION(00036680) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t record = StartMessage(actor, 20);
  ctx.eax = 0;
  if (record != 0) {
    guest::Write32(record + kMessageFirst, guest::Arg(ctx, 1));
    guest::Write32(record + kMessageSecond, guest::Arg(ctx, 2));
    ctx.eax = guest::Call(ctx, sub_0007BF50, {kTaskMessage});
  }
  guest::Return(ctx);
}

// (actor) -> message 21's answer: the code a handler left in the record.
GUEST_FUNCTION(000366D0) {
  const uint32_t record = StartMessage(guest::Arg(ctx, 0), 21);
  ctx.eax = 0;
  if (record != 0) {
    guest::Call(ctx, sub_0007BF50, {kTaskMessage});
    ctx.eax = guest::Read32(record + kMessageCode);
  }
  guest::Return(ctx);
}

// (actor, sub-kind, parameter): the effect of the actor's effect kind at a
// node the sub-kind picks, then the impact of a priority attack.
GUEST_FUNCTION(00036D50) {
  const uint32_t actor = guest::Arg(ctx, 0), k = guest::Arg(ctx, 1), q = guest::Arg(ctx, 2);
  if ((guest::Read8(kOptionByte) & 0x8) == 0) return guest::Return(ctx);
  const int32_t s = I32(actor + kActorTimeStep);
  const int32_t start =
      Frames(I32(actor + kActorEffectTimings), I32(actor + kActorTimer624), -4, s);
  const int32_t duration =
      Frames(I32(actor + kActorEffectTimings + 4), I32(actor + kActorTimer620), 0, s);
  const int32_t fade = Frames(I32(actor + kActorEffectTimings + 8), 0, 4, s);

  const uint32_t kind = guest::Read32(actor + kActorKind) + 1;
  if (kind <= 8) {
    const int c = kKinds.Case(kind);
    if (c == guest::JumpTable::kUnknown) return kKinds.Jump(ctx, kind);
    if (c != kEmptyKind && k >= 10 && k <= 20) {
      const SpawnCase& spawn = kSpawnCases[c];
      const uint32_t entry = guest::ByteTableEntry(spawn.bytes, k);
      const int n = spawn.nodes.Case(entry);
      if (n == guest::JumpTable::kUnknown) return spawn.nodes.Jump(ctx, entry);
      if (n < 4) {
        guest::Call(ctx, spawn.spawn,
                    {actor, static_cast<uint32_t>(spawn.node_of[n]), static_cast<uint32_t>(start),
                     static_cast<uint32_t>(duration), static_cast<uint32_t>(fade), q});
      }
    }
  }

  const uint32_t reset = guest::Read32(actor + kActorResetWord);
  const uint32_t attack = actor + kActorAttack;
  if ((reset & 0x40000) != 0) guest::Write32(attack, guest::Read32(attack) | 0x20000);
  if ((reset & 0x400000) != 0) {
    for (const uint32_t node : {16u, 17u, 19u, 20u}) {
      if (guest::Call(ctx, sub_0004B8D0, {actor, node}) != 0) {
        guest::Write32(attack, guest::Read32(attack) | 0x20000);
        break;
      }
    }
  }
  if ((guest::Read32(attack) & 0x20000) != 0 &&
      guest::Read32(actor + kActorMove) != kNoImpactMove &&
      (guest::Read32(actor + kActorLocks) & 0x80) == 0) {
    guest::Call(ctx, sub_00045810, {actor, k, 0, 0, 0});
    const uint32_t word = guest::Read32(kImpactWord);
    if (word != guest::Read32(kLastImpactWord) || actor != guest::Read32(kLastImpactActor)) {
      PostSound(ctx, kSoundId, kImpactSound, 0);
      guest::Write32(kLastImpactWord, word);
      guest::Write32(kLastImpactActor, actor);
    }
  }
  guest::Return(ctx);
}

// (actor, status before the frame, hit result): the move's sounds.
GUEST_FUNCTION(00037200) {
  const uint32_t actor = guest::Arg(ctx, 0), before = guest::Arg(ctx, 1);
  const uint32_t table = guest::Read32(actor + kActorMoveTable);
  const bool sub_state = (guest::Read32(actor + kActorState) & 0xF) != 0;
  const uint32_t hit = guest::Read32(actor + kActorHitFlags);
  int32_t word = -1;
  if (guest::Arg(ctx, 2) != 0) {
    word = I32(table + (sub_state ? 20 : 8));
  } else if ((hit & 0x8000000) != 0 && (before & 0x4000000) != 0) {
    PostSound(ctx, kSoundId, (hit & 0x80) != 0 ? 283 : 282, 0);
    word = I32(table + (sub_state ? 12 : (hit & 0x80) != 0 ? 4 : 0));
  }
  if (word >= 0) PostSound(ctx, kSoundId, PortSound(actor, static_cast<uint32_t>(word)), 5);
  guest::Return(ctx);
}

// (actor): the reaction's two sounds, the second 20 frames later.
GUEST_FUNCTION(00037360) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t table = guest::Read32(actor + kActorMoveTable);
  PostSound(ctx, kPairSoundId, PortSound(actor, guest::Read32(table + 24)), 0);
  PostSound(ctx, kPairSoundId, PortSound(actor, guest::Read32(table + 28)), 20);
  guest::Return(ctx);
}
