// A particle program being run: the byte code's operand readers and the
// operations the dispatch reaches. Multi-byte operands are big-endian.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::effects {

struct ProgramRun {
  uint32_t p;          // the particle
  uint32_t base;       // program base
  uint32_t pc;         // guest address of the next byte
  uint8_t opcode;      // the operation's opcode byte
  bool ended = false;  // an operation ended the particle
};

uint8_t ReadByte(ProgramRun& run);
uint32_t ReadWord(ProgramRun& run);
// A count and a quad are read by their readers' entries, which the
// operations call with the counter in a register.
uint32_t ReadCount(X86Context& ctx, ProgramRun& run);
// A quad as the 32-bit pattern it spells (a float unless said otherwise).
uint32_t ReadQuad(X86Context& ctx, ProgramRun& run);
float ReadQuadFloat(X86Context& ctx, ProgramRun& run);

// A program that never waits would hold the frame for ever; past this many
// instructions in one run it ends its particle. The fuzz target lowers it, so
// that a looping program costs it little.
extern uint32_t g_instruction_limit;

// Life 1 and the program stopped with wait 0: the step's ageing ends it.
void EndParticle(ProgramRun& run);

// Sets flag 0x400 when `frame` lies inside the particle's texture set.
void CheckFrame(uint32_t p, uint32_t frame);

// The operations, by their rank in the dispatch's list of bodies.
constexpr int kMotionOperations = 48, kOperations = 62;
void RunMotionOperation(X86Context& ctx, ProgramRun& run, int operation);
void RunSpawnOperation(X86Context& ctx, ProgramRun& run, int operation);

}  // namespace game::effects

GUEST_DECLARE(0002FF20);  // eax = quad address, (destination) -> eax past it
GUEST_DECLARE(0002FF60);  // eax = count address, edx = u16 destination -> eax past it
GUEST_DECLARE(0002FED0);  // (byte, float offset) -> clamped byte
GUEST_DECLARE(0002FF90);  // esi = particle, (spread): cone deflection
GUEST_DECLARE(00030170);  // esi = emitter: position from its node
GUEST_DECLARE(000301E0);  // esi = node, edi = particle: homing
GUEST_DECLARE(00030290);  // esi = node, edi = particle, (strength, radius) -> arrived
GUEST_DECLARE(000300E0);  // (node, delta): translation x
GUEST_DECLARE(00030110);  // (node, delta): translation y
GUEST_DECLARE(00030140);  // (node, delta): translation z
