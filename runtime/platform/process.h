// Starting a successor process and ending this one.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace platform {

// A child process held before exec until Resume, so that whatever it will
// look for (the hand-over signal) exists before it starts.
struct SuspendedChild {
  pid_t pid = -1;
  int resume_fd = -1;
  int exec_error_fd = -1;  // closed by a successful exec; carries errno otherwise
};

// Forks and prepares to exec `path` with `argv` (argv[0] included). Returns
// false (errno set) when no process could be made.
bool SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                    SuspendedChild& child);
// Lets the child exec; false (errno set) when the program could not be run.
bool Resume(SuspendedChild& child);

// This process's id.
pid_t ProcessId();

// This process's own arguments, argv[0] included.
std::vector<std::string> OwnArguments();

// Ends the process at once: no static destructors, no exit handlers.
[[noreturn]] void ExitNow(int status);

}  // namespace platform
