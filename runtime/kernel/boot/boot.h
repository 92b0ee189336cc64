// Turning the located game into a running guest, and ending the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/kernel/running_image.h"

namespace kernel {

// Set once a successor process exists: the display mode is then kept.
extern std::atomic<bool> g_relaunching;

// Loads the executable into guest memory, fills its kernel imports, mounts
// the disc and the hard-disk folders, takes over launch data and starts the
// first guest thread at the entry point. False (after an error line) when the
// guest space cannot be reserved, the executable is refused or the host
// refuses a thread the boot starts.
bool Boot(std::vector<unsigned char> xbe, const std::string& name, const std::string& game,
          const std::string& hdd);

// The first guest thread's stack and TLS sizes for an image.
uint32_t FirstThreadStackSize(const xbe::Image& image);
uint32_t FirstThreadTlsSize(const xbe::Image& image);

}  // namespace kernel
