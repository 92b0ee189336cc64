// The core family's bodies that look at the acting character (act) and its
// opponent (opp): waits on a state bit, tests into r21, distance
// comparisons with a dead zone and three decisions that write the block's
// request bits. Most come in twins, one on act and one on opp; the tables
// below list each twin pair once.
//
// Floats follow the guest x87 precision; a comparison with a NaN is neither
// greater nor less.
#include <iterator>

#include "game/actors/actor_steps.h"
#include "game/actors/meters.h"
#include "game/script/character/actor_fields.h"
#include "game/script/character/core_command.h"
#include "game/script/character/input_recorder.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::script::character {

namespace {

using x87::Real;
using namespace game::actors;

// Float constants of the game image.
constexpr uint32_t kOperandScale = 0x1419DC, kDeadZone = 0x1416D8, kNearRange = 0x141ADC,
                   kCloseRange = 0x141958, kPercent = 0x140EB8, kTimeScale = 0x14A378,
                   kAngleScale = 0x1419E0;

// Takes a guest address, so it serves both the image constants and, through FloatField, fields of
// a record.
Real F(const CoreCommand& core, uint32_t address) {
  return Real(core.ctx(), guest::ReadF32(address));
}
Real FloatField(const CoreCommand& core, uint32_t record, uint32_t offset) {
  return F(core, record + offset);
}
Real Int(const CoreCommand& core, int32_t v) {
  return Real(core.ctx(), v);
}
int32_t Truncate(const CoreCommand& core, Real v) {
  return crt::TruncateToSigned(core.ctx(), v.value());
}

// Bit 31 gates most of the predicates below, so an inactive character usually ends a wait at once
// and gives 0 in a boolean test.
bool Active(uint32_t x) {
  return Bit(x, kActorMoveFlags, 31);
}

// Waits: the body holds while the condition holds on X.
using Condition = bool (*)(const CoreCommand& core, uint32_t x);
// Holds the two guest body addresses that share one predicate. FindTwin turns the matching address
// into the character passed as x, so a predicate must not assume whose record it reads.
struct Twin {
  uint32_t act, opp;
  Condition holds;
};
const Twin kWaits[] = {
    {0xDA48C, 0xDA617,
     [](const CoreCommand&, uint32_t x) {
       // The wait ends when the character goes inactive, or when 0x270 is zero while 0x26C is not.
       // The second condition is what a boolean test below reports as 1.
       return Active(x) && (U32(x, 0x270) != 0 || U32(x, 0x26C) == 0);
     }},
    {0xDA4C1, 0xDA64C,
     [](const CoreCommand&, uint32_t x) { return Active(x) && S32(x, 0x274) <= 0; }},
    {0xDA4EC, 0xDA677, [](const CoreCommand&, uint32_t x) { return Active(x); }},
    {0xDA509, 0xDA694,
     [](const CoreCommand&, uint32_t x) { return Active(x) && (guest::Read8(x + 0x137) & 1); }},
    {0xDA536, 0xDA6C1,
     [](const CoreCommand&, uint32_t x) { return Active(x) && !Bit(x, kActorControlFlags, 14); }},
    {0xDA562, 0xDA6ED,
     [](const CoreCommand& core, uint32_t x) {
       return Active(x) && U32(x, 0x230) != guest::Read16(core.ip() + 6);
     }},
    {0xDA58F, 0xDA71A,
     [](const CoreCommand&, uint32_t x) {
       return Bit(x, kActorMoveFlags, 11) && !Bit(x, kActorStatus, 8);
     }},
    {0xDA5BC, 0xDA747, [](const CoreCommand&, uint32_t x) { return Bit(x, kActorMoveFlags, 15); }},
    {0xDA5D9, 0xDA764, [](const CoreCommand&, uint32_t x) { return Bit(x, kActorMoveFlags, 22); }},
    {0xDA5F9, 0xDA784, [](const CoreCommand&, uint32_t x) { return !Bit(x, kActorStatus, 14); }},
};

// Boolean tests: r21 := 1 when the condition holds on X, else 0.
const Twin kBooleans[] = {
    {0xDA822, 0xDACDF, [](const CoreCommand&, uint32_t x) { return !Bit(x, kActorMoveFlags, 11); }},
    {0xDA864, 0xDAD21,
     [](const CoreCommand&, uint32_t x) { return Active(x) && U32(x, 0x270) != 0; }},
    {0xDA899, 0xDAD56,
     [](const CoreCommand&, uint32_t x) {
       return Active(x) && U32(x, 0x270) == 0 && U32(x, 0x26C) != 0;
     }},
    {0xDA8DC, 0xDAD99,
     [](const CoreCommand&, uint32_t x) { return Active(x) && S32(x, 0x274) > 0; }},
    {0xDA9EF, 0xDAE6E,
     [](const CoreCommand&, uint32_t x) { return !(Active(x) && S32(x, 0x274) <= 0); }},
    {0xDA928, 0xDADE5,
     [](const CoreCommand&, uint32_t x) { return Active(x) && Bit(x, kActorControlFlags, 24); }},
    {0xDA960, 0xDADFE,
     [](const CoreCommand&, uint32_t x) { return Active(x) && Bit(x, kActorControlFlags, 25); }},
    {0xDAB22, 0xDAF98,
     [](const CoreCommand&, uint32_t x) { return Active(x) && Bit(x, kActorControlFlags, 14); }},
    {0xDABE6, 0xDB043,
     [](const CoreCommand&, uint32_t x) { return Active(x) && Bit(x, kActorMoveFlags, 19); }},
    {0xDAB97, 0xDAFF4,
     [](const CoreCommand&, uint32_t x) {
       // The two move flags and the hit flag must all be set, and the signed word at 0x2A0 must
       // have run down to zero or below.
       return Bit(x, kActorMoveFlags, 25) && Bit(x, kActorMoveFlags, 15) &&
              Bit(x, kActorHitFlags, 19) && S32(x, 0x2A0) <= 0;
     }},
    {0xDAA44, 0xDAED0,
     [](const CoreCommand&, uint32_t x) {
       // The mask requires status bits 7 and 18 to be clear together; either one makes the result
       // 0.
       return Active(x) && S32(x, 0x270) > 0 && (U32(x, kActorStatus) & 0x40080) == 0 &&
              Bit(x, kActorAttack, 30) && Bit(x, kActorAttack, 13);
     }},
    {0xDB355, 0xDB41E,
     [](const CoreCommand& core, uint32_t x) { return Active(x) && U32(x, 0x230) == core.n; }},
};

// Masked tests: r21 := the word AND the mask, the masked value itself.
struct Masked {
  uint32_t act, opp, offset, mask;
};
// Scripts see the bits in place: mask 0x30000 can give 0x10000, 0x20000 or 0x30000, and mask
// 0x80000000 gives a negative number. The full mask on the state passes the whole word through.
constexpr Masked kMasked[] = {
    {0xDA7A2, 0xDAC74, kActorMoveFlags, 0x8000},     {0xDA802, 0xDACC0, kActorMoveFlags, 0x800},
    {0xDA844, 0xDAD01, kActorMoveFlags, 0x80000000}, {0xDA998, 0xDAE17, kActorMoveFlags, 1},
    {0xDA9B5, 0xDAE34, kActorMoveFlags, 0x10},       {0xDA9D2, 0xDAE51, kActorMoveFlags, 0x20},
    {0xDAAA4, 0xDAF19, kActorMoveFlags, 0x30000},    {0xDAC19, 0xDB05C, kActorMoveFlags, 0x400000},
    {0xDAC39, 0xDB07B, kActorFlags, 0x4000},         {0xDAAC3, 0xDAF39, kActorStatus, 0x400000},
    {0xDAAE3, 0xDAF59, kActorStatus, 0x100000},      {0xDAB03, 0xDAF78, kActorStatus, 0x40000},
    {0xDAB58, 0xDAFB4, kActorStatus, 0x100},         {0xDAB77, 0xDAFD4, kActorStatus, 0x400},
    {0xDAC55, 0xDB098, kActorStatus, 0x4000},        {0xDA911, 0xDADCE, kActorState, 0xFFFFFFFF},
};

// Numbers into r21.
using Number = int32_t (*)(const CoreCommand& core, uint32_t x);
struct NumberTwin {
  uint32_t act, opp;
  Number value;
};
const NumberTwin kNumbers[] = {
    {0xDAA21, 0xDAEB1,
     [](const CoreCommand& core, uint32_t x) {
       return static_cast<int32_t>(guest::Call(core.ctx(), sub_0004EDA0, {x, 0}));
     }},
    {0xDB2F6, 0xDB3C3,
     [](const CoreCommand& core, uint32_t x) {
       // Adds the two signed halfwords and takes off the operand: 30 and 12 with n = 40 give 2.
       return S16(x, 0x146) - static_cast<int32_t>(core.n) + S16(x, 0x144);
     }},
    {0xDB31F, 0xDB3EC,
     [](const CoreCommand& core, uint32_t x) {
       // The product is truncated before n is added and the sum negated, so the result is 0 when
       // the truncated value equals -n.
       const Real v = Int(core, S32(x, 0x260)) * F(core, kPercent) * F(core, kTimeScale);
       return -(static_cast<int32_t>(core.n) + Truncate(core, v));
     }},
    {0xDB386, 0xDB44F,
     [](const CoreCommand& core, uint32_t x) {
       const Real v = Int(core, S32(x, 0x240)) * F(core, kPercent) / Int(core, S32(x, 0x250));
       // Gives what is left of 100 after the operand and the truncated ratio: n = 30 and a ratio
       // of 50 give 20, and a sum above 100 gives a negative number.
       return 100 - (static_cast<int32_t>(core.n) + Truncate(core, v));
     }},
};

template <typename T>
const T* FindTwin(const T* begin, const T* end, uint32_t body, uint32_t& who,
                  const CoreCommand& core) {
  // Whichever address matches decides the character: the first selects act, the second the
  // opponent. Without a match who keeps its old value and the result is null.
  for (const T* t = begin; t != end; ++t) {
    if (t->act == body || t->opp == body) {
      who = t->act == body ? core.act : core.Opp();
      return t;
    }
  }
  return nullptr;
}

// Callers compute the difference in both directions and pass both. Within the zone, or with a NaN,
// neither comparison succeeds and the result is 0: for a zone of 0.5, a difference of 2 gives 1,
// -2 gives -1 and 0.3 gives 0.
int32_t Sign(Real d, Real back, Real zone) {
  if (d > zone) return 1;
  if (back > zone) return -1;
  return 0;
}

// The scaled operand B of the distance comparisons.
Real ScaledOperand(const CoreCommand& core, uint32_t& end) {
  // The end of the operand is also where the next command starts, so callers return it instead of
  // a fixed length.
  const Operands o = Operands::B(core.c);
  end = o.end;
  return F(core, o.b) * F(core, kOperandScale);
}

// Holds the script by returning 0 while the signed distance is beyond the dead zone, and otherwise
// returns the end of the operand. A NaN lets the script go on.
uint32_t DistanceHold(const CoreCommand& core, bool across_back) {
  uint32_t end = 0;
  const Real x = ScaledOperand(core, end);
  // The operand is decoded before this test because its end is needed even when the wait does not
  // apply.
  if (!Bit(core.Opp(), kActorMoveFlags, 11)) return end;
  const Real across = FloatField(core, core.act, kActorHeightDiff);
  // The two bodies measure in opposite directions: for x = 5 and across = -3, s is 2 one way and
  // -2 the other.
  const Real s = across_back ? -across - x : x + across;
  return s > F(core, kDeadZone) ? 0 : end;
}

uint32_t DistanceCompare(const CoreCommand& core, uint32_t body) {
  uint32_t end = 0;
  Real x = ScaledOperand(core, end);
  const Real zone = F(core, kDeadZone);
  const uint32_t act = core.act;
  int32_t r = 0;
  if (body == 0xDB0B8) {
    const Real near = FloatField(core, act, kActorDistance);
    r = Sign(near - x, x - near, zone);
  } else if (body == 0xDB1B7) {
    const Real across = FloatField(core, act, kActorHeightDiff);
    r = Sign(-across - x, across + x, zone);
  } else {
    // The operand goes through Stored before the guest call, and the call's result is taken from
    // the x87 stack straight afterwards. That one Pop keeps the stack balanced.
    x = x.Stored();
    guest::Call(core.ctx(), sub_0006CC50, {act, core.Opp()});
    const Real gap(core.ctx(), x87::Pop(core.ctx()));
    r = Sign(gap - x, x - gap, zone);
  }
  core.SetCompare(r);
  return end;
}

uint32_t AngleCompare(const CoreCommand& core) {
  const int32_t m = Truncate(core, Int(core, static_cast<int32_t>(core.n)) * F(core, kAngleScale));
  const int32_t angle = S32(core.act, kActorTargetAngle);
  // The magnitude is taken through unsigned arithmetic because negating the smallest int32
  // directly would overflow. Unlike the distance comparisons this one has no dead zone, so only an
  // exact match gives 0.
  const int32_t h = angle < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(angle)) : angle;
  core.SetCompare(h < m ? -1 : h > m ? 1 : 0);
  return core.ip() + 4;
}

// Runs once per pass and returns 0 until its countdown is used up, adding the operand's request
// bits on each held pass. Bit 1 of the block's flags remembers, across passes, that the random
// reaction was chosen.
uint32_t GuardLoop(const CoreCommand& core) {
  X86Context& ctx = core.ctx();
  const uint32_t block = core.block, act = core.act, opp = core.Opp();
  const uint32_t countdown = block + cb::kCountdown;
  // Zero marks a fresh start. The extra 1 makes up for the decrement in the same pass: an operand
  // of 3 stores 4, holds for three passes and finishes on the fourth, while an operand of 0
  // finishes on the first. Passes that leave early on move flag bit 28 do not count.
  if (guest::Read16(countdown) == 0) {
    Flags(block) = Flags(block) & ~2u;
    guest::Write16(countdown, static_cast<uint16_t>(core.Signed16At(6) + 1));
  }
  if (Bit(act, kActorStatus, 25))
    guest::Write8(block + cb::kCounter, guest::Read8(block + cb::kCounter) + 1);
  const uint32_t request = static_cast<uint32_t>(core.Signed16At(4));
  const uint32_t t = U32(act, kActorMoveFlags);
  if (t >> 28 & 1) {
    // Bit 4 of the move flags is shifted down to request bit 3. This path leaves before the
    // decrement, so the countdown stands still while bit 28 is set.
    Requests(block) = Requests(block) | ((t >> 1) & 8) | request;
    return 0;
  }
  const int32_t left = static_cast<int16_t>(guest::Read16(countdown)) - 1;
  if (left < 1) {
    // Both are cleared on the way out so that the next use of this command loads its own operand
    // and chooses afresh.
    Flags(block) = Flags(block) & ~2u;
    guest::Write16(countdown, 0);
    return core.ip() + 8;
  }
  guest::Write16(countdown, static_cast<uint16_t>(left));
  const uint32_t v = Requests(block) | request;
  // The random choice is tried only until the flag is set; a NaN distance counts as out of range.
  if (!(Flags(block) & 2) && !Bit(act, kActorStatus, 10) && !Bit(opp, kActorStatus, 10) &&
      !Bit(opp, kActorAttack, 17) && Active(opp) &&
      FloatField(core, act, kActorDistance) < F(core, kNearRange)) {
    const int32_t i = S32(opp, 0x270);
    if (i >= 0 && i <= S32(opp, 0x218)) {
      const int32_t c8 = LevelLookup(ctx, block, 1);
      // A byte strictly under the looked-up level sets the flag: with a level of 64, 63 does and
      // 64 does not. RandomByte is reached only after every other test, so moving it would change
      // how many random values are drawn.
      if (static_cast<int32_t>(RandomByte(ctx, block)) < c8) Flags(block) = Flags(block) | 2;
    }
  }
  if (Flags(block) & 2) {
    if (U32(opp, 0x26C) != 0) {
      const uint32_t u = guest::Read8(opp + kActorAttack);
      // Bit 7 of the attack byte is tested first and wins over bit 6. From v = 0x13 the results
      // are 0x02 for bit 7, 0x0A for bit 6 and 0x02 for neither; only the first also removes
      // request bit 3.
      Requests(block) = (u & 0x80) ? v & ~0x79u : (u & 0x40) ? (v & ~0x71u) | 8 : v & ~0x71u;
    } else {
      // Once 0x26C is zero the reaction ends and the plain requests apply; a later pass may choose
      // again.
      Flags(block) = Flags(block) & ~2u;
      Requests(block) = v;
    }
  } else {
    Requests(block) = v;
  }
  return 0;
}

// Returns the next command when the opponent gives no reason to act, and 0 to stay here, with or
// without a request written.
uint32_t AttackDecision(const CoreCommand& core) {
  const uint32_t act = core.act, opp = core.Opp(), block = core.block;
  if (Bit(act, kActorMoveFlags, 15)) return core.ip() + 4;
  // Written as a negated greater-than, so a NaN distance counts as near.
  const bool q =
      !(FloatField(core, act, kActorDistance) > F(core, kNearRange)) || Bit(opp, kActorAttack, 25);
  if (!(q && Active(opp) && (U32(opp, 0x26C) != 0 || S32(opp, 0x274) < 0))) return core.ip() + 4;
  const int32_t w = S32(opp, 0x218);
  const auto twice = static_cast<int32_t>(2u * static_cast<uint32_t>(w));
  if (Bit(act, kActorStatus, 30)) {
    // Stays here while 0x270 is more than twice the value at 0x218: for 6 the limit is 12, so 13
    // waits and 12 goes on.
    if (twice < S32(opp, 0x270)) return 0;
    if (!(FloatField(core, act, kActorDistance) < F(core, kCloseRange))) return 0;
    // Once 0x270 has run out, going on needs a negative 0x274 and no bits in common between 0x268
    // and the value at 0x218 shifted left by 2.
    if (S32(opp, 0x270) <= 0 &&
        (S32(opp, 0x274) >= 0 || (U32(opp, 0x268) & (static_cast<uint32_t>(w) << 2)) != 0))
      return 0;
    if (U32(opp, 0x27C) == 0) return 0;
    Requests(block) = Requests(block) | 0x200;
    return 0;
  }
  if (twice < S32(opp, 0x270) || U32(opp, 0x27C) == 0) return 0;
  // This path replaces the whole request word, whereas the one above keeps the bits already there.
  Requests(block) = 0x200;
  return 0;
}

uint32_t CopiedInput(const CoreCommand& core) {
  const uint32_t opp = core.Opp();
  const uint32_t port = U32(opp, kActorControl);
  // A null control pointer ends the command with requests unchanged, before anything is read
  // through it.
  if (port == 0) return core.ip() + 4;
  const uint32_t w =
      core.a == 0
          ? guest::Call(core.ctx(), sub_000C0F10, {opp, core.act, U32(port, kControlInput)})
          : guest::Call(core.ctx(), sub_000C0F10, {core.act, core.act, Requests(core.block)});
  Requests(core.block) = w;
  if (core.b != 0) guest::Write32(port, guest::Read32(port) | 0x40000);
  return core.ip() + 4;
}

}  // namespace

// Returns true with next set when the body is known here; false leaves next untouched. The tables
// are searched in turn and the first match wins, so a body address must not appear twice.
bool ActorTestBody(CoreCommand& core, uint32_t body, uint32_t& next) {
  const uint32_t ip = core.ip();
  uint32_t x = 0;
  if (const Twin* t = FindTwin(std::begin(kWaits), std::end(kWaits), body, x, core)) {
    next = t->holds(core, x) ? 0 : ip + 4;
    return true;
  }
  if (const Twin* t = FindTwin(std::begin(kBooleans), std::end(kBooleans), body, x, core)) {
    core.SetCompare(t->holds(core, x) ? 1 : 0);
    next = ip + 4;
    return true;
  }
  if (const Masked* m = FindTwin(std::begin(kMasked), std::end(kMasked), body, x, core)) {
    core.SetCompare(static_cast<int32_t>(U32(x, m->offset) & m->mask));
    next = ip + 4;
    return true;
  }
  if (const NumberTwin* t = FindTwin(std::begin(kNumbers), std::end(kNumbers), body, x, core)) {
    core.SetCompare(t->value(core, x));
    next = ip + 4;
    return true;
  }
  switch (body) {
    case 0xDA7C2:  // act: also 0 while active
    case 0xDAC94: {
      x = body == 0xDA7C2 ? core.act : core.Opp();
      const uint32_t s = U32(x, kActorMoveFlags);
      // Bit 22 blocks both twins, bit 31 only the one on act, which is why this pair cannot share
      // a table entry. When not blocked, r21 receives bit 28 in place, 0x10000000 and not 1.
      const bool blocked = (s >> 22 & 1) || (body == 0xDA7C2 && (s >> 31));
      core.SetCompare(blocked ? 0 : static_cast<int32_t>(s & 0x10000000));
      next = ip + 4;
      return true;
    }
    case 0xDB298:
      next = AngleCompare(core);
      return true;
    case 0xDA392:
    case 0xDA3D3:
      next = DistanceHold(core, body == 0xDA3D3);
      return true;
    case 0xDB0B8:
    case 0xDB1B7:
    case 0xDB206:
      next = DistanceCompare(core, body);
      return true;
    case 0xD9FB9:
      next = GuardLoop(core);
      return true;
    case 0xDA1DF:
      next = AttackDecision(core);
      return true;
    case 0xDB710:
      next = CopiedInput(core);
      return true;
  }
  return false;
}

}  // namespace game::script::character
