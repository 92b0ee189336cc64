/*
 * Defines the single image pointer that the whole process shares.
 */
#include "runtime/kernel/running_image.h"

namespace kernel {
xbe::Image* g_image = nullptr;
}  // namespace kernel
