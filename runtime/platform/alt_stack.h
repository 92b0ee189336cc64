// A signal stack of the calling thread's own, so that a crash report can run
// even when the thread's stack is exhausted.
#pragma once

namespace platform {

// Gives the calling thread an alternate signal stack (once per thread); it is
// released when the thread ends.
void EnsureAltStack();

}  // namespace platform
