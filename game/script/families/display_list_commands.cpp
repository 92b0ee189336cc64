// The display-list commands (sub_000CFCC0): each appends one record to the
// overlay's current display list through its writer, with values from the
// operands, the script stack or words inside the instruction; one builds a
// whole styled text item from a record in the program image. Stack entries
// are read before the writer runs and popped after it. Nothing ends the
// thread's turn.
#include "game/overlay/overlay.h"
#include "game/script/families/stack_words.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCFCDF, 0xCFD32, 0xCFDB7, 0xCFD6A, 0xCFDF3, 0xCFE21, 0xCFE6A,
                                0xCFE96, 0xCFEE3, 0xCFF11, 0xCFF3F, 0xCFF8C, 0xCFFCA, 0xCFFF8,
                                0xD0026, 0xD0067, 0xD0095, 0xD00C1, 0xD00ED, 0xD011B, 0xD0147,
                                0xD0293, 0xD02EA, 0xD019E, 0xD01EB, 0xD0223, 0xD025B, 0xD0341,
                                0xD037F, 0xD038D, 0xD03F1};
constexpr guest::JumpTable kCases{"display-list commands", 0xD04BC, kBodies};
constexpr Family kFamily{"display list", 0xCFCC0, 31, &kCases};

// Styled item record in the program image.
namespace item {
constexpr uint32_t kX = 0, kY = 4, kWidth = 8, kHeight = 12, kSpacing = 16, kOp135 = 20,
                   kStyle = 24, kValue = 28, kFormat = 32;
}

uint32_t StyledItem(Command& c, const Operands& o) {
  X86Context& ctx = c.ctx;
  const uint32_t r = ImageBase(c.env) + guest::Read32(o.end);
  if (o.B() != 0) {
    guest::Call(ctx, sub_000B4080, {guest::Read8(r + item::kX)});
    guest::Call(ctx, sub_000B40D0, {guest::Read8(r + item::kY)});
  } else {
    guest::Call(ctx, sub_000B3FA0, {guest::Read16(r + item::kX), guest::Read16(r + item::kY)});
  }
  guest::Call(ctx, sub_000B3C40,
              {guest::Read8(r + item::kWidth), guest::Read8(r + item::kHeight),
               guest::Read8(r + item::kSpacing)});
  guest::Call(ctx, sub_000B3DE0, {guest::Read32(r + item::kOp135)});
  const uint32_t style = guest::Read32(r + item::kStyle);
  guest::Call(ctx, sub_000B4230, {style});
  if (o.A() != 0)
    guest::Call(ctx, sub_000B3B40,
                {guest::Read32(r + item::kValue), guest::Read32(r + item::kFormat)});
  else
    guest::Call(ctx, sub_000B3A50, {r + item::kValue});
  guest::Call(ctx, sub_000B41D0, {~style});
  return o.end + 4;
}

// Bodies that write one byte of B.
X86Function ByteOfB(uint32_t body) {
  switch (body) {
    case 0xCFDF3:
      return sub_000B3D00;
    case 0xCFEE3:
      return sub_000B3EA0;
    case 0xCFF11:
      return sub_000B3EF0;
    case 0xCFFCA:
      return sub_000B4080;
    case 0xCFFF8:
      return sub_000B40D0;
    case 0xD0067:
      return sub_000B4120;
  }
  return nullptr;
}
// Bodies that write B as a word.
X86Function WordOfB(uint32_t body) {
  switch (body) {
    case 0xCFE6A:
      return sub_000B3DE0;
    case 0xD0095:
      return sub_000B4170;
    case 0xD00C1:
      return sub_000B41D0;
    case 0xD011B:
      return sub_000B4230;
  }
  return nullptr;
}
// Bodies that write the bytes of A, B and the stack top.
X86Function ThreeBytes(uint32_t body) {
  switch (body) {
    case 0xCFD6A:
      return sub_000B3C40;
    case 0xCFE96:
      return sub_000B3E40;
    case 0xCFF3F:
      return sub_000B3F40;
  }
  return nullptr;
}
// Bodies that write A and B as words.
X86Function TwoWords(uint32_t body) {
  switch (body) {
    case 0xCFD32:
      return sub_000B3B40;
    case 0xD01EB:
      return sub_000B4400;
    case 0xD0223:
      return sub_000B4470;
    case 0xD025B:
      return sub_000B44E0;
  }
  return nullptr;
}
// Bodies that write A16, B16 and the low halves of two stack entries.
X86Function FourHalves(uint32_t body) {
  switch (body) {
    case 0xD0147:
      return sub_000B4290;
    case 0xD0293:
      return sub_000B4550;
    case 0xD02EA:
      return sub_000B4620;
  }
  return nullptr;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xCFCDF:
      guest::Call(ctx, sub_000B3A50, {c.ip + 4});
      return SkipString(c.ip + 4);
    case 0xD037F:
      guest::Call(ctx, sub_000B4770);
      return c.ip + 4;
  }
  if (X86Function f = ByteOfB(body)) {
    const Operands o = Operands::B(c);
    guest::Call(ctx, f, {Low8(o.B())});
    return o.end;
  }
  if (X86Function f = WordOfB(body)) {
    const Operands o = Operands::B(c);
    guest::Call(ctx, f, {o.B()});
    return o.end;
  }
  if (body == 0xD00ED) {
    const Operands o = Operands::B(c);
    guest::Call(ctx, sub_000B41D0, {~o.B()});
    return o.end;
  }
  const Operands o = Operands::AB(c);
  if (X86Function f = ThreeBytes(body)) {
    guest::Call(ctx, f, {Low8(o.A()), Low8(o.B()), Low8(StackWord(c, 0))});
    DropWords(c, 1);
    return o.end;
  }
  if (X86Function f = TwoWords(body)) {
    guest::Call(ctx, f, {o.A(), o.B()});
    return o.end;
  }
  if (X86Function f = FourHalves(body)) {
    guest::Call(ctx, f,
                {Low16(o.A()), Low16(o.B()), Low16(StackWord(c, 1)), Low16(StackWord(c, 0))});
    DropWords(c, 2);
    return o.end;
  }
  switch (body) {
    case 0xCFDB7:
      guest::Call(ctx, sub_000B3CA0, {Low8(o.A()), Low8(o.B())});
      return o.end;
    case 0xCFE21:
      guest::Call(ctx, sub_000B3D50, {Low8(StackWord(c, 1)), o.a, StackWord(c, 0), o.b});
      DropWords(c, 2);
      return o.end;
    case 0xCFF8C:
      guest::Call(ctx, sub_000B3FA0, {Low16(o.A()), Low16(o.B())});
      return o.end;
    case 0xD0026:
      guest::Call(ctx, sub_000B4080, {Low8(o.A())});
      guest::Call(ctx, sub_000B40D0, {Low8(o.B())});
      return o.end;
    case 0xD019E:
      guest::Call(ctx, sub_000B4360, {StackWord(c, 0), Low16(o.A()), Low16(o.B())});
      DropWords(c, 1);
      return o.end;
    case 0xD0341:
      guest::Call(ctx, sub_000B46F0, {Low16(o.A()), Low16(o.B())});
      return o.end;
    case 0xD038D: {
      const uint32_t s4 = static_cast<uint32_t>(static_cast<int16_t>(StackWord(c, 4)));
      guest::Call(ctx, sub_000B47B0,
                  {Low16(o.A()), Low16(o.B()), s4, StackWord(c, 3), Low16(StackWord(c, 2)),
                   Low16(StackWord(c, 1)), StackWord(c, 0)});
      DropWords(c, 5);
      return o.end;
    }
    case 0xD03F1:
      return StyledItem(c, o);
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000CFCC0) {
  RunFamily(ctx, kFamily, Body);
}
