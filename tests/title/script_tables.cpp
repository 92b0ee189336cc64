#include "tests/title/script_tables.h"

#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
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

Bytes AssembledProgram(uint32_t size) {
  if (size > kAssemblySize)
    throw std::runtime_error("a script program outgrew its assembly memory");
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

}  // namespace title
