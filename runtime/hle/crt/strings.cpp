#include "runtime/hle/crt/strings.h"

#include <string>

#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"

namespace {

// Longer texts than this are not the game's.
constexpr uint64_t kLongestText = 1 << 20;

}  // namespace

// The terminating NUL is part of the string: strchr(s, 0) finds it.
GUEST_FUNCTION(000E34C0) {
  const uint32_t text = guest::Arg(ctx, 0);
  const char wanted = static_cast<char>(guest::Arg(ctx, 1));
  const std::string s = kernel::ReadCString(text, kLongestText);
  const size_t at = wanted == 0 ? s.size() : s.find(wanted);
  ctx.eax = at == std::string::npos ? 0 : text + static_cast<uint32_t>(at);
  guest::Return(ctx);
}

GUEST_FUNCTION(000E3C60) {
  const uint32_t text = guest::Arg(ctx, 0);
  const std::string s = kernel::ReadCString(text, kLongestText);
  const size_t at = s.find(kernel::ReadCString(guest::Arg(ctx, 1), kLongestText));
  ctx.eax = at == std::string::npos ? 0 : text + static_cast<uint32_t>(at);
  guest::Return(ctx);
}
