// How a script command family is written.
//
// A family is a guest cdecl routine family(env, bank, ip) -> the next
// instruction's address, or 0 to end the thread's turn (a body that returns 0
// without moving r22 runs again at the thread's next turn). Its sub-op (byte
// 1) picks a case body through the game image's tables, which are read at
// run time; bodies are told apart by their guest addresses:
//
//   constexpr uint32_t kBodies[] = {0xC5387, 0xC5394, ...};   // the routine's order
//   constexpr guest::JumpTable kCases{"thread commands", 0xC554C, kBodies};
//   constexpr Family kFamily{"thread", 0xC5360, 9, &kCases};
//
//   uint32_t Body(Command& c, uint32_t body) {
//     switch (body) {
//       case 0xC5394: R(c.bank, kPc) = 0; return 0;
//       ...
//     }
//   }
//   GUEST_FUNCTION(000C5360) { RunFamily(ctx, kFamily, Body); }
//
// RunFamily keeps the rules every family shares:
// - A sub-op at or above the bound, or one whose entry is the family's
//   default body, has no command: the result is 0 with r22 left on the
//   instruction, so the thread holds there instead of dispatching the same
//   instruction again and again inside one turn. One log line per family and
//   sub-op.
// - An entry that names none of the bodies is someone else's code: it runs
//   through x86_icall with the family's own arguments in place, and its ret
//   returns to the family's caller.
//
// Bodies resolve operands with Operands::AB / Operands::B (through the
// resolvers' entries), take words from the script stack and hand results back through
// script.h, and format debug text with DebugText.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/script/script.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/image_table.h"

namespace game::script {

// The arguments of one family call.
struct Command {
  X86Context& ctx;
  uint32_t env, bank, ip;

  uint32_t SubOp() const { return guest::Read8(ip + 1); }
  // Bytes 2 and 3 as one 16-bit number.
  uint32_t Imm16() const { return guest::Read16(ip + 2); }
  int32_t SignedImm16() const { return static_cast<int16_t>(guest::Read16(ip + 2)); }
  uint32_t Bank0() const { return script::Bank0(env); }
};

struct Family {
  const char* name;
  uint32_t address;
  uint32_t bound;                 // sub-ops at or above have no command
  const guest::JumpTable* cases;  // null: the sub-op is the case itself
  uint32_t byte_table = 0;        // folds sub-ops onto the jump table, or 0
  uint32_t default_body = 0;      // the body of sub-ops without a command, or 0
};

// `body` gets the body's guest address (the sub-op for a family without
// tables) and returns the next instruction's address.
using BodyFunction = uint32_t (*)(Command& c, uint32_t body);

void RunFamily(X86Context& ctx, const Family& family, BodyFunction body);

// The no-command rule on its own, for a family that finds out late.
uint32_t NoCommand(const Family& family, const Command& c);

// Resolved operands: the addresses of A and B and the operand end.
struct Operands {
  uint32_t a = 0, b = 0, end = 0;
  uint32_t A() const { return guest::Read32(a); }
  uint32_t B() const { return guest::Read32(b); }
  void SetA(uint32_t v) const { guest::Write32(a, v); }
  void SetB(uint32_t v) const { guest::Write32(b, v); }

  static Operands AB(const Command& c);  // as sub_000DBDF0
  static Operands B(const Command& c);   // as sub_000DBCC0 (B alone)
  // B alone of the instruction at ip (a second header after the first).
  static Operands B(const Command& c, uint32_t ip);
};

// Formats `format` with up to three values into a 256-byte buffer in the
// family's guest stack frame and shows it as the program's debug text.
void DebugText(Command& c, uint32_t format, uint32_t v0, uint32_t v1 = 0, uint32_t v2 = 0);
// The same with any number of argument words (a double takes two, low first).
void DebugText(Command& c, uint32_t format, std::initializer_list<uint32_t> values);

// Starts thread x of the program at image base + target (shared by the flow
// and word families): r22, r0 and, unless a side script of x runs, r23.
// Result: `next`, or the new program counter when a thread restarts itself.
uint32_t StartThread(const Command& c, uint32_t x, uint32_t target, uint32_t next);

}  // namespace game::script
