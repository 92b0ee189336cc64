/*
 * Lets one process wait for another over an abstract Unix stream socket. Create binds and listens
 * on the name, so it has to run before the other side calls OpenHandover, which does not retry. A
 * connection alone is not enough for Wait: one byte from SignalHandover is the signal, and a close
 * without it ends the wait as a failure.
 */
#include "runtime/platform/handover.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

// An abstract socket address: a leading NUL, then the name, no file.
socklen_t Address(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Longer names are cut to the 107 bytes left after the NUL, alike on both sides, so they still
  // meet; names that share those bytes collide.
  const size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  // Every byte counted here is part of an abstract name, so the length stops at the last one used:
  // "abc" gives 2 + 1 + 3 = 6.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool Ended(pid_t pid) {
  int status;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  // Reaps the child when it has ended; ECHILD, when there is no such child left to wait for, also
  // counts as ended.
  return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

std::unique_ptr<HandoverWaiter> HandoverWaiter::Create(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un addr;
  const socklen_t len = Address(name, addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<HandoverWaiter>(new HandoverWaiter(fd));
}

HandoverWaiter::~HandoverWaiter() {
  ::close(listen_fd_);
}

bool HandoverWaiter::Wait(Pid successor, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int peer = -1;
  bool signalled = false;
  // The successor connects when it starts and writes once it has shown its
  // frames; its end closes the connection. Poll in short slices so that an
  // end before connecting is noticed too.
  while (!signalled) {
    // Rounded up so that a last fraction of a millisecond still polls for 1 ms instead of ending
    // the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (Ended(successor)) break;
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {peer, POLLIN, 0}};
    const int n = ::poll(fds, peer >= 0 ? 2 : 1, static_cast<int>(std::min<long>(left, 20)));
    if (n <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int accepted = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted >= 0) {
        if (peer >= 0) ::close(peer);
        peer = accepted;
      }
    }
    if (peer >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char byte;
      signalled = ::read(peer, &byte, 1) == 1;
      if (!signalled) break;  // the successor went away without signalling
    }
  }
  if (peer >= 0) ::close(peer);
  return signalled;
}

Descriptor OpenHandover(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr;
  const socklen_t len = Address(name, addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SignalHandover(Descriptor handle) {
  if (handle < 0) return;
  const char done = 1;
  (void)::write(handle, &done, 1);
  ::close(handle);
}

}  // namespace platform
