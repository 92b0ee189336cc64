#include "runtime/hle/crt/strings.h"

#include <string>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace {

// Longer texts than this are not the game's.
constexpr uint64_t kLongestText = 1 << 20;

}  // namespace

GUEST_REPLACEMENT(000E34C0) {
  uint32_t at = guest::Arg(ctx, 0);
  const uint8_t wanted = static_cast<uint8_t>(guest::Arg(ctx, 1));
  for (;; ++at) {
    const uint8_t c = guest::Read8(at);
    if (c == wanted) break;
    if (c == 0) {
      at = 0;
      break;
    }
  }
  ctx.eax = at;
  guest::Return(ctx);
}

GUEST_REPLACEMENT(000E3C28) {
  const uint32_t c = guest::Arg(ctx, 0);
  ctx.eax = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  guest::Return(ctx);
}

// The console would stop at a division by zero; the game never divides by a
// zero it did not check, so one that slips through answers 0 and is logged
// once instead of ending the game.
GUEST_REPLACEMENT(000E3BC0) {
  const uint64_t dividend = guest::Arg(ctx, 0) | (static_cast<uint64_t>(guest::Arg(ctx, 1)) << 32);
  const uint64_t divisor = guest::Arg(ctx, 2) | (static_cast<uint64_t>(guest::Arg(ctx, 3)) << 32);
  uint64_t quotient = 0;
  if (divisor != 0) {
    quotient = dividend / divisor;
  } else {
    static bool s_logged = false;
    if (!s_logged) logx::Write(logx::kError, "crt: 64-bit division by zero answers 0");
    s_logged = true;
  }
  ctx.eax = static_cast<uint32_t>(quotient);
  ctx.edx = static_cast<uint32_t>(quotient >> 32);
  guest::Return(ctx, 16);
}

GUEST_REPLACEMENT(000E3C60) {
  const uint32_t text = guest::Arg(ctx, 0);
  const std::string s = kernel::ReadCString(text, kLongestText);
  const size_t at = s.find(kernel::ReadCString(guest::Arg(ctx, 1), kLongestText));
  ctx.eax = at == std::string::npos ? 0 : text + static_cast<uint32_t>(at);
  guest::Return(ctx);
}
