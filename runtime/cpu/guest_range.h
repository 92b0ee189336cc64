// Refusal of guest ranges that would run past the top of the 4 GB guest
// window. Host memory ends with the window, so a guest address plus a length
// read from guest data (a header, a count, a pitch) must be checked, with the
// end computed in 64 bits, before the bytes are touched.
#pragma once

#include <cstdint>

namespace guest {

// True when [address, address + length) lies inside the guest window.
// Otherwise writes one error line for `what` (once per process and text) and
// returns false; the caller then refuses the operation.
bool CheckRange(uint32_t address, uint64_t length, const char* what);

}  // namespace guest
