// The actor commands (sub_000D57C0): a script program steering the character
// it belongs to. The actor is the ActorRecord in bank-0 r14, the opponent the
// actor's +56; both are read once on entry and used without a test for 0, as
// the game does. Most bodies switch once more on byte 2 of the instruction
// through a second table of the game image; each body's file lists its cases.
//
// Instruction: byte 1 the sub-op, byte 2 (b2) and byte 3 (b3) plain bytes
// (only the conversions resolve them as operands), then 16-bit values h4,
// h6, h8, h10 or a word w4 at ip + 4 on.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"

namespace game::script::actor {

using x87::Real;

// The unit scales of script values: angles and distances in script units.
constexpr uint32_t kDistanceUnit = 0x14A364, kAngleUnit = 0x142AB8, kWorldScale = 0x1419DC,
                   kPercent = 0x14A370, kFrameScale = 0x14A36C;

struct ActorCommand {
  Command& c;
  uint32_t actor, opponent, word;

  X86Context& ctx() const { return c.ctx; }
  uint32_t B2() const { return word >> 16 & 0xFF; }
  int32_t SignedB2() const { return static_cast<int8_t>(word >> 16); }
  uint32_t B3() const { return word >> 24; }
  // The signed 16-bit value at ip + offset.
  int32_t H(uint32_t offset) const { return static_cast<int16_t>(guest::Read16(c.ip + offset)); }
  uint32_t Next(uint32_t n) const { return c.ip + n; }
  // The code target in the word at ip + 4.
  uint32_t Branch() const { return guest::Read32(c.ip + 4) + ImageBase(c.env); }
};

inline int32_t S32(uint32_t record, uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(record + offset));
}
inline uint32_t U32(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}
inline void Put(uint32_t record, uint32_t offset, int32_t v) {
  guest::Write32(record + offset, static_cast<uint32_t>(v));
}
inline Real Fl(const X86Context& ctx, uint32_t record, uint32_t offset) {
  return Real(ctx, guest::ReadF32(record + offset));
}
inline void PutF(uint32_t record, uint32_t offset, Real v) {
  guest::WriteF32(record + offset, v.f32());
}
// K(x): a float of the game image.
inline Real K(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}
inline Real Int(const X86Context& ctx, int32_t v) {
  return Real(ctx, static_cast<double>(v));
}
// A script distance and a script angle in world units.
inline Real G(const X86Context& ctx, int32_t x) {
  return Int(ctx, x) * K(ctx, kDistanceUnit) * K(ctx, kWorldScale);
}
inline Real F(const X86Context& ctx, int32_t x) {
  return Int(ctx, x) * K(ctx, kAngleUnit) * K(ctx, kWorldScale);
}

// The SceneNode of node 3 of a record's model (ModelNode 3 +168). A model
// of fewer than four nodes has none: 0, logged once per caller.
uint32_t NodeThree(uint32_t record, const char* who);

// A signed quotient truncated toward zero. The game faults on a zero
// divisor; here the quotient is 0 (and INT_MIN / -1 is INT_MIN), logged
// once per `where`, so a script's slip does not stop the game.
int32_t Quotient(int32_t a, int32_t b, const char* where);

// The case a nested table's entry names, or kUnknown after the entry's code
// has run with the family's arguments (its eax is then in `next`).
int NestedCase(ActorCommand& a, const guest::JumpTable& table, uint32_t index, uint32_t& next);

// The body groups, each in its own file. `body` is the body's guest address.
uint32_t Conversion(ActorCommand& a, uint32_t body);
uint32_t StateSkip(ActorCommand& a);
uint32_t Waits(ActorCommand& a);
uint32_t RelativeValues(ActorCommand& a);
uint32_t FlagTests(ActorCommand& a);
uint32_t RootPosition(ActorCommand& a);
uint32_t Heading(ActorCommand& a);
uint32_t TurningSetup(ActorCommand& a);
uint32_t MovementWords(ActorCommand& a);
uint32_t Speeds(ActorCommand& a);
uint32_t MovementTargets(ActorCommand& a);
uint32_t Gauge(ActorCommand& a);
uint32_t Sounds(ActorCommand& a);
uint32_t Transitions(ActorCommand& a);
uint32_t Messages(ActorCommand& a);
uint32_t MotionTiming(ActorCommand& a);
uint32_t FlagWords(ActorCommand& a);

}  // namespace game::script::actor
