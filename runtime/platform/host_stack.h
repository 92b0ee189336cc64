// The calling thread's host call stack, as return addresses.
#pragma once

namespace platform {

// Fills `frames` with up to `most` return addresses, innermost first;
// returns how many. Call once outside a crash first (CaptureHostStack(warm,
// 1)): the first call may load the unwinder.
int CaptureHostStack(void** frames, int most);

}  // namespace platform
