/*
 * Wraps the host's IPv4 socket calls. Endpoints become sockaddr_in on the way in and are converted
 * back on the way out, options and flags are translated to the host's numbers, and the Result
 * helpers turn a failed call into its negated errno. Sockets are created and accepted
 * non-blocking, so a caller that gets -EAGAIN waits with Wait, WaitReadable or WaitWritable and
 * then tries again.
 */
#include "runtime/platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "runtime/platform/socket_numbers.h"

namespace platform {

namespace {

using socket_numbers::FromHost;
using socket_numbers::HostFlags;
using socket_numbers::HostOption;
using socket_numbers::ToHost;

// Nothing that can change errno may run between the failed host call and this; Accept and
// LocalEndpoint therefore convert the address only on success.
int Result(int r) {
  return r < 0 ? -errno : r;
}

long Result(ssize_t r) {
  return r < 0 ? -static_cast<long>(errno) : static_cast<long>(r);
}

bool WaitOne(int socket, short events, int timeout_ms) {
  pollfd p{socket, events, 0};
  // poll reports POLLERR and POLLHUP unasked, so a broken socket counts as ready and the caller's
  // next call collects the error. A timeout and a failed or interrupted poll both give false.
  return ::poll(&p, 1, timeout_ms) > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace

uint16_t NetPort(uint16_t host_port) {
  return htons(host_port);
}

uint16_t HostPort(uint16_t net_port) {
  return ntohs(net_port);
}

int OpenSocket(bool datagram) {
  // Setting both flags at creation leaves no moment in which another thread's fork and exec could
  // inherit the descriptor.
  const int s =
      ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC,
               datagram ? IPPROTO_UDP : IPPROTO_TCP);
  return Result(s);
}

void CloseSocket(int socket) {
  if (socket >= 0) ::close(socket);
}

int MakeNonBlocking(int socket) {
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept.
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0) return -errno;
  return Result(::fcntl(socket, F_SETFL, flags | O_NONBLOCK));
}

int Bind(int socket, const Endpoint& at) {
  const sockaddr_in a = ToHost(at);
  return Result(::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int Connect(int socket, const Endpoint& to) {
  const sockaddr_in a = ToHost(to);
  // A TCP connect normally returns -EINPROGRESS here: the socket turns writable when the attempt
  // ends, and Option::kError then tells how.
  return Result(::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int Listen(int socket, int backlog) {
  return Result(::listen(socket, backlog));
}

int Accept(int socket, Endpoint& peer) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  const int s =
      ::accept4(socket, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s >= 0) peer = FromHost(a);
  return Result(s);
}

int Shutdown(int socket, int how) {
  return Result(::shutdown(socket, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR));
}

int LocalEndpoint(int socket, Endpoint& out) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  const int r = ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
  if (r == 0) out = FromHost(a);
  return Result(r);
}

long SendTo(int socket, const void* data, size_t length, const Endpoint& to) {
  const sockaddr_in a = ToHost(to);
  return Result(::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a),
                         sizeof a));
}

long Send(int socket, const void* data, size_t length, int flags) {
  // With MSG_NOSIGNAL, writing to a closed stream returns -EPIPE.
  return Result(::send(socket, data, length, HostFlags(flags) | MSG_NOSIGNAL));
}

long ReceiveFrom(int socket, void* data, size_t capacity, Endpoint& from) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  const ssize_t r = ::recvfrom(socket, data, capacity, 0, reinterpret_cast<sockaddr*>(&a), &length);
  // Zero is a success too: an empty datagram still has a sender.
  if (r >= 0) from = FromHost(a);
  return Result(r);
}

long Receive(int socket, void* data, size_t capacity, int flags) {
  return Result(::recv(socket, data, capacity, HostFlags(flags)));
}

int SetOption(int socket, Option option, int value, int seconds) {
  const auto [level, name] = HostOption(option);
  if (option == Option::kLinger) {
    const linger l{value, seconds};
    return Result(::setsockopt(socket, level, name, &l, sizeof l));
  }
  return Result(::setsockopt(socket, level, name, &value, sizeof value));
}

int GetOption(int socket, Option option, int& value, int& seconds) {
  const auto [level, name] = HostOption(option);
  if (option == Option::kLinger) {
    linger l{};
    socklen_t length = sizeof l;
    const int r = ::getsockopt(socket, level, name, &l, &length);
    // l starts zeroed, so a failed call leaves both outputs 0.
    value = l.l_onoff;
    seconds = l.l_linger;
    return Result(r);
  }
  socklen_t length = sizeof value;
  seconds = 0;
  // Linux doubles a buffer size when it is set and reads back the doubled value: 65536 comes back
  // as 131072, limits permitting.
  return Result(::getsockopt(socket, level, name, &value, &length));
}

int PendingBytes(int socket) {
  int n = 0;
  const int r = ::ioctl(socket, FIONREAD, &n);
  return r < 0 ? -errno : n;
}

int Wait(std::vector<Watch>& watches, int timeout_ms) {
  std::vector<pollfd> polls(watches.size());
  for (size_t i = 0; i < watches.size(); ++i) {
    // poll skips a negative descriptor, so such a watch ends with its three results false.
    polls[i].fd = watches[i].socket;
    polls[i].events =
        static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0) |
                           (watches[i].error ? POLLPRI : 0));
  }
  const int r = ::poll(polls.data(), polls.size(), timeout_ms);
  // On failure the watches keep the results of the previous call.
  if (r < 0) return -errno;
  // Counted afresh, since poll's own count includes sockets with events that no flag of their
  // watch asked for.
  int ready = 0;
  for (size_t i = 0; i < watches.size(); ++i) {
    Watch& w = watches[i];
    const short got = polls[i].revents;
    // A socket that failed or hung up is reported to a reader and a writer
    // too, so that their next call returns the error at once.
    w.readable = w.read && (got & (POLLIN | POLLERR | POLLHUP)) != 0;
    w.writable = w.write && (got & (POLLOUT | POLLERR | POLLHUP)) != 0;
    w.failed = w.error && (got & (POLLPRI | POLLERR)) != 0;
    if (w.readable || w.writable || w.failed) ++ready;
  }
  return ready;
}

bool WaitReadable(int socket, int timeout_ms) {
  return WaitOne(socket, POLLIN, timeout_ms);
}

bool WaitWritable(int socket, int timeout_ms) {
  return WaitOne(socket, POLLOUT, timeout_ms);
}

std::vector<uint32_t> Resolve(const std::string& name) {
  std::vector<uint32_t> found;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    // Kept in network byte order, as Endpoint::address expects.
    found.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
  }
  ::freeaddrinfo(list);
  return found;
}

}  // namespace platform
