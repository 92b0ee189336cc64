// The image the title writes: guest memory of the game image's range, plus
// a section of the title's own that follows it (shader programs, vertex
// declarations, anything the tables point at).
#include <cstdio>
#include <stdexcept>
#include <string>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"
#include "tests/title/layout.h"
#include "tests/title/title.h"

namespace title {

namespace {
uint32_t s_room = kTitleData;
}  // namespace

namespace {

// Tables, strings and constants of the image sit close together: writing
// over a different value written before is a mistake of the title (two
// tables that overlap), never a choice.
void Claim(uint32_t address, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t old = guest::Read8(address + static_cast<uint32_t>(i));
    if (old != 0 && old != p[i]) {
      char where[32];
      std::snprintf(where, sizeof where, "%08X", address + static_cast<uint32_t>(i));
      throw std::runtime_error(std::string("two of the title's records overlap at ") + where);
    }
  }
  guest::WriteBytes(address, bytes, size);
}

}  // namespace

void Put16(uint32_t address, uint16_t value) {
  Claim(address, &value, 2);
}

void Put32(uint32_t address, uint32_t value) {
  Claim(address, &value, 4);
}

void PutFloat(uint32_t address, float value) {
  Claim(address, &value, 4);
}

void PutDouble(uint32_t address, double value) {
  Claim(address, &value, 8);
}

// Strings of the image sit close together: one that would run over another
// is a mistake of the title.
void PutString(uint32_t address, const std::string& text) {
  for (uint32_t i = 0; i <= text.size(); ++i)
    if (guest::Read8(address + i) != 0)
      throw std::runtime_error("the string \"" + text + "\" runs over other data");
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

void PutBytes(uint32_t address, const Bytes& bytes) {
  if (!bytes.empty()) Claim(address, bytes.data(), bytes.size());
}

void MapImageRange() {
  harness::EnsureGuestSpace();
  if (!mem::ReserveImage(0x10000, kTitleData + kTitleDataSize - 0x10000))
    throw std::runtime_error("the image range could not be reserved");
}

uint32_t Room(uint32_t bytes) {
  const uint32_t at = s_room;
  s_room = (s_room + bytes + 15) & ~15u;
  if (s_room > kTitleData + kTitleDataSize) throw std::runtime_error("the title's data is full");
  return at;
}

uint32_t RoomUsed() {
  return s_room - kTitleData;
}

}  // namespace title
