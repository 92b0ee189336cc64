#include "tests/title/menus.h"

namespace title {

void WriteMenuTables() {
  WriteOptionsTables();
  WritePauseTables();
  WriteRecordsTables();
  WriteControllerTables();
}

void AddMenuContent(DiscFiles& files) {
  files["pads.seq"] = ControllerScript();
}

}  // namespace title
