// Programs and tasks: scripts start other programs (by name, or from a header
// inside their own image), find a program's bank 0 or task, and send
// messages to tasks. Results go to r19 and r21 of the calling bank.
#include "game/script/family.h"
#include "game/script/runner.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xC5622, 0xC568B, 0xC56F7, 0xC5745, 0xC5590, 0xC55D9,
                                0xC57ED, 0xC581D, 0xC584D, 0xC586B, 0xC5793, 0xC5886,
                                0xC58CE, 0xC5907, 0xC57C0, 0xC58BF};
constexpr guest::JumpTable kCases{"script program commands", 0xC5950, kBodies};
constexpr Family kFamily{"program", 0xC5570, 16, &kCases};

constexpr uint32_t kBank0OfTask = task::kEnvironment + env::kBanks;  // 24
constexpr uint32_t kTaskOfBank0 = 4 * kTask;                         // 52

uint32_t Result(const Command& c, uint32_t value, uint32_t next) {
  SetResult(c.bank, value);
  return next;
}

// By name: the name is stored inline after the operands.
uint32_t StartNamed(Command& c, X86Function starter) {
  const Operands o = Operands::AB(c);
  return Result(c, guest::Call(c.ctx, starter, {o.end, o.A(), o.B()}), SkipString(o.end));
}

// By name address, priority and the task word taken from the script stack.
uint32_t StartFromStack(Command& c, X86Function starter) {
  const Operands o = Operands::AB(c);
  const uint32_t word = Top(c.bank);
  const uint32_t data = guest::Call(c.ctx, starter, {o.A(), o.B(), word});
  R(c.bank, kStack) = R(c.bank, kStack) + 4;
  return Result(c, data, o.end);
}

// From a header at an inline offset inside this program's own image.
uint32_t StartInImage(Command& c, X86Function starter) {
  const Operands o = Operands::AB(c);
  const uint32_t offset = guest::Read32(o.end);
  const uint32_t data =
      guest::Call(c.ctx, starter, {Word(c.env, env::kImage), offset, o.A(), o.B()});
  return Result(c, data, o.end + 4);
}

uint32_t Body(Command& c, uint32_t body) {
  switch (body) {
    case 0xC5622:
      return StartNamed(c, sub_000DC520);
    case 0xC568B:
      return StartNamed(c, sub_000DC4C0);
    case 0xC56F7:
      return StartFromStack(c, sub_000DC520);
    case 0xC5745:
      return StartFromStack(c, sub_000DC4C0);
    case 0xC5590:
      return StartInImage(c, sub_000DC470);
    case 0xC55D9:
      return StartInImage(c, sub_000DC420);
    case 0xC57ED: {
      const Operands o = Operands::B(c);
      return Result(c, guest::Read32(o.B() + kBank0OfTask), o.end);
    }
    case 0xC581D: {
      const Operands o = Operands::B(c);
      return Result(c, guest::Read32(o.B() + kTaskOfBank0), o.end);
    }
    case 0xC584D:
      return Result(c, R(c.Bank0(), kTask), c.ip + 4);
    case 0xC586B:
      return Result(c, Word(c.env, env::kBanks), c.ip + 4);
    case 0xC5793: {
      const Operands o = Operands::B(c);
      guest::Call(c.ctx, sub_0007BF50, {o.B()});
      return o.end;
    }
    case 0xC5886: {
      const Operands o = Operands::AB(c);
      guest::Call(c.ctx, sub_0007BF70, {o.A(), o.B()});
      return o.end;
    }
    case 0xC58CE: {
      const Operands o = Operands::AB(c);
      guest::Call(c.ctx, sub_0007BF90, {o.A(), o.B()});
      return o.end;
    }
    case 0xC5907: {
      const Operands o = Operands::AB(c);
      const uint32_t limit = Top(c.bank);
      guest::Call(c.ctx, sub_0007BFF0, {o.A(), o.B(), limit});
      R(c.bank, kStack) = R(c.bank, kStack) + 4;
      return o.end;
    }
    case 0xC57C0: {
      const Operands o = Operands::B(c);
      guest::Call(c.ctx, sub_0007BED0, {o.B()});
      return o.end;
    }
    case 0xC58BF:
      guest::Call(c.ctx, sub_0007BEF0);
      return c.ip + 4;
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000C5570) {
  RunFamily(ctx, kFamily, Body);
}
