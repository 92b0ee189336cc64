// The pad input commands (sub_000CA820): start, step and stop the pad input
// recorder and player, its step count, the frame-skip handling of the pad
// ring, and the frame and display setting presets. Results marked so go to
// r19 and r21. Nothing ends the thread's turn.
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCA83E, 0xCA869, 0xCA876, 0xCA8A7, 0xCA8D2, 0xCA8FD};
constexpr guest::JumpTable kCases{"script pad commands", 0xCA930, kBodies};
constexpr Family kFamily{"pad", 0xCA820, 12, &kCases};

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0xCA869) {
    guest::Call(ctx, sub_0007BAE0);
    return c.ip + 4;
  }
  const Operands o = Operands::B(c);
  switch (body) {
    case 0xCA83E:
      guest::Call(ctx, sub_0007BA80, {o.B()});
      break;
    case 0xCA876:
      SetResult(c.bank, guest::Call(ctx, sub_0007BB10, {o.B()}));
      break;
    case 0xCA8A7:
      guest::Call(ctx, sub_0007BA50, {o.B()});
      break;
    case 0xCA8D2:
      guest::Call(ctx, sub_0007AA50, {o.B()});
      break;
    case 0xCA8FD:
      SetResult(c.bank, guest::Call(ctx, sub_0007B700, {o.B()}));
      break;
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000CA820) {
  RunFamily(ctx, kFamily, Body);
}
