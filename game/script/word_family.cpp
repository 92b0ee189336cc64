// The 32-bit word commands: move, add, subtract, compare, offsets and
// addresses, the script stack, a word table of the image, jumps and calls to
// an operand-held target, starting a thread and a word as debug text
// (sub_000C83B0); and the plain move, copy back, swap, push and pop
// (sub_000C8280). Arithmetic wraps; nothing ends the thread's turn.
//
// Operands are read after both addresses are resolved, so one address as A
// and B is seen twice (an add doubles it, a subtract gives 0).
#include "game/script/family.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kWordBodies[] = {
    0xC83D9, 0xC8427, 0xC846E, 0xC84AD, 0xC84EE, 0xC8539, 0xC8584, 0xC85C7, 0xC8603, 0xC8649,
    0xC868F, 0xC86CD, 0xC870B, 0xC875A, 0xC8933, 0xC8793, 0xC87D5, 0xC881B, 0xC8861, 0xC88A7,
    0xC88ED, 0xC8979, 0xC89CC, 0xC8A1F, 0xC8A72, 0xC8AC5, 0xC8B18, 0xC8B6B, 0xC8C1D};
constexpr guest::JumpTable kWordCases{"script word commands", 0xC8C2C, kWordBodies};
constexpr Family kWordFamily{"word", 0xC83B0, 39, &kWordCases, 0, 0xC8C1D};

constexpr uint32_t kMoveBodies[] = {0xC829E, 0xC82CA, 0xC82F6, 0xC832A, 0xC8358};
constexpr guest::JumpTable kMoveCases{"script move commands", 0xC8390, kMoveBodies};
constexpr Family kMoveFamily{"move", 0xC8280, 5, &kMoveCases};

constexpr uint32_t kWordFormat = 0x14A1BC;

// A jump not taken skips one word more than a call not taken.
uint32_t Jump(const Command& c, bool taken) {
  const Operands o = Operands::B(c);
  return taken ? Target(c.env, o.B()) : o.end + 4;
}
uint32_t Call(const Command& c, bool taken) {
  const Operands o = Operands::B(c);
  if (!taken) return o.end;
  Push(c.bank, o.end);
  return Target(c.env, o.B());
}

// A := value; the compare result follows when `compare`.
uint32_t Store(const Command& c, const Operands& o, uint32_t value, bool compare) {
  o.SetA(value);
  if (compare) R(c.bank, kCompare) = value;
  return o.end;
}

uint32_t WordBody(Command& c, uint32_t body) {
  const int32_t r21 = Signed(c.bank, kCompare);
  switch (body) {
    case 0xC83D9: {
      const Operands o = Operands::B(c);
      DebugText(c, kWordFormat, o.B());
      return o.end;
    }
    case 0xC8427: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.B(), true);
    }
    case 0xC846E: {
      const Operands o = Operands::B(c);
      R(c.bank, kStack) = R(c.bank, kStack) + 4;
      R(c.bank, kCompare) = o.B();
      return o.end;
    }
    case 0xC84AD: {
      const Operands o = Operands::B(c);
      o.SetB(o.B() - 4);
      R(c.bank, kCompare) = o.B();
      return o.end;
    }
    case 0xC84EE: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.A() + o.B(), true);
    }
    case 0xC8539: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.A() - o.B(), true);
    }
    case 0xC8584: {
      const Operands o = Operands::AB(c);
      R(c.bank, kCompare) = o.A() - o.B();
      return o.end;
    }
    case 0xC85C7: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.B(), false);
    }
    case 0xC8603: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.B() + ImageBase(c.env), false);
    }
    case 0xC8649: {
      const Operands o = Operands::AB(c);
      return Store(c, o, o.B() - ImageBase(c.env), false);
    }
    case 0xC868F: {
      const Operands o = Operands::B(c);
      Push(c.bank, o.b);
      return o.end;
    }
    case 0xC86CD: {
      const Operands o = Operands::B(c);
      o.SetB(Pop(c.bank));
      return o.end;
    }
    case 0xC870B: {
      const Operands o = Operands::AB(c);
      const uint32_t table = ImageBase(c.env) + guest::Read32(o.end);
      o.SetA(guest::Read32(table + 4 * o.B()));
      return o.end + 4;
    }
    case 0xC875A:
      return Jump(c, true);
    case 0xC8933:
      return Call(c, true);
    case 0xC8793:
      return Jump(c, r21 == 0);
    case 0xC87D5:
      return Jump(c, r21 != 0);
    case 0xC881B:
      return Jump(c, r21 > 0);
    case 0xC8861:
      return Jump(c, r21 >= 0);
    case 0xC88A7:
      return Jump(c, r21 < 0);
    case 0xC88ED:
      return Jump(c, r21 <= 0);
    case 0xC8979:
      return Call(c, r21 == 0);
    case 0xC89CC:
      return Call(c, r21 != 0);
    case 0xC8A1F:
      return Call(c, r21 > 0);
    case 0xC8A72:
      return Call(c, r21 >= 0);
    case 0xC8AC5:
      return Call(c, r21 < 0);
    case 0xC8B18:
      return Call(c, r21 <= 0);
    case 0xC8B6B: {
      const Operands o = Operands::AB(c);
      return StartThread(c, o.A(), o.B(), o.end);
    }
  }
  return NoCommand(kWordFamily, c);
}

uint32_t MoveBody(Command& c, uint32_t body) {
  switch (body) {
    case 0xC829E: {
      const Operands o = Operands::AB(c);
      o.SetA(o.B());
      return o.end;
    }
    case 0xC82CA: {
      const Operands o = Operands::AB(c);
      o.SetB(o.A());
      return o.end;
    }
    case 0xC82F6: {
      const Operands o = Operands::AB(c);
      const uint32_t t = o.A();
      o.SetA(o.B());
      o.SetB(t);
      return o.end;
    }
    case 0xC832A: {
      const Operands o = Operands::B(c);
      Push(c.bank, o.B());
      return o.end;
    }
    case 0xC8358: {
      const Operands o = Operands::B(c);
      o.SetB(Pop(c.bank));
      R(c.bank, kCompare) = o.B();
      return o.end;
    }
  }
  return NoCommand(kMoveFamily, c);
}

}  // namespace

GUEST_FUNCTION(000C83B0) {
  RunFamily(ctx, kWordFamily, WordBody);
}

GUEST_FUNCTION(000C8280) {
  RunFamily(ctx, kMoveFamily, MoveBody);
}
