// What the package routines share about a descriptor's copied image.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/context.h"

namespace game::resources {

// Why the copied image of `package` cannot be used safely, or empty: every
// relocation and the data words it names, and every name and link string
// with its terminator, must lie inside their blocks.
std::string PackageFault(uint32_t package);

// Bytes of the string block (what follows the tables up to the total).
uint32_t StringBlockSize(uint32_t package);

// The allocations of the package routines, on the engine's main arena.
uint32_t PackageAlloc(X86Context& ctx, uint32_t bytes);
void PackageFree(X86Context& ctx, uint32_t block);

}  // namespace game::resources
