// The wall clock in local time, broken into its parts.
#pragma once

namespace platform {

struct LocalTime {
  unsigned year, month, day, hour, minute, second;
};

LocalTime Now();

}  // namespace platform
