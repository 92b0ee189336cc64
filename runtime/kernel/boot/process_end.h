// Ending this process: orderly, or by handing over to a successor that runs
// another guest image.
#pragma once

#include <string>
#include <vector>

namespace kernel {

// "Exit (%d)", a flushed log, and the process ends with `status` at once.
[[noreturn]] void Shutdown(int status);

// The host program that runs the guest image named by a launch path, or null.
const char* ImageExe(std::string path);

// The name of the hand-over signal between a predecessor and process `pid`.
std::string HandoverEvent(unsigned long pid);

// The successor's arguments: this process's own, with one "--relaunched".
std::vector<std::string> SuccessorArguments(std::vector<std::string> own);

// Starts the program for another image, waits until the successor has shown
// its first frames (or ended, or 15 s passed) and ends this process; a
// successor that cannot be started ends this process with a failure status.
[[noreturn]] void Relaunch(const char* exe);

}  // namespace kernel
