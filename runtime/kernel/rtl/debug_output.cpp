// Debug output, assertion, fatal-check and sprintf exports.
#include <algorithm>
#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/rtl/format_guest.h"

namespace kernel {

namespace {

// Caps how much text the assertion and fatal-check messages take from one guest string.
constexpr uint64_t kMaxText = 4096;

std::string Text(uint32_t address) {
  return ReadCString(address, kMaxText);
}

// The variadic exports are cdecl: only the return address is popped.
void ReturnCdecl(X86Context& ctx, uint32_t eax) {
  // The arguments stay on the stack for the caller, which alone knows how many it pushed.
  ctx.eax = eax;
  guest::Return(ctx);
}

}  // namespace

void DbgPrintEntry(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  // The return address is at ESP and the format at +4, so the variable arguments start at +8. Each
  // fixed argument more moves them up by 4: +12 for RtlSprintf, +16 for RtlSnprintf.
  const std::string text = FormatGuest(a[0], a.esp + 8, true);
  logx::Write(logx::kTrace, "DbgPrint: %s", text.c_str());
  ReturnCdecl(ctx, 0);
}
// Initialising this variable is what registers the export at start-up.
bool kreg_DbgPrint = RegisterExport(8, "DbgPrint", DbgPrintEntry);

void SprintfEntry(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const std::string text = FormatGuest(a[1], a.esp + 12, false);
  // The console trusts the caller's buffer to be large enough.
  guest::WriteBytes(a[0], text.c_str(), text.size() + 1);
  ReturnCdecl(ctx, static_cast<uint32_t>(text.size()));
}
bool kreg_RtlSprintf = RegisterExport(362, "RtlSprintf", SprintfEntry);

void SnprintfEntry(X86Context& ctx, uint8_t*) {
  const Args a(ctx);
  const uint32_t count = a[1];
  const std::string text = FormatGuest(a[2], a.esp + 16, false);
  // With text "abcd", a count of 5 copies the terminator too and returns 4; a count of 4 copies
  // just the letters, unterminated, and returns 0xFFFFFFFF.
  const uint64_t copied = std::min<uint64_t>(count, text.size() + 1);
  guest::WriteBytes(a[0], text.c_str(), copied);
  ReturnCdecl(ctx, text.size() < count ? static_cast<uint32_t>(text.size()) : 0xFFFFFFFF);
}
bool kreg_RtlSnprintf = RegisterExport(361, "RtlSnprintf", SnprintfEntry);

KERNEL_EXPORT(264, RtlAssert) {
  const Args a(ctx);
  logx::Write(logx::kError, "RtlAssert: %s at %s:%u %s", Text(a[0]).c_str(), Text(a[1]).c_str(),
              a[2], Text(a[3]).c_str());
  // A failed assertion is only logged; the guest carries on after the call.
  ReturnStdcall(ctx, 4, 0);
}

KERNEL_EXPORT(352, RtlRip) {
  const Args a(ctx);
  logx::Write(logx::kError, "RtlRip: %s %s %s", Text(a[0]).c_str(), Text(a[1]).c_str(),
              Text(a[2]).c_str());
  // Passes the caller's address, so the trap is reported against the guest code that made the
  // call.
  x86_trap(ctx, a.return_address(), "RtlRip");
}

KERNEL_EXPORT(95, KeBugCheck) {
  const Args a(ctx);
  logx::Write(logx::kError, "KeBugCheck %08X", a[0]);
  x86_trap(ctx, a.return_address(), "KeBugCheck");
}

KERNEL_EXPORT(5, DbgBreakPoint) {
  logx::Write(logx::kWarning, "DbgBreakPoint from %08X", Args(ctx).return_address());
  // Returns to the guest after logging, without stopping it.
  ReturnStdcall(ctx, 0, 0);
}

KERNEL_EXPORT(6, DbgBreakPointWithStatus) {
  const Args a(ctx);
  logx::Write(logx::kWarning, "DbgBreakPointWithStatus %08X from %08X", a[0], a.return_address());
  ReturnStdcall(ctx, 1, 0);
}

}  // namespace kernel
