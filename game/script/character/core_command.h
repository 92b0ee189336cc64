// What every body of the core control-flow family has at hand: the
// instruction's immediates, the acting character and its opponent, the
// ControlBlock and the level value. The family reads them once on entry.
#pragma once

#include <cstdint>

#include "game/script/character/control_block.h"
#include "game/script/family.h"
#include "game/script/script.h"

namespace game::script::character {

// ActorRecord: the opponent's record.
constexpr uint32_t kOpponent = 0x38;
// Bank-0 register holding the acting ActorRecord.
constexpr uint32_t kActorRegister = 14;

struct CoreCommand {
  explicit CoreCommand(Command& command)
      : c(command),
        header(guest::Read32(command.ip)),
        a(header >> 16 & 0xFF),
        b(header >> 24),
        n(header >> 16),
        act(R(command.Bank0(), kActorRegister)),
        block(Word(command.env, env::kSharedArea)),
        level(LevelValue()) {}

  Command& c;
  uint32_t header, a, b, n;
  uint32_t act, block;
  int32_t level;

  // Read when a body needs it: the branches run without a character.
  uint32_t Opp() const { return guest::Read32(act + kOpponent); }
  X86Context& ctx() const { return c.ctx; }
  uint32_t ip() const { return c.ip; }
  uint32_t At(uint32_t offset) const { return guest::Read32(c.ip + offset); }
  int32_t Signed16At(uint32_t offset) const {
    return static_cast<int16_t>(guest::Read16(c.ip + offset));
  }
  void SetCompare(int32_t v) const { R(c.bank, kCompare) = static_cast<uint32_t>(v); }
};

// The bodies that look at the character and its opponent. False when `body`
// is none of them.
bool ActorTestBody(CoreCommand& core, uint32_t body, uint32_t& next);

}  // namespace game::script::character
