// Damage meter and gauge: the round reset, the per-frame update (hits,
// recovery drain, knock-out), gauge gains with their half and full events,
// spending, and the damage-for-gauge exchange.
#include "game/actors/meters.h"

#include <algorithm>

#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/effects/effect_events.h"
#include "game/maths/guest_floats.h"
#include "game/scene/part_lookup.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::actors;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kOptionsInForce = 0x9C1F6C;  // SetupBlock: the option word applies
constexpr uint32_t kOptions = 0x9BFB34;
constexpr uint32_t kSetupMode = 0x9C18F0;
constexpr uint32_t kLoopMode = 0x9BFB84;
constexpr uint32_t kPortRecords = 0x9C1984, kPortRecordSize = 368;
constexpr uint32_t kCarriedDamage = 46, kCarriedState = 48, kCarriedGauge = 50;
constexpr uint32_t kEventActor = 0x9C03A0, kEventMatrix = 0x9C03A4;
// Image floats.
constexpr uint32_t kBaseFactor = 0x13FD18, kChainFactor = 0x140BF8, kHighDamageFactor = 0x140BDC;
constexpr uint32_t kHitScale80 = 0x142B2C, kHitScale40 = 0x142688;
constexpr uint32_t kDamageFormat = 0x142B0C, kLimitFormat = 0x142AF4, kGaugeFormat = 0x142AE8;

constexpr uint32_t kResetBodies[] = {0x4EBF9, 0x4EC16, 0x4ECD0};
constexpr guest::JumpTable kResetKinds{"meter reset kinds", 0x4ED5C, kResetBodies};

// Signed, because negative meter values carry meaning: -1 and -2 in the gauge, below 0 in the
// damage for a knocked-out actor.
int32_t Get(uint32_t actor, uint32_t field) {
  return static_cast<int32_t>(guest::Read32(actor + field));
}
void Put(uint32_t actor, uint32_t field, int32_t v) {
  guest::Write32(actor + field, static_cast<uint32_t>(v));
}
void Or(uint32_t actor, uint32_t field, uint32_t bits) {
  guest::Write32(actor + field, guest::Read32(actor + field) | bits);
}
// Setting all three together leaves nothing to drain or to catch up in Update.
void SetDamages(uint32_t actor, int32_t v) {
  Put(actor, kActorDamage, v);
  Put(actor, kActorShownDamage, v);
  Put(actor, kActorPermanentDamage, v);
}

uint32_t Option(uint32_t bits) {
  return guest::Read32(kOptionsInForce) != 0 ? guest::Read16(kOptions) & bits : 0;
}
// Looks at the low byte alone, while PhaseThree divides the whole word: states 0 to 15 are phase 0
// and 48 to 63 are phase 3.
bool PhaseZero(uint32_t actor) {
  return guest::Read8(actor + kActorState) <= 15;
}
bool PhaseThree(uint32_t actor) {
  return Get(actor, kActorState) / 16 == 3;
}
// Meters move only for a present actor whose round is not decided, that is
// not knocked out and not frozen.
bool MetersLive(uint32_t actor) {
  // The flags test needs bit 0 set and bit 3 clear.
  return Get(actor, kActorDamage) >= 0 && (guest::Read32(actor + kActorLocks) & 0x810000) == 0 &&
         (guest::Read32(actor + kActorFlags) & 9) == 1;
}
// Bit 0x10 is the one Update sets at a knock-out. An actor without an opponent gets false.
bool OpponentDown(uint32_t actor) {
  const uint32_t opponent = guest::Read32(actor + kActorOpponent);
  return opponent != 0 && (guest::Read32(opponent + kActorFlags) & 0x10) != 0;
}
void Vibrate(X86Context& ctx, uint32_t actor, int32_t length) {
  guest::Call(ctx, sub_00036320, {actor, 0, static_cast<uint32_t>(length)});
}
int32_t Truncate(X86Context& ctx, Real v) {
  return crt::TruncateToSigned(ctx, v.value());
}

// The half (0) or full (1) gauge event: a sound, the actor and the matrix of
// its model part 5 for the listeners, and event 15 to one task.
void GaugeEvent(X86Context& ctx, uint32_t actor, uint32_t which) {
  PostSound(ctx, kSoundId, 0x12C, 0);
  // The parameter, actor and matrix go into globals, so they must be in place before the call that
  // sends the event.
  guest::Write32(kBroadcastParameter, which);
  guest::Write32(kEventActor, actor);
  guest::Write32(kEventMatrix, guest::Call(ctx, sub_0009DA70,
                                           {guest::Read32(actor + kActorPartMap),
                                            guest::Read32(actor + kActorInstance), 5}));
  guest::Call(ctx, sub_000452A0, {0, 15, 0x800, 1});
}

// Does nothing while the gauge is negative or either option bit of 0x3000 is set. Phase 3 adds the
// plain amount, with no scaling and no events.
void GaugeGain(X86Context& ctx, uint32_t actor, int32_t given) {
  const int32_t g = Get(actor, kActorGauge);
  if (g < 0 || Option(0x3000) != 0) return;
  Real amount(ctx, given);
  int32_t now;
  if (PhaseThree(actor)) {
    now = Truncate(ctx, Real(ctx, g) + amount);
  } else {
    const int n = static_cast<int16_t>(guest::Read16(actor + kActorChain)) +
                  static_cast<int16_t>(guest::Read16(actor + kActorChain2));
    if (n >= 2) {
      // From a chain sum of 2 the gain is multiplied by the base factor plus m chain factors. A
      // sum of 5 gives m = 4; sums of 11 and above all give 10.
      const int m = n < 12 ? n - 1 : 10;
      amount = (Real(ctx, m) * Fld(ctx, kChainFactor) + Fld(ctx, kBaseFactor)) * amount;
    }
    // A limit of 0 counts as no damage taken.
    const int32_t limit = Get(actor, kActorDamageLimit);
    // Whole percent, rounded down: 161 of 200 gives 80 and gets no boost, 162 gives 81 and does.
    const int32_t ratio = limit == 0 ? 0 : Get(actor, kActorDamage) * 100 / limit;
    now = Truncate(ctx, ratio > 80 ? amount * Fld(ctx, kHighDamageFactor) + Real(ctx, g)
                                   : Real(ctx, g) + amount);
    // Events fire on the crossing, not while the gauge stays above the mark: 7679 to 7680 fires
    // the half event, 7680 to 7700 does not. One gain from below half to full fires both, half
    // first.
    if (g < kGaugeHalf && now >= kGaugeHalf) GaugeEvent(ctx, actor, 0);
    if (g <= kGaugeFull - 1 && now >= kGaugeFull) GaugeEvent(ctx, actor, 1);
  }
  Put(actor, kActorGauge, now >= kGaugeFull + 1 ? kGaugeFull : std::max(now, 0));
}

// Spending more than there is leaves the gauge exhausted instead of at 0: 1000 less 1000 gives 0,
// 1000 less 1001 gives -1. After that, gains and changes are ignored until Update or a reset lifts
// the gauge.
void GaugeChange(X86Context& ctx, uint32_t actor, int32_t amount) {
  const int32_t g = Get(actor, kActorGauge);
  if (g < 0 || Option(0x3000) != 0) return;
  const int32_t sum = Truncate(ctx, Real(ctx, g) + Real(ctx, amount));
  Put(actor, kActorGauge, sum < 0 ? kGaugeExhausted : sum);
}

// Both signs add damage by their size, 60 percent of it permanent: 50 and -50 each add 50 and 30.
// A negative hit has its damage cut to the limit, so it cannot knock out, since Update asks for
// more than the limit. A positive one may pass it. Against a downed opponent just the shown value
// grows.
void ApplyHit(X86Context& ctx, uint32_t actor, int32_t v) {
  const int32_t limit = Get(actor, kActorDamageLimit);
  if (v < 0) {
    Vibrate(ctx, actor, 5);
    if (OpponentDown(actor)) {
      Put(actor, kActorShownDamage, Get(actor, kActorShownDamage) - v);
    } else {
      Put(actor, kActorDamage, Get(actor, kActorDamage) - v);
      Put(actor, kActorPermanentDamage, Get(actor, kActorPermanentDamage) + v * -60 / 100);
    }
    Put(actor, kActorPermanentDamage, std::min(Get(actor, kActorPermanentDamage), limit));
    Put(actor, kActorDamage, std::min(Get(actor, kActorDamage), limit));
    Put(actor, kActorLastHit, -v);
  } else {
    // Grows with the hit up to a ceiling: 20 gives 144 / 10 + 10 = 24, and 48 or more gives 35.
    Vibrate(ctx, actor, std::min(v * 4 + 64, 255) / 10 + 10);
    if (OpponentDown(actor)) {
      Put(actor, kActorShownDamage, Get(actor, kActorShownDamage) + v);
    } else {
      Put(actor, kActorDamage, Get(actor, kActorDamage) + v);
      Put(actor, kActorPermanentDamage, Get(actor, kActorPermanentDamage) + v * 60 / 100);
    }
    Put(actor, kActorPermanentDamage, std::min(Get(actor, kActorPermanentDamage), limit));
    Put(actor, kActorLastHit, v);
  }
  Put(actor, kActorPendingHit, 0);
}

int32_t Update(X86Context& ctx, uint32_t actor) {
  if (Get(actor, kActorDamage) < 0 || (guest::Read32(actor + kActorLocks) & 0x810000) != 0) {
    // Dropped here so that a hit taken while locked or knocked out does not land later.
    Put(actor, kActorPendingHit, 0);
    return 0;
  }
  const uint32_t move = guest::Read32(actor + kActorMoveFlags);
  if (Get(actor, kActorGauge) != kGaugeOff) {
    if (PhaseThree(actor)) {
      const bool held =
          guest::Read32(kLoopMode) == 9 && (guest::Read8(actor + kActorProtection) & 0x2) != 0;
      if (!held && (move & 0x1000000) == 0) {
        // Phase 3 burns 21 a frame, so a full gauge lasts 731 frames with 8 left, and the next
        // frame turns it off rather than exhausted.
        int32_t g = Get(actor, kActorGauge) - 21;
        if (g < 0) g = kGaugeOff;
        // Gives the 21 back, so a gauge of 100 goes to 79 and returns to 100.
        if (Option(0x2000) != 0) g += 21;
        Put(actor, kActorGauge, g);
      }
    } else {
      // Gauge gathered elsewhere is applied once and cleared. In phase 3 this is not reached, so
      // the amount waits.
      const int32_t p = Get(actor, kActorPendingGauge);
      if (p != 0) {
        if (p < 0) {
          // Spending goes through the gauge change's own entry, as the
          // game's update calls it.
          guest::Call(ctx, sub_0004EDE0, {actor, static_cast<uint32_t>(p)});
        } else {
          GaugeGain(ctx, actor, p);
        }
        Put(actor, kActorPendingGauge, 0);
      }
      // In phase 0 the gauge gains 1 a frame, still subject to GaugeGain's scaling. The other
      // branch is what brings an exhausted gauge back to 0, once move bit 0x8000 is clear.
      if (PhaseZero(actor)) {
        if (Get(actor, kActorGauge) >= 0 &&
            (guest::Read32(actor + kActorControlFlags) & 0x8000) == 0) {
          GaugeGain(ctx, actor, 1);
        } else if ((move & 0x8000) == 0) {
          Put(actor, kActorGauge, 0);
        }
      }
    }
  }
  // The shown value climbs towards the permanent one by a single point each frame.
  if (Get(actor, kActorPermanentDamage) > Get(actor, kActorShownDamage)) {
    Put(actor, kActorShownDamage, Get(actor, kActorShownDamage) + 1);
  }
  // A pending hit is kept past this return, unlike at the top, and waits until the actor is
  // present and not frozen.
  if ((guest::Read32(actor + kActorFlags) & 9) != 1) return 0;

  if (!PhaseZero(actor) && (move & 0x10008000) == 0 &&
      Get(actor, kActorPermanentDamage) < Get(actor, kActorDamage)) {
    // The drain counts in 1/256 points. At the rate of 10 set by the reset, the 26th frame reaches
    // 260: one point comes off and 4 stays in the fraction. Damage stops falling at the permanent
    // value.
    const int32_t fraction = Get(actor, kActorDrainFraction) + Get(actor, kActorDrainRate);
    Put(actor, kActorDrainFraction, fraction);
    if (fraction >= 256) {
      Put(actor, kActorDamage,
          std::max(Get(actor, kActorDamage) - (fraction >> 8), Get(actor, kActorPermanentDamage)));
      Put(actor, kActorDrainFraction, fraction & 255);
    }
  }
  if (Get(actor, kActorPendingHit) != 0) {
    // Both options can apply to the same hit, one after the other, with a truncation after each.
    if (Option(0x80) != 0) {
      Put(actor, kActorPendingHit,
          Truncate(ctx, Real(ctx, Get(actor, kActorPendingHit)) * Fld(ctx, kHitScale80)));
    }
    if (Option(0x40) != 0) {
      Put(actor, kActorPendingHit,
          Truncate(ctx, Real(ctx, Get(actor, kActorPendingHit)) * Fld(ctx, kHitScale40)));
    }
  }
  // Read again because the scaling may have cut a small hit to 0, which then counts as no hit.
  if (const int32_t v = Get(actor, kActorPendingHit); v != 0) ApplyHit(ctx, actor, v);
  if (!PhaseZero(actor) && (guest::Read32(actor + kActorStatus) & 0x60000000) == 0 &&
      (move & 0x10008000) == 0) {
    Put(actor, kActorLastHit, 0);
    Put(actor, kActorPendingHit, 0);
  }

  const int32_t limit = Get(actor, kActorDamageLimit);
  // With this protection bit the damage is held at the limit and the knock-out below is not
  // reached. Status bit 0x10000000 wipes the damage once it stands at the limit.
  if ((guest::Read8(actor + kActorProtection) & 0x2) != 0) {
    if (Get(actor, kActorDamage) > limit) SetDamages(actor, limit);
    if (Get(actor, kActorDamage) == limit &&
        (guest::Read32(actor + kActorStatus) & 0x10000000) != 0) {
      SetDamages(actor, 0);
    }
    return 0;
  }
  // Damage equal to the limit still stands: with a limit of 200, 200 survives and 201 goes down.
  if (Get(actor, kActorDamage) <= limit) return 0;
  Vibrate(ctx, actor, 120);
  Or(actor, kActorFlags, 0x10);
  Or(actor, kActorStatus, 0x200000);
  // The negative damage makes the next Update leave at its top, so the knock-out is reported once.
  SetDamages(actor, -1);
  Put(actor, kActorDownTimer, -1);
  return 1;
}

}  // namespace

// (actor, kind): both meters at the start of a round. Kind 0 also fills the
// gauge to half, kind 1 takes what the port carried over, kind 2 starts at
// the limit.
GUEST_FUNCTION(0004ED70) {
  const uint32_t actor = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  for (const uint32_t f : {kActorDrainFraction, kActorPendingHit, kActorSpareMeter, kActorLastHit,
                           kActorPendingGauge}) {
    Put(actor, f, 0);
  }
  Put(actor, kActorDrainRate, 10);
  // Strength is a percentage: 120 turns a limit of 200 into 240. The result replaces the limit, so
  // each reset needs the unscaled limit in place beforehand or the scaling compounds.
  const auto scaled_limit = [&] {
    Put(actor, kActorDamageLimit, Get(actor, kActorStrength) * Get(actor, kActorDamageLimit) / 100);
  };
  // A kind above 3 skips the setup and gets just the cleared fields, the drain rate and the option
  // overrides.
  if (kind <= 3) {
    const int c = kResetKinds.Case(kind);
    if (c == guest::JumpTable::kUnknown) return kResetKinds.Jump(ctx, kind);
    if (c == 2) {
      // The limit must be scaled before it is copied into the damages. Starting exactly at the
      // limit is not yet a knock-out, but the next positive hit is one unless protection holds it.
      scaled_limit();
      SetDamages(actor, Get(actor, kActorDamageLimit));
      if (Get(actor, kActorGauge) != kGaugeOff) Put(actor, kActorGauge, kGaugeHalf);
      Or(actor, kActorStatus, 0x200000);
    } else {
      if (c == 0) Put(actor, kActorGauge, guest::Read32(kSetupMode) == 4 ? kGaugeFull : kGaugeHalf);
      SetDamages(actor, 0);
      const uint32_t port = kPortRecords + kPortRecordSize * guest::Read32(actor + kActorPort);
      // Carried damage replaces the 0 just set and is used up, so a later reset does not apply it
      // again.
      if (const int16_t carried = static_cast<int16_t>(guest::Read16(port + kCarriedDamage))) {
        SetDamages(actor, carried);
        guest::Write16(port + kCarriedDamage, 0);
      }
      const uint32_t mode = guest::Read32(kSetupMode);
      // In these modes the port's state and gauge replace the actor's, even the gauge set for kind
      // 0. The port is left with state 0 and a half gauge for next time.
      if (mode == 8 || mode == 9) {
        Put(actor, kActorState, static_cast<int16_t>(guest::Read16(port + kCarriedState)));
        Put(actor, kActorGauge, static_cast<int16_t>(guest::Read16(port + kCarriedGauge)));
        guest::Write16(port + kCarriedState, 0);
        guest::Write16(port + kCarriedGauge, kGaugeHalf);
      }
      scaled_limit();
      // A gauge carried over as exhausted starts the round at 0, where it can gain again.
      if (Get(actor, kActorGauge) == kGaugeExhausted) Put(actor, kActorGauge, 0);
    }
  }
  // These come last to override every kind, and with both options set the full gauge wins over the
  // gauge being off.
  if (Option(0x800) != 0) Put(actor, kActorGauge, kGaugeOff);
  if (Option(0x3000) != 0) Put(actor, kActorGauge, kGaugeFull);
  guest::Return(ctx);
}

GUEST_FUNCTION(0004F220) {
  ctx.eax = static_cast<uint32_t>(Update(ctx, guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

// (actor, amount): all three damage values fall by the amount, not below 0.
GUEST_FUNCTION(0004EF50) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const int32_t amount = static_cast<int32_t>(guest::Arg(ctx, 1));
  // A knocked-out, locked, absent or frozen actor recovers nothing.
  if (MetersLive(actor)) {
    for (const uint32_t f : {kActorDamage, kActorPermanentDamage, kActorShownDamage}) {
      Put(actor, f, std::max(Get(actor, f) - amount, 0));
    }
  }
  guest::Return(ctx);
}

// (actor): takes 30..80 damage for a full gauge, more the emptier it was.
GUEST_FUNCTION(0004EE80) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const int32_t g = Get(actor, kActorGauge);
  if (MetersLive(actor) && g != kGaugeFull) {
    // An empty gauge costs 50 + 30 = 80, half of it 24 + 30 = 54, and one point short of full 30.
    // Negative gauges are priced as empty, so an exhausted or off gauge is refilled too.
    const int32_t q = (g < 0 ? kGaugeFull * 50 : (kGaugeFull - g) * 50) / kGaugeFull + 30;
    const int32_t limit = Get(actor, kActorDamageLimit);
    Put(actor, kActorDamage, Get(actor, kActorDamage) + q);
    Put(actor, kActorPermanentDamage,
        std::min(Get(actor, kActorPermanentDamage) + q * 60 / 100, limit));
    // Cut to the limit, so this price alone cannot knock the actor out.
    Put(actor, kActorDamage, std::min(Get(actor, kActorDamage), limit));
    Put(actor, kActorGauge, kGaugeFull);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0004F050) {
  GaugeGain(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004EDE0) {
  GaugeChange(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// (actor): the move's strength feeds the gauge in phase 0.
GUEST_FUNCTION(0004EE30) {
  const uint32_t actor = guest::Arg(ctx, 0);
  // Needs control bit 0x800 set and 0x8000 clear.
  if ((guest::Read32(actor + kActorControlFlags) & 0x8800) == 0x800 && PhaseZero(actor)) {
    // Multiplied before dividing to keep precision: 20 gives 150. It goes to the pending gauge, so
    // Update applies it with the chain and damage scaling.
    int32_t feed = Get(actor, kActorSpark) * 60 / 8;
    if (guest::Read16(actor + kActorCommand) == 45) feed += 480;
    Put(actor, kActorPendingGauge, Get(actor, kActorPendingGauge) + feed);
  }
  guest::Return(ctx);
}

// The signed compare makes an exhausted or off gauge fail as well.
GUEST_FUNCTION(0004EDA0) {
  ctx.eax = Get(guest::Arg(ctx, 0), kActorGauge) >= kGaugeHalf ? 1 : 0;
  guest::Return(ctx);
}

// An empty gauge of 0 still counts as on; -1 and -2 do not.
GUEST_FUNCTION(0004EDC0) {
  ctx.eax = Get(guest::Arg(ctx, 0), kActorGauge) >= 0 ? 1 : 0;
  guest::Return(ctx);
}

// (actor): the meter block on the text list.
GUEST_FUNCTION(0004EFD0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const auto w = [&](uint32_t f) { return guest::Read32(actor + f); };
  guest::Call(ctx, sub_00075ED0,
              {kDamageFormat, w(kActorShownDamage), w(kActorDamage), w(kActorPermanentDamage),
               w(kActorDrainRate), w(kActorDrainFraction)});
  guest::Call(ctx, sub_00075ED0,
              {kLimitFormat, w(kActorDamageLimit), w(kActorPendingHit), w(kActorSpareMeter),
               w(kActorLastHit)});
  guest::Call(ctx, sub_00075ED0, {kGaugeFormat, w(kActorGauge), w(kActorPendingGauge)});
  guest::Return(ctx);
}
