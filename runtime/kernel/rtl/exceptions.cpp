/*
 * Walks the guest's chain of exception registrations, whose head is the word at ctx.fs, and calls
 * their handlers as guest functions. A registration holds the next one at +0 and its handler at
 * +4. Raising stops at the first handler that returns 0, and otherwise logs the record and traps.
 * Unwinding calls every handler ahead of the target and unlinks each afterwards. Both run handlers
 * below a zeroed block on the guest stack and put ESP back when the walk ends.
 */
#include "runtime/kernel/rtl/exceptions.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

constexpr uint32_t kThrowCode = 0xE06D7363;
constexpr uint32_t kChainEnd = 0xFFFFFFFF;
constexpr uint32_t kFlagUnwinding = 2;
constexpr uint32_t kFlagExitUnwind = 4;
constexpr uint32_t kRaiseScratch = 1024;
constexpr uint32_t kUnwindScratch = 1120;
constexpr uint32_t kThrowTraceLimit = 64;

std::atomic<uint32_t> g_throw_traces{0};

bool EndOfChain(uint32_t registration) {
  return registration == 0 || registration == kChainEnd;
}

// The description a guest throw carries: the first u32 of the thrown object
// points to a 16-bit text. Only committed memory is read, since the record
// may be damaged.
std::string ThrownText(uint32_t record) {
  // Parameters start at +20, so the object at +24 is the second one and needs a count of at least
  // 2.
  if (guest::Read32(record) != kThrowCode || guest::Read32(record + 16) < 2) return {};
  const uint32_t object = guest::Read32(record + 24);
  if (!mem::IsRangeCommitted(object, 4)) return {};
  uint32_t at = guest::Read32(object);
  std::string text;
  // Checking every character's own two bytes ends the read at uncommitted memory, and the cap of
  // 256 ends it when no terminator comes.
  while (text.size() < 256 && mem::IsRangeCommitted(at, 2)) {
    const uint16_t c = guest::Read16(at);
    if (c == 0) break;
    text += c >= 128 ? '?' : static_cast<char>(c);
    at += 2;
  }
  return text;
}

}  // namespace

uint32_t kimpl_RtlRaiseException(X86Context& ctx, Args a) {
  const uint32_t record = a[0];
  const std::string thrown = ThrownText(record);
  // The text is tested first so that exceptions without one do not reach the trace counter.
  if (!thrown.empty() && logx::FirstFew(g_throw_traces, kThrowTraceLimit)) {
    logx::Write(logx::kTrace, "c++ throw: %s", thrown.c_str());
  }

  // Handlers get a zeroed context record and their frames go below it.
  const uint32_t esp = ctx.esp;
  // For example, ESP 0x0012FF3C aligns to 0x0012FF30 and puts the block at 0x0012FB30.
  const uint32_t aligned = esp & ~15u;
  const uint32_t context = aligned - kRaiseScratch;
  guest::Fill(context, 0, kRaiseScratch);
  ctx.esp = context;

  for (uint32_t reg = guest::Read32(ctx.fs); !EndOfChain(reg); reg = guest::Read32(reg)) {
    // The fourth argument points at the last 8 bytes of the zeroed block.
    const uint32_t args[4] = {record, reg, context, aligned - 8};
    if (CallGuest(ctx, guest::Read32(reg + 4), args, 4) == 0) {
      ctx.esp = esp;
      return 0;
    }
  }
  ctx.esp = esp;

  const uint32_t count = guest::Read32(record + 16);
  logx::Write(logx::kError,
              "RtlRaiseException code %08X flags %X address %08X params %u, not handled",
              guest::Read32(record), guest::Read32(record + 4), guest::Read32(record + 12), count);
  // The count may be damaged, so at most four parameters are logged.
  for (uint32_t i = 0; i < std::min(count, 4u); ++i) {
    logx::Write(logx::kError, "  param %u = %08X", i, guest::Read32(record + 20 + 4 * i));
  }
  if (!thrown.empty()) logx::Write(logx::kError, "  thrown: %s", thrown.c_str());
  x86_trap(ctx, a.return_address(), "guest raised an exception");
}

KERNEL_EXPORT(302, RtlRaiseException) {
  const uint32_t result = kimpl_RtlRaiseException(ctx, Args(ctx));
  ReturnStdcall(ctx, 1, result);
}

KERNEL_EXPORT(26, ExRaiseException) {
  const uint32_t result = kimpl_RtlRaiseException(ctx, Args(ctx));
  ReturnStdcall(ctx, 1, result);
}

KERNEL_EXPORT(312, RtlUnwind) {
  const Args a(ctx);
  const uint32_t target = a[0];
  const uint32_t value = a[3];
  const uint32_t esp = ctx.esp;
  const uint32_t aligned = esp & ~15u;
  const uint32_t context = aligned - kUnwindScratch;
  guest::Fill(context, 0, kUnwindScratch);
  ctx.esp = context;

  uint32_t record = a[2];
  if (record == 0) {
    // This lies inside the block just zeroed, so only the code has to be stored; the other fields
    // read as 0.
    record = aligned - 96;
    guest::Write32(record, kStatusUnwind);
  }
  // Flags already in a caller's record are kept. A null target adds the exit flag, turning 0 into
  // 6, and the walk then runs to the end of the chain.
  uint32_t flags = guest::Read32(record + 4) | kFlagUnwinding;
  if (target == 0) flags |= kFlagExitUnwind;
  guest::Write32(record + 4, flags);

  for (uint32_t reg = guest::Read32(ctx.fs); reg != target && !EndOfChain(reg);) {
    const uint32_t args[4] = {record, reg, context, aligned - 104};
    CallGuest(ctx, guest::Read32(reg + 4), args, 4);
    // The link is read after the handler returns, then stored as the new head, so a finished
    // registration is off the chain before the next handler runs. The target itself stays as head.
    reg = guest::Read32(reg);
    guest::Write32(ctx.fs, reg);
  }

  ctx.esp = esp;
  ReturnStdcall(ctx, 4, value);
}

}  // namespace kernel
