/*
 * Copies guest text into host strings, which stay unchanged when the guest later reuses its
 * memory.
 */
#include "runtime/kernel/guest_strings.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/guest_memory.h"

namespace kernel {

std::string ReadAnsiString(uint32_t address) {
  if (address == 0) return {};
  const uint16_t length = guest::Read16(address);
  const uint32_t buffer = guest::Read32(address + 4);
  if (buffer == 0) return {};
  // The record's length decides, so zeros inside the text are kept.
  return std::string(reinterpret_cast<const char*>(guest::Host(buffer)), length);
}

std::string ReadCString(uint32_t address, uint64_t max) {
  if (address == 0 || max == 0) return {};
  // Never read past the top of the guest window.
  const uint64_t limit = std::min<uint64_t>(max, guest::kSpaceSize - address);
  const char* p = reinterpret_cast<const char*>(guest::Host(address));
  // Text with no terminator within the limit is cut there.
  return std::string(p, strnlen(p, limit));
}

}  // namespace kernel
