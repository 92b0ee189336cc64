// The file and resource-file commands (sub_000C9F90): whether a file exists,
// loading it into a new GameHeap block at the bottom or the top, reading it
// into a buffer, resource files and their handle records, the file cache,
// the load option, and two value-to-text formatters. A name is an operand
// holding the name's address or a text inline in the code (after the
// operands, or at ip + 4 for the bodies without any); the instruction ends
// after the text. Results marked so go to r19 and r21. Nothing ends the
// thread's turn.
#include "game/files/files.h"
#include "game/actors/actor_steps.h"
#include "game/files/file_cache.h"
#include "game/files/load_queue.h"
#include "game/match_setup/neighbours.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

// Reached by address: the set-up code's empty hook.
constexpr uint32_t kValueTable = 0x13FCD8;

constexpr uint32_t kBodies[] = {0xC9FB0, 0xCA00D, 0xCA077, 0xCA0BD, 0xCA107, 0xCA14D,
                                0xCA18C, 0xCA1DA, 0xCA20D, 0xCA240, 0xCA273, 0xCA2C8,
                                0xCA31F, 0xCA358, 0xCA38B, 0xCA3E8, 0xCA427, 0xCA45A,
                                0xCA4AC, 0xCA4C5, 0xCA4D4, 0xCA537};
constexpr guest::JumpTable kCases{"script file commands", 0xCA578, kBodies};
constexpr Family kFamily{"file", 0xC9F90, 22, &kCases};

// x, y, z from the stack (x deepest), dropped after the formatter ran.
void Format(Command& c, const Operands& o, X86Function formatter, uint32_t last) {
  const uint32_t sp = R(c.bank, kStack);
  guest::Call(
      c.ctx, formatter,
      {o.A(), o.B(), guest::Read32(sp + 8), guest::Read32(sp + 4), guest::Read32(sp), last});
  R(c.bank, kStack) = sp + 12;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const uint32_t text = c.ip + 4;  // the inline name of the bodies without operands
  switch (body) {
    case 0xCA077:
      SetResult(c.bank, guest::Call(ctx, sub_00077720, {text}));
      return SkipString(text);
    case 0xCA0BD:
      SetResult(c.bank, guest::Call(ctx, sub_00077810, {text}));
      return SkipString(text);
    case 0xCA107:
      SetResult(c.bank, guest::Call(ctx, sub_000774B0, {text}));
      return SkipString(text);
    case 0xCA4AC:
      SetResult(c.bank, guest::Call(ctx, sub_00078CA0));
      return c.ip + 4;
    case 0xCA4C5:
      guest::Call(ctx, sub_00078EF0);
      return c.ip + 4;
    case 0xC9FB0:
    case 0xCA1DA:
    case 0xCA20D:
    case 0xCA240:
    case 0xCA2C8:
    case 0xCA358:
    case 0xCA38B:
    case 0xCA427:
    case 0xCA4D4: {
      const Operands o = Operands::B(c);
      switch (body) {
        case 0xC9FB0:
          SetResult(c.bank, guest::Call(ctx, sub_000775B0, {o.end, o.B()}));
          return SkipString(o.end);
        case 0xCA1DA:
          SetResult(c.bank, guest::Call(ctx, sub_00077720, {o.B()}));
          break;
        case 0xCA20D:
          SetResult(c.bank, guest::Call(ctx, sub_00077810, {o.B()}));
          break;
        case 0xCA240:
          SetResult(c.bank, guest::Call(ctx, sub_000774B0, {o.B()}));
          break;
        case 0xCA2C8:
          guest::Call(ctx, sub_000789C0, {o.end, o.B()});
          return SkipString(o.end);
        case 0xCA358:
          SetResult(c.bank, guest::Call(ctx, sub_00078350, {o.B()}));
          break;
        case 0xCA38B:
          SetResult(c.bank, guest::Call(ctx, sub_00077BF0, {o.end, o.B()}));
          return SkipString(o.end);
        case 0xCA427:
          SetResult(c.bank, guest::Call(ctx, sub_00077DE0, {o.B()}));
          break;
        case 0xCA4D4:
          SetResult(c.bank, guest::Call(ctx, sub_00079110, {o.end, o.B()}));
          return SkipString(o.end);
      }
      return o.end;
    }
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xCA00D:
      SetResult(c.bank, guest::Call(ctx, sub_0005A940, {o.end, o.A(), o.B()}));
      return SkipString(o.end);
    case 0xCA14D:
      SetResult(c.bank, guest::Call(ctx, sub_000775B0, {o.B(), o.A()}));
      break;
    case 0xCA18C:
      SetResult(c.bank, guest::Call(ctx, sub_0005A940, {Top(c.bank), o.A(), o.B()}));
      Pop(c.bank);
      break;
    case 0xCA273:
      Format(c, o, sub_0004FCD0, kValueTable);
      break;
    case 0xCA31F:
      guest::Call(ctx, sub_000789C0, {o.A(), o.B()});
      break;
    case 0xCA3E8:
      SetResult(c.bank, guest::Call(ctx, sub_00077BF0, {o.A(), o.B()}));
      break;
    case 0xCA45A:
      Format(c, o, sub_0004FE20, 0);
      break;
    case 0xCA537:
      SetResult(c.bank, guest::Call(ctx, sub_00079110, {o.A(), o.B()}));
      break;
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C9F90) {
  RunFamily(ctx, kFamily, Body);
}
