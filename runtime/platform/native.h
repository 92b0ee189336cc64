// The operating system's own process ids and open-object handles, as the seam
// hands them to the rest of the runtime: a process id and a file descriptor on
// Linux, a process id and a handle's value on Windows.
#pragma once

#include <cstdint>

#ifdef _WIN32
namespace platform {
using Pid = unsigned long;
using Descriptor = intptr_t;
}  // namespace platform
#else
#include <sys/types.h>
namespace platform {
using Pid = pid_t;
using Descriptor = int;
}  // namespace platform
#endif

namespace platform {
// No process, no open object.
constexpr Descriptor kNoDescriptor = -1;
}  // namespace platform
