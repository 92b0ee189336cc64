// The form switch, the powered reaction and its selector, and the hand-over
// of a matched input command.
#include "game/actors/forms.h"

#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/command_matcher.h"
#include "game/actors/command_matching.h"
#include "game/actors/meters.h"
#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::actors;

namespace {

// The low four bits of the reset word ask for a form, and SwitchForm turns them into a form
// record, then copies that record's rates, model, motion and shape sets into the actor. The
// reaction entry point checks both fighters' state and the input, then writes 8 to the reset word,
// the request for form 3. The selector either writes such a request itself or goes through that
// reaction test. The last entry point hands a matched command to its caller once the current
// move's flags accept it.
constexpr uint32_t kOptionsInForce = 0x9C1F6C, kOptions = 0x9BFB34, kSetupPhase = 0x9C18EC;
constexpr uint32_t kSlowScale = 0x141950, kFastScale = 0x141948;  // doubles
constexpr uint32_t kBlockedPhase = 6;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
void Or(uint32_t a, uint32_t bits) {
  guest::Write32(a, guest::Read32(a) | bits);
}
uint32_t Options() {
  // Reads as no options at all unless kOptionsInForce is set, so callers can test bits directly.
  return R(kOptionsInForce) != 0 ? guest::Read16(kOptions) : 0;
}
uint32_t FormRecord(uint32_t actor, uint32_t form) {
  return actor + kActorForms + kActorFormSize * form;
}
void SwitchShapes(X86Context& ctx, uint32_t set, uint32_t mode) {
  if (set != 0) guest::Call(ctx, sub_0006F360, {set, mode});
}

void SwitchForm(X86Context& ctx, uint32_t actor, int32_t wanted) {
  // Read before the actor's fields are overwritten, since the two calls at the end need the old
  // model and motion.
  const uint32_t old_model = R(actor + kActorInstance), old_motion = R(actor + kActorPartMap);
  const uint32_t reset_word = actor + kActorResetWord;
  uint32_t state = static_cast<uint32_t>(wanted);
  // A negative request works from the current phase: non-zero asks for sub-state 1 with form bit
  // 4, zero for sub-state 0 with form bit 1.
  if (wanted < 0) {
    const uint32_t phase = R(actor + kActorState) & 0xF0;
    state = phase != 0 ? phase | 1 : 0;
    guest::Write32(reset_word, phase != 0 ? 4 : 1);
  }
  const uint32_t options = Options();
  if ((R(actor + kActorLocks) & 0x810001) == 0 && options != 0 && R(kSetupPhase) != kBlockedPhase) {
    // With both option bits set the second pair wins, leaving 8 in the reset word. State 17 is
    // phase 1, sub-state 1; the phase is replaced below by the chosen form.
    for (const auto& [bit, word] : {std::pair{0x1000u, 4u}, std::pair{0x2000u, 8u}}) {
      if ((options & bit) == 0) continue;
      guest::Write32(actor + kActorGauge, static_cast<uint32_t>(kGaugeFull));
      guest::Write32(reset_word, word);
      state = 17;
    }
  }
  uint32_t reset = R(reset_word);
  // State and reset word must agree on whether form 0 is meant. A state above 15 turns a reset
  // word holding bit 1 into 4, and a state up to 15 forces bit 1 if it is missing.
  if ((state & 0xFF) > 15 && (reset & 1) != 0) reset = 4;
  if ((state & 0xFF) <= 15 && (reset & 1) == 0) reset = 1;

  // The highest form bit wins; with none the current form stays.
  uint32_t form;
  if ((reset & 0xF) != 0) {
    // Bits 1, 2, 4 and 8 give forms 0 to 3: for 4, clz is 29 and 31 - 29 is 2. The test above
    // keeps 0 away from __builtin_clz, whose result is undefined there.
    form = 31 - static_cast<uint32_t>(__builtin_clz(reset & 0xF));
  } else {
    // The form number is worked out from the record's address. A pointer outside the four records
    // falls back to the phase in the state.
    const uint32_t current = R(actor + kActorForm);
    form = current >= FormRecord(actor, 0) && current <= FormRecord(actor, 3)
               ? (current - FormRecord(actor, 0)) / kActorFormSize
               : (state >> 4) & 3;
  }
  // The phase is rewritten to equal the form, so state 17 with form 3 becomes 49.
  state = (state & 0xF) | 16 * form;
  guest::Write32(actor + kActorState, state);
  const uint32_t f = FormRecord(actor, form);
  guest::Write32(actor + kActorForm, f);
  guest::Write32(reset_word, (reset & 0xF) | R(f + kFormFlags));

  // A divisor of 0 keeps the previous rate.
  if (const int32_t divisor = static_cast<int32_t>(R(f + kFormRate)); divisor != 0) {
    // Integer division, so a divisor of 60 gives 4 + 1 = 5.
    guest::Write32(actor + kActorDrainRate, static_cast<uint32_t>(256 / divisor + 1));
  }
  for (uint32_t i = 0; i < 4; ++i)
    guest::Write32(actor + kActorWeight + 4 * i, R(f + kFormValues + 4 * i));
  if (R(kOptionsInForce) != 0) {
    const auto scaled = [&](uint32_t scale) {
      const maths::Real step(ctx, static_cast<int32_t>(R(f + kFormValues + 4)));
      // Both scales start from the form's own value, so with both options on the fast result
      // replaces the slow one and does not build on it.
      return crt::TruncateToInt(ctx, (step * maths::Real(ctx, guest::ReadF64(scale))).value());
    };
    if ((options & 0x80) != 0) guest::Write32(actor + kActorAltTimeStep, scaled(kSlowScale));
    // The step in force must be above 1, which includes a step the slow scale has just reduced.
    if ((options & 0x40) != 0 && static_cast<int32_t>(R(actor + kActorAltTimeStep)) > 1) {
      guest::Write32(actor + kActorAltTimeStep, scaled(kFastScale));
    }
  }

  // Sub-state 0 shows form 0's model; a form without a model shows form 1's.
  uint32_t m = (state & 0xF) == 0 ? FormRecord(actor, 0) : f;
  if (R(m + kFormModel) == 0) m = FormRecord(actor, 1);
  // The outgoing sets are switched off while the actor still points at them; the incoming ones are
  // switched on after the fields change.
  SwitchShapes(ctx, R(actor + kActorHurtShapes), 0);
  SwitchShapes(ctx, R(actor + kActorBodyShapes), 0);
  const uint32_t model = R(m + kFormModel), motion = R(m + kFormMotion);
  guest::Write32(actor + kActorInstance, model);
  guest::Write32(actor + kActorHurtShapes, R(m + kFormHurt));
  guest::Write32(actor + kActorBodyShapes, R(m + kFormBody));
  guest::Write32(actor + kActorPartMap, motion);
  // The control block holds its own copies of form, model and motion, so they must change together
  // with the actor's fields.
  const uint32_t control = R(R(actor + kActorModelLink) + 24);
  guest::Write32(control + 40, f);
  guest::Write32(control + 36, model);
  guest::Write32(control + 32, motion);
  SwitchShapes(ctx, R(actor + kActorHurtShapes), 1);
  SwitchShapes(ctx, R(actor + kActorBodyShapes), 1);
  // Without an earlier model there is nothing to carry over to the new one.
  if (old_model != 0) {
    guest::Call(ctx, sub_0006EF70, {model, old_model, 4});
    guest::Call(ctx, sub_000741A0, {motion, old_motion, 4, 8, 21});
  }
}

bool ReactionAllowed(uint32_t actor, bool force) {
  const uint32_t opponent = R(actor + kActorOpponent);
  // These conditions on both fighters hold even for a forced reaction; force skips only the input
  // and reset word tests below.
  if ((R(actor + kActorFlags) & 0x10) != 0 || (Options() & 0x1800) != 0 ||
      (R(opponent + kActorLocks) & 0x810101) != 0 ||
      (guest::Read16(opponent + kActorEvent) & 0x8000) != 0 ||
      (R(actor + kActorControlFlags) & 0x800000) != 0 ||
      (R(actor + kActorStatus) & 0x80000000) != 0 || (R(actor + kActorLocks) & 0x10000) != 0) {
    return false;
  }
  if (force) return true;
  const uint32_t held = guest::Read16(actor + kActorInput);
  const uint32_t recent = guest::Read16(actor + kActorRecentPress);
  // Either press bit 0x2000 is enough, or bit 0x200 held with a recent 0x40 and at least one of
  // the 0x30 bits held.
  if ((recent & 0x2000) == 0 &&
      ((held & 0x200) == 0 || (recent & 0x40) == 0 || (held & 0x30) == 0)) {
    return false;
  }
  // Bit 8 means the powered form is already asked for, so unforced input cannot enter it again.
  return (R(actor + kActorResetWord) & 0x8) == 0;
}

// The reaction test as its callers reach it: actor in esi, which is kept.
uint32_t ReactionTest(X86Context& ctx, uint32_t actor, uint32_t force) {
  const uint32_t esi = ctx.esi;
  const uint32_t entered = guest::Call(ctx, sub_00038AE0, {force}, {.esi = actor});
  ctx.esi = esi;
  return entered;
}

constexpr uint32_t kSelectorBodies[] = {0x38BC6, 0x38BE6, 0x38BF6, 0x38C06,
                                        0x38C16, 0x38C26, 0x38C50};
// The case numbers in the selector's switch are positions in kSelectorBodies.
constexpr guest::JumpTable kSelectors{"reaction selectors", 0x38C7C, kSelectorBodies};

}  // namespace

GUEST_FUNCTION(00038CA0) {
  SwitchForm(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// (force), actor in esi: enters the powered reaction.
GUEST_FUNCTION(00038AE0) {
  const uint32_t actor = ctx.esi;
  ctx.eax = 0;
  if (ReactionAllowed(actor, guest::Arg(ctx, 0) != 0)) {
    guest::Call(ctx, sub_00036320, {actor, 0, 60});
    guest::Call(ctx, sub_0004EE80, {actor, 0});
    guest::Write32(actor + kActorResetWord, 8);
    guest::Call(ctx, sub_00037360, {actor});
    // Set after the calls, because they may leave their own values in eax.
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

// (actor, selector): the reaction a script asks for.
GUEST_FUNCTION(00038BB0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  // Selectors -1 to 5 become 0 to 6. Anything lower wraps to a large unsigned number and is turned
  // away with the larger ones.
  const uint32_t index = guest::Arg(ctx, 1) + 1;
  const uint32_t reset_word = actor + kActorResetWord;
  ctx.eax = 0;
  if (index > 6) return guest::Return(ctx);
  const uint32_t held = guest::Read16(actor + kActorInput);
  const uint32_t recent = guest::Read16(actor + kActorRecentPress);
  const bool powered = (R(reset_word) & 0x8) != 0;
  switch (kSelectors.Case(index)) {
    case 0:
      // A full gauge forces the reaction test, and a refusal leaves the reset word alone;
      // otherwise form 2 is requested.
      if (static_cast<int32_t>(R(actor + kActorGauge)) == kGaugeFull) {
        ctx.eax = ReactionTest(ctx, actor, 1);
      } else {
        guest::Write32(reset_word, 4);
      }
      break;
    case 1:
    case 3:
      guest::Write32(reset_word, 4);
      break;
    case 2:
      guest::Write32(reset_word, 2);
      break;
    case 4:
      guest::Write32(reset_word, 8);
      break;
    case 5:
      // The input words and the powered flag were read before this call, so the decision rests on
      // the state at entry.
      guest::Call(ctx, sub_00036320, {actor, 0, 60});
      if ((held & 0x200) != 0 && (held & 0x30) != 0 && !powered) {
        ctx.eax = ReactionTest(ctx, actor, 1);
      } else {
        guest::Write32(reset_word, 4);
      }
      break;
    case 6:
      // Uses recent presses where the case above uses held input, and requests no other form when
      // the test fails.
      if (!powered && (recent & 0x200) != 0 && (recent & 0x30) != 0) {
        ctx.eax = ReactionTest(ctx, actor, 1);
      }
      break;
    default:
      return kSelectors.Jump(ctx, index);
  }
  guest::Return(ctx);
}

// (actor) -> the matched input command + 144 when the current context takes
// it, else -1.
GUEST_FUNCTION(00038A50) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t match = R(actor + kActorMatchFlags), move = R(actor + kActorMoveFlags);
  const uint32_t control = actor + kActorControlFlags;
  // Set ahead of the decision and taken back on refusal. HitStrength reads this bit when it scales
  // strength by the gauge.
  if ((match & 0x100000) != 0) Or(control, 0x100);
  bool allowed;
  if ((match & 0x10) != 0 && (R(actor + kActorStatus) & 0x800) != 0) {
    allowed = true;
  } else if ((move & 0x800) != 0) {
    allowed = (match & 0xC) != 0;
  } else {
    // Move flag 0x10 picks the match bit needed: bit 1 when it is clear, bit 2 when it is set.
    allowed = (match & (1u << ((move >> 4) & 1))) != 0;
  }
  if (!allowed) {
    guest::Write32(control, R(control) & ~0x100u);
    ctx.eax = 0xFFFFFFFF;
    return guest::Return(ctx);
  }
  // Read before the field is reset to 0xFFFF, so the same match is not handed over twice.
  const int16_t command = static_cast<int16_t>(guest::Read16(actor + kActorMatchedCommand));
  guest::Write16(actor + kActorMatchedCommand, 0xFFFF);
  guest::Call(ctx, sub_000698C0, {actor});
  guest::Call(ctx, sub_0003F340, {actor});
  // The offset lifts commands from 0 up above 143, the limit past which StartQueuedMove derives a
  // command from the move number.
  ctx.eax = static_cast<uint32_t>(command + 144);
  guest::Return(ctx);
}
