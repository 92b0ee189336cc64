/*
 * Lets guest code convert between calendar fields and 64-bit times. Each export copies its input
 * from the first guest address into a host value, converts it and writes the result to the second.
 * ReadFields and WriteFields hold the record's layout and must stay in step.
 */
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/calendar.h"
#include "runtime/kernel/exports/export_entry.h"

namespace kernel {

namespace {

TimeFields ReadFields(uint32_t address) {
  TimeFields f;
  f.year = static_cast<int16_t>(guest::Read16(address + 0));
  f.month = guest::Read16(address + 2);
  f.day = guest::Read16(address + 4);
  f.hour = guest::Read16(address + 6);
  f.minute = guest::Read16(address + 8);
  f.second = guest::Read16(address + 10);
  f.milliseconds = guest::Read16(address + 12);
  f.weekday = guest::Read16(address + 14);
  return f;
}

void WriteFields(uint32_t address, const TimeFields& f) {
  guest::Write16(address + 0, static_cast<uint16_t>(f.year));
  guest::Write16(address + 2, f.month);
  guest::Write16(address + 4, f.day);
  guest::Write16(address + 6, f.hour);
  guest::Write16(address + 8, f.minute);
  guest::Write16(address + 10, f.second);
  guest::Write16(address + 12, f.milliseconds);
  guest::Write16(address + 14, f.weekday);
}

}  // namespace

KERNEL_EXPORT(304, RtlTimeFieldsToTime) {
  const Args args(ctx);
  guest::Write64(args[1], static_cast<uint64_t>(TimeFieldsToTime(ReadFields(args[0]))));
  // The last argument is 1 whatever the fields held, since the conversion reports no failure.
  ReturnStdcall(ctx, 2, 1);
}

KERNEL_EXPORT(305, RtlTimeToTimeFields) {
  const Args args(ctx);
  // The time is read in full before any field is written, so the two guest records may overlap.
  WriteFields(args[1], TimeToTimeFields(static_cast<int64_t>(guest::Read64(args[0]))));
  ReturnStdcall(ctx, 2, 0);
}

}  // namespace kernel
