// What the system-link tests share: loopback sockets of the test's own, and
// bounded waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace netlinktest {

using platform::Endpoint;
using platform::Ipv4;

// A documentation-range public peer: never sent to.
constexpr uint32_t kPublicPeer = Ipv4(203, 0, 113, 5);

inline uint16_t Port(uint16_t host) {
  return platform::NetPort(host);
}

// A host UDP socket bound to `at` (port 0: any free one); -1 on failure.
inline int BoundUdp(Endpoint at) {
  const int s = platform::OpenSocket(true);
  if (s >= 0 && platform::Bind(s, at) != 0) {
    platform::CloseSocket(s);
    return -1;
  }
  return s;
}

inline Endpoint LocalOf(int socket) {
  Endpoint e;
  platform::LocalEndpoint(socket, e);
  return e;
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Waits up to `ms` for a datagram on `socket` and reads it; empty when none
// came.
inline std::vector<uint8_t> ReceiveWithin(int socket, int ms, Endpoint* from = nullptr) {
  std::vector<uint8_t> data(2048);
  if (!platform::WaitReadable(socket, ms)) return {};
  Endpoint source;
  const long n = platform::ReceiveFrom(socket, data.data(), data.size(), source);
  if (n < 0) return {};
  data.resize(static_cast<size_t>(n));
  if (from) *from = source;
  return data;
}

}  // namespace netlinktest
