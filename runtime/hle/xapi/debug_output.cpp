// Debug output. On the console the text goes to an attached debugger and the
// breakpoint after it stops the title; here the breakpoint is the guest trap,
// so the text is written to the log first or it would be lost.
#include "runtime/hle/xapi/debug_output.h"

#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace {
constexpr uint64_t kLongestText = 4096;
}  // namespace

GUEST_REPLACEMENT(000DDAE0) {
  std::string text = kernel::ReadCString(guest::Arg(ctx, 0), kLongestText);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  logx::Write(logx::kError, "debug output: %s", text.c_str());
  x86_trap(ctx, guest::Read32(ctx.esp), "breakpoint after debug output");
}
