// Families whose every command hands its operands to one worker routine of
// another subsystem and perhaps the worker's answer back to the script: a
// table row per body says what to decode, whom to call and whether the
// answer goes to r19 and r21.
#pragma once

#include <cstdint>

#include "game/script/family.h"

namespace game::script {

struct Adapter {
  enum class Decode { kNone, kB, kAB };
  uint32_t body;
  Decode decode;
  X86Function worker;    // or null: reached by `address`
  uint32_t address = 0;  // the worker's guest address when it is not linked in
  bool result = false;   // the worker's eax to r19 and r21
  bool zero = false;     // a literal 0 follows the operand values
  bool top = false;      // the script stack's top follows them, popped after the call
};

// Runs row `a` for command c: the next instruction's address (ip + 4 when
// nothing is decoded, else the operand end). `answer`, when given, receives
// the worker's eax.
uint32_t RunAdapter(Command& c, const Adapter& a, uint32_t* answer = nullptr);

// The row of `body` in `rows`, or null.
template <size_t N>
const Adapter* FindAdapter(const Adapter (&rows)[N], uint32_t body) {
  for (const Adapter& a : rows)
    if (a.body == body) return &a;
  return nullptr;
}

}  // namespace game::script
