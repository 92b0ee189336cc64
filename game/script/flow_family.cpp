// Flow-control commands with inline targets: waits, starting, stopping and
// awaiting threads, jumps, calls and returns on the compare result r21, the
// counted loop on r20, and jump and call tables chosen by operand B.
//
// Target words are offsets from the image base. An instruction with a target
// and no operand is 8 bytes; with operand B the inline word is at the operand
// end e. Waits and awaits end the thread's turn.
#include "game/script/family.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xC7C59, 0xC7C8A, 0xC7CCB, 0xC7D62, 0xC7E0A, 0xC7E2D, 0xC7E61,
                                0xC7E83, 0xC7EBD, 0xC7ED4, 0xC7EE1, 0xC7EEE, 0xC7EFB, 0xC7F08,
                                0xC7F15, 0xC7F40, 0xC7F54, 0xC7F6A, 0xC7F7B, 0xC7F8C, 0xC7F9D,
                                0xC7FAE, 0xC7FBF, 0xC7FD3, 0xC7FE7, 0xC8006, 0xC8025, 0xC8044,
                                0xC8063, 0xC8082, 0xC80A1, 0xC80D7, 0xC80FE, 0xC8145, 0xC819B};
constexpr guest::JumpTable kCases{"script flow commands", 0xC81A0, kBodies};
constexpr Family kFamily{"flow", 0xC7C30, 82, &kCases, 0xC822C, 0xC819B};

// Adds whole frames to the wait counter and moves the program counter past
// the instruction; a handler or per-frame script only ends its run.
uint32_t Wait(const Command& c, uint32_t frames_8_8, uint32_t next) {
  if (SideContext(c.env)) return 0;
  R(c.bank, kWait) = R(c.bank, kWait) + frames_8_8;
  R(c.bank, kPc) = next;
  return 0;
}

uint32_t Await(const Command& c, uint32_t x, uint32_t next) {
  return R(BankOf(c.env, x), kPc) != 0 ? 0 : next;
}

uint32_t Jump(const Command& c, bool taken, uint32_t target, uint32_t next) {
  return taken ? Target(c.env, target) : next;
}
uint32_t Call(const Command& c, bool taken, uint32_t target, uint32_t next) {
  if (!taken) return next;
  Push(c.bank, c.ip + 8);
  return Target(c.env, target);
}
uint32_t Return(const Command& c, bool taken) {
  return taken ? Pop(c.bank) : c.ip + 4;
}

// The counted loop: a negative r20 loops for ever.
bool LoopAgain(const Command& c) {
  if (Signed(c.bank, kLoop) < 0) return true;
  R(c.bank, kLoop) = R(c.bank, kLoop) - 1;
  return R(c.bank, kLoop) != 0;
}

// A table at e: a signed count k, then k targets (0 = none).
uint32_t Switch(const Command& c, bool call) {
  const Operands o = Operands::B(c);
  const int32_t k = static_cast<int32_t>(guest::Read32(o.end));
  const uint32_t after = o.end + 4 + 4 * static_cast<uint32_t>(k);
  const int32_t b = static_cast<int32_t>(o.B());
  if (b < 0 || b >= k) return after;
  const uint32_t target = guest::Read32(o.end + 4 + 4 * static_cast<uint32_t>(b));
  if (target == 0) return after;
  if (call) Push(c.bank, after);
  return Target(c.env, target);
}

uint32_t Body(Command& c, uint32_t body) {
  const int32_t r21 = Signed(c.bank, kCompare);
  const uint32_t skip = c.ip + 8;
  const auto t = [&c] { return guest::Read32(c.ip + 4); };  // the inline target
  switch (body) {
    case 0xC7C59:
      return Wait(c, c.Imm16() * 256, c.ip + 4);
    case 0xC7C8A: {
      const Operands o = Operands::B(c);
      return Wait(c, o.B() << 8, o.end);
    }
    case 0xC7CCB:
      return StartThread(c, c.SignedImm16(), t(), skip);
    case 0xC7D62: {
      const Operands o = Operands::B(c);
      return StartThread(c, o.B(), guest::Read32(o.end), o.end + 4);
    }
    case 0xC7E0A:
      R(BankOf(c.env, c.SignedImm16()), kPc) = 0;
      return c.ip + 4;
    case 0xC7E2D: {
      const Operands o = Operands::B(c);
      R(BankOf(c.env, o.B()), kPc) = 0;
      return o.end;
    }
    case 0xC7E61:
      return Await(c, c.SignedImm16(), c.ip + 4);
    case 0xC7E83: {
      const Operands o = Operands::B(c);
      return Await(c, o.B(), o.end);
    }
    case 0xC7EBD:
      return Jump(c, r21 == 0, t(), skip);
    case 0xC7ED4:
      return Jump(c, r21 != 0, t(), skip);
    case 0xC7EE1:
      return Jump(c, r21 > 0, t(), skip);
    case 0xC7EEE:
      return Jump(c, r21 <= 0, t(), skip);
    case 0xC7EFB:
      return Jump(c, r21 < 0, t(), skip);
    case 0xC7F08:
      return Jump(c, r21 >= 0, t(), skip);
    case 0xC7F15:
      return Jump(c, LoopAgain(c), t(), skip);
    case 0xC7F40:
      return Call(c, true, t(), skip);
    case 0xC7F54:
      return Jump(c, true, t(), skip);
    case 0xC7F6A:
      return Call(c, r21 == 0, t(), skip);
    case 0xC7F7B:
      return Call(c, r21 != 0, t(), skip);
    case 0xC7F8C:
      return Call(c, r21 > 0, t(), skip);
    case 0xC7F9D:
      return Call(c, r21 <= 0, t(), skip);
    case 0xC7FAE:
      return Call(c, r21 < 0, t(), skip);
    case 0xC7FBF:
      return Call(c, r21 >= 0, t(), skip);
    case 0xC7FD3:
      return Return(c, true);
    case 0xC7FE7:
      return Return(c, r21 == 0);
    case 0xC8006:
      return Return(c, r21 != 0);
    case 0xC8025:
      return Return(c, r21 > 0);
    case 0xC8044:
      return Return(c, r21 >= 0);
    case 0xC8063:
      return Return(c, r21 < 0);
    case 0xC8082:
      return Return(c, r21 <= 0);
    case 0xC80A1: {
      const Operands o = Operands::B(c);
      R(c.bank, kLoop) = o.B();
      Push(c.bank, o.end + 4);
      return o.end;
    }
    case 0xC80D7:
      return Return(c, LoopAgain(c));
    case 0xC80FE:
      return Switch(c, false);
    case 0xC8145:
      return Switch(c, true);
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000C7C30) {
  RunFamily(ctx, kFamily, Body);
}
