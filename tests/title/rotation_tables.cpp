// The axis rotation's tables: the byte of each axis letter ('X' to 'z')
// picks one of the four cases, about X, about Y, about Z or nothing, and
// the case table names those four in the routine's order. The game's callers
// pass 'x', 'y', 'z' and 'Y'; both cases of each axis letter turn about it.
#include <cstdint>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteRotationTables() {
  constexpr uint32_t kRoutine = 0x32B60, kLetterBytes = 0x32BF8, kCases = 0x32C40;
  constexpr uint8_t kAboutX = 0, kAboutY = 1, kAboutZ = 2, kNothing = 3;
  WriteRankedTable(kCases, kRoutine, {kAboutX, kAboutY, kAboutZ, kNothing});
  Bytes letters('z' - 'X' + 1, kNothing);
  for (char upper : {'X', 'Y', 'Z'}) {
    const uint8_t axis = static_cast<uint8_t>(upper - 'X');
    letters[upper - 'X'] = axis;
    letters[upper - 'X' + ('a' - 'A')] = axis;
  }
  PutBytes(kLetterBytes + 'X', letters);
}

}  // namespace title
