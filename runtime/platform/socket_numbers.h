// The parts of the socket layer that read the same on every host, once the
// host's own socket headers (<netinet/in.h> and <sys/socket.h>, or
// <winsock2.h>) are included: the address record and the option and flag
// numbers, which both hosts name alike. Only the socket layer includes it.
#pragma once

#include <utility>

#include "runtime/platform/sockets.h"

namespace platform::socket_numbers {

inline sockaddr_in ToHost(const Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = e.port;
  a.sin_addr.s_addr = e.address;
  return a;
}

inline Endpoint FromHost(const sockaddr_in& a) {
  return Endpoint{a.sin_addr.s_addr, a.sin_port};
}

inline std::pair<int, int> HostOption(Option option) {
  switch (option) {
    case Option::kReuseAddress:
      return {SOL_SOCKET, SO_REUSEADDR};
    case Option::kBroadcast:
      return {SOL_SOCKET, SO_BROADCAST};
    case Option::kSendBuffer:
      return {SOL_SOCKET, SO_SNDBUF};
    case Option::kReceiveBuffer:
      return {SOL_SOCKET, SO_RCVBUF};
    case Option::kError:
      return {SOL_SOCKET, SO_ERROR};
    case Option::kLinger:
      return {SOL_SOCKET, SO_LINGER};
    case Option::kNoDelay:
      return {IPPROTO_TCP, TCP_NODELAY};
  }
  return {SOL_SOCKET, 0};
}

inline int HostFlags(int flags) {
  return (flags & kOutOfBand ? MSG_OOB : 0) | (flags & kPeek ? MSG_PEEK : 0) |
         (flags & kDontRoute ? MSG_DONTROUTE : 0);
}

}  // namespace platform::socket_numbers
