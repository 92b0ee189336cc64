#include "runtime/app/crash/crash_reason.h"

#include <cstdio>
#include <cstring>

namespace app {

namespace {

bool StartsWith(const char* text, const char* start) {
  return std::strncmp(text, start, std::strlen(start)) == 0;
}

// A call through a null pointer: no routine lives at 0, so the log's
// "no recompiled function" and its hint on adding one do not apply. The
// player is told what happened and where it returns to.
bool NullCall(const char* line, char* out, size_t size) {
  if (!StartsWith(line, "indirect call to 00000000 ")) return false;
  unsigned ret = 0;
  const char* at = std::strstr(line, "(return address ");
  if (at && std::sscanf(at, "(return address %8X", &ret) == 1) {
    std::snprintf(out, size, "a call through a null pointer (return address %08X)", ret);
  } else {
    std::snprintf(out, size, "a call through a null pointer");
  }
  return true;
}

}  // namespace

bool TrapReason(const char* const* recent, int count, char* out, size_t size) {
  for (int i = 0; i < count; ++i) {
    if (!StartsWith(recent[i], "guest trap at ")) continue;
    // A failed dispatch writes its own line, and for an indirect call a hint
    // on how to add the function, just before it calls the trap.
    int cause = i + 1;
    if (cause < count && StartsWith(recent[cause], "add 0x")) ++cause;
    const bool named = cause < count && (StartsWith(recent[cause], "indirect call to ") ||
                                         StartsWith(recent[cause], "kernel export "));
    if (named && NullCall(recent[cause], out, size)) return true;
    std::snprintf(out, size, "%s", named ? recent[cause] : recent[i]);
    return true;
  }
  return false;
}

}  // namespace app
