// The input step of a script-driven character: turns the block's request
// bits into this frame's input word, with copied input from the opponent,
// timed reactions, a small random choice and the mode flags at +4. Bit 29 of
// +4 records that an early finish chose the input; nothing here clears it.
//
// sub_000D8410 (ActorRecord in ecx) gives a character's reaction code from
// its +0x130 flags; ecx is left holding that word.
#include "game/actors/meters.h"
#include "game/script/character/character_step.h"
#include "game/script/character/input_recorder.h"

namespace game::script::character {

namespace {

using namespace game::actors;

constexpr uint32_t kHitStrength = 0x1E0;
constexpr uint32_t kAcrossLow = 0x13FD00, kAcrossHigh = 0x14A374;
constexpr uint32_t kCopiedInput = 0x1A00;  // the opponent's input bits that ask for a copy

class InputStep : public CharacterStep {
 public:
  using CharacterStep::CharacterStep;

  void Run(bool keep) {
    uint32_t bits = keep ? static_cast<uint32_t>(Requests(block)) : 0;
    if (U32(act, kActorMoveFlags) < 0x40000000) {
      if ((guest::Read16(opp + kActorInput) & kCopiedInput) == kCopiedInput) {
        // The opponent's port object; without one there is nothing to copy.
        if (const uint32_t port = U32(opp, kActorControl); port != 0) {
          bits |= guest::Call(ctx, sub_000C0F10, {opp, act, U32(port, kControlInput)}) & 3;
        }
      }
      if (Bit(act, kActorMoveFlags, 15)) {
        uint32_t early = 0;
        if (Reaction(bits, early)) return Finish(early);
      }
      if (Bit(opp, kActorMoveFlags, 31) && Bit(opp, kActorAttack, 17) &&
          Times(2, S32(opp, 0x218)) >= S32(opp, 0x270) && S32(opp, 0x274) <= 0) {
        bits |= 0x80;
        if (!Bit(act, kActorProtection, 0)) bits |= 2;
      }
    }
    Effects();
    const uint32_t frames = guest::Read16(block + cb::kFrames);
    if (Mode(3)) {
      const int32_t s = S32(act, kActorState);
      if (Mode(16)) {
        if (s / 16 != 3 && (frames & 1)) bits |= 0x2000;
      } else if (s == 0 && guest::Call(ctx, sub_0004EDA0, {act, 0}) != 0) {
        if (frames & 1) bits |= 0x40;
      }
    }
    Stance();
    if (Modes() & 0x380) bits = Counter(bits);
    uint32_t v = 0;
    if (!Mode(0)) {
      v = bits | 0x400;
      if (Mode(1) && !(bits & 0x200)) v &= ~0x280u;
    } else {
      v = bits & ~0x480u;
    }
    guest::Write16(block + cb::kFrames, static_cast<uint16_t>(frames + 1));
    Requests(block) = v;
  }

 private:
  void Finish(uint32_t input) const {
    Requests(block) = input;
    Modes() = Modes() | 1u << 29;
    guest::Write16(block + cb::kFrames, guest::Read16(block + cb::kFrames) + 1);
  }

  // The timed reactions while the character is in its reaction state. True
  // when one of them chose the input (`early`).
  bool Reaction(uint32_t bits, uint32_t& early) const {
    const uint32_t t = U32(act, kActorMoveFlags);
    if ((t & 0x30000) && !(t >> 27 & 1) && Mode(6)) {
      early = (guest::Read16(block + cb::kFrames) & 1) ? 0x20 : bits;
      return true;
    }
    if (Mode(2) && S32(act, 0x2AC) >= 1) {
      early = Flag(14) ? 0x82 : 0x88;
      Flags() = Flags() ^ (1u << 14);
      return true;
    }
    if ((Modes() & 0x3800) == 0) {
      SetByte(cb::kReactionFrames, 0);
      return false;
    }
    const uint32_t k = Modes() >> 11 & 7;
    if (!Bit(opp, kActorMoveFlags, 29) && U32(act, 0x2B0) == 0x800) {
      const uint32_t c = (Byte(cb::kReactionFrames) + 1) & 0xFF;
      SetByte(cb::kReactionFrames, c);
      if ((k == 5 && RndByte() < 0x40) || (k != 5 && k <= c)) {
        SetByte(cb::kReactionFrames, 0);
        early = ReactionCode();
        return true;
      }
    }
    if (t >> 20 & 1) {
      if (!(guest::Read8(act + kActorControlFlags) & 0x10)) {
        Modes() = Modes() & ~(1u << 30);
      } else if (!Mode(30)) {
        const uint32_t c = (Byte(cb::kReactionFrames) + 1) & 0xFF;
        SetByte(cb::kReactionFrames, c);
        Modes() = Modes() | 1u << 30;
        if ((k == 5 && !(Rnd() & 0x80)) || (k != 5 && k <= c)) {
          SetByte(cb::kReactionFrames, 0);
          early = 0x30;
          return true;
        }
      }
    }
    return false;
  }

  // The hit routine for the characters the selector names, act first.
  void Effects() const {
    const uint32_t selector = Modes() >> 14 & 3;
    if ((selector & 2) && U32(act, kActorState) == 0)
      guest::Call(ctx, sub_0004F050, {act, kHitStrength});
    if ((selector & 1) && U32(opp, kActorState) == 0)
      guest::Call(ctx, sub_0004F050, {opp, kHitStrength});
  }

  // Mode bits 4 and 5 as the character's +0x130 bits 28 and 29.
  void Stance() const {
    uint32_t f = U32(act, kActorHitFlags);
    if (Mode(4)) {
      f = Mode(5) ? f | 1u << 29 : (f & ~(1u << 29)) | 1u << 28;
    } else {
      f &= ~(3u << 28);
    }
    guest::Write32(act + kActorHitFlags, f);
  }

  uint32_t Counter(uint32_t bits) const {
    if (Bit(act, kActorStatus, 18) && static_cast<int32_t>(Modes() >> 7 & 7) <= S16(opp, 0x144) &&
        Bit(act, kActorMoveFlags, 25) && Bit(act, kActorMoveFlags, 15) && S32(act, 0x2A0) <= 0) {
      bits |= 0x30;
      Modes() = Modes() | 1u << 31;
    }
    if (Mode(31) && Mode(10)) {
      const x87::Real x = Float(act + kActorHeightDiff);
      if (x > Float(kAcrossLow)) {
        if (x < Float(kAcrossHigh) && Bit(act, kActorStatus, 14)) bits = RandomInput();
      } else {
        Modes() = Modes() & ~(1u << 31);
      }
    }
    return bits;
  }
};

}  // namespace

}  // namespace game::script::character

using namespace game::script::character;

GUEST_FUNCTION(000D95E0) {
  if (!CharacterStep::Paused()) {
    InputStep step(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
    step.Run(guest::Arg(ctx, 2) != 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000D8410) {
  const uint32_t f = guest::Read32(ctx.ecx + kActorHitFlags);
  uint32_t code = 0;
  if (f >> 22 & 1) {
    code = (f & 7) | 0x200;
    if (f & 8) code |= 0x208;
  }
  ctx.ecx = f;
  ctx.eax = code;
  guest::Return(ctx);
}
