// What the two per-frame character steps share: the program's acting
// character and its opponent, its ControlBlock and the level value, read
// from the environment as the core family's bodies read them.
#pragma once

#include <cstdint>

#include "game/script/character/actor_fields.h"
#include "game/script/character/control_block.h"
#include "game/script/character/core_command.h"
#include "game/script/script.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"

GUEST_DECLARE(000D8410);  // ecx: ActorRecord -> its reaction code

namespace game::script::character {

// The eight input words the steps pick from at random.
constexpr uint32_t kRandomInputs = 0x994208;

struct CharacterStep {
  CharacterStep(X86Context& context, uint32_t environment, uint32_t calling_bank)
      : ctx(context),
        env(environment),
        bank(calling_bank),
        block(Word(environment, env::kSharedArea)),
        act(R(Bank0(environment), kActorRegister)),
        opp(guest::Read32(act + kOpponent)),
        level(LevelValue()) {}

  X86Context& ctx;
  uint32_t env, bank, block, act, opp;
  int32_t level;

  static bool Paused() { return guest::Read16(kPauseWord) != 0; }

  guest::Ref<uint32_t> Flags() const { return character::Flags(block); }
  bool Flag(uint32_t bit) const { return (Flags() >> bit & 1) != 0; }
  void SetFlag(uint32_t bit) const { Flags() = Flags() | 1u << bit; }
  void ClearFlag(uint32_t bit) const { Flags() = Flags() & ~(1u << bit); }
  guest::Ref<uint32_t> Modes() const { return guest::At<uint32_t>(block + cb::kModes); }
  bool Mode(uint32_t bit) const { return (Modes() >> bit & 1) != 0; }

  int32_t Half(uint32_t offset) const {
    return static_cast<int16_t>(guest::Read16(block + offset));
  }
  void SetHalf(uint32_t offset, int32_t v) const {
    guest::Write16(block + offset, static_cast<uint16_t>(v));
  }
  uint32_t Byte(uint32_t offset) const { return guest::Read8(block + offset); }
  void SetByte(uint32_t offset, uint32_t v) const {
    guest::Write8(block + offset, static_cast<uint8_t>(v));
  }

  uint32_t Rnd() const { return Random(ctx, block); }
  int32_t RndByte() const { return static_cast<int32_t>(RandomByte(ctx, block)); }
  bool ChanceOf(uint32_t key) const { return Chance(ctx, block, key); }

  x87::Real Float(uint32_t address) const { return x87::Real(ctx, guest::ReadF32(address)); }
  x87::Real Near() const { return Float(act + kActorDistance); }
  bool NearLessThan(uint32_t constant) const { return Near() < Float(constant); }

  // A random one of the input words: of the first four while the character's
  // state word is 0, else of all eight.
  uint32_t RandomInput() const {
    const uint32_t j = Rnd() & (U32(act, kActorState) == 0 ? 3 : 7);
    return guest::Read16(kRandomInputs + 2 * j);
  }

  uint32_t ReactionCode() const { return guest::Call(ctx, sub_000D8410, {}, {.ecx = act}); }
};

// n times a record's word, as the guest's 32-bit product.
inline int32_t Times(int32_t n, int32_t w) {
  return static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>(w));
}

}  // namespace game::script::character
