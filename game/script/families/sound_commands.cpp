// The sound commands (sub_000CA960): sound requests posted to and cancelled
// from the request table, sound banks loaded and released, the sound
// environment and the module's tuning reset. Results marked so go to r19 and
// r21, as the service gives them. Nothing ends the thread's turn or waits
// for a sound.
#include "game/script/family.h"
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kPlay = 0x200, kStop = 0x203, kPlayAt = 0x300, kStopAt = 0x303;
constexpr uint32_t kFull = 0x7F00;

constexpr uint32_t kBodies[] = {0xCA97F, 0xCA9C9, 0xCA9D7, 0xCA9E5, 0xCA9F3,
                                0xCAA01, 0xCAA43, 0xCAA62, 0xCAA94, 0xCAAD4,
                                0xCAB17, 0xCAB5F, 0xCAB6D, 0xCABBA, 0xCABC8};
constexpr guest::JumpTable kCases{"script sound commands", 0xCABD8, kBodies};
constexpr Family kFamily{"sound", 0xCA960, 15, &kCases};

// Hands back the service's answer; only the 0xCAB17 body stores it for the script, the other
// callers drop it.
uint32_t Request(Command& c, uint32_t id, uint32_t param, uint32_t third, uint32_t fourth) {
  return guest::Call(c.ctx, sub_000C2CF0, {id, param, third, fourth});
}

// Bodies with no operands or with B alone return from the first switch, so A and B are decoded
// together only for commands that carry both.
uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCA9C9:
      guest::Call(ctx, sub_000C20B0);
      return c.ip + 4;
    case 0xCA9D7:
    case 0xCA9E5:
    case 0xCA9F3:
      guest::Call(ctx, sub_000C20E0);
      return c.ip + 4;
    case 0xCAA43:
      // The same request as 0xCAB17, with all ones in place of A and 0 in place of B.
      Request(c, kStopAt, 0xFFFFFFFF, kFull, 0);
      return c.ip + 4;
    case 0xCAB5F:
      guest::Call(ctx, sub_000C17F0);
      return c.ip + 4;
    case 0xCABBA:
      guest::Call(ctx, sub_000C1880);
      return c.ip + 4;
    case 0xCABC8:
      guest::Call(ctx, sub_000C1FC0);
      return c.ip + 4;
    case 0xCA97F: {
      const Operands o = Operands::B(c);
      // The stop must come before the play: both carry the same B, so in the other order the stop
      // would follow the request it is meant to clear the way for.
      Request(c, kStop, o.B(), 0, 0);
      Request(c, kPlay, o.B(), 0, 0);
      return o.end;
    }
    case 0xCAA62: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::Call(ctx, sub_000C2E30, {o.B()}));
      return o.end;
    }
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xCAA01:
      Request(c, kPlayAt, o.A(), kFull, o.B());
      break;
    case 0xCAA94:
      SetResult(c.bank, guest::Call(ctx, sub_000C1F50, {o.A(), o.B(), 0}));
      break;
    case 0xCAAD4:
      // The same call as 0xCAA94 with B moved up by 2, so a script's B of 1 arrives as 3.
      SetResult(c.bank, guest::Call(ctx, sub_000C1F50, {o.A(), o.B() + 2, 0}));
      break;
    case 0xCAB17:
      SetResult(c.bank, Request(c, kStopAt, o.A(), kFull, o.B()));
      break;
    case 0xCAB6D: {
      // The last two arguments come from the script stack, the top word going last. With sp at
      // 0x1000, the third argument is read from 0x1004, the fourth from 0x1000, and the stack is
      // left at 0x1008. The new pointer is worked out from the saved sp, and the words are dropped
      // only once the call has returned.
      const uint32_t sp = R(c.bank, kStack);
      guest::Call(ctx, sub_000C1890, {o.A(), o.B(), guest::Read32(sp + 4), guest::Read32(sp)});
      R(c.bank, kStack) = sp + 8;
      break;
    }
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000CA960) {
  RunFamily(ctx, kFamily, Body);
}
