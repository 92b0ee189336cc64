// Debug output. On the console the text goes to an attached debugger; with
// none attached the debug-service interrupt returns past the breakpoint that
// follows it and the title carries on. Here the text goes to the log and the
// call returns. A report repeated every frame must not flood the log, so only
// the first lines of a run are written and the rest are counted.
#include "runtime/hle/xapi/debug_output.h"

#include <atomic>
#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace {

constexpr uint64_t kLongestText = 4096;

std::atomic<uint32_t> g_logged{0};
std::atomic<uint64_t> g_unlogged{0};

void ReportUnlogged() {
  logx::Write(logx::kError, "debug output: %llu further lines were not logged",
              static_cast<unsigned long long>(g_unlogged.load()));
}

}  // namespace

void xapi::RestartDebugOutputCount() {
  g_logged = 0;
  g_unlogged = 0;
}

GUEST_REPLACEMENT(000DDAE0) {
  const uint32_t text_address = guest::Arg(ctx, 0);
  if (logx::FirstFew(g_logged, xapi::kLoggedDebugLines)) {
    std::string text = kernel::ReadCString(text_address, kLongestText);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    logx::Write(logx::kError, "debug output: %s", text.c_str());
  } else if (g_unlogged.fetch_add(1) == 0) {
    logx::Write(logx::kError, "debug output: further debug output is not logged");
    logx::AtEnd(ReportUnlogged);
  }
  guest::Return(ctx, 4);
}
