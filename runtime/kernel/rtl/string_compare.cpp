// Comparison and character-case exports of the run-time library.
#include "runtime/kernel/rtl/string_compare.h"

#include <algorithm>
#include <string>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/rtl/text_rules.h"

namespace kernel {

using rtl::LowerByte;
using rtl::LowerWide;
using rtl::UpperByte;
using rtl::UpperWide;

int32_t CompareStrings(uint32_t first, uint32_t second, bool case_insensitive) {
  const std::string a = ReadAnsiString(first);
  const std::string b = ReadAnsiString(second);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 127 order after ASCII whatever the host's char
    // signedness.
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    // Folding comes before the difference, so it shapes the order as well as equality: "a" against
    // "B" gives 65 - 66 = -1 here, but 97 - 66 = 31 when case counts.
    if (case_insensitive) x = UpperByte(x), y = UpperByte(y);
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  // Lengths matter only once the shared prefix is equal: "ab" against "abc" gives -1, and two
  // empty strings give 0.
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

int32_t CompareWide(uint32_t first, uint32_t second, bool case_insensitive) {
  const rtl::CountedString a = rtl::ReadCounted(first);
  const rtl::CountedString b = rtl::ReadCounted(second);
  // A record with a null buffer counts as empty whatever its length says, so address 0 is not
  // read. Halving turns bytes into characters and ignores an odd last byte.
  const uint32_t count_a = a.buffer ? a.length / 2 : 0;
  const uint32_t count_b = b.buffer ? b.length / 2 : 0;
  const uint32_t n = std::min(count_a, count_b);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t x = guest::Read16(a.buffer + 2 * i);
    uint16_t y = guest::Read16(b.buffer + 2 * i);
    if (case_insensitive) x = UpperWide(x), y = UpperWide(y);
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return static_cast<int32_t>(count_a) - static_cast<int32_t>(count_b);
}

KERNEL_EXPORT(270, RtlCompareString) {
  const Args a(ctx);
  // The signed difference travels to the guest as its 32-bit pattern. The case flag is a byte, so
  // the upper bits of its slot are ignored.
  ReturnStdcall(ctx, 3, static_cast<uint32_t>(CompareStrings(a[0], a[1], a.u8(2) != 0)));
}

KERNEL_EXPORT(279, RtlEqualString) {
  const Args a(ctx);
  // Shares the ordering code, so equality and comparison cannot disagree; the guest gets 1 or 0.
  ReturnStdcall(ctx, 3, CompareStrings(a[0], a[1], a.u8(2) != 0) == 0);
}

KERNEL_EXPORT(271, RtlCompareUnicodeString) {
  const Args a(ctx);
  ReturnStdcall(ctx, 3, static_cast<uint32_t>(CompareWide(a[0], a[1], a.u8(2) != 0)));
}

KERNEL_EXPORT(280, RtlEqualUnicodeString) {
  const Args a(ctx);
  ReturnStdcall(ctx, 3, CompareWide(a[0], a[1], a.u8(2) != 0) == 0);
}

KERNEL_EXPORT(296, RtlLowerChar) {
  ReturnStdcall(ctx, 1, LowerByte(Args(ctx).u8(0)));
}

KERNEL_EXPORT(316, RtlUpperChar) {
  ReturnStdcall(ctx, 1, UpperByte(Args(ctx).u8(0)));
}

KERNEL_EXPORT(275, RtlDowncaseUnicodeChar) {
  // The upper half of the slot is dropped, and characters from 128 up come back unchanged.
  ReturnStdcall(ctx, 1, LowerWide(static_cast<uint16_t>(Args(ctx)[0])));
}

KERNEL_EXPORT(313, RtlUpcaseUnicodeChar) {
  ReturnStdcall(ctx, 1, UpperWide(static_cast<uint16_t>(Args(ctx)[0])));
}

}  // namespace kernel
