// Hit application: one hit of an attacker on a defender, guarded or clean,
// with its power and damage, chain reduction, reaction kind bits, timers,
// launch speeds, screen transition and hit effect.
#include <algorithm>

#include "game/actors/actor_messages.h"
#include "game/actors/actor_record.h"
#include "game/actors/launch_helpers.h"
#include "game/actors/meters.h"
#include "game/actors/rise.h"
#include "game/camera/camera.h"
#include "game/effects/effect_events.h"
#include "game/maths/guest_floats.h"
#include "game/system/empty_routine.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::actors;
using maths::Fld;
using maths::Real;

namespace {

// Guest addresses. The option word is consulted only while the first of them holds a nonzero
// value.
constexpr uint32_t kOptionsInForce = 0x9C1F6C, kOptions = 0x9BFB34;
// Image floats.
constexpr uint32_t kReach = 0x142AC0, kProximityScale = 0x142ABC, kRiseScale = 0x142AB8,
                   kGlobalScale = 0x1419DC, kPushBack = 0x142AB4, kPoweredPush = 0x142688,
                   kProtectionScale = 0x13FD00, kVerticalFactor = 0x140AA8;
// 300 times 256, the ceiling up to which hits can extend the down timer.
constexpr int32_t kDownTimerLimit = 76800;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
int32_t S(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}
void W(uint32_t a, int32_t v) {
  guest::Write32(a, static_cast<uint32_t>(v));
}
bool Bit(uint32_t word, int bit) {
  return ((word >> bit) & 1) != 0;
}
// Looks at bits 4 to 7 of the state word; the low four bits do not matter.
bool PhaseZero(uint32_t actor) {
  return (R(actor + kActorState) & 0xF0) == 0;
}

// Carries one hit from start to end and is then discarded. Prepare settles the power, the strength
// and the guard; Guarded or Clean turns them into damage, timers and speeds; Finish writes the
// flags. The attack bits are changed in a copy, so the attacker's own attack word stays as it was.
class Hit {
 public:
  Hit(X86Context& ctx, uint32_t a, uint32_t d, int32_t scale, uint32_t kind, uint32_t point)
      : ctx_(ctx), a_(a), d_(d), c_(scale), kind_(kind), point_(point) {}

  // A nonzero guard word selects the guarded path. A broken guard has been set back to 0 by then
  // and is handled as a clean hit.
  uint32_t Apply() {
    Prepare();
    return g_ != 0 ? Guarded() : Clean();
  }

 private:
  void Prepare() {
    reset_ = R(a_ + kActorResetWord);
    strong_ = Bit(reset_, 14);
    old_ = R(d_ + kActorHitFlags);
    af_ = R(a_ + kActorAttack);
    // Folds attack bits 19 and 22 into bit 19 alone and marks the hit as strong, which later gives
    // a standing defender the air reaction.
    if (Bit(reset_, 20) && (af_ & 0x480000) != 0) {
      af_ = (af_ & 0xFFB7FFFF) | 0x80000;
      strong_ = true;
    }
    if (R(kOptionsInForce) != 0 && (guest::Read16(kOptions) & 0x400) != 0) af_ |= 0x200020;
    if ((kind_ & 0xF) == 4) {
      const Real reach = Fld(ctx_, kReach) - Fld(ctx_, a_ + kActorDistance);
      const int32_t strength = crt::TruncateToSigned(
          ctx_, (reach * Real(ctx_, S(a_ + kActorSpark)) * Fld(ctx_, kProximityScale)).value());
      // The strength falls with distance and is stored back, so the power, chain reduction and
      // gauge changes below all work from the weakened value.
      W(a_ + kActorSpark, strength);
      if (strength >= 20) af_ |= 0x1000000;
    }
    // A scale of 128 is neutral: strength 20 with scale 64 gives a power of 10.
    pw_ = S(a_ + kActorSpark) * c_ / 128;
    v_ = c_ * S(a_ + kActorDamageBase) / 128;
    if (Bit(reset_, 23)) {
      const int32_t slot = S(a_ + kActorAttackSlot);
      if (slot == 0 || slot == -2) W(a_ + kActorAttackSlot, -2);
      // Uses the chain count before this hit is added. Power 20 becomes 15 on an opening hit and 5
      // once the chain stands at 1 or more.
      pw_ = static_cast<int16_t>(guest::Read16(a_ + kActorChain)) < 1 ? pw_ * 3 / 4 : pw_ / 4;
    } else {
      W(a_ + kActorAttackSlot, -1);
    }
    if (Bit(reset_, 12)) v_ *= 2;
    // Can add to the doubling above, giving four times the strength.
    if (Bit(reset_, 13) && Bit(R(d_ + kActorMoveFlags), 11)) v_ *= 2;
    if (Bit(reset_, 22)) {
      for (const uint32_t node : {16u, 17u, 19u, 20u}) {
        if (guest::Call(ctx_, sub_0004B8D0, {a_, node}) == 1) {
          pw_ = pw_ * 7 / 4;
          // The first node that answers 1 raises the power, 20 to 35 for instance. Without the
          // break, several matching nodes would multiply it repeatedly.
          break;
        }
      }
    }
    // If several of these attack bits are set, bit 6 wins over bit 8, and bit 8 over bit 7.
    if (Bit(af_, 6)) {
      old_ |= 0x10000;
    } else if (Bit(af_, 8)) {
      old_ |= 0x40000;
    } else if (Bit(af_, 7)) {
      old_ |= 0x20000;
    }
    // Must come before the guard-break test, because it may withdraw attack bit 17 as well as set
    // the guard word.
    GuardTest();
    if (Bit(af_, 17) && (g_ & 0x4) == 0) {  // a guard break; a low guard holds
      if (g_ != 0) {
        pw_ /= 2;
        old_ |= 0x100000;
        // Sends the hit down the clean path, at half power and marked with bit 20.
        g_ = 0;
      } else {
        old_ |= 0x80080;
      }
    }
  }

  // Decides from the defender's move bits, and the held direction, whether this attack is guarded.
  // Without status bit 0, or against attack bit 14, no guard is possible and the guard word stays
  // 0.
  void GuardTest() {
    const uint32_t status = R(d_ + kActorStatus);
    if (Bit(af_, 14) || !Bit(status, 0)) return;
    uint32_t m = R(d_ + kActorMoveFlags);
    const bool down_held = (guest::Read8(d_ + kActorInput) & 0x8) != 0;
    bool guarded = false;
    if (Bit(af_, 6)) {  // a low attack
      if (Bit(status, 7)) {
        // Bit 30 is left by an earlier guarded hit, so with status bit 7 set a guard fails while
        // that mark lasts.
        guarded = !Bit(status, 30);
      } else if (Bit(m, 4)) {
        guarded = true;
      } else if (Bit(m, 5)) {
      } else if (Bit(af_, 7) && Bit(m, 0)) {
        guarded = true;
      } else if (Bit(m, 23) && down_held) {
        // Switches the defender to the matching posture by replacing bits 0, 4 and 5 with bit 4
        // alone; the other branch does the reverse with bit 0.
        m = (m & ~0x31u) | 0x10;
        guarded = true;
      }
    } else if ((af_ & 0x180) != 0) {  // a high or middle attack
      if (Bit(status, 7)) {
        guarded = !Bit(status, 30);
      } else if (Bit(m, 5)) {
      } else if (Bit(m, 0)) {
        guarded = true;
      } else if (Bit(m, 23) && !down_held) {
        m = (m & ~0x31u) | 1;
        guarded = true;
      }
    }
    guest::Write32(d_ + kActorMoveFlags, m);
    // Bits 30 and 25 mark a guarded hit. The extra 4 is the low guard, which resists a guard break
    // and takes its own stun formula.
    if (guarded) g_ = Bit(status, 1) ? 0x42000004 : 0x42000000;
    if (Bit(R(d_ + kActorResetWord), 15) && (g_ & 0x4) == 0) af_ &= 0xFFFDBFFF;
  }

  void Rise(int32_t base) {
    maths::Fstp(d_ + kActorRise,
                Real(ctx_, base) * Fld(ctx_, kRiseScale) * Fld(ctx_, kGlobalScale));
  }
  // Reads the launch angle from memory at the time of the call, so the angle must be settled
  // first.
  void Effect(X86Function effect) {
    guest::Call(
        ctx_, effect,
        {d_, point_, R(d_ + kActorLaunchAngle), R(a_ + kActorPitch), static_cast<uint32_t>(v_)});
  }
  void Transition(int32_t frames) {
    guest::Call(ctx_, sub_0003DA50, {static_cast<uint32_t>(frames), 4});
  }
  void FacingLaunchAngle() {
    // The cast wraps the sum of the two yaws into the signed 16-bit range.
    W(d_ + kActorLaunchAngle, static_cast<int16_t>(R(a_ + kActorYaw0) + R(a_ + kActorYaw1)));
  }
  int16_t Chain() const { return static_cast<int16_t>(guest::Read16(a_ + kActorChain)); }

  uint32_t Guarded() {
    FacingLaunchAngle();
    if (S(a_ + kActorPitch) == 0) W(a_ + kActorPitch, 0x4000);
    // An earlier guarded hit still marked on the defender continues the chain, which stops at 255;
    // otherwise counting begins again at 1.
    if (Bit(R(d_ + kActorStatus), 30)) {
      if (Chain() <= 254) guest::Write16(a_ + kActorChain, static_cast<uint16_t>(Chain() + 1));
    } else {
      guest::Write16(a_ + kActorChain, 1);
    }
    Rise(v_ * 96 + 2048);
    if (Bit(af_, 17)) Transition(v_ * 3 / 2);
    // Only an attacker outside phase zero gets through a guard. The amount is negative, unlike the
    // positive damage of Clean: power 40 gives -4, or -20 with reset bit 17.
    if (!PhaseZero(a_)) W(d_ + kActorPendingHit, Bit(reset_, 17) ? pw_ * -5 / 10 : pw_ / -10);
    int32_t stun;
    if ((g_ & 0x4) != 0) {
      const int32_t s = v_ + 9;
      // The full value is in place while the routine runs and is replaced by the shorter stun
      // afterwards. Strength 20 against a low guard gives 29 here, 19 as the argument and 17 as
      // the final stun; the other guard gives 15, 12 and 13.
      W(d_ + kActorStun, s);
      guest::Call(ctx_, sub_00036320, {d_, 0, static_cast<uint32_t>(s / 2 + 5)});
      stun = s <= 12 ? 1 : std::min(s, 120) - 12;
    } else {
      const int32_t s = v_ / 2 + 5;
      W(d_ + kActorStun, s);
      guest::Call(ctx_, sub_00036320, {d_, 0, static_cast<uint32_t>(s / 2 + 5)});
      stun = std::min(std::max(s, 10), 24) - 2;
    }
    W(d_ + kActorStun, stun);
    W(d_ + kActorReactionTimer, 0);
    // Strength 20 moves the gauge by 150: upward in phase zero, downward otherwise.
    W(d_ + kActorPendingGauge,
      S(d_ + kActorPendingGauge) + (PhaseZero(d_) ? 60 : -60) * S(a_ + kActorSpark) / 8);
    if (Bit(R(d_ + kActorMoveFlags), 11)) {
      guest::WriteF32(d_ + kActorSpeedChange, -0.068359375f);
      // A heavier defender is pushed more slowly. The weight is a divisor and must not be 0; Reset
      // stores 520.
      Real push = Fld(ctx_, kPushBack) / Real(ctx_, S(d_ + kActorWeight));
      if (!PhaseZero(a_)) push = push * Fld(ctx_, kPoweredPush);
      maths::Fstp(d_ + kActorSpeed, push);
    }
    old_ = (old_ & ~0x70u) | (v_ < 21 ? 0x10 : v_ < 26 ? 0x20 : 0x40);
    Effect(Bit(old_, 19) ? sub_0005A1F0 : sub_000456A0);
    return Finish(old_, 32, 2);
  }

  uint32_t Clean() {
    const uint32_t status = R(d_ + kActorStatus);
    // Bit 29 is the mark a clean hit leaves in the status, so this asks whether the defender is
    // still reacting to an earlier one.
    if (!Bit(status, 29)) {
      guest::Write16(a_ + kActorChain, 1);
      W(a_ + kActorChainReduction, S(a_ + kActorSpark));
    } else {
      if (Chain() <= 254) guest::Write16(a_ + kActorChain, static_cast<uint16_t>(Chain() + 1));
      if (Chain() < 2) {
        W(a_ + kActorChainReduction, S(a_ + kActorSpark));
      } else {
        // Each further hit of a chain is weaker, down to a fifth.
        const int32_t r = 100 - std::min(std::max(S(a_ + kActorChainReduction), 0), 80);
        v_ = v_ * r / 100;
        pw_ = pw_ * r / 100;
        W(a_ + kActorChainReduction, S(a_ + kActorChainReduction) + v_);
      }
    }
    Rise(v_ * 96 + 2048);
    g_ = 0x24000000;

    const uint32_t m = R(d_ + kActorMoveFlags);
    const int32_t factor = S(d_ + (Bit(reset_, 16) ? kActorForms + 44 : kActorDefenceFactor));
    // The first division truncates before the second factor is applied. With both factors at 256,
    // power 20 gives 5120 here and a damage of 20.
    const int32_t raw = pw_ * S(a_ + kActorDamageFactor) / 256 * factor;
    int32_t damage = raw / 256;
    if (Bit(status, 29) && (Bit(m, 8) || static_cast<int32_t>(old_) < 0)) {
      damage = raw / 512;
    } else if (!Bit(m, 11) && (m & 0x8030000) != 0 && !Bit(R(a_ + kActorAttack), 12)) {
      damage = damage * 3 / 4;
    }
    // Keeps a heavily reduced hit from doing nothing.
    v_ = std::max(v_, 1);
    damage = std::max(damage, 1);
    Transition(v_ * 3 / 4);
    W(d_ + kActorPendingHit, damage);
    if (Bit(reset_, 19)) guest::Call(ctx_, sub_0004EF50, {a_, static_cast<uint32_t>(damage / 3)});

    const int32_t w = v_ < 11 ? 16 : v_ + 6;
    // The same as (w - 5) * 256: strength 20 gives w = 26 and a timer of 5376.
    W(d_ + kActorReactionTimer, w * 256 - 1280);
    uint32_t cls;
    // The count starts again within each class: strengths 11 to 15 give 1 to 5, 16 to 20 give 1 to
    // 5 again, and 21 gives 1. The class limits differ from those of a guarded hit.
    if (v_ < 16) {
      cls = 0x10;
      W(d_ + kActorReactionCount, w - 16);
    } else if (v_ <= 20) {
      cls = 0x20;
      W(d_ + kActorReactionCount, w - 21);
    } else {
      cls = 0x40;
      W(d_ + kActorReactionCount, w - 26);
    }
    uint32_t j = (old_ & ~0x70u) | cls;
    if (Bit(m, 11) || (Bit(status, 18) && (m & 0x8030000) == 0)) {
      j = RuleR(j & ~0x100000u, m);
    } else if ((m & 0x8030000) != 0) {
      j |= 0x200080;
    } else {
      guest::WriteF32(d_ + kActorSpeed, 0.0f);
      guest::WriteF32(d_ + kActorSpeedChange, 0.0f);
      j |= static_cast<int32_t>(old_) < 0 || Bit(m, 8) || strong_ ? AirKind() : GroundKind();
    }
    // A broken guard loses every launch and reaction bit chosen above, so the launch test below
    // fails for it too.
    if (Bit(j, 20)) j &= ~0x86D80u;

    FacingLaunchAngle();
    if ((j & 0x80080) == 0x80080) {
      if (S(a_ + kActorPitch) == 0) {
        W(a_ + kActorPitch, 0x4000);
      } else {
        // Replaces the angle set just before: a launching hit with its own pitch follows the third
        // yaw word instead of the second.
        W(d_ + kActorLaunchAngle, static_cast<int16_t>(R(a_ + kActorYaw0) + R(a_ + kActorYaw2)));
      }
    }
    // A negative timer, such as the -1 GroundCheck stores after a fall, is left alone.
    if (const int32_t down = S(d_ + kActorDownTimer); down >= 0) {
      W(d_ + kActorDownTimer, Bit(j, 21) ? down / 2 : std::min(down + v_ * 256, kDownTimerLimit));
    }
    if (PhaseZero(a_) && !Bit(R(a_ + kActorControlFlags), 15)) {
      W(a_ + kActorPendingGauge, S(a_ + kActorPendingGauge) + S(a_ + kActorSpark) * 60 / 2);
    }
    const int32_t pending = S(d_ + kActorPendingHit);
    W(d_ + kActorPendingGauge,
      S(d_ + kActorPendingGauge) + (PhaseZero(d_) ? pending * 60 / 3 : pending * -120));
    Effect(Bit(j, 20) ? sub_00045320 : sub_00045410);
    return Finish(j, 8, 3);
  }

  // Reaction of a defender who is already off the normal stance. The order of the tests is the
  // priority, and any other attack gets the last kind.
  uint32_t RuleR(uint32_t j, uint32_t m) const {
    if (Bit(af_, 19)) return j | (Bit(m, 7) ? 0x80880 : 0x80180);
    if (Bit(af_, 26)) return j | 0x84080;
    if (Bit(af_, 24)) return j | 0x82080;
    if (Bit(af_, 21)) return j | 0x80480;
    return j | 0x80880;
  }
  uint32_t AirKind() const {
    // The first matching row wins, so the order of the table is its priority.
    const std::pair<int, uint32_t> table[] = {{19, 0x80180}, {22, 0x80880}, {21, 0x80480},
                                              {24, 0x82080}, {26, 0x84080}, {20, 0x80880}};
    for (const auto& [bit, kind] : table) {
      if (Bit(af_, bit)) return kind;
    }
    return 0;
  }
  // Combines the attack's modifier, bit 16, with the defender's mark, bit 27. The modifier alone
  // yields no reaction; with neither or with both, attack bit 19 launches.
  uint32_t GroundKind() const {
    const bool m = Bit(af_, 16), z = Bit(old_, 27);
    if (m && !z) return 0;
    // A defender whose flags already hold bit 19 gets the weaker 0x180 instead of a new launch.
    const uint32_t launch = Bit(old_, 19) ? 0x180 : 0x80880;
    if (Bit(af_, 19)) return m || !z ? launch : 0x180;
    if (Bit(af_, 22)) return !m && z ? launch : 0x880;
    // Without the modifier a hit on a marked defender also launches.
    const uint32_t lift = !m && z ? 0x80000 : 0;
    if (Bit(af_, 21)) return 0x480 | lift;
    if (Bit(af_, 24)) return 0x2080 | lift;
    if (Bit(af_, 26)) return 0x4080 | lift;
    if (Bit(af_, 20)) return 0x280;
    if (Bit(af_, 23)) return 0x1080;
    return 0;
  }

  // Shared end of both paths: runs at most one launch helper, adjusts the speeds, then stores the
  // flags.
  uint32_t Finish(uint32_t h, uint32_t mark, uint32_t result) {
    if (RiseSet(ctx_, d_)) guest::WriteF32(d_ + kActorDamping, 0.8125f);
    if ((h & 0x80800) == 0x80800 || Bit(h, 8)) {
      guest::Call(ctx_, sub_0004B1F0, {a_, d_});
    } else if ((h & 0x82000) == 0x82000) {
      guest::Call(ctx_, sub_0004B300, {a_, d_});
    } else if ((h & 0x80400) == 0x80400) {
      guest::Call(ctx_, sub_0004B3A0, {a_, d_});
    } else if ((h & 0x84000) == 0x84000) {
      guest::Call(ctx_, sub_0004B480, {a_, d_});
    }
    // Applied after the launch helpers, so that it also scales speeds they have set.
    if ((guest::Read8(d_ + kActorProtection) & 0x4) != 0) {
      maths::Fstp(d_ + kActorRise, Fld(ctx_, d_ + kActorRise) * Fld(ctx_, kProtectionScale));
      maths::Fstp(d_ + kActorLift, Fld(ctx_, d_ + kActorLift) * Fld(ctx_, kProtectionScale));
    }
    if (RiseSet(ctx_, d_)) NormaliseRise(ctx_, d_);
    // Bit 26 occurs only in the guard word of a clean hit, so guarded hits skip this and the pitch
    // rule below.
    if (Bit(af_, 29) && Bit(g_, 26)) {
      h |= 0x8000;
      guest::WriteF32(d_ + kActorRise, 0.0f);
    }
    const int32_t pitch = S(a_ + kActorPitch);
    if (pitch >= -32584 && pitch <= -183 && Bit(g_, 26)) {
      maths::Fstp(d_ + kActorLift, Fld(ctx_, d_ + kActorLift) * Fld(ctx_, kVerticalFactor));
    }
    guest::Write32(d_ + kActorHitFlags, h);
    // Clears bits 25 and 26 of the previous hit before adding the new ones. Bits 29 and 30 stay,
    // and the next hit reads them to see whether the chain continues.
    guest::Write32(d_ + kActorStatus, g_ | (R(d_ + kActorStatus) & 0xF9FFFFFF));
    guest::Write32(a_ + kActorStatus, R(a_ + kActorStatus) | mark);
    return result;
  }

  X86Context& ctx_;
  // Guest addresses of the attacker's and the defender's records, fixed for the whole hit.
  const uint32_t a_, d_;
  const int32_t c_;
  const uint32_t kind_, point_;
  uint32_t reset_ = 0, old_ = 0, af_ = 0, g_ = 0;
  // Power, which becomes damage, and strength, which sets stun, rise, reaction class and effect.
  int32_t pw_ = 0, v_ = 0;
  bool strong_ = false;
};

}  // namespace

// (attacker, defender, scale, kind, point) -> 3 clean, 2 guarded.
GUEST_FUNCTION(0004B900) {
  ctx.eax = Hit(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1),
                static_cast<int32_t>(guest::Arg(ctx, 2)), guest::Arg(ctx, 3), guest::Arg(ctx, 4))
                .Apply();
  guest::Return(ctx);
}
