// The resource cache commands: find or load a resource by name, release
// cached resources by name, by flags or one record at a time, and set the
// default load flags (sub_000CA5D0); find or load a resource and give its
// data address (sub_000CACE0, whose sub-op is the case itself). A name is an
// operand holding the name's address or a text inline after the operands.
// Results marked so go to r19 and r21. Nothing ends the thread's turn.
#include "game/resources/resource_cache.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCA5EF, 0xCA64B, 0xCA689, 0xCA6A4,
                                0xCA70C, 0xCA759, 0xCA78B, 0xCA7C9};
constexpr guest::JumpTable kCases{"script resource cache commands", 0xCA7FC, kBodies};
constexpr Family kFamily{"resource cache", 0xCA5D0, 8, &kCases};
constexpr Family kDataFamily{"resource data", 0xCACE0, 2, nullptr};

constexpr uint32_t kFlagsDataAddress = 8;

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCA689:
      // Everything loaded with any of flag bits 0..7 that is not kept (bit 16).
      guest::Call(ctx, sub_000751D0, {0xFF, 0x10000});
      return c.ip + 4;
    case 0xCA5EF: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::Call(ctx, sub_00075220, {o.end, o.B()}));
      return SkipString(o.end);
    }
    case 0xCA759: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::Call(ctx, sub_00074CB0, {o.B()}));
      return o.end;
    }
    case 0xCA7C9: {
      const Operands o = Operands::B(c);
      SetResult(c.bank, guest::Call(ctx, sub_00074A40, {o.B()}));
      return o.end;
    }
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xCA64B:
      SetResult(c.bank, guest::Call(ctx, sub_00075220, {o.A(), o.B()}));
      break;
    case 0xCA6A4:
      SetResult(c.bank, guest::Call(ctx, sub_00075110, {o.end, o.A(), o.B()}));
      return SkipString(o.end);
    case 0xCA70C:
      SetResult(c.bank, guest::Call(ctx, sub_00075110, {o.A(), o.B(), Top(c.bank)}));
      Pop(c.bank);
      break;
    case 0xCA78B:
      SetResult(c.bank, guest::Call(ctx, sub_000751D0, {o.A(), o.B()}));
      break;
  }
  return o.end;
}

uint32_t DataBody(Command& c, uint32_t sub_op) {
  if (sub_op == 0) {
    const Operands o = Operands::B(c);
    SetResult(c.bank, guest::Call(c.ctx, sub_000759B0, {o.end, o.B() | kFlagsDataAddress}));
    return SkipString(o.end);
  }
  const Operands o = Operands::AB(c);
  SetResult(c.bank, guest::Call(c.ctx, sub_000759B0, {o.A(), o.B() | kFlagsDataAddress}));
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000CA5D0) {
  RunFamily(ctx, kFamily, Body);
}
GUEST_FUNCTION(000CACE0) {
  RunFamily(ctx, kDataFamily, DataBody);
}
