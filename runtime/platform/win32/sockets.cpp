#include "runtime/platform/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "runtime/platform/socket_numbers.h"

namespace platform {

namespace {

// Winsock starts once for the process, on first use.
void EnsureWinsock() {
  static const bool s_started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)s_started;
}

// The error numbers of the seam are the C library's; Winsock reports its
// own. A code the C library has no number for is passed on as it is (its
// value, 10000 and up, never meets a C library number).
int ErrnoOf(int wsa) {
  switch (wsa) {
    case WSAEINTR:
      return EINTR;
    case WSAEBADF:
      return EBADF;
    case WSAEACCES:
      return EACCES;
    case WSAEFAULT:
      return EFAULT;
    case WSAEINVAL:
      return EINVAL;
    case WSAEMFILE:
      return EMFILE;
    case WSAEWOULDBLOCK:
      return EAGAIN;
    case WSAEINPROGRESS:
      return EINPROGRESS;
    case WSAEALREADY:
      return EALREADY;
    case WSAENOTSOCK:
      return ENOTSOCK;
    case WSAEDESTADDRREQ:
      return EDESTADDRREQ;
    case WSAEMSGSIZE:
      return EMSGSIZE;
    case WSAEPROTOTYPE:
      return EPROTOTYPE;
    case WSAENOPROTOOPT:
      return ENOPROTOOPT;
    case WSAEPROTONOSUPPORT:
      return EPROTONOSUPPORT;
    case WSAEOPNOTSUPP:
      return EOPNOTSUPP;
    case WSAEAFNOSUPPORT:
      return EAFNOSUPPORT;
    case WSAEADDRINUSE:
      return EADDRINUSE;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAENETDOWN:
      return ENETDOWN;
    case WSAENETUNREACH:
      return ENETUNREACH;
    case WSAENETRESET:
      return ENETRESET;
    case WSAECONNABORTED:
      return ECONNABORTED;
    case WSAECONNRESET:
      return ECONNRESET;
    case WSAENOBUFS:
      return ENOBUFS;
    case WSAEISCONN:
      return EISCONN;
    case WSAENOTCONN:
      return ENOTCONN;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAELOOP:
      return ELOOP;
    case WSAENAMETOOLONG:
      return ENAMETOOLONG;
    case WSAEHOSTUNREACH:
      return EHOSTUNREACH;
    default:
      return wsa;
  }
}

int Failed() {
  return -ErrnoOf(WSAGetLastError());
}

int Result(int r) {
  return r == SOCKET_ERROR ? Failed() : r;
}

// The seam hands sockets on as int. Winsock's handles are kernel handles,
// whose values fit in 32 bits; one that did not could not be handed on.
int Handed(SOCKET s) {
  if (s == INVALID_SOCKET) return Failed();
  if (s > static_cast<SOCKET>(INT_MAX)) {
    ::closesocket(s);
    return -EMFILE;
  }
  return static_cast<int>(s);
}

SOCKET Native(int socket) {
  return static_cast<SOCKET>(static_cast<unsigned>(socket));
}

using socket_numbers::FromHost;
using socket_numbers::HostFlags;
using socket_numbers::HostOption;
using socket_numbers::ToHost;

// Winsock transfers take an int length.
int Length(size_t length) {
  return length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

bool WaitOne(int socket, short events, int timeout_ms) {
  WSAPOLLFD p{Native(socket), events, 0};
  return WSAPoll(&p, 1, timeout_ms) > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace

uint16_t NetPort(uint16_t host_port) {
  return htons(host_port);
}

uint16_t HostPort(uint16_t net_port) {
  return ntohs(net_port);
}

int OpenSocket(bool datagram) {
  EnsureWinsock();
  const int s = Handed(::WSASocketW(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM,
                                    datagram ? IPPROTO_UDP : IPPROTO_TCP, nullptr, 0,
                                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (s < 0) return s;
  const int made = MakeNonBlocking(s);
  if (made < 0) {
    CloseSocket(s);
    return made;
  }
  return s;
}

void CloseSocket(int socket) {
  if (socket >= 0) ::closesocket(Native(socket));
}

int MakeNonBlocking(int socket) {
  u_long on = 1;
  return Result(::ioctlsocket(Native(socket), FIONBIO, &on));
}

int Bind(int socket, const Endpoint& at) {
  const sockaddr_in a = ToHost(at);
  return Result(::bind(Native(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

int Connect(int socket, const Endpoint& to) {
  const sockaddr_in a = ToHost(to);
  const int r = Result(::connect(Native(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a));
  // A non-blocking connect under way: Winsock says "would block" where
  // the seam's callers expect "in progress".
  return r == -EAGAIN ? -EINPROGRESS : r;
}

int Listen(int socket, int backlog) {
  return Result(::listen(Native(socket), backlog));
}

int Accept(int socket, Endpoint& peer) {
  sockaddr_in a{};
  int length = sizeof a;
  const int s = Handed(::accept(Native(socket), reinterpret_cast<sockaddr*>(&a), &length));
  if (s < 0) return s;
  // An accepted socket takes its listener's mode; the seam makes it
  // non-blocking whatever that was.
  const int made = MakeNonBlocking(s);
  if (made < 0) {
    CloseSocket(s);
    return made;
  }
  peer = FromHost(a);
  return s;
}

int Shutdown(int socket, int how) {
  return Result(::shutdown(Native(socket), how == 0 ? SD_RECEIVE : how == 1 ? SD_SEND : SD_BOTH));
}

int LocalEndpoint(int socket, Endpoint& out) {
  sockaddr_in a{};
  int length = sizeof a;
  const int r = Result(::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&a), &length));
  if (r == 0) out = FromHost(a);
  return r;
}

long SendTo(int socket, const void* data, size_t length, const Endpoint& to) {
  const sockaddr_in a = ToHost(to);
  return Result(::sendto(Native(socket), static_cast<const char*>(data), Length(length), 0,
                         reinterpret_cast<const sockaddr*>(&a), sizeof a));
}

long Send(int socket, const void* data, size_t length, int flags) {
  return Result(
      ::send(Native(socket), static_cast<const char*>(data), Length(length), HostFlags(flags)));
}

long ReceiveFrom(int socket, void* data, size_t capacity, Endpoint& from) {
  sockaddr_in a{};
  int length = sizeof a;
  const int r = Result(::recvfrom(Native(socket), static_cast<char*>(data), Length(capacity), 0,
                                  reinterpret_cast<sockaddr*>(&a), &length));
  if (r >= 0) from = FromHost(a);
  // A datagram larger than the buffer: its first part is received, as the
  // C library's sockets do, instead of an error.
  if (r == -EMSGSIZE) return Length(capacity);
  return r;
}

long Receive(int socket, void* data, size_t capacity, int flags) {
  return Result(
      ::recv(Native(socket), static_cast<char*>(data), Length(capacity), HostFlags(flags)));
}

int SetOption(int socket, Option option, int value, int seconds) {
  const auto [level, name] = HostOption(option);
  if (option == Option::kLinger) {
    const linger l{static_cast<u_short>(value), static_cast<u_short>(seconds)};
    return Result(
        ::setsockopt(Native(socket), level, name, reinterpret_cast<const char*>(&l), sizeof l));
  }
  return Result(::setsockopt(Native(socket), level, name, reinterpret_cast<const char*>(&value),
                             sizeof value));
}

int GetOption(int socket, Option option, int& value, int& seconds) {
  const auto [level, name] = HostOption(option);
  if (option == Option::kLinger) {
    linger l{};
    int length = sizeof l;
    const int r =
        Result(::getsockopt(Native(socket), level, name, reinterpret_cast<char*>(&l), &length));
    value = l.l_onoff;
    seconds = l.l_linger;
    return r;
  }
  int length = sizeof value;
  seconds = 0;
  const int r =
      Result(::getsockopt(Native(socket), level, name, reinterpret_cast<char*>(&value), &length));
  // The error option reads back a Winsock code: the seam's callers read a
  // C library number there.
  if (r == 0 && option == Option::kError && value != 0) value = ErrnoOf(value);
  return r;
}

int PendingBytes(int socket) {
  u_long n = 0;
  const int r = Result(::ioctlsocket(Native(socket), FIONREAD, &n));
  return r < 0 ? r : static_cast<int>(n > static_cast<u_long>(INT_MAX) ? INT_MAX : n);
}

int Wait(std::vector<Watch>& watches, int timeout_ms) {
  // Winsock's poll refuses an empty set; with nothing to watch it is a sleep.
  if (watches.empty()) {
    if (timeout_ms > 0) Sleep(static_cast<DWORD>(timeout_ms));
    return 0;
  }
  std::vector<WSAPOLLFD> polls(watches.size());
  for (size_t i = 0; i < watches.size(); ++i) {
    polls[i].fd = Native(watches[i].socket);
    // Winsock refuses POLLPRI; out-of-band data comes with POLLRDBAND.
    polls[i].events = static_cast<short>((watches[i].read ? POLLRDNORM : 0) |
                                         (watches[i].write ? POLLWRNORM : 0) |
                                         (watches[i].error ? POLLRDBAND : 0));
  }
  const int r = WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), timeout_ms);
  if (r == SOCKET_ERROR) return Failed();
  int ready = 0;
  for (size_t i = 0; i < watches.size(); ++i) {
    Watch& w = watches[i];
    const short got = polls[i].revents;
    w.readable = w.read && (got & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
    w.writable = w.write && (got & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
    w.failed = w.error && (got & (POLLRDBAND | POLLERR)) != 0;
    if (w.readable || w.writable || w.failed) ++ready;
  }
  return ready;
}

bool WaitReadable(int socket, int timeout_ms) {
  return WaitOne(socket, POLLRDNORM, timeout_ms);
}

bool WaitWritable(int socket, int timeout_ms) {
  return WaitOne(socket, POLLWRNORM, timeout_ms);
}

std::vector<uint32_t> Resolve(const std::string& name) {
  EnsureWinsock();
  std::vector<uint32_t> found;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    found.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
  }
  ::freeaddrinfo(list);
  return found;
}

}  // namespace platform
