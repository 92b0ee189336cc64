// The skeleton every script command family runs on, and the helpers that
// several families share.
#include "game/script/family.h"

#include <mutex>
#include <set>

#include "game/script/script.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/printf.h"

namespace game::script {

namespace {

constexpr uint32_t kTextBuffer = 256;

// One line per family and sub-op: a script that holds on an instruction
// without a command meets it every frame.
bool FirstNoCommand(uint32_t family, uint32_t sub_op) {
  static std::mutex s_lock;
  static std::set<uint64_t> s_seen;
  std::lock_guard<std::mutex> hold(s_lock);
  // insert reports true only for a new pair, and a sub-op fits in one byte, so the shift by 8
  // keeps pairs apart: family 0xC7C30 with sub-op 5 becomes 0xC7C3005.
  return s_seen.insert(uint64_t{family} << 8 | sub_op).second;
}

}  // namespace

uint32_t NoCommand(const Family& family, const Command& c) {
  const uint32_t sub_op = c.SubOp();
  if (FirstNoCommand(family.address, sub_op)) {
    logx::Write(logx::kError,
                "script: %s commands (%08X) have no sub-op %u; the thread holds at %08X",
                family.name, family.address, sub_op, c.ip);
  }
  return 0;
}

void RunFamily(X86Context& ctx, const Family& family, BodyFunction body) {
  Command c{ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)};
  const uint32_t sub_op = c.SubOp();
  uint32_t next = 0;
  // Tested before the tables are read, since a sub-op at or past the bound has no entry of its own
  // there.
  if (sub_op >= family.bound) {
    next = NoCommand(family, c);
  } else if (family.cases == nullptr) {
    next = body(c, sub_op);
  } else {
    const uint32_t index =
        family.byte_table ? guest::ByteTableEntry(family.byte_table, sub_op) : sub_op;
    if (family.cases->Case(index) == guest::JumpTable::kUnknown) {
      family.cases->Jump(ctx, index);  // its ret returns to our caller
      return;
    }
    const uint32_t entry = family.cases->Entry(index);
    next = entry == family.default_body ? NoCommand(family, c) : body(c, entry);
  }
  ctx.eax = next;
  guest::Return(ctx);
}

void DebugText(Command& c, uint32_t format, uint32_t v0, uint32_t v1, uint32_t v2) {
  DebugText(c, format, {v0, v1, v2});
}

void DebugText(Command& c, uint32_t format, std::initializer_list<uint32_t> values) {
  c.ctx.esp -= kTextBuffer;
  const uint32_t buffer = c.ctx.esp;
  const uint32_t frame = c.ctx.esp;
  // Pushed last to first, so the words lie in list order above the format, as a cdecl variadic
  // callee reads them.
  for (auto v = values.end(); v != values.begin();) guest::Push(c.ctx, *--v);
  guest::Push(c.ctx, format);
  guest::Push(c.ctx, buffer);
  guest::Call(c.ctx, sub_000E3B06);
  // Drops the format, the buffer address and however many values were pushed in one step, while
  // the 256 bytes stay reserved for the display call.
  c.ctx.esp = frame;
  guest::Call(c.ctx, sub_000DBBA0, {c.env, buffer});
  c.ctx.esp += kTextBuffer;
}

uint32_t StartThread(const Command& c, uint32_t x, uint32_t target, uint32_t next) {
  const uint32_t bank = BankOf(c.env, x);
  R(bank, kPc) = Target(c.env, target);
  R(bank, kWait) = 0;
  // Script stacks grow down and thread 0 has the highest one: with 4 banks of 16 words, thread 1
  // starts at area + (4 - 1) * 16 * 4 = area + 192.
  const uint32_t top = Word(c.env, env::kStackArea) +
                       (Word(c.env, env::kBankCount) - x) * Word(c.env, env::kStackDwords) * 4;
  const bool own = static_cast<int32_t>(x) >= 0 && x == RunningBank(c.env);
  if (SideContext(c.env)) {
    if (!own) R(bank, kStack) = top;  // a side script of x runs on x's stack
    return next;
  }
  R(bank, kStack) = top;
  // A thread that restarts itself must go on at the new address; `next` would carry it past this
  // instruction and lose the restart.
  return own ? static_cast<uint32_t>(R(bank, kPc)) : next;
}

}  // namespace game::script
