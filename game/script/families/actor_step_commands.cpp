// The actor step commands (sub_000D3B70): thin adapters that hand operand
// values to the fighters' per-frame phases (reset, the four module chains,
// movement, release, the debug display, the count of other present actors
// and the opponent link). Two leave their worker's answer in r19 and r21.
// Nothing ends the thread's turn.
#include "game/actors/actor_steps.h"
#include "game/script/family.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004C960);  // per-mode model and matrix work

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xD3B8F, 0xD3BC7, 0xD3BFF, 0xD3C37, 0xD3C6F, 0xD3CA7, 0xD3CDF,
                                0xD3D17, 0xD3D43, 0xD3D7B, 0xD3DB9, 0xD3DF7, 0xD3E2F};
constexpr guest::JumpTable kCases{"actor step commands", 0xD3E68, kBodies};
constexpr Family kFamily{"actor step", 0xD3B70, 13, &kCases};

X86Function Worker(uint32_t body) {
  switch (body) {
    case 0xD3B8F:
      return sub_00059DC0;
    case 0xD3BC7:
      return sub_00059F10;
    case 0xD3BFF:
      return sub_00059FA0;
    case 0xD3C37:
      return sub_00059FF0;
    case 0xD3C6F:
      return sub_0005A030;
    case 0xD3CA7:
      return sub_0005A0F0;
    case 0xD3CDF:
      return sub_0005A1F0;
    case 0xD3D43:
      return sub_0005A270;
    case 0xD3D7B:
      return sub_0005A540;
    case 0xD3DB9:
      return sub_0005A590;
    case 0xD3DF7:
      return sub_0005A5E0;
  }
  return sub_0004C960;
}

uint32_t Body(Command& c, uint32_t body) {
  if (body == 0xD3D17) {
    const Operands o = Operands::B(c);
    guest::Call(c.ctx, sub_0005A440, {o.B()});
    return o.end;
  }
  const Operands o = Operands::AB(c);
  const uint32_t r = guest::Call(c.ctx, Worker(body), {o.A(), o.B()});
  if (body == 0xD3D7B || body == 0xD3DB9) SetResult(c.bank, r);
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000D3B70) {
  RunFamily(ctx, kFamily, Body);
}
