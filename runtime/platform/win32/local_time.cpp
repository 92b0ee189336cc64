/*
 * Gives the wall-clock time in the system's time zone, to whole seconds.
 */
#include "runtime/platform/local_time.h"

#include <windows.h>

namespace platform {

LocalTime Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
