#include "runtime/app/crash/crash_reason.h"

#include <cstdio>
#include <cstring>

namespace app {

namespace {

bool StartsWith(const char* text, const char* start) {
  return std::strncmp(text, start, std::strlen(start)) == 0;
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
    std::snprintf(out, size, "%s", named ? recent[cause] : recent[i]);
    return true;
  }
  return false;
}

}  // namespace app
