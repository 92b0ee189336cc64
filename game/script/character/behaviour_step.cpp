// The behaviour step of a script-driven character: a nine-state machine in
// its ControlBlock, advanced once per turn of the character's script. Each
// call runs the current state's body and whatever bodies the shared
// transitions run at once (state 0 runs on into 1, an action set-up runs
// state 4, entering 2, 3 or 6 runs that state), chooses this frame's input
// word and writes it to the block's +20. State 4 hands an action code to the
// script in the calling bank's r2; state 5 then waits for thread 2 to end.
//
// Random numbers come from the block's seed; a chance of a key looks the
// key up for the level first and draws afterwards. A comparison with a NaN
// is false.
#include "game/script/character/character_step.h"
#include "runtime/cpu/image_table.h"

namespace game::script::character {

namespace {

using namespace game::actors;

// Bits 31, 16 and 15; one of them set is enough to reset the step.
constexpr uint32_t kDisableMask = 0x80018000;  // ActorRecord +0x128
// The address is biased: entries are read at +4*i with i starting at 6, so the first dword lies at
// 0x994230 and the last, i = 24, at 0x994278, just below the distance table at 0x99427C. A higher
// index would read distances as masks.
constexpr uint32_t kActionMasks = 0x994218;    // dword per action index 6..24
constexpr uint32_t kFirstMaskedAction = 6, kLastMaskedAction = 24;
constexpr uint32_t kRecoveryInputs = 0x9941F8;  // eight u16 input words
constexpr uint32_t kThread2Pc = 0x118;          // bank 0 + 0x118: bank 2's r22
constexpr uint32_t kActionRegister = 2;

// Float constants of the game image.
constexpr uint32_t kNearRange = 0x141ADC, kCloseRange = 0x141958, kAcrossHigh = 0x141AE4,
                   kNearLow = 0x141800, kAcrossLow = 0x13FD00;

// Indexed by state number. The position found here is what Run receives, so this order and the
// cases of Run must stay the same.
constexpr uint32_t kStateBodies[] = {0xD84CE, 0xD8533, 0xD8C01, 0xD8A71, 0xD90F0,
                                     0xD8995, 0xD9007, 0xD9438, 0xD94CF};
constexpr guest::JumpTable kStates{"behaviour states", 0xD95BC, kStateBodies};
constexpr uint32_t kStateCount = 9;

// What a body does next: run another state's body in this call, or exit.
constexpr int kExit = -1;

// Lives for one call only. What must last until the next call goes into the ControlBlock, while
// act, opp and level are read once by the constructor and stay fixed for the call.
class Behaviour : public CharacterStep {
 public:
  using CharacterStep::CharacterStep;

  // The input word being built. It starts at 0 and is carried from body to body within a call, so
  // a body entered through a transition inherits what the earlier one left, and Exit writes the
  // result.
  uint32_t bits = 0;

  int Run(int state) {
    switch (state) {
      case 0:
        return Start();
      case 1:
        return Watch();
      case 2:
        return Hold();
      case 3:
        return Guard();
      case 4:
        return Action();
      case 5:
        return HandOff();
      case 6:
        return Reel();
      case 7:
        return Alternate();
      case 8:
        return Recover();
    }
    return kExit;
  }

  // Flag 7 is set once the frame counter has passed 90, or at once for a level below 192. Flag 0
  // becomes input bit 0x400, but only while mode bit 0 is clear; with that mode set, both 0x400
  // and 0x80 are stripped. Mode bit 1 alone strips just 0x80, so 0x82 goes out as 2.
  void Exit() const {
    if ((!Flag(7) && guest::Read16(block + cb::kFrames) > 90) || level < 192) SetFlag(7);
    const uint32_t g = (Flags() & 1) * 0x400;
    const uint32_t modes = Modes();
    if (modes & 1) {
      Requests(block) = bits & ~0x480u;
    } else {
      Requests(block) = g | ((modes & 2) ? bits & ~0x80u : bits);
    }
    guest::Write16(block + cb::kFrames, guest::Read16(block + cb::kFrames) + 1);
  }

 private:
  // Opponent fields used by several states.
  int32_t OppDistance() const { return S32(opp, 0x270); }
  int32_t OppReach() const { return S32(opp, 0x218); }
  bool OppActive() const { return Bit(opp, kActorMoveFlags, 31); }
  uint32_t P() const { return Bit(act, kActorProtection, 0) ? 0x80 : 0x82; }
  void HoldInputWhenCrouched() {
    if (Bit(act, kActorMoveFlags, 4)) bits = 8;
  }
  // The counter is a byte, so it wraps from 255 to 0. Guard reads it to decide when to give up
  // state 3.
  void CountHit() const {
    if (Bit(act, kActorStatus, 25)) SetByte(cb::kCounter, Byte(cb::kCounter) + 1);
  }

  // Distance i of the block's three; without tables there is none, and the
  // comparisons with it fail.
  x87::Real Distance(uint32_t i) const {
    const uint32_t table = U32(block, cb::kDistances);
    return table == 0 ? x87::Real(ctx, __builtin_nan("")) : Float(table + 4 * i);
  }

  // Returns kExit rather than 0: the input chosen so far still goes out, and Start runs on the
  // next call.
  int ToStart() const {
    SetHalf(cb::kState, 0);
    return kExit;
  }
  int Enter2() const {
    SetHalf(cb::kState, 2);
    return 2;
  }
  int Enter3() const {
    ClearFlag(10);
    SetHalf(cb::kState, 3);
    SetHalf(cb::kTimer, 0);
    return 3;
  }
  // Flag 2 is drawn here, set in one case of eight (three random bits all 0), and stays fixed for
  // the stay in state 6, where Reel uses it to pick its input.
  int Enter6() const {
    ClearFlag(6);
    SetByte(cb::kCounter, 0);
    SetHalf(cb::kState, 6);
    if ((Rnd() & 0xE0) == 0) {
      SetFlag(2);
    } else {
      ClearFlag(2);
    }
    return 6;
  }
  // Unlike the other Enter methods this one ends the call, so Alternate first runs on the next
  // one, with the timer at 0.
  int Enter7() const {
    SetHalf(cb::kState, 7);
    SetHalf(cb::kTimer, 0);
    return kExit;
  }

  // The band is the number of leading distances that are not greater than the current one, 0 to 3;
  // without a distance table the comparisons fail and it is 3. The delay shrinks as the level
  // rises: two random bytes give at most 510, so level 0 waits up to 510 * 256 / 8192 = 15 and
  // level 192 up to 510 * 64 / 8192 = 3. Flags 1 and 8 are cleared so that Action decides afresh.
  int SetUpAction(int32_t x) const {
    SetHalf(cb::kAction, x);
    int32_t n = 0;
    while (n < 3 && !(Distance(static_cast<uint32_t>(n)) > Near())) ++n;
    SetHalf(cb::kBand, n);
    const int32_t k = 256 - level;
    const int32_t r1 = RndByte(), r2 = RndByte();
    SetHalf(cb::kTimer, (r1 + r2) * k / 8192);
    Flags() = Flags() & ~0x102u;
    SetHalf(cb::kState, 4);
    return 4;
  }

  // The lowest index whose mask bits are all set in the opponent's word wins. It is acted on only
  // once the timer has fallen to half its start value; before that the match is dropped, the
  // action goes back to -1 and state 1 continues.
  int ChooseByMask() {
    const uint32_t u = U32(opp, kActorMoveFlags);
    for (uint32_t i = kFirstMaskedAction; i <= kLastMaskedAction; ++i) {
      const uint32_t m = guest::Read32(kActionMasks + 4 * i);
      if ((u & m) != m) continue;
      SetHalf(cb::kAction, static_cast<int32_t>(i));
      if (Half(cb::kTimer) > Half(cb::kHalfTimer)) {
        HoldInputWhenCrouched();
        SetHalf(cb::kAction, -1);
        SetHalf(cb::kState, 1);
        return kExit;
      }
      return SetUpAction(static_cast<int32_t>(i));
    }
    HoldInputWhenCrouched();
    SetHalf(cb::kAction, -1);
    return kExit;
  }

  int Start() const {
    const uint32_t pairs = U32(block, cb::kTimerPairs);
    // One pair of u16 bounds for every 16 levels, so level 40 reads the pair at +8.
    const uint32_t pair = pairs + 4 * static_cast<uint32_t>(level >> 4);
    const int32_t lo = pairs == 0 ? 0 : guest::Read16(pair);
    const int32_t hi = pairs == 0 ? 0 : guest::Read16(pair + 2);
    const int32_t r = RndByte();
    // Both bounds can be drawn: with lo 10 and hi 19, r = 255 gives 10 + 2550 / 256 = 19. Without
    // a table both are 0 and so is the timer.
    SetHalf(cb::kTimer, lo + r * (hi + 1 - lo) / 256);
    SetHalf(cb::kHalfTimer, Half(cb::kTimer) >> 1);
    // Clears flags 0, 1 and 8, then sets flag 0; the addition cannot carry because bit 0 has just
    // been cleared.
    Flags() = (Flags() & ~0x103u) + 1;
    SetHalf(cb::kAction, -1);
    SetHalf(cb::kState, 1);
    return 1;
  }

  int Watch() {
    const uint32_t t = U32(act, kActorMoveFlags);
    // True when bit 30 or bit 31 is set; the character then gets no input and the timer stands
    // still.
    if (t >= 0x40000000) return kExit;
    if ((t >> 28 & 1) && !(t >> 22 & 1)) {
      if (OppActive() && OppDistance() >= 0 && OppDistance() <= Times(5, OppReach()) && ChanceOf(1))
        return Enter3();
      HoldInputWhenCrouched();
      return kExit;
    }
    if (t >> 15 & 1) return React(t);
    ClearFlag(15);
    if ((t >> 11 & 1) && Bit(act, kActorStatus, 18)) {
      if (OppActive() && S32(opp, 0x274) <= 0 && ChanceOf(2)) return Enter3();
      bits = P();
      const x87::Real across = Float(act + kActorHeightDiff);
      if (across < Float(kAcrossHigh) && across > Float(kAcrossLow) && NearLessThan(kNearLow) &&
          ChanceOf(0x100)) {
        bits = RandomInput();
        // Replaces input bit 0 by bit 1 and keeps the rest, so 0x11 becomes 0x12.
        if (Bit(act, kActorStatus, 22) && (bits & 1)) bits = (bits & ~3u) | 2;
      }
      return kExit;
    }
    CountHit();
    const int32_t angle = S32(act, kActorTargetAngle);
    // Negated as unsigned because the smallest int32 has no positive counterpart. That value stays
    // negative in the signed tests below and passes neither.
    const uint32_t h = angle < 0 ? 0u - static_cast<uint32_t>(angle) : static_cast<uint32_t>(angle);
    if (static_cast<int32_t>(h) > 0x6000) return SetUpAction(1);
    if (static_cast<int32_t>(h) > 0x2000) return SetUpAction(2);
    // Tested before the decrement so that a timer starting at 0 acts at once instead of going
    // negative.
    if (Half(cb::kTimer) == 0) return SetUpAction(3);
    SetHalf(cb::kTimer, Half(cb::kTimer) - 1);
    if (Half(cb::kTimer) < 1) return SetUpAction(3);
    if (!OppActive()) return ChooseByMask();
    if (!Bit(opp, kActorAttack, 25) && !NearLessThan(kNearRange)) return ChooseByMask();
    if (Bit(opp, kActorAttack, 1) || S32(opp, 0x274) > 0) return SetUpAction(5);
    if (!ChanceOf(1)) return Enter2();
    if (!ChanceOf(2)) return SetUpAction(4);
    if (Bit(opp, kActorStatus, 10) && !Bit(opp, kActorMoveFlags, 19)) return SetUpAction(4);
    return Enter3();
  }

  // State 1 while the character is in its reaction state (bit 15).
  int React(uint32_t t) {
    const uint32_t f = Flags();
    ClearFlag(6);
    SetByte(cb::kCounter, 0);
    bool allowed = !Bit(opp, kActorMoveFlags, 29) && S32(act, 0x2B0) > 0;
    // Flag 7 clear means no draw is made and the reaction stays allowed. The lookup is called
    // directly, not through ChanceOf, because the value may be halved before the draw.
    if (allowed && (f >> 7 & 1)) {
      int32_t c = LevelLookup(ctx, block, 0x80);
      if (S32(opp, 0x21C) == 0x186) c /= 2;
      allowed = RndByte() < c;
    }
    if ((t >> 20 & 1) && Bit(act, kActorControlFlags, 4) && ChanceOf(0x80)) {
      bits = 0x30;
      return kExit;
    }
    if (!allowed || Flag(15)) return SetUpAction(0);
    const uint32_t now = Flags();
    SetFlag(7);
    // Flags 16 and 17 make allowed reactions take turns: the first sets them and sends the
    // reaction code, the next finds them set, clears them with flag 15 and sets up action 0.
    if ((now & 0x30000) == 0x30000) {
      Flags() = Flags() & ~0x38000u;
      return SetUpAction(0);
    }
    Flags() = now | 0x30080;
    bits = ReactionCode();
    return kExit;
  }

  int Hold() {
    if (Bit(opp, kActorMoveFlags, 15) || U32(opp, 0x26C) == 0) return ToStart();
    // With flag 0 clear, Exit leaves out input bit 0x400.
    ClearFlag(0);
    if (!Bit(act, kActorStatus, 18) && NearLessThan(kNearRange) && Bit(opp, kActorAttack, 7) &&
        !Bit(opp, kActorStatus, 18)) {
      if (Bit(act, kActorMoveFlags, 4)) {
        bits = 8;
      } else if (Times(5, OppReach()) < OppDistance() && OppDistance() < Times(14, OppReach()) &&
                 RndByte() < 0x10) {
        bits = 8;
      }
    }
    return kExit;
  }

  // The chance of a counter (key 0x20 after a guard, 0x10 otherwise); it
  // gives the counter input when the opponent can be countered.
  void CounterChance(uint32_t g) {
    // The draw comes before the opponent's field is tested, so it uses up a random number even
    // when no counter follows. Swapping the operands would shift every later draw.
    if (ChanceOf((g >> 7 & 1) ? 0x20 : 0x10) && U32(opp, 0x27C) != 0) bits = 0x200;
  }

  int Guard() {
    const uint32_t g = U32(act, kActorStatus);
    const int32_t two_reach = Times(2, OppReach());
    if (g >> 25 & 1) {
      SetByte(cb::kCounter, Byte(cb::kCounter) + 1);
      bits = Flag(10) ? 8 : 0;
      SetHalf(cb::kTimer, 0);
    } else if (g >> 30 & 1) {
      if (Bit(act, kActorMoveFlags, 22) && OppDistance() <= two_reach &&
          NearLessThan(kCloseRange) &&
          (OppDistance() >= 1 ||
           (S32(opp, 0x274) < 0 &&
            (U32(opp, 0x268) & static_cast<uint32_t>(Times(4, OppReach()))) == 0)))
        CounterChance(g);
      if (Bit(opp, kActorAttack, 17) && NearLessThan(kNearRange) && ChanceOf(4) &&
          OppDistance() <= two_reach)
        bits |= P();
      if (bits == 0 && Flag(10)) bits = 8;
    } else {
      GuardOpen(g, two_reach);
    }
    // Flag 5 is part of the reset value 0x1020. The call that finds the counter above 5 only sets
    // flag 6; later calls leave for state 2 with a chance of 3 * (counter - 5) in 256, so 15 in
    // 256 at a counter of 10.
    if (Flag(5)) {
      if (!Flag(6)) {
        if (static_cast<int32_t>(Byte(cb::kCounter)) > 5) SetFlag(6);
      } else if (RndByte() < 3 * (static_cast<int32_t>(Byte(cb::kCounter)) - 5)) {
        return Enter2();
      }
    }
    // The range test is written as a negated "greater than", so a NaN distance counts as near
    // enough here, whereas NearLessThan would reject it.
    const bool stays = !Bit(act, kActorMoveFlags, 15) && !Bit(act, kActorStatus, 10) &&
                       (!(Near() > Float(kNearRange)) || Bit(opp, kActorAttack, 25)) &&
                       !Bit(opp, kActorAttack, 1) && OppActive() &&
                       (U32(opp, 0x26C) != 0 || (S32(opp, 0x274) < 0 && (Flag(12) || (bits & 8))));
    if (stays) return kExit;
    return ToStart();
  }

  // State 3 when the character is neither hit (bit 25) nor guarding (bit 30).
  void GuardOpen(uint32_t g, int32_t two_reach) {
    // The byte read is the low one of the attack word; below 0x40 means its bits 6 and 7 are both
    // clear. With flag 10 set and status bit 7 clear, that rules out a counter.
    if (OppDistance() <= two_reach && NearLessThan(kCloseRange) &&
        !(!(g >> 7 & 1) && Flag(10) && guest::Read8(opp + kActorAttack) < 0x40))
      CounterChance(g);
    if (Flag(10)) {
      bits |= 8;
    } else if (NearLessThan(kNearRange) && !Bit(opp, kActorAttack, 7) &&
               !Bit(act, kActorMoveFlags, 4)) {
      if (!Bit(opp, kActorAttack, 6)) {
        // At level 192 the bound is 16, one call in sixteen. Flag 10 then keeps input 8 held on
        // later calls until state 3 is entered again.
        if (OppDistance() > Times(5, OppReach()) && RndByte() < level / 12) {
          SetFlag(10);
          bits = 0x208;
        }
      } else if (OppDistance() < Times(10, OppReach())) {
        SetFlag(10);
        bits = 0x208;
      }
    }
    // Flag 8 latches the decision: once the chance of key 4 has succeeded, later calls add P()
    // without drawing again.
    if (!Flag(8)) {
      if (!(Bit(opp, kActorAttack, 17) && OppDistance() >= 0 && ChanceOf(4) &&
            (Bit(opp, kActorAttack, 25) || NearLessThan(kNearRange))))
        return;
      SetFlag(8);
    }
    if (OppDistance() <= two_reach) bits |= P();
  }

  int Action() {
    if (!Bit(opp, kActorAttack, 1) && OppActive() && !Bit(act, kActorStatus, 10) &&
        S32(opp, 0x274) <= 0) {
      // Read before flag 0 is set. While flag 1 is clear each call tries the chance of key 1; a
      // success within the second distance sets flag 1, and only from the next call on are guard
      // inputs produced.
      const uint32_t f = Flags();
      SetFlag(0);
      if (!(f >> 1 & 1)) {
        if (!ChanceOf(1)) {
          ClearFlag(0);
        } else if (Near() < Distance(1)) {
          SetFlag(1);
        }
      } else {
        if (!Bit(act, kActorMoveFlags, 4) && (U32(opp, kActorAttack) & 0xC0) == 0x40) bits = 0x208;
        if (f >> 8 & 1) {
          bits |= P();
        } else if (Bit(opp, kActorAttack, 17) && OppDistance() >= 0 && ChanceOf(4)) {
          SetFlag(8);
          bits |= P();
        }
      }
      if (Bit(act, kActorMoveFlags, 4)) bits |= 8;
    }
    CountHit();
    const uint32_t t = U32(act, kActorMoveFlags);
    if (!(t >> 15 & 1)) {
      if (Bit(act, kActorStatus, 29)) return ToStart();
    } else {
      if (t & 0x30000) return Enter6();
      if ((t >> 20 & 1) && Bit(opp, kActorMoveFlags, 30)) return ToStart();
      if (S32(act, 0x2AC) >= 1) return Enter7();
    }
    // A delay of 3 passes three calls here, and the fourth hands over the action.
    if (Half(cb::kTimer) != 0) {
      SetHalf(cb::kTimer, Half(cb::kTimer) - 1);
      return kExit;
    }
    if (Flag(9)) return ToStart();
    // The band, 0 to 3, fills the low two bits below the action index: action 3 in band 1 gives
    // 13.
    R(bank, kActionRegister) = static_cast<uint32_t>(Half(cb::kBand) + 4 * Half(cb::kAction));
    // Clears flags 1, 3, 4 and 8, then sets flag 4 again.
    Flags() = (Flags() & ~0x11Au) | 0x10;
    SetHalf(cb::kState, 5);
    return kExit;
  }

  int HandOff() {
    // Does not end the body: the tests below still run, and a transition to 3, 6 or 7 overwrites
    // this state 0.
    if (guest::Read32(Bank0(env) + kThread2Pc) == 0) SetHalf(cb::kState, 0);
    // The first chance is drawn before the action index is compared, so the order of these
    // operands fixes how many random numbers are used.
    if (OppActive() && !Bit(act, kActorStatus, 10) && !Bit(opp, kActorStatus, 10) &&
        S32(opp, 0x274) <= 0 && ChanceOf(1) && Half(cb::kAction) == 3 &&
        !Bit(act, kActorMoveFlags, 28) && Near() < Distance(1) && ChanceOf(2)) {
      SetFlag(4);
      return Enter3();
    }
    CountHit();
    const uint32_t t = U32(act, kActorMoveFlags);
    if (!(t >> 15 & 1)) {
      if (Bit(act, kActorStatus, 29)) {
        SetFlag(4);
        return ToStart();
      }
      return kExit;
    }
    if (t & 0x30000) {
      SetFlag(4);
      return Enter6();
    }
    if ((t >> 20 & 1) && Bit(opp, kActorMoveFlags, 30)) {
      SetFlag(4);
      return ToStart();
    }
    if (S32(act, 0x2AC) <= 0) return kExit;
    SetFlag(4);
    return Enter7();
  }

  int Reel() {
    const uint32_t t = U32(act, kActorMoveFlags);
    if ((t >> 25 & 1) && Bit(act, kActorHitFlags, 19)) {
      SetHalf(cb::kState, 8);
      SetHalf(cb::kTimer, 0);
      return kExit;
    }
    if (t & 0x30000) {
      const int32_t recovery = S32(act, 0x298);
      if ((t >> 18 & 1) || recovery < 0) return kExit;
      // Inputs 1, 2, 4 and 8 each come up in 32 of 256 draws; the other half of the draws gives no
      // input.
      if (recovery == 0) {
        const int32_t r = RndByte();
        if (r < 0x20) {
          bits = 1;
        } else if (r < 0x40) {
          bits = 2;
        } else if (r < 0x60) {
          bits = 4;
        } else if (r < 0x80) {
          bits = 8;
        }
        return kExit;
      }
      // One random number serves twice: its low byte is compared with the bound and its bit 0
      // picks between 2 and 8. At level 192 the bounds are 160 of 256 for input 0x20 and 112 of
      // 256 for the other pair.
      const uint32_t x = Rnd();
      const auto low = static_cast<int32_t>(x & 0xFF);
      if (Flag(2) && NearLessThan(kNearRange)) {
        if (low < (level + 0x80) / 2) bits = 0x20;
      } else if (low < (level + 0x20) / 2) {
        bits = (x & 1) ? 2 : 8;
      }
      return kExit;
    }
    // 192 of 256 draws, three in four, go on to action 4.
    if (NearLessThan(kNearRange) && RndByte() <= 0xBF) return SetUpAction(4);
    return ToStart();
  }

  int Alternate() {
    if (U32(act, 0x2AC) == 0 || !Bit(act, kActorMoveFlags, 15)) {
      bits = 0x280;
      return ToStart();
    }
    const int32_t c = Half(cb::kTimer);
    if (c == 0) {
      const int32_t k = LevelLookup(ctx, block, 0x40);
      // The comparison includes k, so even a lookup of 0 toggles on one draw in 256.
      if (RndByte() <= k) Toggle();
    } else if (c == 1) {
      Toggle();
    } else {
      SetHalf(cb::kTimer, RndByte() < 0x40 ? 1 : 0);
    }
    return kExit;
  }

  void Toggle() {
    // The input is picked from flag 14 before the flip, so successive toggles alternate between
    // 0x88 and 0x82.
    bits = Flag(14) ? 0x82 : 0x88;
    Flags() = Flags() ^ (1u << 14);
  }

  int Recover() {
    if (!Bit(act, kActorMoveFlags, 25)) return ToStart();
    if (!Bit(act, kActorMoveFlags, 15) || S32(act, 0x2A0) > 0 || !ChanceOf(8)) return kExit;
    if (OppActive() && OppDistance() <= Times(5, OppReach()) &&
        S32(opp, 0x274) <= Times(32, OppReach()))
      return kExit;
    // Three random bits index the eight words. The word is still sent this call, since ToStart
    // only changes the state for the next one.
    bits = guest::Read16(kRecoveryInputs + 2 * (Rnd() & 7));
    return ToStart();
  }
};

}  // namespace

}  // namespace game::script::character

using namespace game::script::character;

// A pause returns before the block is touched, so its frame counter and last input word stay as
// they were.
GUEST_FUNCTION(000D8450) {
  if (CharacterStep::Paused()) return guest::Return(ctx);
  Behaviour step(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  const uint32_t block = step.block;
  // This path skips Exit: the input word is zeroed, the frame counter restarts at 0, and the next
  // enabled call begins in state 0.
  if (U32(step.act, 0x128) & kDisableMask) {
    step.ClearFlag(7);
    guest::Write16(block + cb::kFrames, 0);
    if (step.Flag(3)) step.SetFlag(4);
    guest::Write16(block + cb::kState, 0);
    Requests(block) = 0;
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read16(block + cb::kState);
  // A state of 9 or more runs no body, but Exit still writes an input word and counts the frame.
  if (state < kStateCount) {
    const int c = kStates.Case(state);
    if (c == guest::JumpTable::kUnknown) return kStates.Jump(ctx, state);
    for (int next = c; next != kExit;) next = step.Run(next);
  }
  step.Exit();
  guest::Return(ctx);
}
