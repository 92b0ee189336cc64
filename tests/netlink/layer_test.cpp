// The socket layer's own rules: where a datagram goes, what a source teaches,
// how address records convert, how a datagram lands in the guest's spans,
// and the join setting. Public and instance-0 cases run through the
// functions that open no socket.
#include <cerrno>
#include <cstring>
#include <numeric>

#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/address_records.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/join_address.h"
#include "runtime/hle/xnet/overlapped.h"
#include "runtime/hle/xnet/receive.h"
#include "runtime/hle/xnet/send_plan.h"
#include "tests/harness/guest_test.h"
#include "tests/netlink/netlink_test.h"

namespace netlinktest {
namespace {

using xnet::PeerPorts;
using xnet::PlanSend;

// Neither address lies in a range that Learn refuses, and both differ from kPublicPeer, so each
// entry of a send plan can be traced to the rule that produced it.
constexpr uint32_t kJoin = Ipv4(203, 0, 113, 77);
constexpr uint32_t kSecond = Ipv4(198, 51, 100, 7);

std::vector<Endpoint> Loopbacks(uint16_t port, int except) {
  std::vector<Endpoint> all;
  for (int n = 1; n <= 8; ++n) {
    if (n != except) all.push_back({Ipv4(127, 0, 0, static_cast<uint8_t>(n)), port});
  }
  return all;
}

// A learned port counts only for the bound port it was heard on. kSecond was heard on port 2000,
// so a broadcast to port 1000 must reach it at 1000 and not at 40000.
TEST(SendPlan, BroadcastOnALoopbackInstanceBecomesJoinPublicAndSevenUnicasts) {
  PeerPorts peers;
  // The last argument, the join address, stays 0 here: with one set, Learn refuses every source
  // but that address, and neither peer would be recorded.
  ASSERT_TRUE(peers.Learn({kPublicPeer, Port(50000)}, Port(1000), xnet::LoopbackOf(3), 0));
  ASSERT_TRUE(peers.Learn({kSecond, Port(40000)}, Port(2000), xnet::LoopbackOf(3), 0));

  const auto plan = PlanSend({xnet::kBroadcast, Port(1000)}, 3, kJoin, peers);
  std::vector<Endpoint> want = {{kJoin, Port(1000)},
                                {kPublicPeer, Port(50000)},  // learned for port 1000
                                {kSecond, Port(1000)}};      // learned for 2000 only
  for (const Endpoint& e : Loopbacks(Port(1000), 3)) want.push_back(e);
  EXPECT_EQ(plan.targets, want);
  EXPECT_EQ(plan.result_index, -1);  // the datagram's length; no broadcast is sent
}

// With join address 0 there is no join copy, and instance 0 adds no loopback unicasts. What
// remains is one copy per learned public peer, followed by the broadcast.
TEST(SendPlan, InstanceZeroSendsTheCopiesAndTheBroadcastItself) {
  PeerPorts peers;
  peers.Learn({kPublicPeer, Port(50000)}, Port(1000), Ipv4(192, 168, 1, 10), 0);
  const Endpoint broadcast{xnet::kBroadcast, Port(1000)};
  const auto plan = PlanSend(broadcast, 0, 0, peers);
  EXPECT_EQ(plan.targets, (std::vector<Endpoint>{{kPublicPeer, Port(50000)}, broadcast}));
  // The index picks the target whose send result the caller gets. The broadcast comes second,
  // after the single peer copy, hence 1.
  EXPECT_EQ(plan.result_index, 1);
}

TEST(SendPlan, UnicastGoesToTheLearnedPortOfItsBoundPortOnly) {
  PeerPorts peers;
  peers.Learn({kPublicPeer, Port(50000)}, Port(1000), xnet::LoopbackOf(3), 0);
  const struct {
    Endpoint to, want;
  } cases[] = {
      {{kPublicPeer, Port(1000)}, {kPublicPeer, Port(50000)}},
      {{kPublicPeer, Port(1001)}, {kPublicPeer, Port(1001)}},
      {{kSecond, Port(1000)}, {kSecond, Port(1000)}},
      {{xnet::LoopbackOf(5), Port(1000)}, {xnet::LoopbackOf(5), Port(1000)}},
  };
  for (const auto& c : cases) {
    const auto plan = PlanSend(c.to, 3, kJoin, peers);
    ASSERT_EQ(plan.targets.size(), 1u);
    EXPECT_EQ(plan.targets[0], c.want) << xnet::Addr(c.to);
    EXPECT_EQ(plan.result_index, 0);
  }
}

// The list is bounded at eight and ordered by last hearing, so a repeat moves its entry instead of
// adding one. Hearing 2 again turns 1..8 into 1, 3..8, 2; the ninth peer then pushes out 1, the
// one unheard for longest.
TEST(Learning, KeepsTheEightLatestPublicPeersInOrderOfLastHearing) {
  PeerPorts peers;
  const uint32_t local = Ipv4(192, 168, 1, 10);
  for (uint8_t i = 1; i <= 8; ++i) peers.Learn({Ipv4(203, 0, 113, i), Port(9)}, Port(1), local, 0);
  peers.Learn({Ipv4(203, 0, 113, 2), Port(9)}, Port(1), local, 0);  // heard again: to the end
  peers.Learn({Ipv4(203, 0, 113, 9), Port(9)}, Port(1), local, 0);  // the ninth: 1 drops out
  std::vector<uint32_t> want;
  for (uint8_t i : {3, 4, 5, 6, 7, 8, 2, 9}) want.push_back(Ipv4(203, 0, 113, i));
  EXPECT_EQ(peers.publics, want);
  // The most recently heard public peer is also kept on its own; RecordTarget takes such an
  // address as its fallback when there is no public join address.
  EXPECT_EQ(peers.remote, Ipv4(203, 0, 113, 9));
}

TEST(Learning, SourcesThatTeachNothing) {
  const uint32_t own_public = Ipv4(198, 51, 100, 1);
  const struct {
    const char* what;
    Endpoint source;
    uint16_t bound;
    uint32_t join;
  } cases[] = {
      {"own address", {own_public, Port(7)}, Port(1000), 0},
      {"10/8", {Ipv4(10, 1, 2, 3), Port(7)}, Port(1000), 0},
      {"127/8", {Ipv4(127, 0, 0, 5), Port(7)}, Port(1000), 0},
      {"172.16/12", {Ipv4(172, 31, 0, 1), Port(7)}, Port(1000), 0},
      {"192.168/16", {Ipv4(192, 168, 4, 4), Port(7)}, Port(1000), 0},
      {"169.254/16", {Ipv4(169, 254, 9, 9), Port(7)}, Port(1000), 0},
      {"unbound socket", {kPublicPeer, Port(7)}, 0, 0},
      {"stranger while a join address is set", {kSecond, Port(7)}, Port(1000), kJoin},
  };
  for (const auto& c : cases) {
    // A fresh table for each case, so that an entry wrongly learned in one cannot show up as a
    // failure in the next.
    PeerPorts peers;
    EXPECT_FALSE(peers.Learn(c.source, c.bound, own_public, c.join)) << c.what;
    EXPECT_TRUE(peers.publics.empty() && peers.nat.empty()) << c.what;
    EXPECT_EQ(peers.remote, 0u) << c.what;
  }
  PeerPorts peers;  // 172.32/16 lies outside 172.16/12: public
  EXPECT_TRUE(peers.Learn({Ipv4(172, 32, 0, 1), Port(7)}, Port(1000), own_public, 0));
  // A join address shuts out strangers but not itself: the joined peer still teaches its port.
  EXPECT_TRUE(peers.Learn({kJoin, Port(7)}, Port(1000), own_public, kJoin));
}

// An address is replaced only on instance 0, and only if it is private and not the machine's own.
// The replacement is the join address if that is public, else the last public peer heard, else
// nothing, and the address stays as it was.
TEST(AddressRecords, InstanceZeroTurnsAPrivatePeerIntoTheJoinOrTheLastPublicPeer) {
  const uint32_t local = Ipv4(192, 168, 1, 10), peer = Ipv4(192, 168, 1, 20);
  const uint32_t remote = Ipv4(198, 51, 100, 9);
  const struct {
    const char* what;
    uint32_t address;
    int instance;
    uint32_t join, remote, want;
  } cases[] = {
      {"public join", peer, 0, kJoin, remote, kJoin},
      {"no join, a public peer heard", peer, 0, 0, remote, remote},
      {"no join, nobody heard", peer, 0, 0, 0, peer},
      {"private join", peer, 0, Ipv4(10, 0, 0, 2), remote, remote},
      {"private join, nobody heard", peer, 0, Ipv4(10, 0, 0, 2), 0, peer},
      {"own address", local, 0, kJoin, remote, local},
      {"public address", kSecond, 0, kJoin, remote, kSecond},
      {"loopback instance", peer, 3, kJoin, remote, peer},
  };
  for (const auto& c : cases) {
    // The join address is passed as a callable, so it is fetched only if RecordTarget asks for it.
    EXPECT_EQ(xnet::RecordTarget(
                  c.address, local, c.instance, [&] { return c.join; }, c.remote),
              c.want)
        << c.what;
  }
}

using LayerTest = NetlinkTest;

// Instance 0 is only pretended here: the start-up, which would probe the
// outgoing interface, never runs in this test, and no socket is opened.
TEST_F(LayerTest, RecordOfAPrivatePeerConvertsToThePublicJoinAndBack) {
  xnet::g_instance = 0;
  xnet::g_local = Ipv4(192, 168, 1, 10);
  app::Get().join_ip = "203.0.113.77";
  const uint32_t record = mem_, out = mem_ + 0x100, back = mem_ + 0x200;
  // Every byte gets its own value, so the comparison at the end covers the whole record and not
  // just the address, which the next write puts over the first four bytes.
  for (uint32_t i = 0; i < xnet::kRecordSize; ++i) guest::Write8(record + i, uint8_t(0xA0 + i));
  guest::Write32(record, Ipv4(192, 168, 1, 20));

  EXPECT_EQ(CallStdcall(sub_FFFF0063, {record, 0, out}), 0u);
  EXPECT_EQ(guest::Read32(out), kJoin);
  // This call is given only the public address. The rest of the record can come only from what the
  // layer kept from the conversion before it, so the two calls must run in this order.
  EXPECT_EQ(CallStdcall(sub_FFFF005E, {kJoin, back, 0}), 0u);
  EXPECT_EQ(std::memcmp(guest::Host(back), guest::Host(record), xnet::kRecordSize), 0);

  // Without a join setting and with no public peer heard, it stays.
  app::Get().join_ip = "";
  EXPECT_EQ(CallStdcall(sub_FFFF0063, {record, 0, out}), 0u);
  EXPECT_EQ(guest::Read32(out), Ipv4(192, 168, 1, 20));
  // A record without an address is refused.
  guest::Write32(record, 0);
  // 10022 is the Winsock code for an invalid argument.
  EXPECT_EQ(CallStdcall(sub_FFFF0063, {record, 0, out}), 10022u);
}

TEST(JoinAddress, ResolvesOnlyWhenTheTrimmedSettingChanges) {
  // The count is process-wide; earlier joins in this process are not ours.
  const uint32_t before = xnet::JoinLookups();
  app::Get().join_ip = "";
  EXPECT_EQ(xnet::JoinAddress(), 0u);
  EXPECT_EQ(xnet::JoinLookups(), before);
  app::Get().join_ip = "127.0.0.7";
  EXPECT_EQ(xnet::JoinAddress(), xnet::LoopbackOf(7));
  EXPECT_EQ(xnet::JoinLookups(), before + 1);
  // Trimmed, this equals the setting already resolved, so the address is returned without another
  // lookup.
  app::Get().join_ip = " \t127.0.0.7 ";
  EXPECT_EQ(xnet::JoinAddress(), xnet::LoopbackOf(7));
  EXPECT_EQ(xnet::JoinLookups(), before + 1);
  // Blanks alone trim to an empty setting: the answer is 0 again, and nothing is looked up.
  app::Get().join_ip = "  ";
  EXPECT_EQ(xnet::JoinAddress(), 0u);
  EXPECT_EQ(xnet::JoinLookups(), before + 1);
}

// The spans hold 30 + 50 = 80 bytes of a 100-byte datagram. The receive still succeeds and reports
// 80, the last 20 bytes are dropped, and the counter rises by one for the datagram, not by the
// bytes lost.
TEST_F(LayerTest, ADatagramLargerThanItsSpansIsCutAndCounted) {
  xnet::g_cut_datagrams = 0;  // the count is the process's
  const int receiver = BoundUdp({xnet::LoopbackOf(3), 0});
  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  // From here the socket table owns the receiver, and CloseSockets closes it; the sender was never
  // added and has to be closed by hand.
  const uint32_t id = xnet::AddSocket(static_cast<uint64_t>(receiver), true);
  std::vector<uint8_t> datagram(100);
  // The values run from 1 to 100, so no byte equals the zeroed guest memory or the 0xEE guard.
  std::iota(datagram.begin(), datagram.end(), uint8_t{1});
  ASSERT_EQ(platform::SendTo(sender, datagram.data(), 100, LocalOf(receiver)), 100);
  // The receive below passes no overlapped record, so the datagram has to be there before the
  // call.
  ASSERT_TRUE(platform::WaitReadable(receiver, 5000));

  const uint32_t list = mem_, a = mem_ + 0x100, b = mem_ + 0x200, got = mem_ + 0x300;
  WriteTable(list, {30, a, 50, b});
  // Exactly where the 20 excess bytes would land if the copy ran past the second span.
  guest::Fill(b + 50, 0xEE, 20);
  EXPECT_EQ(xnet::RecvOverlapped(id, list, 2, got, 0, 0, 0, 0), 0);
  EXPECT_EQ(guest::Read32(got), 80u);
  EXPECT_EQ(std::memcmp(guest::Host(a), datagram.data(), 30), 0);
  EXPECT_EQ(std::memcmp(guest::Host(b), datagram.data() + 30, 50), 0);
  EXPECT_EQ(guest::Read8(b + 50), 0xEE);  // nothing past the span
  EXPECT_EQ(xnet::g_cut_datagrams.load(), 1u);
  platform::CloseSocket(sender);
  xnet::CloseSockets();
}

// The length word works both ways: on entry it limits how much of the address is written, on
// return it holds the full size, 16, even when only 8 bytes fitted.
TEST_F(LayerTest, SourceIsWrittenOnlyAsFarAsTheGuestsLengthAllows) {
  const int receiver = BoundUdp({xnet::LoopbackOf(3), 0});
  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  const uint32_t id = xnet::AddSocket(static_cast<uint64_t>(receiver), true);
  const uint32_t list = mem_, buffer = mem_ + 0x100, source = mem_ + 0x200, length = mem_ + 0x300;
  WriteTable(list, {16, buffer});
  for (uint32_t limit : {8u, 16u}) {
    guest::Fill(source, 0xEE, 16);
    // Has to be set again in each round, since the receive before it left 16 there.
    guest::Write32(length, limit);
    ASSERT_EQ(platform::SendTo(sender, "x", 1, LocalOf(receiver)), 1);
    ASSERT_TRUE(platform::WaitReadable(receiver, 5000));
    ASSERT_EQ(xnet::RecvOverlapped(id, list, 1, 0, 0, source, length, 0), 0);
    EXPECT_EQ(guest::Read32(length), 16u);
    // Family 2 is AF_INET; the port after it stays in network order, just as the host endpoint
    // stores it.
    EXPECT_EQ(guest::Read16(source), 2u);
    EXPECT_EQ(guest::Read16(source + 2), LocalOf(sender).port);
    EXPECT_EQ(guest::Read32(source + 4), xnet::LoopbackOf(3));
    // The first 8 bytes hold family, port and address. With limit 8 the guard beyond them
    // survives; with 16 the padding is written as zeros.
    EXPECT_EQ(guest::Read32(source + 8), limit == 8 ? 0xEEEEEEEEu : 0u) << limit;
  }
  platform::CloseSocket(sender);
  xnet::CloseSockets();
}

TEST_F(LayerTest, AResetOnADatagramSocketReadsAsWouldBlock) {
  // A port nobody listens on: the send draws a refusal.
  const int gone = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(gone, 0);
  // Read before the close, because the port number cannot be asked for afterwards.
  const Endpoint nobody = LocalOf(gone);
  platform::CloseSocket(gone);
  const int s = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(s, 0);
  // Only a connected datagram socket is told of the refusal; on Linux an unconnected one would not
  // report it by default, and the wait below would time out.
  ASSERT_EQ(platform::Connect(s, nobody), 0);
  const uint32_t id = xnet::AddSocket(static_cast<uint64_t>(s), true);
  ASSERT_EQ(platform::Send(s, "x", 1, 0), 1);
  ASSERT_TRUE(platform::WaitReadable(s, 5000));  // the refusal is pending

  std::vector<xnet::Span> spans{{mem_, 16}};
  int32_t error = 0;
  {
    // Recv is called directly here, so the test takes the lock itself. The inner scope releases it
    // before CloseSockets runs.
    std::lock_guard<std::mutex> lock(xnet::g_lock);
    EXPECT_EQ(xnet::Recv(id, s, spans, 0, 0, error), -1);
  }
  EXPECT_EQ(error, xnet::kWouldBlock);
  xnet::CloseSockets();
}

// The same host error can mean different things by socket type: ECONNREFUSED becomes 10054 on a
// datagram socket but 10061 on a stream. A negated errno is accepted too, as -EADDRNOTAVAIL giving
// 10049 shows.
TEST(GuestErrors, HostErrorsReachTheGuestAsItsCodes) {
  const struct {
    int host;
    bool datagram;
    int32_t want;
  } cases[] = {
      {EAGAIN, true, 10035},       {EINPROGRESS, false, 10035},  {ENOTSOCK, true, 10038},
      {EAFNOSUPPORT, true, 10047}, {EINVAL, true, 10022},        {ETIMEDOUT, false, 10060},
      {ECONNRESET, false, 10054},  {EADDRINUSE, true, 10048},    {EACCES, true, 10013},
      {ECONNREFUSED, true, 10054}, {ECONNREFUSED, false, 10061}, {-EADDRNOTAVAIL, true, 10049},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xnet::GuestError(c.host, c.datagram), c.want) << c.host;
  }
  // Together with the table this explains the reset test above: a refused datagram gives 10054,
  // which Mapped turns into 10035, would block. A stream's 10061 passes through unchanged.
  EXPECT_EQ(xnet::Mapped(10054), 10035);
  EXPECT_EQ(xnet::Mapped(10061), 10061);
}

}  // namespace
}  // namespace netlinktest
