// What the system-link tests share: loopback sockets of the test's own, and
// bounded waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/platform/sockets.h"
#include "tests/harness/guest_test.h"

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

// Guest-facing tests: 16 KB of zeroed guest memory at mem_, every socket
// closed afterwards.
class NetlinkTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    mem_ = Scratch();
    guest::Fill(mem_, 0, 0x4000);
  }
  void TearDown() override { xnet::CloseSockets(); }

  uint32_t LastError() { return CallStdcall(sub_FFFF0050); }

  // Writes `e` as a 16-byte guest socket address at `at`; returns `at`.
  static uint32_t PutAddress(uint32_t at, const Endpoint& e) {
    guest::Fill(at, 0, 16);
    guest::Write16(at, 2);
    guest::Write16(at + 2, e.port);
    guest::Write32(at + 4, e.address);
    return at;
  }

  // A guest UDP socket bound to 0.0.0.0 at `port` (network order; 0: any),
  // which the layer turns into this instance's own address; `at` receives
  // where it is bound.
  uint32_t BindGuestUdp(uint16_t port, Endpoint* at = nullptr) {
    const uint32_t id = CallStdcall(sub_FFFF007C, {2, 2, 17});
    const uint32_t name = PutAddress(mem_ + 0x3F00, {0, port});
    EXPECT_EQ(CallStdcall(sub_FFFF0067, {id, name, 16}), 0u);
    EXPECT_EQ(CallStdcall(sub_FFFF0071, {id, name, 0}), 0u);
    if (at) *at = {guest::Read32(name + 4), guest::Read16(name + 2)};
    return id;
  }

  // A manual-reset event and its guest handle.
  static std::pair<std::shared_ptr<kernel::Object>, uint32_t> Event() {
    auto event = std::make_shared<kernel::Object>(kernel::kEvent);
    event->manual_reset = true;
    return {event, kernel::NewHandle(event)};
  }
  static int32_t State(const kernel::Object& o) {
    std::lock_guard<std::mutex> lock(kernel::DispatchLock());
    return o.state;
  }

  // An overlapped receive of up to 256 bytes into `buffer` that finds
  // nothing yet and waits.
  struct Pending {
    std::shared_ptr<kernel::Object> event;
    uint32_t overlapped, list, buffer, done, flags;
  };
  Pending StartReceive(uint32_t id) {
    Pending p;
    uint32_t handle;
    std::tie(p.event, handle) = Event();
    p.overlapped = mem_ + 0x1000;
    p.list = mem_ + 0x1100;
    p.buffer = mem_ + 0x1200;
    p.done = mem_ + 0x1020;
    p.flags = mem_ + 0x1024;
    p.event->state = 1;  // so that the reset of a waiting receive shows
    guest::Fill(p.overlapped, 0, 20);
    guest::Write32(p.overlapped + 16, handle);
    WriteTable(p.list, {256, p.buffer});
    EXPECT_EQ(CallStdcall(sub_FFFF0052, {id, p.list, 1, p.done, p.flags, p.overlapped, 0}),
              xnet::kFailed);
    EXPECT_EQ(LastError(), 997u);
    return p;
  }

  uint32_t mem_ = 0;
};

}  // namespace netlinktest
