// The integer vector commands (sub_000C8CD0): conversion of a matrix column
// to floats, a column copy, sum and difference with a vector whose address
// is on the script stack, stack moves and debug text. Sums wrap in 32 bits.
// Nothing ends the thread's turn.
#include "game/script/family.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kFormat = 0x14A1C4;

constexpr uint32_t kBodies[] = {0xC8CF8, 0xC8D4D, 0xC8DA6, 0xC8DFF, 0xC8E76, 0xC8EEF, 0xC8F56};
constexpr guest::JumpTable kCases{"script integer vector commands", 0xC8FB8, kBodies};
constexpr Family kFamily{"integer vector", 0xC8CD0, 7, &kCases};

uint32_t Body(Command& c, uint32_t body) {
  switch (body) {
    case 0xC8CF8: {
      const Operands o = Operands::B(c);
      DebugText(c, kFormat, guest::Read32(o.b), guest::Read32(o.b + 4), guest::Read32(o.b + 8));
      return o.end;
    }
    case 0xC8EEF: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 0; i < 3; ++i) Push(c.bank, guest::Read32(o.b + 4 * i));
      return o.end;
    }
    case 0xC8F56: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 3; i > 0; --i) guest::Write32(o.b + 4 * (i - 1), Pop(c.bank));
      return o.end;
    }
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xC8D4D:
      for (uint32_t i = 0; i < 3; ++i)
        guest::WriteF32(o.a + 16 * i,
                        static_cast<float>(static_cast<int32_t>(guest::Read32(o.b + 16 * i))));
      break;
    case 0xC8DA6:
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(o.a + 16 * i, guest::Read32(o.b + 16 * i));
      break;
    case 0xC8DFF:
    case 0xC8E76: {
      const uint32_t p = Pop(c.bank);
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t b = guest::Read32(o.b + 4 * i), q = guest::Read32(p + 4 * i);
        guest::Write32(o.a + 4 * i, body == 0xC8DFF ? b + q : b - q);
      }
      break;
    }
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C8CD0) {
  RunFamily(ctx, kFamily, Body);
}
