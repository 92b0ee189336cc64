// How a float command family is written: on the script core's family
// skeleton (game/script/family.h), whose no-command rule also covers the
// float families' sub-ops past the bound. A body resolves its operands in
// order through OperandList; an operand outside the format ends the command
// the same way (nothing written, the thread holds on the instruction):
//
//   uint32_t Body(Command& c, uint32_t body) {
//     OperandList o(c);
//     switch (body) {
//       case 0x93145:
//         if (!o.Pair()) return BadOperand(kFamily, c);
//         Store(o[0], Load(o[0]) + Load(o[1]));
//         return o.end();
//     }
//   }
#pragma once

#include <cstdint>

#include "game/floatcmds/records.h"
#include "game/floatcmds/values.h"
#include "game/script/family.h"

namespace game::floatcmds {

using script::Command;
using script::Family;

// Resolved operands of one instruction, in order, and the position after the
// last one. Every out word starts at 0, so kind 28 names address 0.
class OperandList {
 public:
  explicit OperandList(Command& c) : c_(c), end_(c.ip) {}

  // A and B of the pair at the instruction.
  bool Pair();
  // The single operand at the instruction (kind byte 3).
  bool Single();
  // One more single operand whose header is at the current end.
  bool Next();
  // Resolves `n` more single operands.
  bool Next(int n);

  uint32_t operator[](int i) const { return at_[i]; }
  uint32_t end() const { return end_; }
  // Steps over inline words before the next operand's header.
  void Skip(uint32_t bytes) { end_ += bytes; }
  // True when every operand resolved so far names usable memory (the first
  // one that does not is logged): for commands that hand the addresses on.
  bool Usable() const;
  // Inline word i after the last operand.
  uint32_t Inline(uint32_t i) const { return guest::Read32(end_ + 4 * i); }

 private:
  bool Add(uint32_t address, uint32_t end, bool valid);

  Command& c_;
  uint32_t at_[6] = {};
  int count_ = 0;
  uint32_t end_;
};

// An operand kind outside the format: nothing more happens, the thread holds
// on the instruction (result 0), logged once per family and sub-op.
uint32_t BadOperand(const Family& family, const Command& c);

// A script's float angle as a binary angle: trunc(v x [0x1419E0]) by the
// run-time library's conversion (only its low 16 bits count).
uint32_t ScriptAngle(X86Context& ctx, x87::Real v);

// Register 22 and 23 of the calling thread.
inline void SetResult(const Command& c, uint32_t value) {
  guest::Write32(c.bank + thread::kResult, value);
}
inline void SetRegister23(const Command& c, uint32_t value) {
  guest::Write32(c.bank + thread::kRegister23, value);
}

}  // namespace game::floatcmds
