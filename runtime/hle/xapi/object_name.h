// The guest records that name a path to the kernel's file exports: an
// object-attributes record (root 0, the string record, case-insensitive)
// followed by the counted string record and its characters.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/guest_memory.h"

namespace xapi {

// The longest name the library takes, as its callers' buffers are sized.
constexpr uint32_t kMaxPath = 260;
// Room for the records of a name of at most kMaxPath characters.
constexpr uint32_t kObjectNameBytes = 20 + kMaxPath + 4;

// Writes the records for `text` (at most kMaxPath characters) at `at` and
// returns the address of the object-attributes record.
inline uint32_t PutObjectName(uint32_t at, const std::string& text) {
  constexpr uint32_t kObjectCaseInsensitive = 0x40;
  const uint32_t string = at + 12, chars = at + 20;
  guest::WriteBytes(chars, text.data(), text.size());
  guest::Write16(string, static_cast<uint16_t>(text.size()));
  guest::Write16(string + 2, static_cast<uint16_t>(text.size() + 1));
  guest::Write32(string + 4, chars);
  guest::Write32(at, 0);
  guest::Write32(at + 4, string);
  guest::Write32(at + 8, kObjectCaseInsensitive);
  return at;
}

}  // namespace xapi
