/*
 * Defines both request flags lowered, so neither asks for anything at startup.
 */
#include "runtime/gpu/backend/create.h"

namespace gpu {

std::atomic<bool> g_window_resized{false};
std::atomic<bool> g_capture{false};

}  // namespace gpu
