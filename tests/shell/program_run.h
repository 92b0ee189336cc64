// Runs a program as a child process and collects what a user would see: its
// exit status or fatal signal, and its standard error.
#pragma once

#include <filesystem>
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

// Places the start fixture at `dir`/tarnwick (a hard link, or a copy), so
// that the program's folder is `dir`.
std::filesystem::path InstallFixture(const std::filesystem::path& dir);

std::string ReadText(const std::filesystem::path& file);

}  // namespace shelltest
