// Two small families without tables, on the sub-op itself: binding a loaded
// resource's first item (sub_000CBA10) and walking the node list of an
// object's record (sub_000CBB20). Results go to r19 and r21; nothing ends
// the thread's turn.
#include "game/actors/scene_object.h"
#include "game/match_setup/neighbours.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr Family kBindFamily{"resource binding", 0xCBA10, 3, nullptr};
constexpr Family kWalkFamily{"node walk", 0xCBB20, 3, nullptr};

constexpr uint32_t kFlagsFind = 1;

uint32_t Bind(Command& c, uint32_t sub_op) {
  X86Context& ctx = c.ctx;
  switch (sub_op) {
    case 0: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::Call(ctx, sub_0006D780, {o.end, o.B() | kFlagsFind}));
      return SkipString(o.end);
    }
    case 1: {
      const Operands o = Operands::AB(c);
      SetResult(c.bank, guest::Call(ctx, sub_0006D780, {o.A(), o.B() | kFlagsFind}));
      return o.end;
    }
  }
  const Operands o = Operands::B(c);
  if (o.B() != 0) {
    guest::Call(ctx, sub_0005A940, {o.B()});
    SetResult(c.bank, 0);
  } else {
    SetResult(c.bank, guest::Call(ctx, sub_0006D7D0));
  }
  return o.end;
}

uint32_t Walk(Command& c, uint32_t sub_op) {
  X86Context& ctx = c.ctx;
  if (sub_op == 1) {
    const Operands o = Operands::B(c);
    SetResult(c.bank, guest::Call(ctx, sub_0006D4B0, {o.B()}));
    return o.end;
  }
  const Operands o = Operands::AB(c);
  if (sub_op == 0) {
    const uint32_t popped = Pop(c.bank);
    SetResult(c.bank, guest::Call(ctx, sub_0006D520, {o.A(), o.B(), popped}));
  } else {
    guest::Call(ctx, sub_0006D650, {o.A(), o.B()});
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000CBA10) {
  RunFamily(ctx, kBindFamily, Bind);
}
GUEST_FUNCTION(000CBB20) {
  RunFamily(ctx, kWalkFamily, Walk);
}
