// The game image's strings: file names, suffixes and formats.
#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

void WriteStrings() {
  for (const ImageString& s : kImageStrings) PutString(s.address, s.text);
}

}  // namespace title
