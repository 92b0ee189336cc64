// The console executable the process runs: parsed once by the boot and kept
// until the process ends; the section exports load sections from its bytes.
#pragma once

#include "runtime/kernel/xbe/image.h"

namespace kernel {
// Null until the boot has parsed the executable.
extern xbe::Image* g_image;
}  // namespace kernel
