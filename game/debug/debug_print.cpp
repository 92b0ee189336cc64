// DebugPrintf, DebugPrint2 and AssertFail. The text is formatted with the
// run-time library's rules into the routine's 1024-byte stack buffer, cut to
// fit it, and passed to the system library's debug output, which logs it and
// returns.
#include "game/debug/debug_print.h"

#include <string>

#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/debug_output.h"
#include "runtime/kernel/rtl/format_guest.h"

using namespace game::debug;

namespace {

// Formats `format` over the values from guest address `values` into a buffer
// on the guest stack and hands it to the debug output.
void Print(X86Context& ctx, uint32_t format, uint32_t values) {
  std::string text = kernel::FormatGuest(format, values, false);
  if (text.size() >= kBufferSize) text.resize(kBufferSize - 1);
  ctx.esp -= kBufferSize;
  const uint32_t buffer = ctx.esp;
  guest::WriteBytes(buffer, text.c_str(), text.size() + 1);
  guest::Call(ctx, sub_000DDAE0, {buffer}, {}, guest::Convention::kStdcall);
  ctx.esp += kBufferSize;
}

}  // namespace

GUEST_FUNCTION(000339C0) {
  Print(ctx, guest::Arg(ctx, 0), ctx.esp + 8);
  guest::Return(ctx);
}

GUEST_FUNCTION(00033A00) {
  Print(ctx, kPrint2Format, ctx.esp + 4);
  guest::Return(ctx);
}

// AssertFail(source file, line, message): the file and line are printed,
// the message is not.
GUEST_FUNCTION(000147D0) {
  if (const uint32_t hook = guest::Read32(kAssertHook)) {
    guest::CallAddress(ctx, hook, {kAssertHookBuffer});
  }
  Print(ctx, kPrint2Format, ctx.esp + 4);
  guest::Return(ctx);
}
