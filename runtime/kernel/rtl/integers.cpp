// Integer parsing, integer printing and status-code mapping exports of the
// run-time library.
#include <string>
#include <vector>

#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/rtl/text_rules.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

bool ParseBaseAccepted(uint32_t base) {
  return base == 0 || base == 2 || base == 8 || base == 10 || base == 16;
}

// Returns 99 for a code that is no digit. That is above every accepted base, so the one comparison
// in ParseInto ends the number both at foreign characters and at digits too large for the base.
// Codes from 256 up skip the case mapping, since the cast to a byte could turn them into letters.
int DigitValue(uint32_t code) {
  const uint32_t c = code < 256 ? rtl::LowerByte(static_cast<uint8_t>(code)) : code;
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return 99;
}

// Parses the character codes as the console does and writes the value to
// guest `out`; a base it does not accept writes nothing.
uint32_t ParseInto(const std::vector<uint32_t>& text, uint32_t base, uint32_t out) {
  size_t i = 0;
  while (i < text.size() && text[i] <= 32) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (!ParseBaseAccepted(base)) return kStatusInvalidParameter;
  if (base == 0) {
    base = 10;
    // Only base 0 looks for a prefix: "0x1F" continues in base 16 at "1F", while "012" has no
    // prefix letter and stays decimal 12. With an explicit base 16, "0x1F" stops at the "x" and
    // yields 0.
    if (text.size() - i >= 2 && text[i] == '0') {
      const uint32_t second =
          text[i + 1] < 256 ? rtl::LowerByte(static_cast<uint8_t>(text[i + 1])) : 0;
      const uint32_t prefixed = second == 'x' ? 16 : second == 'o' ? 8 : second == 'b' ? 2 : 0;
      if (prefixed) {
        base = prefixed;
        i += 2;
      }
    }
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= static_cast<int>(base)) break;
    // Overflow wraps modulo 2^32 and is not reported: "4294967297" gives 1.
    value = value * base + static_cast<uint32_t>(digit);
  }
  // Text without a single digit still succeeds and stores 0. "-1" stores 0xFFFFFFFF.
  guest::Write32(out, negative ? 0 - value : value);
  return kStatusSuccess;
}

// The digits of `value` in `base` (0 meaning 10); false for bases 1 and
// above 16.
bool Print(uint32_t value, uint32_t base, std::string& digits) {
  if (base == 0) base = 10;
  if (base < 2 || base > 16) return false;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  digits.clear();
  // Digits come out lowest first, so each goes to the front: 26 in base 16 yields "A", then "1A".
  // Testing after the first pass makes 0 print as "0".
  do {
    digits.insert(digits.begin(), kDigits[value % base]);
    value /= base;
  } while (value != 0);
  return true;
}

}  // namespace

KERNEL_EXPORT(267, RtlCharToInteger) {
  const Args a(ctx);
  std::vector<uint32_t> text;
  // The cast keeps bytes above 127 from sign-extending into huge codes.
  for (const char c : ReadCString(a[0], guest::kSpaceSize)) text.push_back(static_cast<uint8_t>(c));
  ReturnStdcall(ctx, 3, ParseInto(text, a[1], a[2]));
}

KERNEL_EXPORT(309, RtlUnicodeStringToInteger) {
  const Args a(ctx);
  const rtl::CountedString s = rtl::ReadCounted(a[0]);
  std::vector<uint32_t> text;
  // The length is in bytes, so an odd last byte is ignored.
  for (uint32_t i = 0; i < s.length / 2; ++i) {
    const uint16_t c = guest::Read16(s.buffer + 2 * i);
    // Codes above 254 all become 255, which is neither blank nor digit and therefore ends the
    // number.
    text.push_back(c > 254 ? 255 : c);
  }
  ReturnStdcall(ctx, 3, ParseInto(text, a[1], a[2]));
}

KERNEL_EXPORT(292, RtlIntegerToChar) {
  const Args a(ctx);
  std::string digits;
  if (!Print(a[0], a[1], digits)) return ReturnStdcall(ctx, 4, kStatusInvalidParameter);
  // The console takes the output length as a signed count.
  const int64_t room = a.i32(2);
  const int64_t count = static_cast<int64_t>(digits.size());
  // The terminator is not counted: "255" fits a room of 3 without one, gains one from room 4 on,
  // and fails at room 2 with nothing written. A negative room fails too, as there is at least one
  // digit.
  if (count > room) return ReturnStdcall(ctx, 4, kStatusBufferOverflow);
  guest::WriteBytes(a[3], digits.data(), digits.size());
  if (count < room) guest::Write8(a[3] + static_cast<uint32_t>(count), 0);
  ReturnStdcall(ctx, 4, 0);
}

KERNEL_EXPORT(293, RtlIntegerToUnicodeString) {
  const Args a(ctx);
  std::string digits;
  if (!Print(a[0], a[1], digits)) return ReturnStdcall(ctx, 3, kStatusInvalidParameter);
  const rtl::CountedString d = rtl::ReadCounted(a[2]);
  const uint32_t bytes = 2 * static_cast<uint32_t>(digits.size());
  // Sizes are in bytes: "255" needs 6. A maximum of 6 or 7 stores it unterminated, 8 adds the
  // terminator, and less leaves the record and buffer untouched.
  if (bytes > d.maximum) return ReturnStdcall(ctx, 3, kStatusBufferTooSmall);
  for (size_t i = 0; i < digits.size(); ++i) {
    guest::Write16(d.buffer + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(digits[i]));
  }
  rtl::WriteLength(a[2], bytes);
  if (d.maximum >= bytes + 2) guest::Write16(d.buffer + bytes, 0);
  ReturnStdcall(ctx, 3, 0);
}

namespace {
uint32_t DosErrorFromStatus(uint32_t status) {
  struct Pair {
    uint32_t status, error;
  };
  static constexpr Pair kMap[] = {
      {0x00000000, 0},   {0x00000102, 1460}, {0x00000103, 997}, {0x80000006, 18},
      {0xC0000002, 120}, {0xC0000008, 6},    {0xC000000D, 87},  {0xC000000F, 2},
      {0xC0000011, 38},  {0xC0000017, 8},    {0xC0000022, 5},   {0xC0000023, 122},
      {0xC0000033, 123}, {0xC0000034, 2},    {0xC0000035, 183}, {0xC000003A, 3},
      {0xC000007F, 112}, {0xC000009D, 1167}, {0xC00000BA, 5},   {0xC00000BB, 50},
      {0xC0000103, 267}, {0xC0000121, 5},
  };
  // The table goes first because some listed codes, such as 0x102 (1460), lie below 0x40000000 and
  // would otherwise map to 0. Unlisted codes give 0 below that limit and 317 from it upward.
  for (const Pair& p : kMap) {
    if (p.status == status) return p.error;
  }
  return status < 0x40000000 ? 0 : 317;
}
}  // namespace

KERNEL_EXPORT(301, RtlNtStatusToDosError) {
  ReturnStdcall(ctx, 1, DosErrorFromStatus(Args(ctx)[0]));
}

}  // namespace kernel
