// What the title's script programs share: one set of family and sub-op
// tables (a family keeps the op byte it was given first, whichever program
// used it first), and the guest memory the programs are assembled in before
// they become file bytes.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"
#include "tests/title/title.h"

namespace title {

constexpr uint32_t kAssembly = 0x20000000, kAssemblySize = 0x10000;

// Bank-0 register that holds the shared area's address.
constexpr uint32_t kSharedAreaRegister = 20;

scriptbuild::Tables& ScriptTables();

// Commits the assembly memory (once). Programs are assembled one at a
// time, each at kAssembly, and copied out before the next begins.
void PrepareAssembly();
// The program's bytes: the assembly memory up to `size` bytes past its start.
Bytes AssembledProgram(uint32_t size);

}  // namespace title
