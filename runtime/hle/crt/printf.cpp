// sprintf and vsprintf over the runtime's guest formatter. Like the library
// functions they trust the caller's buffer to hold the text and its 0.
#include "runtime/hle/crt/printf.h"

#include <string>

#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/rtl/format_guest.h"

namespace {

void Print(X86Context& ctx, uint32_t buffer, uint32_t format, uint32_t values) {
  const std::string text = kernel::FormatGuest(format, values, false);
  guest::WriteBytes(buffer, text.c_str(), text.size() + 1);
  ctx.eax = static_cast<uint32_t>(text.size());
  guest::Return(ctx);
}

}  // namespace

GUEST_REPLACEMENT(000E3B06) {
  Print(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), ctx.esp + 12);
}

GUEST_REPLACEMENT(000E3B5E) {
  Print(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
}
