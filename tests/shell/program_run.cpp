/*
 * Starts a program in a forked child whose standard error goes to a temporary file, then turns its
 * end into an Outcome. RunProgram is RunProgramWhile with a callback that does nothing. The
 * callback runs in the parent before the wait for the child's end begins, and the error text is
 * read only after the child has been reaped.
 */
#include "tests/shell/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace shelltest {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path InstallFixture(const fs::path& dir) {
  const fs::path program = dir / "tarnwick";
  fs::create_directories(dir);
  // With an error code a failed link, such as one across file systems, does not throw and falls
  // through to the copy.
  std::error_code ec;
  fs::create_hard_link(TARNWICK_START_FIXTURE, program, ec);
  if (ec) fs::copy_file(TARNWICK_START_FIXTURE, program);
  return program;
}

Outcome RunProgram(const fs::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int timeout_s) {
  return RunProgramWhile(
      program, args, env, [](pid_t) {}, timeout_s);
}

bool WaitFor(const std::function<bool()>& done, int timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  // The condition is tested before the clock, so it is tried at least once even with a timeout of
  // zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Outcome RunProgramWhile(const fs::path& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env,
                        const std::function<void(pid_t)>& meanwhile, int timeout_s) {
  // A writable array, because mkstemp replaces the X's with the name that is read and unlinked
  // below.
  char pattern[] = "/tmp/tarnwick-stderr-XXXXXX";
  const int err = ::mkstemp(pattern);
  Outcome outcome;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err, 2);
    const rlimit no_core{0, 0};  // crashes are expected here; keep no core files
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null; if it fails, the child exits with 127.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  meanwhile(pid);
  // The time limit starts when `meanwhile` returns, so time spent in there does not count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // A child killed here is still reaped, and is reported as signal SIGKILL with status -1.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  // Read by name, which starts at the beginning; `err` shares its offset with the child's writes.
  outcome.errors = ReadText(pattern);
  ::close(err);
  ::unlink(pattern);
  return outcome;
}

}  // namespace shelltest
