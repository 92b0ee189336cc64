/*
 * Turns one table row into a worker call: the row picks the operand decoding and the argument
 * list, the call goes through a linked function or a guest address, and the answer can reach the
 * script, the C++ caller or both.
 */
#include "game/script/families/worker_adapters.h"

#include <initializer_list>

#include "runtime/cpu/guest_call.h"

namespace game::script {

namespace {

uint32_t CallWorker(X86Context& ctx, const Adapter& a, std::initializer_list<uint32_t> args) {
  return a.worker ? guest::Call(ctx, a.worker, args) : guest::CallAddress(ctx, a.address, args);
}

}  // namespace

uint32_t RunAdapter(Command& c, const Adapter& a, uint32_t* answer) {
  uint32_t eax = 0, next = c.ip + 4;
  switch (a.decode) {
    case Adapter::Decode::kNone:
      eax = a.zero ? CallWorker(c.ctx, a, {0}) : CallWorker(c.ctx, a, {});
      break;
    case Adapter::Decode::kB: {
      const Operands o = Operands::B(c);
      eax = a.zero ? CallWorker(c.ctx, a, {o.B(), 0}) : CallWorker(c.ctx, a, {o.B()});
      next = o.end;
      break;
    }
    case Adapter::Decode::kAB: {
      const Operands o = Operands::AB(c);
      if (a.top) {
        eax = CallWorker(c.ctx, a, {o.A(), o.B(), Top(c.bank)});
        // Dropped only now, so the worker still finds its third argument on the script stack; the
        // pointer is read afresh, which keeps any move the worker made.
        R(c.bank, kStack) = R(c.bank, kStack) + 4;
      } else {
        eax =
            a.zero ? CallWorker(c.ctx, a, {o.A(), o.B(), 0}) : CallWorker(c.ctx, a, {o.A(), o.B()});
      }
      next = o.end;
      break;
    }
  }
  if (a.result) SetResult(c.bank, eax);
  if (answer) *answer = eax;
  return next;
}

}  // namespace game::script
