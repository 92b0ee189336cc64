/*
 * Turns run-time call targets into host functions. Init fills the per-byte code tables from the
 * function map, and x86_icall then sorts a target into translated code, kernel thunk or host thunk
 * by its address range. A target that is a continuation is thrown instead of called, and
 * x86_resume later runs it. A target with no function is logged and ends in x86_trap.
 */
#include "runtime/cpu/dispatch.h"

#include "runtime/app/log.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"

namespace dispatch {

uint32_t g_lo = 0, g_hi = 0;
std::vector<X86Function> g_table;
std::vector<bool> g_continuation;
std::vector<X86Function> g_host_thunks;
std::mutex g_host_lock;

// Rebuilds both code tables from scratch but leaves the host thunks alone, so thunk addresses
// already given out stay valid.
void Init() {
  g_lo = X86CodeBase;
  g_hi = X86CodeEnd;
  g_table.assign(g_hi - g_lo, nullptr);
  size_t walked = 0;
  for (const X86FuncMapping* m = X86FuncMappings(); m->host; ++m, ++walked) {
    if (m->guest >= g_lo && m->guest < g_hi) g_table[m->guest - g_lo] = m->host;
  }
  g_continuation.assign(g_hi - g_lo, false);
  for (const uint32_t* c = X86Continuations(); *c; ++c) {
    if (*c >= g_lo && *c < g_hi) g_continuation[*c - g_lo] = true;
  }
  logx::Write(logx::kTrace, "dispatch: %zu functions over %08X..%08X", walked, g_lo, g_hi);
}

X86Function Find(uint32_t address) {
  if (address < g_lo || address >= g_hi || g_table.empty()) return nullptr;
  return g_table[address - g_lo];
}

// Gives the same function the same address each time. Entries are only appended, so an address
// keeps its meaning: the first function gets 0xFD000000, the second 0xFD000004.
uint32_t HostThunk(X86Function fn) {
  std::lock_guard<std::mutex> lock(g_host_lock);
  for (size_t i = 0; i < g_host_thunks.size(); ++i) {
    if (g_host_thunks[i] == fn) return kHostThunkBase + 4 * static_cast<uint32_t>(i);
  }
  g_host_thunks.push_back(fn);
  return kHostThunkBase + 4 * static_cast<uint32_t>(g_host_thunks.size() - 1);
}

uint32_t KernelThunkAddress(uint32_t ordinal) {
  return kKernelThunkBase + 4 * ordinal;
}

}  // namespace dispatch

namespace {

[[noreturn]] void MissingExport(X86Context& ctx, uint32_t ordinal) {
  // The call has already pushed its return address, so the top of the stack shows who called.
  const uint32_t ret = guest::Read32(ctx.esp);
  logx::Write(logx::kError, "kernel export %u (%s) is not implemented, return address %08X",
              ordinal, kernel::ExportName(ordinal), ret);
  x86_trap(ctx, ret, "unimplemented kernel export");
}

}  // namespace

void x86_icall(X86Context& ctx, uint8_t* base, uint32_t target) {
  using namespace dispatch;
  ctx.last_target = target;
  if (target >= g_lo && target < g_hi) {
    const uint32_t index = target - g_lo;
    // Tested before the function table, because a continuation has a function there too and
    // calling it would nest a new host frame instead of unwinding to the one that owns it.
    if (g_continuation[index]) throw X86Resume{target, ctx.esp};
    if (X86Function fn = g_table[index]) {
      fn(ctx, base);
      return;
    }
  } else if (target >= kKernelThunkBase && target < kKernelThunkBase + 4 * kExportCount) {
    // Undoes KernelThunkAddress: 0xFE00000C gives ordinal 3.
    const uint32_t ordinal = (target - kKernelThunkBase) >> 2;
    if (X86Function fn = kernel::g_exports[ordinal].handler) {
      fn(ctx, base);
      return;
    }
    MissingExport(ctx, ordinal);
  } else if (target >= kHostThunkBase) {
    // Kernel thunks lie above kHostThunkBase as well, which is why their range has to be tested
    // first.
    const uint32_t index = (target - kHostThunkBase) >> 2;
    X86Function fn = nullptr;
    {
      // Held only for the lookup: the called function may itself reach HostThunk or another
      // indirect call, and this mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(g_host_lock);
      if (index < g_host_thunks.size()) fn = g_host_thunks[index];
    }
    if (fn) {
      fn(ctx, base);
      return;
    }
  }
  const uint32_t ret = guest::Read32(ctx.esp);
  logx::Write(logx::kError,
              "indirect call to %08X has no recompiled function (return address %08X, esp %08X)",
              target, ret, ctx.esp);
  logx::Write(logx::kError, "add 0x%X to [functions] in the image's config/*.toml and rebuild",
              target);
  x86_trap(ctx, ret, "indirect call to unknown code");
}

void x86_kernel(X86Context& ctx, uint8_t* base, uint32_t ordinal) {
  // Ordinals from 400 up would index past the export table, so they go straight to the error.
  if (ordinal < dispatch::kExportCount) {
    if (X86Function fn = kernel::g_exports[ordinal].handler) {
      fn(ctx, base);
      return;
    }
  }
  MissingExport(ctx, ordinal);
}

void x86_resume(X86Context& ctx, uint8_t* base, const X86Resume& r) {
  // Unwinding host frames does not touch ctx, so the guest stack pointer is set back to its value
  // at the jump.
  ctx.esp = r.esp;
  if (X86Function fn = dispatch::Find(r.target)) {
    fn(ctx, base);
    return;
  }
  // The generated tables record a function for every continuation; one that
  // has none cannot be resumed.
  x86_trap(ctx, r.target, "indirect call to unknown code");
}
