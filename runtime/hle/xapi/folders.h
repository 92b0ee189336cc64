// Opening, or making, a folder of the kernel's file system by its path, for
// the stand-ins that list or make folders.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/context.h"

namespace xapi {

// NtCreateFile of the folder at `path` with the kernel's `disposition`
// (open, create, open-if): its handle, or 0 with the kernel's status in
// `status`.
uint32_t OpenFolder(X86Context& ctx, const std::string& path, uint32_t disposition,
                    uint32_t& status);

}  // namespace xapi
