// Counted-string exports of the run-time library: initialising, copying,
// case mapping, appending and converting ANSI_STRING and UNICODE_STRING
// records in place in guest memory.
#include <cstring>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/rtl/text_rules.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

using rtl::CountedString;
using rtl::ReadCounted;
using rtl::WriteCounted;

enum class Case { kKeep, kUpper, kLower };

uint16_t MapWide(uint16_t c, Case mapping) {
  if (mapping == Case::kUpper) return rtl::UpperWide(c);
  if (mapping == Case::kLower) return rtl::LowerWide(c);
  return c;
}

// Clips the copy to the destination's maximum instead of failing: 10 bytes into a maximum of 8
// copy 8 and report length 8. A null source only sets the length to 0.
void CopyAnsi(uint32_t dst, uint32_t src, bool upper) {
  if (src == 0) {
    rtl::WriteLength(dst, 0);
    return;
  }
  const CountedString s = ReadCounted(src);
  const CountedString d = ReadCounted(dst);
  const uint32_t n = std::min(s.length, d.maximum);
  // The two buffers may overlap, hence memmove; case mapping then works on the copied bytes in the
  // destination.
  std::memmove(guest::Host(d.buffer), guest::Host(s.buffer), n);
  if (upper) {
    for (uint32_t i = 0; i < n; ++i)
      guest::Write8(d.buffer + i, rtl::UpperByte(guest::Read8(d.buffer + i)));
  }
  rtl::WriteLength(dst, n);
  // The terminator is written only when a byte is left over, and the length does not count it.
  if (n < d.maximum) guest::Write8(d.buffer + n, 0);
}

// The 16-bit counterpart of CopyAnsi, with the same clipping and the same treatment of a null
// source.
void CopyWide(uint32_t dst, uint32_t src, Case mapping) {
  if (src == 0) {
    rtl::WriteLength(dst, 0);
    return;
  }
  const CountedString s = ReadCounted(src);
  const CountedString d = ReadCounted(dst);
  // Lengths are in bytes, so rounding down to even keeps a clipped copy from splitting a
  // character: length 10 into maximum 7 copies 6.
  const uint32_t n = std::min(s.length, d.maximum) & ~1u;
  std::memmove(guest::Host(d.buffer), guest::Host(s.buffer), n);
  for (uint32_t i = 0; i < n; i += 2) {
    guest::Write16(d.buffer + i, MapWide(guest::Read16(d.buffer + i), mapping));
  }
  rtl::WriteLength(dst, n);
  // A wide terminator needs two spare bytes: after 6 copied bytes a maximum of 8 gets one, a
  // maximum of 7 does not.
  if (d.maximum >= n + 2) guest::Write16(d.buffer + n, 0);
}

// The case-mapping copy of RtlUpcaseUnicodeString and
// RtlDowncaseUnicodeString, which may allocate the destination's buffer.
uint32_t MapUnicodeString(uint32_t dst, uint32_t src, bool allocate, Case mapping) {
  const CountedString s = ReadCounted(src);
  if (allocate) {
    const uint32_t buffer = mem::AllocSystem(s.length + 2, 16);
    if (buffer == 0) return kStatusNoMemory;
    CountedString d = ReadCounted(dst);
    d.buffer = buffer;
    d.maximum = s.length + 2;
    // The record must hold the new buffer and maximum before CopyWide runs, as CopyWide reads it
    // again from guest memory.
    WriteCounted(dst, d);
  } else if (ReadCounted(dst).maximum < s.length) {
    // CopyWide alone would cut the text short; here a destination that is too small is refused
    // before anything is written.
    return kStatusBufferTooSmall;
  }
  CopyWide(dst, src, mapping);
  return 0;
}

// Appends `n` bytes at guest `from` to the record at `dst`.
uint32_t Append(uint32_t dst, uint32_t from, uint32_t n, bool wide_terminator) {
  // All or nothing: with length 6 and maximum 10, 4 more bytes fit exactly, while 6 would need 12
  // and leave the record and its buffer untouched. The exact fit leaves no room for a terminator
  // even when one is asked for.
  const CountedString d = ReadCounted(dst);
  if (d.maximum < d.length + n) return kStatusBufferTooSmall;
  std::memmove(guest::Host(d.buffer + d.length), guest::Host(from), n);
  const uint32_t length = d.length + n;
  rtl::WriteLength(dst, length);
  if (wide_terminator && d.maximum >= length + 2) guest::Write16(d.buffer + length, 0);
  return 0;
}

}  // namespace

KERNEL_EXPORT(289, RtlInitAnsiString) {
  const Args a(ctx);
  if (a[1] == 0) {
    WriteCounted(a[0], {});
  } else {
    // The scan is bounded by what remains of the guest space above the string. The maximum
    // includes the terminator, so "abc" gives length 3 and maximum 4.
    const uint32_t n = static_cast<uint32_t>(
        strnlen(reinterpret_cast<const char*>(guest::Host(a[1])), guest::kSpaceSize - a[1]));
    WriteCounted(a[0], {n, n + 1, a[1]});
  }
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(290, RtlInitUnicodeString) {
  const Args a(ctx);
  if (a[1] == 0) {
    WriteCounted(a[0], {});
  } else {
    const uint32_t n = rtl::WideTextBytes(a[1]);
    // Both counts are bytes: three characters give length 6 and maximum 8. The record points at
    // the caller's text, which is not copied.
    WriteCounted(a[0], {n, n + 2, a[1]});
  }
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(272, RtlCopyString) {
  const Args a(ctx);
  CopyAnsi(a[0], a[1], false);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(317, RtlUpperString) {
  const Args a(ctx);
  CopyAnsi(a[0], a[1], true);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(273, RtlCopyUnicodeString) {
  const Args a(ctx);
  CopyWide(a[0], a[1], Case::kKeep);
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(314, RtlUpcaseUnicodeString) {
  const Args a(ctx);
  // The third argument, read as a byte, chooses between allocating a buffer and using the
  // destination's own.
  ReturnStdcall(ctx, 3, MapUnicodeString(a[0], a[1], a.u8(2) != 0, Case::kUpper));
}

KERNEL_EXPORT(276, RtlDowncaseUnicodeString) {
  const Args a(ctx);
  ReturnStdcall(ctx, 3, MapUnicodeString(a[0], a[1], a.u8(2) != 0, Case::kLower));
}

KERNEL_EXPORT(274, RtlCreateUnicodeString) {
  const Args a(ctx);
  const uint32_t n = rtl::WideTextBytes(a[1]);
  const uint32_t buffer = mem::AllocSystem(n + 2, 16);
  if (buffer == 0) {
    // The console answers FALSE when the pool is exhausted.
    ReturnStdcall(ctx, 2, 0);
    return;
  }
  // The extra two bytes carry the source's terminator along.
  std::memcpy(guest::Host(buffer), guest::Host(a[1]), n + 2);
  WriteCounted(a[0], {n, n + 2, buffer});
  ReturnStdcall(ctx, 2, 1);
}

KERNEL_EXPORT(287, RtlFreeUnicodeString) {
  const Args a(ctx);
  const uint32_t buffer = ReadCounted(a[0]).buffer;
  if (buffer) mem::FreeSystem(buffer);
  // Clearing the record leaves a null buffer, so freeing the same record again does not reach
  // FreeSystem.
  WriteCounted(a[0], {});
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(286, RtlFreeAnsiString) {
  // The two records share one layout.
  kentry_RtlFreeUnicodeString(ctx, base);
}

KERNEL_EXPORT(261, RtlAppendStringToString) {
  const Args a(ctx);
  const CountedString s = ReadCounted(a[1]);
  // The source's length comes from its record, so its text needs no terminator, and none is added
  // to the destination.
  ReturnStdcall(ctx, 2, Append(a[0], s.buffer, s.length, false));
}

KERNEL_EXPORT(262, RtlAppendUnicodeStringToString) {
  const Args a(ctx);
  const CountedString s = ReadCounted(a[1]);
  ReturnStdcall(ctx, 2, Append(a[0], s.buffer, s.length, false));
}

KERNEL_EXPORT(263, RtlAppendUnicodeToString) {
  const Args a(ctx);
  // A null source counts as success and leaves the destination alone. Otherwise the source is
  // measured up to its terminator, and a new one is written if it fits.
  const uint32_t status = a[1] ? Append(a[0], a[1], rtl::WideTextBytes(a[1]), true) : 0;
  ReturnStdcall(ctx, 2, status);
}

KERNEL_EXPORT(260, RtlAnsiStringToUnicodeString) {
  const Args a(ctx);
  const CountedString s = ReadCounted(a[1]);
  const uint32_t n = s.length;
  CountedString d = ReadCounted(a[0]);
  if (a.u8(2)) {
    // Each byte becomes two, plus a terminator: 3 bytes need a buffer of 8. A caller's own buffer
    // need only hold the 6 bytes of text. Both failure returns come before WriteCounted, so the
    // guest's record stays as it was.
    d.buffer = mem::AllocSystem(2 * n + 2, 16);
    if (d.buffer == 0) return ReturnStdcall(ctx, 3, kStatusNoMemory);
    d.maximum = 2 * n + 2;
  } else if (d.maximum < 2 * n) {
    return ReturnStdcall(ctx, 3, kStatusBufferTooSmall);
  }
  // Bytes are widened by zero extension, with no code page involved.
  for (uint32_t i = 0; i < n; ++i) guest::Write16(d.buffer + 2 * i, guest::Read8(s.buffer + i));
  if (d.maximum >= 2 * n + 2) guest::Write16(d.buffer + 2 * n, 0);
  d.length = 2 * n;
  WriteCounted(a[0], d);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(308, RtlUnicodeStringToAnsiString) {
  const Args a(ctx);
  const CountedString s = ReadCounted(a[1]);
  // Halving counts whole characters, so an odd last byte is dropped: length 7 converts 3.
  const uint32_t n = s.length / 2;
  CountedString d = ReadCounted(a[0]);
  if (a.u8(2)) {
    d.buffer = mem::AllocSystem(n + 1, 16);
    if (d.buffer == 0) return ReturnStdcall(ctx, 3, kStatusNoMemory);
    d.maximum = n + 1;
  } else if (d.maximum < n) {
    return ReturnStdcall(ctx, 3, kStatusBufferTooSmall);
  }
  for (uint32_t i = 0; i < n; ++i)
    guest::Write8(d.buffer + i, rtl::Narrow(guest::Read16(s.buffer + 2 * i)));
  if (n < d.maximum) guest::Write8(d.buffer + n, 0);
  d.length = n;
  WriteCounted(a[0], d);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(299, RtlMultiByteToUnicodeN) {
  const Args a(ctx);
  // The destination size is in bytes and is halved to characters: 10 bytes of room and 8 source
  // bytes convert 5 and report 10. No terminator is added.
  const uint32_t n = std::min(a[4], a[1] / 2);
  for (uint32_t i = 0; i < n; ++i) guest::Write16(a[0] + 2 * i, guest::Read8(a[3] + i));
  if (a[2]) guest::Write32(a[2], 2 * n);
  ReturnStdcall(ctx, 5, 0);
}

namespace {
void NarrowN(X86Context& ctx, Case mapping) {
  const Args a(ctx);
  // Here the source size is the one halved: 3 bytes of room and 10 source bytes convert 3
  // characters.
  const uint32_t n = std::min(a[1], a[4] / 2);
  for (uint32_t i = 0; i < n; ++i) {
    // Case is mapped before narrowing, while the full 16-bit character is still there.
    guest::Write8(a[0] + i, rtl::Narrow(MapWide(guest::Read16(a[3] + 2 * i), mapping)));
  }
  if (a[2]) guest::Write32(a[2], n);
  ReturnStdcall(ctx, 5, 0);
}
}  // namespace

KERNEL_EXPORT(310, RtlUnicodeToMultiByteN) {
  NarrowN(ctx, Case::kKeep);
}

KERNEL_EXPORT(315, RtlUpcaseUnicodeToMultiByteN) {
  NarrowN(ctx, Case::kUpper);
}

KERNEL_EXPORT(300, RtlMultiByteToUnicodeSize) {
  const Args a(ctx);
  // Counts the text alone, with no room for a terminator: 5 bytes give 10.
  guest::Write32(a[0], 2 * a[2]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(311, RtlUnicodeToMultiByteSize) {
  const Args a(ctx);
  guest::Write32(a[0], a[2] / 2);
  ReturnStdcall(ctx, 3, 0);
}

}  // namespace kernel
