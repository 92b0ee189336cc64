// Two small families without tables, on the sub-op itself: binding a loaded
// resource's first item (sub_000CBA10) and walking the node list of an
// object's record (sub_000CBB20). Results go to r19 and r21; nothing ends
// the thread's turn.
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr Family kBindFamily{"resource binding", 0xCBA10, 3, nullptr};
constexpr Family kWalkFamily{"node walk", 0xCBB20, 3, nullptr};

// Neighbours not built yet, reached by address.
constexpr uint32_t kNothing = 0x5A940;          // (value) -> 0
constexpr uint32_t kBind = 0x6D780;             // (name, flags) -> bound item or 0
constexpr uint32_t kUnbind = 0x6D7D0;           // () -> deleted
constexpr uint32_t kRecordTreeApply = 0x6D520;  // (object, a, b) -> result
constexpr uint32_t kFirstSlot = 0x6D4B0;        // (object) -> first non-empty slot or 0
constexpr uint32_t kNodeCall = 0x6D650;         // (a, b)

constexpr uint32_t kFlagsFind = 1;

uint32_t Bind(Command& c, uint32_t sub_op) {
  X86Context& ctx = c.ctx;
  switch (sub_op) {
    case 0: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::CallAddress(ctx, kBind, {o.end, o.B() | kFlagsFind}));
      return SkipString(o.end);
    }
    case 1: {
      const Operands o = Operands::AB(c);
      SetResult(c.bank, guest::CallAddress(ctx, kBind, {o.A(), o.B() | kFlagsFind}));
      return o.end;
    }
  }
  const Operands o = Operands::B(c);
  if (o.B() != 0) {
    guest::CallAddress(ctx, kNothing, {o.B()});
    SetResult(c.bank, 0);
  } else {
    SetResult(c.bank, guest::CallAddress(ctx, kUnbind));
  }
  return o.end;
}

uint32_t Walk(Command& c, uint32_t sub_op) {
  X86Context& ctx = c.ctx;
  if (sub_op == 1) {
    const Operands o = Operands::B(c);
    SetResult(c.bank, guest::CallAddress(ctx, kFirstSlot, {o.B()}));
    return o.end;
  }
  const Operands o = Operands::AB(c);
  if (sub_op == 0) {
    const uint32_t popped = Pop(c.bank);
    SetResult(c.bank, guest::CallAddress(ctx, kRecordTreeApply, {o.A(), o.B(), popped}));
  } else {
    guest::CallAddress(ctx, kNodeCall, {o.A(), o.B()});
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
