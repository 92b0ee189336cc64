// The image the title writes: guest memory of the game image's range, plus
// a section of the title's own that follows it (shader programs, vertex
// declarations, anything the tables point at).
#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "tests/title/layout.h"
#include "tests/title/title.h"

namespace title {

namespace {
uint32_t s_room = kTitleData;
}  // namespace

void Put32(uint32_t address, uint32_t value) {
  guest::Write32(address, value);
}

void PutFloat(uint32_t address, float value) {
  guest::WriteF32(address, value);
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
  if (!bytes.empty()) guest::WriteBytes(address, bytes.data(), bytes.size());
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
