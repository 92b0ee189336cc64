// Conversions between console times (100 ns units since 1601-01-01) and
// calendar fields, on the proleptic Gregorian calendar.
#pragma once

#include <cstdint>

namespace kernel {

// The console's TIME_FIELDS record: eight 16-bit fields.
struct TimeFields {
  int16_t year;
  uint16_t month, day, hour, minute, second, milliseconds;
  uint16_t weekday;  // 0 = Sunday
};

// No field is checked; the weekday is ignored.
int64_t TimeFieldsToTime(const TimeFields& fields);
TimeFields TimeToTimeFields(int64_t time);

}  // namespace kernel
