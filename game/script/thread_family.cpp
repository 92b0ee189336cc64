// Thread control and debug commands: halt, end the thread, stop the whole
// program, debug lines and texts, the game's empty hooks, accepting messages
// again and clearing the shared area.
//
// sub_000C53C9 is the loop of the stop-all body on its own: it clears r22
// and r1 of ecx banks from the bank at esi on, 96 bytes apart, and returns 0.
#include "game/script/family.h"
#include "game/script/script.h"
#include "game/system/empty_routine.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000C53C9);

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xC5387, 0xC5394, 0xC53AF, 0xC53FE, 0xC5461,
                                0xC54B9, 0xC54D9, 0xC54F9, 0xC551E};
constexpr guest::JumpTable kCases{"script thread commands", 0xC554C, kBodies};
constexpr Family kFamily{"thread", 0xC5360, 9, &kCases};

constexpr uint32_t kStopFormat = 0x14A180;  // (env, bank, ip)
constexpr uint32_t kSharedMask = 0x3FFFFFFF;

void EmptyHook(Command& c, uint32_t value) {
  guest::Call(c.ctx, sub_0005A1F0, {c.env, value});
}

// The debug stop: shows where the script stopped and goes on. The game's
// code wrote to guest address 1 here to stop in the debugger.
uint32_t DebugStop(Command& c) {
  DebugText(c, kStopFormat, c.env, c.bank, c.ip);
  if (Signed(c.Bank0(), kDebugLevel) >= 1) {
    EmptyHook(c, 0);
    EmptyHook(c, 0xFFFFFFFF);
  }
  logx::Write(logx::kError, "script: debug stop at %08X (bank %08X); the thread goes on", c.ip,
              c.bank);
  return c.ip + 4;
}

uint32_t Body(Command& c, uint32_t body) {
  const uint32_t bank0 = c.Bank0();
  switch (body) {
    case 0xC5387:
      return 0;
    case 0xC5394:
      R(c.bank, kPc) = 0;
      return 0;
    case 0xC53AF:  // stop all: every thread bank and its per-frame script
      return guest::Call(c.ctx, sub_000C53C9, {},
                         {.ecx = Word(c.env, env::kBankCount) - 1, .esi = BankOf(c.env, 1)});
    case 0xC53FE:
      return DebugStop(c);
    case 0xC5461:
      guest::Call(c.ctx, sub_000DBBA0, {c.env, c.ip + 4});
      return SkipString(c.ip + 4);
    case 0xC54B9:
      EmptyHook(c, 0);
      return c.ip + 4;
    case 0xC54D9:
      EmptyHook(c, 0xFFFFFFFF);
      return c.ip + 4;
    case 0xC54F9:
      R(bank0, kOptions) = R(bank0, kOptions) & ~kNoMessages;
      R(bank0, kImageBase) = Word(c.env, env::kImage);
      return c.ip + 4;
    case 0xC551E:
      guest::Fill(Word(c.env, env::kSharedArea), 0, 4 * (Word(c.env, env::kShared) & kSharedMask));
      return c.ip + 4;
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000C5360) {
  RunFamily(ctx, kFamily, Body);
}

GUEST_FUNCTION(000C53C9) {
  for (; ctx.ecx != 0; --ctx.ecx, ctx.esi += kBankSize) {
    R(ctx.esi, kPc) = 0;
    R(ctx.esi, kFrameScript) = 0;
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
