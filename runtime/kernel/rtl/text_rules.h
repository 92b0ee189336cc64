// The counted-string records and character rules the kernel's run-time
// library exports share.
//
// ANSI_STRING and UNICODE_STRING (8 bytes): +0 u16 length in bytes, +2 u16
// maximum length in bytes, +4 u32 buffer address. Lengths never count a
// terminator; a length that does not fit 16 bits keeps its low 16 bits.
#pragma once

#include <cctype>
#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace kernel::rtl {

struct CountedString {
  uint32_t length = 0;
  uint32_t maximum = 0;
  uint32_t buffer = 0;
};

inline CountedString ReadCounted(uint32_t address) {
  return {guest::Read16(address), guest::Read16(address + 2), guest::Read32(address + 4)};
}

inline void WriteCounted(uint32_t address, const CountedString& s) {
  guest::Write16(address, static_cast<uint16_t>(s.length));
  guest::Write16(address + 2, static_cast<uint16_t>(s.maximum));
  guest::Write32(address + 4, s.buffer);
}

inline void WriteLength(uint32_t address, uint32_t length) {
  guest::Write16(address, static_cast<uint16_t>(length));
}

// Case mapping is ASCII only, as the console's C locale does it.
inline uint8_t UpperByte(uint8_t c) {
  return static_cast<uint8_t>(std::toupper(c));
}
inline uint8_t LowerByte(uint8_t c) {
  return static_cast<uint8_t>(std::tolower(c));
}
inline uint16_t UpperWide(uint16_t c) {
  return c < 128 ? UpperByte(static_cast<uint8_t>(c)) : c;
}
inline uint16_t LowerWide(uint16_t c) {
  return c < 128 ? LowerByte(static_cast<uint8_t>(c)) : c;
}

// A 16-bit character outside the byte range narrows to "?".
inline uint8_t Narrow(uint16_t c) {
  return c < 256 ? static_cast<uint8_t>(c) : '?';
}

// Bytes before the 0 character of the 16-bit text at `address`, never past
// the top of the guest window.
inline uint32_t WideTextBytes(uint32_t address) {
  uint64_t at = address;
  while (at + 2 <= guest::kSpaceSize && guest::Read16(static_cast<uint32_t>(at)) != 0) at += 2;
  return static_cast<uint32_t>(at - address);
}

}  // namespace kernel::rtl
