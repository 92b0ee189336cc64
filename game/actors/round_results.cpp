// The round results: the round check (timer, time-out and knock-outs), the
// round's count against the side that lost it, the performance meter, the
// next round, the match decision with the winner's and loser's records, and
// the end of the match.
#include "game/actors/actor_record.h"
#include "game/actors/decisions.h"
#include "game/actors/round_record.h"
#include "game/display_record/display_record.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"
#include "game/pads/pad_words.h"
#include "game/random/lcg_random.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"

using namespace game::actors;
using namespace game::actors::round;
using game::actors::decision::Or;
using game::actors::decision::R;
using game::actors::decision::Result;
using game::actors::decision::S;
using game::actors::decision::W;
using guest::Arg;
using guest::Call;

GUEST_DECLARE(0004ABF0);  // carry-over, R in eax and the actor in edi
GUEST_DECLARE(0004AE00);  // winner records (R, P, winner, loser, k)
GUEST_DECLARE(0004AF00);  // loser records (R, P, actor, k)
GUEST_DECLARE(0004AB70);  // performance meter (R, x)

namespace {

constexpr uint32_t kDebugOption = match_setup::kOptionsALevel;  // i16
constexpr uint32_t kDebugPad = pads::combined::kHeld, kDebugKeys = pads::combined::kPressed + 2,
                   kSlotPad = pads::PlayerState(1) + pads::word::kPressed;
constexpr int32_t kRoundEnded = 5, kNothing = -1;
constexpr int32_t kNoLimitFrames = 3600;

constexpr uint32_t kDispatchBodies[] = {0x4B1AA, 0x4B1B9, 0x4B1C8};
constexpr guest::JumpTable kDispatch{"round steps", 0x4B1D8, kDispatchBodies};

// PortRecord fields.
constexpr uint32_t kPortFlags = 0, kCarriedDamage = 46, kCarriedState = 48, kCarriedGauge = 50,
                   kBestStreak = 56, kStreak = 60, kMatchesWon = 68, kMatchesPlayed = 72,
                   kPerfectMatches = 80, kPlayTime = 88, kPendingPlayTime = 92, kRoundsLost = 96;

uint32_t Side(int i) {
  return R(kSides + 4 * i);
}
uint32_t PortOf(uint32_t side) {
  return R(side + kActorPortRecord);
}
bool Present(uint32_t side) {
  return side != 0 && (R(side) & 1) != 0;
}
int32_t Mode() {
  return S(kMode);
}
bool ModeIn(std::initializer_list<int32_t> modes) {
  for (int32_t m : modes) {
    if (Mode() == m) return true;
  }
  return false;
}
void Add(uint32_t address, int32_t v) {
  W(address, S(address) + v);
}

// Bit 0x8 is one of those RoundCheck and CountDown look for, so setting it also stops the round
// timer.
void DecideSides() {
  for (int i = 0; i < 2; ++i) {
    if (Present(Side(i))) Or(Side(i) + kActorFlags, 0x8);
  }
}

// The share of its limit a side has left, as the guest's floating quotient.
double Rest(const X86Context& ctx, uint32_t side) {
  // Sides are compared by share, not by points, so that different limits can be set against each
  // other: 50 damage of 200 leaves 0.75, the same as 30 of 120.
  const int32_t limit = S(side + kActorDamageLimit);
  const x87::Real l(ctx, limit);
  return ((x87::Real(ctx, limit - S(side + kActorDamage))) / l).value();
}

// Returns 5 on the frame that ends the round and -1 otherwise, with the reason in the result
// flags. With freeze set the timer still runs, and at zero both sides are marked decided, but no
// result flag is written and the answer stays -1.
int32_t RoundCheck(X86Context& ctx, uint32_t r, bool freeze) {
  const uint32_t s0 = Side(0), s1 = Side(1);
  const auto running = [](uint32_t side) {
    return (R(side + kActorFlags) & 0x18) == 0 && (R(side + kActorResetWord) & 0x8) == 0;
  };
  // Counting down comes before the zero test, so the frame that takes the timer from 1 to 0
  // already ends the round.
  if (running(s0) && running(s1)) Call(ctx, sub_0004A070, {r});
  if (guest::Read16(kDebugOption) != 0 && (R(kDebugPad) & 0x2000)) {
    const uint8_t keys = guest::Read8(kDebugKeys);
    if (keys & 0x40) ScreenEffect(ctx, 1);
    if (keys & 0x80) ScreenEffect(ctx, 2);
    if (keys & 0x10) ScreenEffect(ctx, 3);
    if (keys & 0x20) Call(ctx, sub_000C0680, {1});
  }
  if (freeze) {
    if (S(r + kTimer) == 0) DecideSides();
    return kNothing;
  }
  // Read as signed here, so a negative option passes the nonzero test above but not this one.
  if (static_cast<int16_t>(guest::Read16(kDebugOption)) >= 3) {
    if (R(kSlotPad) & 0x8000) {
      guest::Call(ctx, sub_0005C280, {2, 0});
      guest::Call(ctx, sub_0005C400, {5});
    }
    if (R(kSlotPad) & 0x4000) {
      guest::Call(ctx, sub_0005C280, {0xFFFFFFFF, 0});
      guest::Call(ctx, sub_0005C400, {5});
    }
  }
  const uint32_t flags = r + kFlags;
  if (ModeIn({2, 5, 6, 9})) {
    const uint32_t recorded = R(flags) & 0x60;
    // Time counts only when exactly one side is recorded; with both bits or none, side is 0. The
    // pending total keeps the same frames apart so that they can be taken off again later.
    const uint32_t side = recorded == kSide0Recorded ? s0 : recorded == kSide1Recorded ? s1 : 0;
    if (side != 0) {
      Add(PortOf(side) + kPlayTime, 1);
      Add(PortOf(side) + kPendingPlayTime, 1);
    }
  }
  if ((R(s0 + kActorAttack) & 1) || (R(s1 + kActorAttack) & 1)) {
    decision::Clear(s0 + kActorAttack, 1);
    decision::Clear(s1 + kActorAttack, 1);
    guest::Call(ctx, sub_0005C400, {6});
  }
  int32_t result = kNothing;
  if (S(r + kTimer) == 0) {
    DecideSides();
    const double rest0 = Rest(ctx, s0), rest1 = Rest(ctx, s1);
    Or(flags, kTimeOut);
    if (rest0 == rest1) Or(flags, kEvenTimeOut);
    if (rest0 > rest1) Or(flags, kSide1Lost);
    if (rest0 < rest1) Or(flags, kSide0Lost);
    result = kRoundEnded;
  }
  const bool out0 = (R(s0 + kActorFlags) & 0x10) != 0, out1 = (R(s1 + kActorFlags) & 0x10) != 0;
  if (out0 || out1) {
    if (out0 && out1) {
      // Each of the three masks holds kTimeOut, 0x800, so a knock-out on the frame the timer runs
      // out takes the time-out mark off again.
      guest::Write32(flags, (R(flags) & ~0x900u) | kDoubleKnockOut);
    } else if (out0) {
      guest::Write32(flags, (R(flags) & ~0xC00u) | kSide0Lost);
    } else {
      guest::Write32(flags, (R(flags) & ~0xA00u) | kSide1Lost);
    }
    result = kRoundEnded;
  }
  return result;
}

// kActorWins holds the rounds counted against a side, which is how MatchDecision reads it. A draw
// counts against both, but in a deciding round, where the counter is below zero, it counts against
// one only, since adding to both would leave the match even.
void Draw(X86Context& ctx, uint32_t r) {
  const uint32_t flags = R(r + kFlags);
  if (S(r + kCounter) >= 0) {
    Add(Side(0) + kActorWins, 1);
    Add(Side(1) + kActorWins, 1);
    return;
  }
  int side;
  if (flags & kRandomDecider) {
    side = (Call(ctx, sub_0001D8D0) & 0x100) ? 0 : 1;
  } else if (flags & kStreakRules) {
    const uint32_t p0 = PortOf(Side(0)), p1 = PortOf(Side(1));
    // The side without a streak takes the loss. With no streak on either, side 0 takes it if the 4
    // bit of its port flags is clear. If side 0 has a streak, side 1 takes the loss even when it
    // has one too.
    side =
        S(p0 + kStreak) == 0 && (S(p1 + kStreak) != 0 || (guest::Read8(p0 + kPortFlags) & 4) == 0)
            ? 0
            : 1;
  } else {
    side = (flags & kMeterSide1) ? 1 : 0;
  }
  Add(Side(side) + kActorWins, 1);
}

// Only a win of the metered side raises the meter, by 10, or by 15 for a perfect without time-out
// or ring-out. Anything else, draws included, costs 10. The result is held to 0..255: 250 + 15
// gives 255 and 4 - 10 gives 0.
void Meter(uint32_t r) {
  const uint32_t flags = R(r + kFlags);
  if ((flags & (kMeterSide0 | kMeterSide1)) == 0) return;
  const bool won = ((flags & kMeterSide0) && (flags & kSide1Lost)) ||
                   ((flags & kMeterSide1) && (flags & kSide0Lost));
  int32_t step = -10;
  if (won) step = (flags & kPerfect) && (flags & (kTimeOut | kRingOut)) == 0 ? 15 : 10;
  const int32_t meter = S(kMeter) + step;
  W(kMeter, meter < 0 ? 0 : meter > 255 ? 255 : meter);
}

// Must run before Meter, which reads the kPerfect and kRingOut flags set here. A round is perfect
// when the loser's opponent has taken no damage.
void CountRound(uint32_t r) {
  const uint32_t flags = r + kFlags, s0 = Side(0), s1 = Side(1);
  if (R(flags) & kSide1Lost) {
    Add(s1 + kActorWins, 1);
    if (S(s0 + kActorDamage) == 0) Or(flags, kPerfect);
    if (R(s1 + kActorFlags) & 0x20) Or(flags, kRingOut);
  }
  if (R(flags) & kSide0Lost) {
    Add(s0 + kActorWins, 1);
    if (S(s1 + kActorDamage) == 0) Or(flags, kPerfect);
    if (R(s0 + kActorFlags) & 0x20) Or(flags, kRingOut);
  }
}

// sub_00040A40 decides whether the pending frames are taken back: with 5000 played and 1200
// pending, a nonzero answer leaves 3800 and zero leaves 5000. Pending is cleared either way, so
// the same frames cannot be taken off twice.
void ConfirmPlayTime(X86Context& ctx, uint32_t p) {
  if (Call(ctx, sub_00040A40) != 0) Add(p + kPlayTime, -S(p + kPendingPlayTime));
  W(p + kPendingPlayTime, 0);
}

void CarryOver(uint32_t r, uint32_t actor) {
  if (!ModeIn({5, 8, 9})) return;
  const uint32_t q = kPortRecords + kPortRecordSize * R(actor + kActorPort);
  const int32_t t = S(r + kTimer) < 0 ? 0 : S(r + kTimer);
  const int32_t limit = S(actor + kActorDamageLimit);
  int32_t d = static_cast<int16_t>(guest::Read16(actor + kActorDamage));
  if (d < 0 || d >= limit) d = limit - 1;
  // The time left pays back up to half the limit. With limit 200, damage 120 and 1800 frames left,
  // 1800 * 200 / -3600 is -100 and half of that -50, so 70 is carried. A round without a time
  // limit has t at 0 and pays back nothing.
  d += ((t < kNoLimitFrames ? t : kNoLimitFrames) * limit / -kNoLimitFrames) / 2;
  guest::Write16(q + kCarriedDamage, static_cast<uint16_t>(d < 0 ? 0 : d));
  if (decision::Phase(actor) == 3 || (R(actor + kActorControlFlags) & 0x8000)) {
    guest::Write16(q + kCarriedState, 0);
    guest::Write16(q + kCarriedGauge, 0);
  } else {
    guest::Write16(q + kCarriedState, static_cast<uint16_t>(R(actor + kActorState)));
    guest::Write16(q + kCarriedGauge, static_cast<uint16_t>(R(actor + kActorGauge)));
  }
}

uint32_t Reward(int32_t mode, int32_t character) {
  switch (mode) {
    case 2:
      return character == 7 ? 0x2 : character == 4 ? 0x4 : character == 9 ? 0x8 : 0;
    case 5:
      return character == 4 ? 0x4 : character == 15 ? 0x10 : 0;
    case 6:
      return character == 4 ? 0x4 : 0;
    default:
      return 0;
  }
}

void WinnerRecords(X86Context& ctx, uint32_t r, uint32_t p, uint32_t winner, uint32_t loser,
                   uint32_t k) {
  if (Mode() == 7) return;
  ConfirmPlayTime(ctx, p);
  // k is 1 in ordinary matches and 0 under kStreakRules, where the streak grows instead of the
  // matches won. kActorWins at 0 means the winner lost no round.
  if (k != 0) {
    if (S(winner + kActorWins) == 0) Add(p + kPerfectMatches, 1);
    Add(p + kMatchesWon, 1);
    Or(kRewards, Reward(Mode(), S(loser + kActorCharacter)));
  } else {
    Add(p + kStreak, 1);
    if (S(p + kStreak) > S(p + kBestStreak)) W(p + kBestStreak, S(p + kStreak));
  }
  Add(p + kMatchesPlayed, 1);
  guest::Call(ctx, sub_0003B8D0, {p, k});
  Call(ctx, sub_00040CE0, {p, 1});
  guest::Call(ctx, (R(r + kFlags) & kStreakRules) == 0 ? sub_0005D5A0 : sub_0005C760);
}

void LoserRecords(X86Context& ctx, uint32_t p, uint32_t k) {
  if (Mode() == 7) return;
  ConfirmPlayTime(ctx, p);
  // Without streak rules the function ends inside this branch and does not reset kStreak itself;
  // under them a loss puts it back to 0.
  if (k != 0) {
    if (ModeIn({2, 6, 9})) {
      if (Call(ctx, sub_00040A40) != 0) {
        guest::Call(ctx, sub_0005D5A0);
      } else {
        Call(ctx, sub_00059A00, {p, 0});
      }
    }
    guest::Call(ctx, sub_0003B960, {p, k});
    return;
  }
  if (Mode() == 2) Call(ctx, sub_00059A00, {p, 0});
  W(p + kStreak, 0);
  guest::Call(ctx, sub_0003B960, {p, 0});
}

int32_t MatchDecision(X86Context& ctx, uint32_t r) {
  const uint32_t flags = r + kFlags, s0 = Side(0), s1 = Side(1);
  if (R(flags) & kSide1Lost) Call(ctx, sub_0004ABF0, {}, {.eax = r, .edi = s0});
  if (R(flags) & kSide0Lost) Call(ctx, sub_0004ABF0, {}, {.eax = r, .edi = s1});
  const int32_t lost0 = S(s0 + kActorWins), lost1 = S(s1 + kActorWins), n = S(kRoundsToLose);
  const uint32_t k = (R(flags) & kStreakRules) == 0 ? 1 : 0;
  const uint32_t p0 = PortOf(s0), p1 = PortOf(s1);
  // Reaching n is not enough: the side must also have lost more rounds than the other. With n = 2,
  // 2 against 1 ends the match, while 2 against 2 falls through to the last branch.
  if (lost0 >= n && (lost1 < n || lost0 > lost1)) {
    Or(flags, kSide0LostMatch);
    if (R(flags) & kSide1Recorded) Call(ctx, sub_0004AE00, {r, p1, s1, s0, k});
    if (R(flags) & kSide0Recorded) Call(ctx, sub_0004AF00, {r, p0, s0, k});
    W(r + kStep, 9);
  } else if (lost1 >= n && (lost0 < n || lost1 > lost0)) {
    Or(flags, kSide1LostMatch);
    if (R(flags) & kSide0Recorded) Call(ctx, sub_0004AE00, {r, p0, s0, s1, k});
    if (R(flags) & kSide1Recorded) Call(ctx, sub_0004AF00, {r, p1, s1, k});
    W(r + kStep, 9);
  } else {
    // A tie at or past the limit makes the next round a deciding one, which Draw recognises by the
    // negative counter.
    if (lost0 == lost1 && lost0 >= n) W(r + kCounter, -1);
    W(r + kStep, 8);
  }
  // Step 9, the match decided, answers 1; step 8, another round to come, answers 0.
  return S(r + kStep) & 1;
}

int32_t EndOfMatch(X86Context& ctx, uint32_t r, uint32_t x) {
  if (Mode() == 7) return 0;
  if (Mode() == 2 && Call(ctx, sub_00040A40) != 0) return 0;
  Call(ctx, sub_00040BC0, {0});
  const uint32_t flags = R(r + kFlags);
  int32_t answer = 0;
  // x picks the side: 1 for side 0, 0 for side 1. The call below does not depend on the meter, but
  // the answer of 1 reaches the caller only when a meter flag is set.
  if ((flags & kStreakRules) == 0 &&
      ((x == 1 && (flags & kSide0Recorded)) || (x == 0 && (flags & kSide1Recorded)))) {
    if (!ModeIn({2, 6, 9})) Call(ctx, sub_00059A00, {PortOf(Side(x == 1 ? 0 : 1)), 0});
    answer = 1;
  }
  return (flags & (kMeterSide0 | kMeterSide1)) ? answer : 0;
}

}  // namespace

GUEST_FUNCTION(0004B190) {
  const uint32_t r = Arg(ctx, 0);
  const uint32_t step = R(r + kStep) - 3;
  // The subtraction is unsigned, so steps below 3 wrap to huge values and this one test refuses
  // them along with steps above 6.
  if (step > 3) return Result(ctx, kNothing);
  switch (kDispatch.Case(step)) {
    case 0:
      return Result(ctx, static_cast<int32_t>(Call(ctx, sub_0004A730, {r, 0})));
    case 1:
      Call(ctx, sub_0004A1A0, {r, 0});
      return Result(ctx, kNothing);
    case 2:
      Call(ctx, sub_0004A730, {r, 1});
      return Result(ctx, kNothing);
    default:
      kDispatch.Jump(ctx, step);
  }
}

GUEST_FUNCTION(0004A070) {
  const uint32_t r = Arg(ctx, 0);
  // Zero stays zero, and a negative timer is put back to -1 each time, so a round without a limit
  // never reaches the zero that means time-out.
  if (S(r + kTimer) != 0) W(r + kTimer, S(r + kTimer) - 1 < 0 ? -1 : S(r + kTimer) - 1);
  Result(ctx, S(r + kTimer));
}

GUEST_FUNCTION(0004A730) {
  Result(ctx, RoundCheck(ctx, Arg(ctx, 0), Arg(ctx, 1) != 0));
}

GUEST_FUNCTION(0004AAE0) {
  Draw(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004ACD0) {
  const uint32_t r = Arg(ctx, 0);
  CountRound(r);
  Call(ctx, sub_0004AB70, {r, Arg(ctx, 1)});
  Result(ctx, 0);
}

GUEST_FUNCTION(0004AB70) {
  Meter(Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004AD40) {
  const uint32_t r = Arg(ctx, 0), flags = R(r + kFlags);
  for (int i = 0; i < 2; ++i) {
    if ((flags & (i == 0 ? kSide0Recorded : kSide1Recorded)) == 0) continue;
    const uint32_t p = PortOf(Side(i));
    // Unlike ConfirmPlayTime, this takes the pending frames off without asking sub_00040A40.
    Add(p + kPlayTime, -S(p + kPendingPlayTime));
    W(p + kPendingPlayTime, 0);
  }
  Call(ctx, sub_00040BC0, {0});
  Result(ctx, 0);
}

GUEST_FUNCTION(0004AD90) {
  const uint32_t r = Arg(ctx, 0);
  // A counter of -1 must stay there: raising it to 0 would turn the deciding round into an
  // ordinary one.
  if (S(r + kCounter) >= 0) Add(r + kCounter, 1);
  W(kRoundNumber, S(r + kCounter));
  if (ModeIn({8, 9}) && S(r + kCounter) >= 0) {
    for (uint32_t i = 0; i < 2; ++i) {
      W(kPortRecords + kPortRecordSize * i + kRoundsLost,
        S(Side(static_cast<int>(i)) + kActorWins));
    }
  }
  W(r + kStep, 1);
  W(r + kRounds, 2 | (S(r + kCounter) < 0 ? 1 : 0));
  Result(ctx, 0);
}

GUEST_FUNCTION(0004AFB0) {
  Result(ctx, MatchDecision(ctx, Arg(ctx, 0)));
}

// R in eax, the actor in edi.
GUEST_FUNCTION(0004ABF0) {
  CarryOver(ctx.eax, ctx.edi);
  guest::Return(ctx);
}

GUEST_FUNCTION(0004AE00) {
  WinnerRecords(ctx, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), Arg(ctx, 4));
  guest::Return(ctx);
}

// MatchDecision also passes R and the actor, as arguments 0 and 2, but the records need only the
// port record and k.
GUEST_FUNCTION(0004AF00) {
  LoserRecords(ctx, Arg(ctx, 1), Arg(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(0004B0D0) {
  Result(ctx, EndOfMatch(ctx, Arg(ctx, 0), Arg(ctx, 1)));
}
