// Starting a successor process and ending this one.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/native.h"

namespace platform {

// A child process held before exec until Resume, so that whatever it will
// look for (the hand-over signal) exists before it starts.
struct SuspendedChild {
  Pid pid = static_cast<Pid>(-1);
  Descriptor resume_fd = kNoDescriptor;
  Descriptor exec_error_fd = kNoDescriptor;  // closed by a successful exec; carries errno otherwise
};

// Forks and prepares to exec `path` with `argv` (argv[0] included). Returns
// false (errno set) when no process could be made.
bool SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                    SuspendedChild& child);
// Lets the child exec; false (errno set) when the program could not be run.
bool Resume(SuspendedChild& child);

// This process's id.
Pid ProcessId();

// This process's own arguments, argv[0] included.
std::vector<std::string> OwnArguments();

// Ends the process at once: no static destructors, no exit handlers.
[[noreturn]] void ExitNow(int status);

}  // namespace platform
