/*
 * Starts a child in two steps, and reads or ends the current process. SpawnSuspended forks a child
 * that blocks on the go pipe; Resume writes the byte that lets it exec, then waits on the error
 * pipe to learn whether that worked. SuspendedChild carries the parent's pipe ends between the two
 * calls, and Resume closes both.
 */
#include "runtime/platform/process.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <iterator>

#ifdef TARNWICK_COVERAGE
// The coverage runtime's writer of the counts (reach build only).
extern "C" void __gcov_dump(void);
#endif

namespace platform {

bool SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                    SuspendedChild& child) {
  int go[2];
  if (::pipe2(go, O_CLOEXEC) != 0) return false;
  int failed[2];
  if (::pipe2(failed, O_CLOEXEC) != 0) {
    ::close(go[0]);
    ::close(go[1]);
    return false;
  }
  // Built before the fork because allocating memory in the child is not async-signal-safe. The
  // pointers borrow the strings of argv, and execv needs the null at the end.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    // The close calls may overwrite the errno that fork left for the caller.
    const int saved = errno;
    for (int fd : {go[0], go[1], failed[0], failed[1]}) ::close(fd);
    errno = saved;
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::close(go[1]);
    ::close(failed[0]);
    char byte;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::execv(path.c_str(), args.data());
    const int error = errno;
    (void)::write(failed[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(go[0]);
  ::close(failed[1]);
  child.pid = pid;
  child.resume_fd = go[1];
  child.exec_error_fd = failed[0];
  return true;
}

bool Resume(SuspendedChild& child) {
  if (child.resume_fd < 0) return false;
  const char go = 1;
  (void)::write(child.resume_fd, &go, 1);
  ::close(child.resume_fd);
  child.resume_fd = -1;
  // The error pipe closes on a successful exec; otherwise the child sends errno.
  int error = 0;
  ssize_t n;
  while ((n = ::read(child.exec_error_fd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(child.exec_error_fd);
  child.exec_error_fd = -1;
  if (n == static_cast<ssize_t>(sizeof error)) {
    errno = error;
    return false;
  }
  return true;
}

Pid ProcessId() {
  return ::getpid();
}

std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    // Each argument ends with a NUL, so a, NUL, NUL, b, NUL gives "a", an empty argument and "b";
    // text without a final NUL still counts as the last argument.
    const size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

void ExitNow(int status) {
#ifdef TARNWICK_COVERAGE
  // _exit skips the exit handler that writes the routines' counts.
  __gcov_dump();
#endif
  ::_exit(status);
}

}  // namespace platform
