/*
 * Splits the current second into local calendar fields.
 */
#include "runtime/platform/local_time.h"

#include <time.h>

namespace platform {

LocalTime Now() {
  const time_t t = ::time(nullptr);
  struct tm parts {};
  ::localtime_r(&t, &parts);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  return {static_cast<unsigned>(parts.tm_year + 1900), static_cast<unsigned>(parts.tm_mon + 1),
          static_cast<unsigned>(parts.tm_mday),        static_cast<unsigned>(parts.tm_hour),
          static_cast<unsigned>(parts.tm_min),         static_cast<unsigned>(parts.tm_sec)};
}

}  // namespace platform
