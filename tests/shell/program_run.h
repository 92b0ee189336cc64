// Runs a program as a child process and collects what a user would see: its
// exit status or fatal signal, and its standard error.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shelltest {

struct Outcome {
  int status = -1;  // exit status, -1 when it died of a signal
  int signal = 0;   // the fatal signal, 0 when it exited
  std::string errors;
};

// `env` entries are set (an empty value unsets); the child is killed after
// `timeout_s`.
Outcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int timeout_s = 60);
// The same, with `meanwhile` called with the child's id while it runs (to
// watch it and signal it).
Outcome RunProgramWhile(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env,
                        const std::function<void(pid_t)>& meanwhile, int timeout_s = 60);

// Polls `done` every 20 ms for up to `timeout_s`; true once it holds.
bool WaitFor(const std::function<bool()>& done, int timeout_s = 20);

// Places the start fixture at `dir`/tarnwick (a hard link, or a copy), so
// that the program's folder is `dir`.
std::filesystem::path InstallFixture(const std::filesystem::path& dir);

std::string ReadText(const std::filesystem::path& file);

}  // namespace shelltest
