/*
 * Converts between calendar fields and a count of 100 ns units since 1601-01-01. Both directions
 * go through a day number built on years that start in March and on 400-year eras of 146,097 days,
 * which keeps the leap day at the end of a year.
 */
#include "runtime/kernel/calendar.h"

namespace kernel {

namespace {

constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
// 100 ns units from 0000-03-01 to 1601-01-01 (584,694 days).
constexpr int64_t kMarchZeroTo1601 = 505175616000000000;

// C++ division truncates towards zero; this rounds down, so year -1 falls in era -1 and not in era
// 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t TimeFieldsToTime(const TimeFields& f) {
  // Years counted from March, so the leap day ends the year.
  const int64_t y = f.month < 3 ? f.year - 1 : f.year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - 400 * era;
  const int64_t m = f.month < 3 ? f.month + 9 : f.month - 3;
  // The fraction gives the days before month m, counted from March: April is m = 1, so 155 / 5 =
  // 31.
  const int64_t doy = (153 * m + 2) / 5 + f.day - 1;
  const int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  const int64_t days = 146097 * era + doe;
  const int64_t seconds = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
  return seconds * 10000000 + f.milliseconds * int64_t{10000} - kMarchZeroTo1601;
}

TimeFields TimeToTimeFields(int64_t time) {
  const int64_t s = time / 10000000;
  const int64_t days = FloorDiv(s - kUnixEpochSeconds, 86400);
  // Moves day 0 from 1970-01-01 to 0000-03-01.
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - 146097 * era;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  TimeFields f;
  f.day = static_cast<uint16_t>(doy - (153 * mp + 2) / 5 + 1);
  f.month = static_cast<uint16_t>(mp < 10 ? mp + 3 : mp - 9);
  f.year = static_cast<int16_t>(yoe + 400 * era + (f.month <= 2 ? 1 : 0));
  const int64_t r = s - 86400 * days - kUnixEpochSeconds;
  f.hour = static_cast<uint16_t>(r / 3600);
  f.minute = static_cast<uint16_t>(r / 60 - 60 * (r / 3600));
  f.second = static_cast<uint16_t>(r % 60);
  f.milliseconds = static_cast<uint16_t>(time / 10000 - 1000 * s);
  // 1970-01-01 was a Thursday, 4 when Sunday is 0. The second modulo keeps earlier days
  // non-negative.
  f.weekday = static_cast<uint16_t>(((days + 4) % 7 + 7) % 7);
  return f;
}

}  // namespace kernel
