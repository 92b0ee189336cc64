// The entry-record commands (sub_000CBC50): create, kind, link, move, unlink,
// tag and destroy the records of the per-frame entry lists. Created records
// go to r19 and r21; nothing ends the thread's turn.
//
// sub_000CBC00 (record in eax) maps a record's kind byte to its handler
// through the four kind bytes the game registered, in the game's order.
#include "game/entries/entry_lists.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/int64.h"

GUEST_DECLARE(000CBC00);  // eax record -> its handler, or 0

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCBC72, 0xCBCB6, 0xCBCFA, 0xCBD3C, 0xCBD7E, 0xCBDD0, 0xCBDAB,
                                0xCBE1A, 0xCBDF5, 0xCBF87, 0xCBFD7, 0xCBE5B, 0xCBEA3, 0xCBF39,
                                0xCBEEB, 0xCC072, 0xCC027, 0xCC197, 0xCC1D2, 0xCC0BD, 0xCC0F1,
                                0xCC15E, 0xCC125, 0xCC246, 0xCC20D, 0xCC27F, 0xCC2AC};
constexpr guest::JumpTable kCases{"entry-record commands", 0xCC2F4, kBodies};
constexpr Family kFamily{"entry record", 0xCBC50, 27, &kCases};

constexpr uint32_t kKindByte = 6;
// The kind registry, in the order a record's kind is matched, and the
// handler each kind draws with.
struct Kind {
  uint32_t byte, handler;
};
constexpr Kind kKinds[] = {
    {0x9C3B59, 0x6D810}, {0x9C3B58, 0x6F320}, {0x9C3B5B, 0x6DB70}, {0x9C3B5A, 0x72700}};

uint32_t Handler(X86Context& ctx, uint32_t record) {
  return guest::Call(ctx, sub_000CBC00, {}, {.eax = record});
}

uint32_t Byte(uint32_t at) {
  return guest::Read8(at);
}

// The link and move commands that take (record, handler or nothing, ...).
uint32_t Link(Command& c, uint32_t body, const Operands& o) {
  X86Context& ctx = c.ctx;
  const uint32_t e = o.end;
  switch (body) {
    case 0xCBF87:
      guest::Call(ctx, sub_00027710, {o.B(), Handler(ctx, o.B()), Byte(e), Byte(e + 2)});
      return e + 4;
    case 0xCBFD7:
      guest::Call(ctx, sub_00027730, {o.B(), Handler(ctx, o.B()), Byte(e), Byte(e + 2)});
      return e + 4;
    case 0xCBE5B:
      guest::Call(ctx, sub_000277B0, {o.B(), Handler(ctx, o.B()), Byte(e + 2)});
      return e + 4;
    case 0xCBEA3:
      guest::Call(ctx, sub_000277E0, {o.B(), Handler(ctx, o.B()), Byte(e + 2)});
      return e + 4;
    case 0xCBF39:
      guest::Call(ctx, sub_00027810, {o.A(), Handler(ctx, o.A()), o.B()});
      return e + 4;
    case 0xCBEEB:
      guest::Call(ctx, sub_00027840, {o.A(), Handler(ctx, o.A()), o.B()});
      return e + 4;
    case 0xCC072:
      guest::Call(ctx, sub_00027750, {o.A(), Handler(ctx, o.A()), o.B()});
      return e;
    case 0xCC027:
      guest::Call(ctx, sub_00027780, {o.A(), Handler(ctx, o.A()), o.B()});
      return e;
    case 0xCC197:
      guest::Call(ctx, sub_000278D0, {o.B(), Byte(e), Byte(e + 2)});
      return e + 4;
    case 0xCC1D2:
      guest::Call(ctx, sub_00027900, {o.B(), Byte(e), Byte(e + 2)});
      return e + 4;
    case 0xCC0BD:
      guest::Call(ctx, sub_000279B0,
                  {o.B(), static_cast<uint32_t>(static_cast<int8_t>(Byte(c.ip + 2)))});
      return e;
    case 0xCC0F1:
      guest::Call(ctx, sub_000279E0,
                  {o.B(), static_cast<uint32_t>(static_cast<int8_t>(Byte(c.ip + 2)))});
      return e;
    case 0xCC15E:
      guest::Call(ctx, sub_00027A10, {o.A(), o.B()});
      return e;
    case 0xCC125:
      guest::Call(ctx, sub_00027A50, {o.A(), o.B()});
      return e;
    case 0xCC246:
      guest::Call(ctx, sub_00027930, {o.A(), o.B()});
      return e;
    case 0xCC20D:
      guest::Call(ctx, sub_00027970, {o.A(), o.B()});
      return e;
    case 0xCC27F:
      guest::Call(ctx, sub_00027870, {o.B()});
      return e;
  }
  return e;
}

// Whether a body's operands are A and B (the rest take B alone).
bool TakesA(uint32_t body) {
  switch (body) {
    case 0xCBCFA:
    case 0xCBD3C:
    case 0xCBDD0:
    case 0xCBDAB:
    case 0xCBE1A:
    case 0xCBDF5:
    case 0xCBF39:
    case 0xCBEEB:
    case 0xCC072:
    case 0xCC027:
    case 0xCC15E:
    case 0xCC125:
    case 0xCC246:
    case 0xCC20D:
      return true;
  }
  return false;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const Operands o = TakesA(body) ? Operands::AB(c) : Operands::B(c);
  const uint32_t e = o.end;
  switch (body) {
    case 0xCBC72:
      SetResult(c.bank, guest::Call(ctx, sub_00027E60, {o.B() & 0xFFFF, Byte(e), Byte(e + 2)}));
      return e + 4;
    case 0xCBCB6:
      SetResult(c.bank, guest::Call(ctx, sub_00027EC0, {o.B() & 0xFFFF, Byte(e), Byte(e + 2)}));
      return e + 4;
    case 0xCBCFA:
      SetResult(c.bank, guest::Call(ctx, sub_00027F90, {o.A() & 0xFFFF, o.B()}));
      return e;
    case 0xCBD3C:
      SetResult(c.bank, guest::Call(ctx, sub_00027F20, {o.A() & 0xFFFF, o.B()}));
      return e;
    case 0xCBD7E:
      guest::Call(ctx, sub_00028000, {o.B()});
      return e;
    case 0xCBDD0:
    case 0xCBDAB:
    case 0xCBE1A:
    case 0xCBDF5: {
      const uint32_t kind = body == 0xCBDD0   ? 0x9C3B58
                            : body == 0xCBDAB ? 0x9C3B59
                            : body == 0xCBE1A ? 0x9C3B5A
                                              : 0x9C3B5B;
      guest::Call(ctx, sub_00027CF0, {o.A(), Byte(kind), o.B()});
      return e;
    }
    case 0xCC2AC: {
      // (word at e) x 2^32 + (word at e + 4), through the run-time multiply.
      const uint32_t high = guest::Read32(e), low = guest::Read32(e + 4);
      guest::Call(ctx, sub_000E4150, {high, 0, 0, 1}, {}, guest::Convention::kStdcall);
      guest::Write32(o.B() + 32, ctx.eax + low);
      guest::Write32(o.B() + 36, ctx.edx + (ctx.eax + low < low ? 1 : 0));
      return e + 8;
    }
  }
  return Link(c, body, o);
}

}  // namespace

GUEST_FUNCTION(000CBC50) {
  RunFamily(ctx, kFamily, Body);
}

GUEST_FUNCTION(000CBC00) {
  const uint32_t kind = guest::Read8(ctx.eax + kKindByte);
  uint32_t handler = 0;
  for (const Kind& k : kKinds) {
    if (guest::Read8(k.byte) == kind) {
      handler = k.handler;
      break;
    }
  }
  ctx.eax = handler;
  guest::Return(ctx);
}
