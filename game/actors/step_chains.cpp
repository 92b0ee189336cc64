// The fixed chains of steps that a fighter's script runs on its ActorRecord
// every frame, one chain per command of the actor family: reset, aim and
// input, the state machine around the contact step, motion, model
// visibility, the pair step and release. The order of the steps is the frame
// skeleton of a fighter: each reads what the one before it wrote.
#include <cstdint>

#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/body_separation.h"
#include "game/actors/clash_helpers.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/forms.h"
#include "game/actors/frame_steps.h"
#include "game/actors/hit_exchange.h"
#include "game/actors/meters.h"
#include "game/actors/wall_contact.h"
#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/nodeprog/state_array.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Call;
using guest::Read32;
using guest::Write32;

// Runs the steps of a fighter in fixed order, one guest routine for each chain. The chains talk
// through the actor's flag words: a reset marks itself done so that its one-time part is not
// repeated, the pair step marks both fighters so that it runs once for the two, and the motion
// chain takes that mark off again. The input chain sets the hidden bit of each form's model, and
// the visibility chain clears it on the current one. Steps also pass results on, so a call may
// only be moved if nothing after it needs its output.
constexpr uint32_t kResetDone = 0x4, kPairSettled = 0x200, kPairMoved = 0x400, kLastWin = 0x4000,
                   kKeptFlags = 0x206007;
constexpr uint32_t kKeepState = 0x8000;  // in the result word: the state survives a reset
// As a mode, 51 is 0x33: it forces the end of the phase and leaves out the sound and the calls to
// 000452D0 and 00036680. Bit 0x4 is clear, so the gauge is still emptied.
constexpr uint32_t kStatePhase3 = 3, kRestartState = 51;
constexpr uint32_t kSetupMode = 0x9C18F0, kWinsThreshold = 0x9C1938;
constexpr uint32_t kPortRecords = 0x9C1984, kPortRecordBytes = 368, kPortWins = 96;
constexpr uint32_t kClearedWords[] = {2036, 2040, 2044, 2048, 2052, 2056, 2060, 2064};
constexpr uint32_t kClearedFloats[] = {272, 276, 280, 2068};
constexpr uint32_t kBodyList = 0x9C1310, kHitList = 0x9C12E0;

// Visibility: the per-port option words of the first options record, chosen
// through the game's jump table by the actor id; its four case bodies read
// them in the order of the routine's code.
constexpr uint32_t kVisibility = match_setup::kOptionsAPortVisibility;
constexpr uint32_t kVisibilityWords[] = {kVisibility, kVisibility + 2, kVisibility + 4,
                                         kVisibility + 6};
constexpr guest::JumpTable kVisibilityCases =
    guest::JumpTable::Ranked("actor visibility ports", 0x5A0D4, 4, 0x5A030, 0x5A0D4);
constexpr uint32_t kHiddenByFlags296 = 0x2, kHiddenByResult = 0x400;
constexpr uint32_t kPairMirror = 0x100;  // in +288, mirrored into bit 31 of +304

// States 48 to 63 are phase 3. The division is signed and rounds toward zero, so -1 gives phase 0
// where a shift would give -1.
int32_t Phase(uint32_t actor) {
  return static_cast<int32_t>(Read32(actor + kActorState)) / 16;
}

void Step(X86Context& ctx, X86Function step, uint32_t actor) {
  guest::Call(ctx, step, {actor, 0});
}

void Or(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) | bits);
}
void Clear(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) & ~bits);
}

}  // namespace

GUEST_FUNCTION(00059DC0) {
  const uint32_t actor = Arg(ctx, 0), keep = Arg(ctx, 1);
  // Without keep the state is simply zeroed. With it, the state is touched only if control flag
  // 0x8000 is set: phase 3 is ended through the state change, any other phase is cleared together
  // with its gauges.
  if (keep == 0) {
    Write32(actor + kActorState, 0);
  } else if (Read32(actor + kActorControlFlags) & kKeepState) {
    if (Phase(actor) == kStatePhase3) {
      guest::Call(ctx, sub_00038F60, {actor, kRestartState, 0});
    } else {
      Write32(actor + kActorPendingGauge, 0);
      Write32(actor + kActorGauge, 0);
      Write32(actor + kActorState, 0);
    }
  }
  // The mask keeps kResetDone and kLastWin but drops both pair flags, so a reset actor can take
  // part in the pair step again.
  Write32(actor + kActorFlags, Read32(actor + kActorFlags) & kKeptFlags);
  Call(ctx, sub_00053120, {actor, keep});
  guest::Call(ctx, sub_000379F0, {actor, keep});
  guest::Call(ctx, sub_0004ED70, {actor, keep});
  guest::Call(ctx, sub_0004C7B0, {actor, keep});
  guest::Call(ctx, sub_0003F9A0, {actor, keep});
  // First reset only: the flag is set at the end of this routine and survives the mask above, so
  // later resets keep the win count.
  if ((Read32(actor + kActorFlags) & kResetDone) == 0) {
    guest::Call(ctx, sub_0003F390, {actor, 0});
    Call(ctx, sub_00069960, {actor, 0});
    Write32(actor + kActorWins, 0);
    const uint32_t mode = Read32(kSetupMode);
    if (mode == 8 || mode == 9) {
      const uint32_t port = Read32(actor + kActorPort);
      // In modes 8 and 9 the wins come from the port's record. For port 1 that is 0x9C1984 + 368 +
      // 96 = 0x9C1B54.
      Write32(actor + kActorWins, Read32(kPortRecords + kPortRecordBytes * port + kPortWins));
    }
  }
  Call(ctx, sub_00052800, {actor, keep});
  // The phase is worked out again, since the calls in between may have changed the state.
  if (Phase(actor) == kStatePhase3) {
    guest::Call(ctx, sub_00038F60, {actor, kRestartState, 0});
  } else {
    guest::Call(ctx, sub_00038CA0, {actor, 0xFFFFFFFF});
  }
  const int32_t wins = static_cast<int32_t>(Read32(actor + kActorWins));
  // True when one more win reaches the threshold: with a threshold of 2, one win is enough. The
  // 64-bit sum keeps the largest win count from wrapping to a negative number.
  if (static_cast<int64_t>(wins) + 1 >= static_cast<int32_t>(Read32(kWinsThreshold))) {
    Or(actor + kActorFlags, kLastWin);
  }
  for (uint32_t offset : kClearedWords) Write32(actor + offset, 0xFFFFFFFF);
  // An all-zero word is also the float 0.0, so a plain word write is enough.
  for (uint32_t offset : kClearedFloats) Write32(actor + offset, 0);
  Or(actor + kActorFlags, kResetDone);
  guest::Return(ctx);
}

GUEST_FUNCTION(00059F10) {
  const uint32_t actor = Arg(ctx, 0);
  for (uint32_t i = 0; i < kActorPartCount; ++i) {
    const uint32_t model = Read32(actor + kActorParts + kActorFormSize * i + kPartModel);
    // Bit 0 hides a model. It is set on the models of all forms here, so one that is no longer
    // current stays hidden unless the visibility chain clears the bit.
    if (model != 0) guest::Write8(model, guest::Read8(model) | 1);
  }
  Call(ctx, sub_00052AA0, {actor, 0});
  // The result is passed to the next step, so these two calls must stay together and in this
  // order.
  const uint32_t raw = guest::Call(ctx, sub_0003FA30, {actor});
  Call(ctx, sub_000534C0, {actor, raw});
  Call(ctx, sub_00053270, {actor, 0});
  Call(ctx, sub_000533A0, {actor, 0});
  Step(ctx, sub_00036350, actor);
  Step(ctx, sub_0003F450, actor);
  Call(ctx, sub_00069A00, {actor, 0});
  Step(ctx, sub_00037B20, actor);
  Clear(actor + kActorFlags, kPairSettled);
  guest::Return(ctx);
}

GUEST_FUNCTION(00059FA0) {
  const uint32_t actor = Arg(ctx, 0);
  // Taken before the steps because they may change the status; the last step gets the old value
  // along with the hit result.
  const uint32_t old_situation = Read32(actor + kActorStatus);
  Step(ctx, sub_00036460, actor);
  Call(ctx, sub_0006CFB0, {actor, 0});
  const uint32_t hit = guest::Call(ctx, sub_0004F220, {actor, 0});
  Call(ctx, sub_00051D30, {actor, 0});
  Step(ctx, sub_000364F0, actor);
  Step(ctx, sub_00036580, actor);
  guest::Call(ctx, sub_00037200, {actor, old_situation, hit});
  guest::Return(ctx);
}

GUEST_FUNCTION(00059FF0) {
  const uint32_t actor = Arg(ctx, 0);
  Step(ctx, sub_000367B0, actor);
  Step(ctx, sub_0004EE30, actor);
  Call(ctx, sub_00052360, {actor, 0});
  Call(ctx, sub_00051F70, {actor, 0});
  Call(ctx, sub_00051CA0, {actor, 0});
  // Opens the pair step again. If the flag stayed set on either fighter, routine 0005A0F0 would
  // skip the pair for both.
  Clear(actor + kActorFlags, kPairMoved);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A030) {
  const uint32_t actor = Arg(ctx, 0), show = Arg(ctx, 1);
  const uint32_t model = Read32(actor + kActorInstance);
  if (show == 0) {
    guest::Call(ctx, sub_0006E900, {model});
    Call(ctx, sub_000528A0, {actor, 0});
    Step(ctx, sub_0004C810, actor);
    guest::Return(ctx);
    return;
  }
  // An actor without a model yet has nothing to hide.
  if (model == 0) {
    guest::Return(ctx);
    return;
  }
  // The model is shown first and hidden again below if one of the conditions holds.
  Clear(model, 1);
  const uint32_t id = Read32(actor + kActorPort);
  // The id is unsigned, so a negative one is also above 3 and hidden, and never reaches the
  // four-entry table.
  bool hidden = id > 3;
  if (!hidden) {
    const int c = kVisibilityCases.Case(id);
    if (c == guest::JumpTable::kUnknown) {
      // The unknown body runs in place of the rest of this routine, so nothing follows it here,
      // not even the guest return.
      kVisibilityCases.Jump(ctx, id);
      return;
    }
    hidden = (guest::Read16(kVisibilityWords[c]) & 1) == 0;
  }
  if (hidden || (guest::Read8(actor + kActorLocks) & kHiddenByFlags296) ||
      (Read32(actor + kActorControlFlags) & kHiddenByResult)) {
    Or(model, 1);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A0F0) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t opponent = Read32(actor + kActorOpponent);
  if (opponent != 0 && Read32(opponent + kActorInstance) != 0 &&
      (Read32(actor + kActorFlags) & kPairMoved) == 0 &&
      (Read32(opponent + kActorFlags) & kPairMoved) == 0) {
    // Both flags are set before the steps, so when the opponent runs this same chain it finds them
    // and does not move the pair a second time.
    Or(actor + kActorFlags, kPairMoved);
    Or(opponent + kActorFlags, kPairMoved);
    Call(ctx, sub_00052210, {actor, 0});
    Call(ctx, sub_00052210, {opponent, 0});
    Call(ctx, sub_00052D80, {actor, 0});
    Call(ctx, sub_00052D80, {opponent, 0});
    // These three steps get only the actor that came first, unlike the two above, which run once
    // for each fighter.
    Step(ctx, sub_0004D460, actor);
    Step(ctx, sub_0004D7B0, actor);
    Step(ctx, sub_0004E7B0, actor);
    for (uint32_t a : {actor, opponent}) {
      if (Read32(a + kActorMoveFlags) & kPairMirror) {
        Or(a + kActorHitFlags, 0x80000000u);
      } else {
        Clear(a + kActorHitFlags, 0x80000000u);
      }
    }
  }
  // Outside the pair block, so it runs for each fighter, even one without an opponent or whose
  // pair has already moved.
  Call(ctx, sub_00052910, {actor, 0});
  guest::Call(ctx, sub_000389C0, {actor});
  guest::Return(ctx);
}

GUEST_FUNCTION(0005A440) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t first = actor + kActorParts, fourth = first + 3 * kActorFormSize;
  // The first and fourth forms may share one model: it is released once.
  if (Read32(first + kPartModel) == Read32(fourth + kPartModel)) {
    // With the fourth form's words zeroed, the loop below passes over it and the shared model,
    // block and sets are given up once, through the first form.
    for (uint32_t offset : {kPartModel, kPartBlock, kPartBodySetA, kPartBodySetB, kPartHitSet}) {
      Write32(fourth + offset, 0);
    }
  }
  for (uint32_t i = 0; i < kActorPartCount; ++i) {
    const uint32_t part = first + kActorFormSize * i;
    if (const uint32_t model = Read32(part + kPartModel)) {
      guest::Call(ctx, sub_000ABE90, {model});
      guest::Call(ctx, sub_00072B00, {model});
    }
    if (const uint32_t block = Read32(part + kPartBlock)) {
      Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
    }
    // The body sets go with the body list and the hit set below with the hit list; passing the
    // other list would name one the set was not used with here.
    for (uint32_t offset : {kPartBodySetA, kPartBodySetB}) {
      if (const uint32_t set = Read32(part + offset)) {
        guest::Call(ctx, sub_0006F710, {set, kBodyList});
      }
    }
    if (const uint32_t set = Read32(part + kPartHitSet)) {
      guest::Call(ctx, sub_0006F710, {set, kHitList});
    }
  }
  // This routine does nothing but return, so the call has no effect on the actor.
  Call(ctx, sub_0005A1F0, {actor});
  if (const uint32_t set = Read32(actor + kActorAttackShapes)) {
    guest::Call(ctx, sub_0006F710, {set, kBodyList});
  }
  // The port record itself is not released; only its word at +40 is zeroed.
  if (const uint32_t record = Read32(actor + kActorPortRecord)) Write32(record + 40, 0);
  // Only the four ports have a table slot; another id must not clear the
  // words behind the table.
  const uint32_t port = Read32(actor + kActorPort);
  if (port < kPorts) Write32(kActorTable + 4 * port, 0);
  guest::Return(ctx);
}
