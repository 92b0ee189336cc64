#include "tests/title/script_tables.h"

#include <stdexcept>

#include "runtime/kernel/memory.h"

namespace title {

scriptbuild::Tables& ScriptTables() {
  static scriptbuild::Tables s_tables;
  return s_tables;
}

void PrepareAssembly() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
}

}  // namespace title
