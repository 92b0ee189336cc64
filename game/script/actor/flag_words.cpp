// The actor command that sets, clears, ands, ors, toggles and tests bits of
// the eight flag words (+284 .. +312) of the actor or the opponent, gated on
// the actor's state, with the truth of the result in r19 and r21.
//
// Record nibbles 2..15 address the bytes after the instruction as the record
// (ip + 8), as the game does.
#include "game/script/actor/actor_command.h"

namespace game::script::actor {

namespace {

using namespace game::actors;

// Six operations per field, fields in offset order.
constexpr uint32_t kBodies[] = {
    0xD7CB9, 0xD7CC4, 0xD7CC6, 0xD7CD6, 0xD7CE6, 0xD7CF6,  // +284
    0xD7AE7, 0xD7B0A, 0xD7B0C, 0xD7B38, 0xD7B42, 0xD7B4C,  // +288
    0xD7B99, 0xD7BA4, 0xD7BA6, 0xD7BB6, 0xD7BC6, 0xD7BD6,  // +292
    0xD7B57, 0xD7B5F, 0xD7B61, 0xD7B6E, 0xD7B7E, 0xD7B8E,  // +296
    0xD7BE1, 0xD7BEC, 0xD7BEE, 0xD7BFE, 0xD7C0E, 0xD7C1E,  // +300
    0xD7C29, 0xD7C34, 0xD7C36, 0xD7C46, 0xD7C56, 0xD7C66,  // +304
    0xD7C71, 0xD7C7C, 0xD7C7E, 0xD7C8E, 0xD7C9E, 0xD7CAE,  // +308
    0xD7CFE, 0xD7D09, 0xD7D0B, 0xD7D1B, 0xD7D2B, 0xD7D3B,  // +312
};
constexpr guest::JumpTable kCases{"actor flag words", 0xD7FE8, kBodies};

enum Operation { kSet, kClear, kAnd, kOr, kXor, kTest };

bool Gated(uint32_t act, uint32_t gate) {
  const int32_t state = S32(act, kActorState);
  switch (gate) {
    case 1:
      return (state & 15) != 0;
    case 2:
      return (state & 15) == 0;
    case 3:
      return state / 16 != 3;
  }
  return false;
}

}  // namespace

uint32_t FlagWords(ActorCommand& a) {
  const uint32_t b2 = a.B2(), b3 = a.B3();
  const uint32_t m = guest::Read32(a.c.ip + 4);
  uint32_t next = a.Next(8);
  if (Gated(a.actor, b3) || b2 > 47) return next;
  const uint32_t who = b3 >> 4;
  const uint32_t record = who == 0 ? a.actor : who == 1 ? a.opponent : a.c.ip + 8;
  const int c = NestedCase(a, kCases, b2, next);
  if (c == guest::JumpTable::kUnknown) return next;
  const uint32_t field = record + kActorProtection + 4 * static_cast<uint32_t>(c / 6);
  const uint32_t f = guest::Read32(field);
  uint32_t res = 0;
  switch (static_cast<Operation>(c % 6)) {
    case kSet:
      res = m;
      break;
    case kClear:
      res = f & ~m;
      break;
    case kAnd:
      res = f & m;
      break;
    case kOr:
      res = f | m;
      break;
    case kXor:
      res = f ^ m;
      break;
    case kTest:
      res = f & m;
      break;
  }
  if (c % 6 != kTest) guest::Write32(field, res);
  SetResult(a.c.bank, res != 0 ? 1 : 0);
  return next;
}

}  // namespace game::script::actor
