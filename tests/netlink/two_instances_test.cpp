// Two copies on one machine: this binary, run as instance 3, starts a copy of
// itself as instance 5. Instance 3's broadcast reaches 5 once and every other
// loopback instance by unicast; 5's answer completes 3's overlapped receive
// through the pump thread.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/app/shell.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/guest_test.h"
#include "tests/netlink/netlink_test.h"

namespace netlinktest {
namespace {

constexpr uint16_t kPort = 29718;  // every test binding fixed ports holds one lock
using xnet::kFailed;
constexpr char kReadyFd[] = "TARNWICK_NETLINK_READY_FD";
constexpr char kHello[] = "who is there";
constexpr char kAnswer[] = "instance five";

using TwoInstances = NetlinkTest;

// The peer's half; does nothing unless started as instance 5 by the test
// below.
TEST_F(TwoInstances, Peer) {
  if (app::Instance() != 5) return;
  const uint32_t id = BindGuestUdp(Port(kPort));
  const uint32_t flag = mem_ + 0x10, buffer = mem_ + 0x100, from = mem_ + 0x200,
                 length = mem_ + 0x210;
  guest::Write32(flag, 1);
  ASSERT_EQ(CallStdcall(sub_FFFF0073, {id, 0x8004667E, flag}), 0u);
  if (const char* fd = std::getenv(kReadyFd)) {
    const int ready = std::atoi(fd);
    ASSERT_EQ(::write(ready, "r", 1), 1);
    ::close(ready);
  }
  const int host = xnet::HostSocket(xnet::Find(id));
  int copies = 0;
  Endpoint source{};
  // The broadcast, and for a while longer any duplicate of it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto quiet_until = end;
  while (std::chrono::steady_clock::now() < std::min(end, quiet_until)) {
    platform::WaitReadable(host, 20);
    guest::Write32(length, 16);
    const uint32_t n = CallStdcall(sub_FFFF0076, {id, buffer, 256, 0, from, length});
    if (n == kFailed) continue;
    ++copies;
    EXPECT_EQ(n, sizeof kHello);
    EXPECT_EQ(std::memcmp(guest::Host(buffer), kHello, sizeof kHello), 0);
    source = {guest::Read32(from + 4), guest::Read16(from + 2)};
    quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  }
  ASSERT_EQ(copies, 1);
  EXPECT_EQ(source, (Endpoint{xnet::LoopbackOf(3), Port(kPort)}));
  WriteString(buffer, kAnswer);
  EXPECT_EQ(
      CallStdcall(sub_FFFF0079, {id, buffer, sizeof kAnswer, 0, PutAddress(from, source), 16}),
      sizeof kAnswer);
}

TEST_F(TwoInstances, BroadcastReachesEveryInstanceOnceAndTheAnswerCompletesThroughThePump) {
  ASSERT_EQ(app::Instance(), 3);
  const uint32_t id = BindGuestUdp(Port(kPort));
  std::vector<int> others;  // plain sockets standing for instances 1, 2, 4, 6, 7 and 8
  for (int n : {1, 2, 4, 6, 7, 8}) {
    others.push_back(BoundUdp({xnet::LoopbackOf(n), Port(kPort)}));
    ASSERT_GE(others.back(), 0) << "127.0.0." << n << ":" << kPort << " is taken";
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  const std::string ready_var = std::string(kReadyFd) + "=" + std::to_string(ready[1]);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(ready_var.c_str()));
  env.push_back(nullptr);
  char name[] = "netlink_two_instances_test", filter[] = "--gtest_filter=TwoInstances.Peer",
       instance[] = "--instance", five[] = "5";
  char* argv[] = {name, filter, instance, five, nullptr};
  const pid_t peer = ::fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    ::close(ready[0]);
    ::execve("/proc/self/exe", argv, env.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  bool peer_ready = false;
  if (platform::WaitReadable(ready[0], 15000)) {
    char c = 0;
    peer_ready = ::read(ready[0], &c, 1) == 1;
  }
  ::close(ready[0]);

  // The receive waits for the answer.
  const auto [event, ov, list, buffer, done, flags] = StartReceive(id);

  if (peer_ready) {
    const uint32_t hello = mem_ + 0x500, to = mem_ + 0x600;
    WriteString(hello, kHello);
    EXPECT_EQ(CallStdcall(sub_FFFF0079, {id, hello, sizeof kHello, 0,
                                         PutAddress(to, {xnet::kBroadcast, Port(kPort)}), 16}),
              sizeof kHello);
  }
  EXPECT_TRUE(peer_ready) << "the peer did not start";

  for (size_t i = 0; i < others.size(); ++i) {
    Endpoint from;
    const auto got = ReceiveWithin(others[i], 5000, &from);
    EXPECT_EQ(got.size(), sizeof kHello) << "socket " << i;
    EXPECT_EQ(from, (Endpoint{xnet::LoopbackOf(3), Port(kPort)}));
    EXPECT_TRUE(ReceiveWithin(others[i], 0).empty()) << "a second copy on socket " << i;
    platform::CloseSocket(others[i]);
  }

  // The pump completes the receive once the answer arrives.
  const auto start = std::chrono::steady_clock::now();
  bool signalled = false;
  while (!signalled && MsSince(start) < 10000) {
    {
      std::lock_guard<std::mutex> lock(kernel::DispatchLock());
      signalled = event->state == 1;
    }
    if (!signalled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(signalled);
  EXPECT_EQ(guest::Read32(ov), 0u);
  EXPECT_EQ(guest::Read32(ov + 4), sizeof kAnswer);
  EXPECT_EQ(std::memcmp(guest::Host(buffer), kAnswer, sizeof kAnswer), 0);

  int status = -1;
  for (int i = 0; i < 1500 && ::waitpid(peer, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status == -1) {
    ::kill(peer, SIGKILL);
    ::waitpid(peer, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer failed: " << status;
}

}  // namespace
}  // namespace netlinktest
