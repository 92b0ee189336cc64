// The axis rotation's tables: the byte of each axis letter ('X' to 'z')
// picks one of the four cases, about X, about Y, about Z or nothing, and
// the case table names those four in the routine's order. The game's callers
// pass 'x', 'y', 'z' and 'Y'; both cases of each axis letter turn about it.
#include <cstdint>

#include "tests/fixtures/rotation_cases.h"
#include "tests/title/title.h"

namespace title {

void WriteRotationTables() {
  constexpr uint8_t kNothing = 3;
  fixtures::WriteRotationCases();
  Bytes letters('z' - 'X' + 1, kNothing);
  for (char upper : {'X', 'Y', 'Z'}) {
    const uint8_t axis = static_cast<uint8_t>(upper - 'X');
    letters[upper - 'X'] = axis;
    letters[upper - 'X' + ('a' - 'A')] = axis;
  }
  PutBytes(fixtures::kRotationLetterBytes + 'X', letters);
}

}  // namespace title
