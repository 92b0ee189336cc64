// The Direct3D 12 renderer, on Windows only; the shell chooses it.
#pragma once

#include <memory>

#include "runtime/gpu/backend/backend.h"

namespace gpu {

// A new renderer; its Init creates the device and the swap chain.
std::unique_ptr<Backend> CreateD3D12Backend();

}  // namespace gpu
