#include "tests/title/menus.h"

namespace title {

void WriteMenuTables() {
  WriteOptionsTables();
}

}  // namespace title
