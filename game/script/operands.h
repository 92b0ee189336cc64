// Operand decoding of script instructions: an operand code becomes the
// address of the operand in guest memory (a register of the calling bank or
// of bank 0, a field of a fixed block of game globals, an inline constant, or
// a word reached through a register), and the operand end, where the
// command's inline words begin.
//
// Code byte: bits 0..5 number k (0..23 calling bank, 24..47 bank 0, 48..63
// special through the image's table at kSpecialTable); bit 6 register plus a
// signed 32-bit displacement word; else bit 7 base plus a signed 16-bit
// displacement (high half) plus an index register (low half).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::script {

struct Resolved {
  uint32_t address;
  uint32_t end;
};

// One operand whose code is `code` and whose words start after the word at q.
// `previous` is what the operand's output slot held (the none form keeps it).
Resolved ResolveOperand(X86Context& ctx, uint32_t bank, uint32_t bank0, uint8_t code, uint32_t q,
                        uint32_t previous);

// A and B of the instruction at ip: B's code and words follow A's words
// unless A is a plain register, when B's code is byte 3 and its words follow
// the header.
struct ResolvedPair {
  uint32_t a, b, end;
};
ResolvedPair ResolvePair(X86Context& ctx, uint32_t bank, uint32_t bank0, uint32_t ip,
                         uint32_t previous_a, uint32_t previous_b);

// A special code's output and position; `written` false for the none form.
struct Special {
  uint32_t address;
  uint32_t position;
  bool written;
};
// An entry of the table that names no form ends in the guest trap.
Special ResolveSpecial(X86Context& ctx, uint32_t code, uint32_t pos);

}  // namespace game::script

GUEST_DECLARE(000DBBC0);  // (code, out, pos) -> position result: a special operand
GUEST_DECLARE(000DBCC0);  // (env, bank, out, ip) -> operand end: B alone
GUEST_DECLARE(000DBDF0);  // (env, bank, outA, outB, ip) -> operand end: A and B
