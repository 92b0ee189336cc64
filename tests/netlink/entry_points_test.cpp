// The guest entry points, called as translated code would call them.
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/guest_test.h"
#include "tests/netlink/netlink_test.h"

namespace netlinktest {
namespace {

using xnet::kFailed;
// Winsock's command for non-blocking mode. Its argument is the guest address of a 32-bit flag: 1
// turns the mode on, 0 turns it off. The number is spelled out because a POSIX host's own FIONBIO
// may differ.
constexpr uint32_t kFionbio = 0x8004667E;
// Winsock's command that writes the number of bytes waiting to be read to the guest address given
// as its argument.
constexpr uint32_t kFionread = 0x4004667F;

using EntryTest = NetlinkTest;

// The two refusals have different errors: type 3 in family 2 gives 10044, and family 23 gives
// 10047 although its type is a supported one.
TEST_F(EntryTest, SocketChecksFamilyAndTypeAndMakesUdpForDatagrams) {
  EXPECT_EQ(CallStdcall(sub_FFFF007C, {2, 3, 0}), kFailed);
  EXPECT_EQ(LastError(), 10044u);
  EXPECT_EQ(CallStdcall(sub_FFFF007C, {23, 2, 0}), kFailed);
  EXPECT_EQ(LastError(), 10047u);
  // Protocol 6 is TCP, yet type 2 must still make a datagram socket: the type alone decides.
  const uint32_t id = CallStdcall(sub_FFFF007C, {2, 2, 6});  // the protocol is not used
  ASSERT_NE(id, kFailed);
  const xnet::SocketEntry entry = xnet::Find(id);
  EXPECT_TRUE(entry.datagram);
  int type = 0;
  socklen_t length = sizeof type;
  // Asks the host's socket itself, since the entry's datagram flag could be right while the wrong
  // kind of socket was made.
  ASSERT_EQ(::getsockopt(xnet::HostSocket(entry), SOL_SOCKET, SO_TYPE, &type, &length), 0);
  EXPECT_EQ(type, SOCK_DGRAM);
  EXPECT_EQ(CallStdcall(sub_FFFF0068, {id}), 0u);
  // Find does not fail for a closed id; it returns an entry whose host socket is kInvalidSocket.
  EXPECT_EQ(xnet::Find(id).host, xnet::kInvalidSocket);
}

TEST_F(EntryTest, EverySocketCallOnAnUnknownIdFailsWithNotASocket) {
  // The id is one that no call here has made. The buffer and the length are valid guest memory, so
  // the id is what the calls have to refuse, not an address.
  const uint32_t id = 0x1234, b = mem_ + 0x100, len = mem_ + 0x200;
  guest::Write32(len, 16);
  guest::Write16(b, 2);
  const struct {
    const char* name;
    X86Function fn;
    // The arrays behind these lists live as long as the table, because the lists are initialised
    // in place as its members. A list built elsewhere and copied in would be left pointing at a
    // dead array.
    std::initializer_list<uint32_t> args;
  } cases[] = {
      {"closesocket", sub_FFFF0068, {id}},
      {"shutdown", sub_FFFF007B, {id, 2}},
      {"ioctlsocket", sub_FFFF0073, {id, kFionbio, b}},
      {"setsockopt", sub_FFFF007A, {id, 0xFFFF, 4, b, 4}},
      {"getsockopt", sub_FFFF0072, {id, 0xFFFF, 0x1002, b, len}},
      {"getsockname", sub_FFFF0071, {id, b, len}},
      {"bind", sub_FFFF0067, {id, b, 16}},
      {"connect", sub_FFFF0069, {id, b, 16}},
      {"listen", sub_FFFF0074, {id, 1}},
      {"accept", sub_FFFF0066, {id, b, len}},
      {"recvfrom", sub_FFFF0076, {id, b, 16, 0, 0, 0}},
      {"recv", sub_FFFF0075, {id, b, 16, 0}},
      {"send", sub_FFFF0078, {id, b, 16, 0}},
      {"sendto", sub_FFFF0079, {id, b, 16, 0, 0, 0}},
      {"receive with source", sub_FFFF0053, {id, b, 0, 0, 0, 0, 0, 0, 0}},
      {"receive", sub_FFFF0052, {id, b, 0, 0, 0, 0, 0}},
      {"send with destination", sub_FFFF0055, {id, b, 0, 0, 0, 0, 0, 0, 0}},
      {"send list", sub_FFFF0054, {id, b, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallStdcall(c.fn, c.args), kFailed) << c.name;
    EXPECT_EQ(LastError(), 10038u) << c.name;
  }
}

// The reported address must be the instance's own loopback address, not a wildcard, and the port
// one that was really picked. Other tests send to this endpoint, so they depend on both.
TEST_F(EntryTest, BindOnALoopbackInstanceTakesItsOwnAddress) {
  Endpoint at;
  BindGuestUdp(0, &at);
  EXPECT_EQ(at.address, xnet::LoopbackOf(3));
  EXPECT_NE(at.port, 0);
}

TEST_F(EntryTest, RecvFailsAtOnceWhenNonBlockingAndWaitsOtherwise) {
  Endpoint at;
  const uint32_t id = BindGuestUdp(0, &at);
  const uint32_t flag = mem_ + 0x100, buffer = mem_ + 0x200;
  guest::Write32(flag, 1);
  ASSERT_EQ(CallStdcall(sub_FFFF0073, {id, kFionbio, flag}), 0u);
  // Nothing has been sent yet, so a non-blocking receive has to fail at once with 10035, Winsock's
  // "would block".
  EXPECT_EQ(CallStdcall(sub_FFFF0075, {id, buffer, 64, 0}), kFailed);
  EXPECT_EQ(LastError(), 10035u);

  guest::Write32(flag, 0);
  ASSERT_EQ(CallStdcall(sub_FFFF0073, {id, kFionbio, flag}), 0u);
  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(sender, 0);
  // Taken before the thread starts, so its whole 200 ms sleep lies inside the measured time and
  // the lower bound holds however the threads are scheduled. The upper bound is wide, to allow for
  // a busy machine.
  const auto start = std::chrono::steady_clock::now();
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    platform::SendTo(sender, "late", 4, at);
  });
  EXPECT_EQ(CallStdcall(sub_FFFF0075, {id, buffer, 64, 0}), 4u);
  const double waited = MsSince(start);
  late.join();
  EXPECT_GE(waited, 200.0);
  EXPECT_LT(waited, 10000.0);
  EXPECT_EQ(std::memcmp(guest::Host(buffer), "late", 4), 0);
  platform::CloseSocket(sender);
}

TEST_F(EntryTest, SelectWithOnlyUnknownIdsSleepsItsTimeOutAndEmptiesEverySet) {
  const uint32_t sets[3] = {mem_, mem_ + 0x100, mem_ + 0x200}, timeout = mem_ + 0x300;
  // A set is a count followed by that many ids. Both ids are unknown, so no host socket is left to
  // wait on in any of the three sets.
  for (uint32_t s : sets) WriteTable(s, {2, 0x777, 0x999});
  // Seconds, then microseconds: 500 ms in all. The call must still sleep that long and return 0,
  // not fail because of the unknown ids.
  WriteTable(timeout, {0, 500000});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CallStdcall(sub_FFFF0077, {0, sets[0], sets[1], sets[2], timeout}), 0u);
  const double waited = MsSince(start);
  EXPECT_GE(waited, 500.0);
  EXPECT_LT(waited, 5000.0);
  for (uint32_t s : sets) EXPECT_EQ(guest::Read32(s), 0u);
}

TEST_F(EntryTest, SelectReportsTheReadableSocketsOfTheSet) {
  Endpoint a_at, b_at;
  const uint32_t a = BindGuestUdp(0, &a_at), b = BindGuestUdp(0, &b_at);
  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(sender, 0);
  // Sent before the call because a, with nothing queued to send, is writable at once. Select can
  // then return without waiting for a datagram that is still to come.
  ASSERT_EQ(platform::SendTo(sender, "x", 1, b_at), 1);
  const uint32_t reads = mem_, writes = mem_ + 0x100, timeout = mem_ + 0x300;
  WriteTable(reads, {3, a, 0x999, b});
  WriteTable(writes, {1, a});
  WriteTable(timeout, {5, 0});
  // The result counts ready sockets over all sets: b in the read set and a in the write set make
  // 2. The unknown 0x999 between them is dropped without failing the call.
  EXPECT_EQ(CallStdcall(sub_FFFF0077, {0, reads, writes, 0, timeout}), 2u);
  EXPECT_EQ(guest::Read32(reads), 1u);
  // The set is rewritten from its start: {3, a, 0x999, b} becomes {1, b}, so b moves from the
  // third place to the first.
  EXPECT_EQ(guest::Read32(reads + 4), b);
  EXPECT_EQ(guest::Read32(writes), 1u);
  EXPECT_EQ(guest::Read32(writes + 4), a);
  platform::CloseSocket(sender);
}

TEST_F(EntryTest, PendingReceiveResultCancelAndClose) {
  const uint32_t id = BindGuestUdp(0);
  const auto [event, ov, list, buffer, done, flags] = StartReceive(id);
  // The first word of the overlapped block is its status; 259 means the receive is still pending.
  EXPECT_EQ(guest::Read32(ov), 259u);
  EXPECT_EQ(State(*event), 0);  // reset while it waits
  // The fourth argument is 0, so the call does not wait. It returns 0 with error 996 while the
  // receive is incomplete, and the receive stays pending.
  EXPECT_EQ(CallStdcall(sub_FFFF0051, {id, ov, done, 0, flags}), 0u);
  EXPECT_EQ(LastError(), 996u);

  // Cancelling completes the receive: its status becomes 995 and its event is set, so a guest
  // waiting on the event wakes up. Asking for the result afterwards reports the same 995.
  EXPECT_EQ(CallStdcall(sub_FFFF004F, {id}), 0u);
  EXPECT_EQ(guest::Read32(ov), 995u);
  EXPECT_EQ(State(*event), 1);
  EXPECT_EQ(CallStdcall(sub_FFFF0051, {id, ov, done, 0, flags}), 0u);
  EXPECT_EQ(LastError(), 995u);

  // Closing the socket drops a waiting receive without completing it.
  const auto again = StartReceive(id);
  EXPECT_EQ(CallStdcall(sub_FFFF0068, {id}), 0u);
  {
    // The pending list is shared state guarded by g_lock, so even this look at it takes the lock.
    // The block keeps it short, and it is released before the guest memory is read.
    std::lock_guard<std::mutex> lock(xnet::g_lock);
    EXPECT_TRUE(xnet::g_pending.empty());
  }
  // Unlike after a cancel, the status is still 259 and the event is not set: nothing is written to
  // the guest's block once its socket is closed.
  EXPECT_EQ(guest::Read32(again.overlapped), 259u);
  EXPECT_EQ(State(*again.event), 0);
}

TEST_F(EntryTest, OverlappedResultCompletesAReceiveThatArrived) {
  Endpoint at;
  const uint32_t id = BindGuestUdp(0, &at);
  const auto [event, ov, list, buffer, done, flags] = StartReceive(id);
  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(sender, 0);
  ASSERT_EQ(platform::SendTo(sender, "hello", 5, at), 5);
  // A value that is not zero, so the zero read below shows that the call wrote the flags.
  guest::Write32(flags, 0xAA);
  // The fourth argument is 1, so the call waits until the receive is complete and the test does
  // not depend on how fast the datagram arrives. Success is 1 here, while the socket calls return
  // 0.
  EXPECT_EQ(CallStdcall(sub_FFFF0051, {id, ov, done, 1, flags}), 1u);
  EXPECT_EQ(guest::Read32(done), 5u);
  EXPECT_EQ(guest::Read32(flags), 0u);
  EXPECT_EQ(guest::Read32(ov), 0u);
  // The second word of the overlapped block holds the byte count, the same 5 that is written to
  // done.
  EXPECT_EQ(guest::Read32(ov + 4), 5u);
  EXPECT_EQ(State(*event), 1);
  EXPECT_EQ(std::memcmp(guest::Host(buffer), "hello", 5), 0);
  platform::CloseSocket(sender);
}

TEST_F(EntryTest, OptionsAndCommandsAreTranslatedOrRefused) {
  Endpoint at;
  const uint32_t id = BindGuestUdp(0, &at);
  const uint32_t value = mem_ + 0x100, length = mem_ + 0x104;
  // The host's socket, so that an option set through the guest call can be checked on the host
  // itself.
  const int host = xnet::HostSocket(xnet::Find(id));

  guest::Write32(value, 1);
  EXPECT_EQ(CallStdcall(sub_FFFF007A, {id, 0xFFFF, 0x20, value, 4}), 0u);
  int on = 0;
  socklen_t l = sizeof on;
  ::getsockopt(host, SOL_SOCKET, SO_BROADCAST, &on, &l);
  EXPECT_EQ(on, 1);
  // This option's value is two 16-bit halves in one 32-bit word. It is cleared before the get, so
  // the 1 and the 7 can only come from the call.
  guest::Write16(value, 1);
  guest::Write16(value + 2, 7);
  EXPECT_EQ(CallStdcall(sub_FFFF007A, {id, 0xFFFF, 0x80, value, 4}), 0u);
  guest::Write32(value, 0);
  guest::Write32(length, 4);
  EXPECT_EQ(CallStdcall(sub_FFFF0072, {id, 0xFFFF, 0x80, value, length}), 0u);
  EXPECT_EQ(guest::Read16(value), 1u);
  EXPECT_EQ(guest::Read16(value + 2), 7u);
  EXPECT_EQ(guest::Read32(length), 4u);
  // The value still holds the 1 and the 7 of the option before, so reading zero shows that the
  // call wrote it.
  EXPECT_EQ(CallStdcall(sub_FFFF0072, {id, 0xFFFF, 0x1007, value, length}), 0u);
  EXPECT_EQ(guest::Read32(value), 0u);

  // Numbers without a host counterpart: ignored by set, refused by get and
  // by the control call.
  EXPECT_EQ(CallStdcall(sub_FFFF007A, {id, 0xFFFF, 0x5555, value, 4}), 0u);
  EXPECT_EQ(CallStdcall(sub_FFFF0072, {id, 0xFFFF, 0x5555, value, length}), kFailed);
  EXPECT_EQ(LastError(), 10022u);
  EXPECT_EQ(CallStdcall(sub_FFFF0073, {id, 0x12345678, value}), kFailed);
  EXPECT_EQ(LastError(), 10022u);

  const int sender = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(sender, 0);
  ASSERT_EQ(platform::SendTo(sender, "abc", 3, at), 3);
  // The count is only right once the datagram has arrived, so the test waits for it first. One
  // datagram of three bytes is queued, which gives 3.
  ASSERT_TRUE(platform::WaitReadable(host, 5000));
  EXPECT_EQ(CallStdcall(sub_FFFF0073, {id, kFionread, value}), 0u);
  EXPECT_EQ(guest::Read32(value), 3u);
  platform::CloseSocket(sender);
}

TEST_F(EntryTest, RecvfromGivesTheSourceAndSendtoReachesIt) {
  Endpoint a_at, b_at;
  const uint32_t a = BindGuestUdp(0, &a_at), b = BindGuestUdp(0, &b_at);
  const uint32_t data = mem_ + 0x100, to = mem_ + 0x200, from = mem_ + 0x300, length = mem_ + 0x400;
  WriteString(data, "ping");
  PutAddress(to, b_at);
  EXPECT_EQ(CallStdcall(sub_FFFF0079, {a, data, 4, 0, to, 16}), 4u);
  ASSERT_TRUE(platform::WaitReadable(xnet::HostSocket(xnet::Find(b)), 5000));
  // The length goes in as the room at from, 16 bytes for an address record, and has to be set
  // before the call.
  guest::Write32(length, 16);
  EXPECT_EQ(CallStdcall(sub_FFFF0076, {b, mem_ + 0x500, 64, 0, from, length}), 4u);
  EXPECT_EQ(std::memcmp(guest::Host(mem_ + 0x500), "ping", 4), 0);
  // The port lies at offset 2 and the address at offset 4. They are compared without swapping, so
  // an Endpoint must keep both in the byte order of the guest's record.
  EXPECT_EQ(guest::Read16(from + 2), a_at.port);
  EXPECT_EQ(guest::Read32(from + 4), a_at.address);
}

// The socket is a real one here, so the error has to be 10014 for the address and not 10038 for
// the id.
TEST_F(EntryTest, MissingOrOutOfSpaceGuestRangesAreBadAddresses) {
  const uint32_t id = BindGuestUdp(0), b = mem_ + 0x100, len = mem_ + 0x200;
  guest::Write32(len, 16);
  // A 64-byte buffer from here would end at 0x100000030, past 4 GB. Four list entries of 8 bytes
  // need 32 bytes and do not fit either. For select, top + 14 leaves 2 bytes, too few even for the
  // set's 4-byte count.
  const uint32_t top = 0xFFFFFFF0;  // 16 bytes below the end of the guest space
  const struct {
    const char* name;
    X86Function fn;
    std::initializer_list<uint32_t> args;
  } cases[] = {
      {"bind without a name", sub_FFFF0067, {id, 0, 16}},
      {"connect without a name", sub_FFFF0069, {id, 0, 16}},
      {"ioctlsocket without an argument", sub_FFFF0073, {id, kFionbio, 0}},
      {"getsockopt without a length", sub_FFFF0072, {id, 0xFFFF, 0x1002, b, 0}},
      {"recv past the top", sub_FFFF0075, {id, top, 64, 0}},
      {"recv into nothing", sub_FFFF0075, {id, 0, 64, 0}},
      {"send past the top", sub_FFFF0078, {id, top, 64, 0}},
      {"sendto past the top", sub_FFFF0079, {id, top, 64, 0, 0, 0}},
      {"recvfrom past the top", sub_FFFF0076, {id, top, 64, 0, 0, 0}},
      {"receive list past the top", sub_FFFF0052, {id, top, 4, 0, 0, 0, 0}},
      {"send list past the top", sub_FFFF0054, {id, top, 4, 0, 0, 0, 0}},
      {"select set past the top", sub_FFFF0077, {0, top + 14, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallStdcall(c.fn, c.args), kFailed) << c.name;
    EXPECT_EQ(LastError(), 10014u) << c.name;
  }
  // A list whose buffer lies past the top is refused before anything is read.
  WriteTable(b, {64, top});
  EXPECT_EQ(CallStdcall(sub_FFFF0052, {id, b, 1, 0, 0, 0, 0}), kFailed);
  EXPECT_EQ(LastError(), 10014u);
}

TEST_F(EntryTest, OverlappedSendGathersTheListIntoOneDatagram) {
  Endpoint at;
  const uint32_t id = BindGuestUdp(0, &at);
  const int receiver = BoundUdp({xnet::LoopbackOf(3), 0});
  ASSERT_GE(receiver, 0);
  auto [event, handle] = Event();
  const uint32_t ov = mem_ + 0x1000, list = mem_ + 0x300, to = mem_ + 0x400, sent = mem_ + 0x500;
  guest::Fill(ov, 0, 20);
  // The event's handle lies at offset 16 of the 20-byte overlapped block. The rest is zeroed
  // first, so the count read at offset 4 is the call's own.
  guest::Write32(ov + 16, handle);
  WriteString(mem_ + 0x600, "gather");
  WriteString(mem_ + 0x700, "ed");
  // Pairs of length and address: 6 bytes "gather", an empty entry, then 2 bytes "ed". The empty
  // one must neither end the list nor add to the total of 8.
  WriteTable(list, {6, mem_ + 0x600, 0, mem_ + 0x800, 2, mem_ + 0x700});
  PutAddress(to, LocalOf(receiver));
  // The send completes within the call: it returns 0 with the count written and the event already
  // set, so there is no pending state to wait out.
  EXPECT_EQ(CallStdcall(sub_FFFF0055, {id, list, 3, sent, 0, to, 16, ov, 0}), 0u);
  EXPECT_EQ(guest::Read32(sent), 8u);
  EXPECT_EQ(guest::Read32(ov + 4), 8u);
  EXPECT_EQ(State(*event), 1);
  Endpoint from;
  // A single receive has to return all eight bytes. One datagram for each entry would give only
  // "gather" here.
  const auto got = ReceiveWithin(receiver, 5000, &from);
  EXPECT_EQ(std::string(got.begin(), got.end()), "gathered");
  EXPECT_EQ(from, at);
  platform::CloseSocket(receiver);
}

TEST_F(EntryTest, StreamSocketsConnectAcceptAndTransfer) {
  const uint32_t listener = CallStdcall(sub_FFFF007C, {2, 1, 6});
  const uint32_t name = mem_ + 0x100, peer = mem_ + 0x200, len = mem_ + 0x300;
  guest::Write16(name, 2);
  ASSERT_EQ(CallStdcall(sub_FFFF0067, {listener, name, 16}), 0u);
  // Writes the bound address back over name, so that the connects below find the port that was
  // picked. A length pointer of 0 is accepted.
  ASSERT_EQ(CallStdcall(sub_FFFF0071, {listener, name, 0}), 0u);
  ASSERT_EQ(CallStdcall(sub_FFFF0074, {listener, 4}), 0u);

  const uint32_t client = CallStdcall(sub_FFFF007C, {2, 1, 6});
  // Returns before accept is called, in this same thread, because a listening socket completes
  // connections into its backlog.
  EXPECT_EQ(CallStdcall(sub_FFFF0069, {client, name, 16}), 0u);  // waits for the connection
  guest::Write32(len, 16);
  const uint32_t served = CallStdcall(sub_FFFF0066, {listener, peer, len});
  ASSERT_NE(served, kFailed);
  EXPECT_EQ(guest::Read8(peer + 4), 127u);  // an unbound client speaks from any loopback address
  EXPECT_FALSE(xnet::Find(served).datagram);

  WriteString(mem_ + 0x400, "stream");
  EXPECT_EQ(CallStdcall(sub_FFFF0078, {client, mem_ + 0x400, 6, 0}), 6u);
  EXPECT_EQ(CallStdcall(sub_FFFF0075, {served, mem_ + 0x500, 64, 0}), 6u);
  EXPECT_EQ(std::memcmp(guest::Host(mem_ + 0x500), "stream", 6), 0);
  // Ends only the client's sending side. The served socket then reads 0, the end of the stream,
  // which is not an error.
  EXPECT_EQ(CallStdcall(sub_FFFF007B, {client, 1}), 0u);
  EXPECT_EQ(CallStdcall(sub_FFFF0075, {served, mem_ + 0x500, 64, 0}), 0u);  // the end

  // Nobody listens any more: a refused connection, not a reset.
  EXPECT_EQ(CallStdcall(sub_FFFF0068, {listener}), 0u);
  const uint32_t late = CallStdcall(sub_FFFF007C, {2, 1, 6});
  // The name still holds the closed listener's address. The error must be 10061, and a blocking
  // connect has to report it from the call itself.
  EXPECT_EQ(CallStdcall(sub_FFFF0069, {late, name, 16}), kFailed);
  EXPECT_EQ(LastError(), 10061u);
}

TEST_F(EntryTest, ServicesAnswerAsTheConsoleDid) {
  const uint32_t record = mem_, data = mem_ + 0x100, key_id = mem_ + 0x300, key = mem_ + 0x310;
  // Filled with 0xEE so that a byte the call leaves alone shows up. All 36 bytes must be written:
  // the 16 compared below and zeros after them.
  guest::Fill(record, 0xEE, 36);
  EXPECT_EQ(CallStdcall(sub_FFFF005D, {record}), 6u);
  const uint8_t want[16] = {127, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x00, 0x50, 0xF2, 0, 0, 3};
  EXPECT_EQ(std::memcmp(guest::Host(record), want, 16), 0);
  for (uint32_t i = 16; i < 36; ++i) EXPECT_EQ(guest::Read8(record + i), 0) << i;

  guest::Fill(data, 0xEE, 400);
  EXPECT_EQ(CallStdcall(sub_FFFF0056, {0x202, data}), 0u);
  // The version asked for, 0x202, comes back in both 16-bit halves of the first word. The last of
  // the block's 400 bytes is checked to show that the call fills it to the end.
  EXPECT_EQ(guest::Read32(data), 0x02020202u);
  EXPECT_EQ(guest::Read8(data + 399), 0);
  EXPECT_EQ(CallStdcall(sub_FFFF005C), 11u);
  EXPECT_EQ(CallStdcall(sub_FFFF0061, {0}), 0u);
  EXPECT_EQ(CallStdcall(sub_FFFF0064), 0u);
  EXPECT_EQ(CallStdcall(sub_FFFF0065, {0}), 0u);

  // Keys: the key id's first byte keeps only its low four bits; the
  // registered id comes back with every address record.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(CallStdcall(sub_FFFF0059, {key_id, key}), 0u);
    EXPECT_EQ(guest::Read8(key_id) & 0xF0, 0);
  }
  EXPECT_EQ(CallStdcall(sub_FFFF0060, {key_id, key}), 0u);
  EXPECT_EQ(CallStdcall(sub_FFFF0062, {key_id}), 0u);
  const uint32_t back = mem_ + 0x400, kid_out = mem_ + 0x500;
  // Address 0 stands for the instance itself: the record equals the first 16 bytes of the one
  // filled at the start.
  EXPECT_EQ(CallStdcall(sub_FFFF005E, {0, back, kid_out}), 0u);
  EXPECT_EQ(std::memcmp(guest::Host(back), want, 16), 0);
  EXPECT_EQ(std::memcmp(guest::Host(kid_out), guest::Host(key_id), 8), 0);
  // An address never converted gets a bare record.
  EXPECT_EQ(CallStdcall(sub_FFFF005E, {xnet::LoopbackOf(6), back, 0}), 0u);
  EXPECT_EQ(guest::Read32(back), xnet::LoopbackOf(6));
  EXPECT_EQ(guest::Read8(back + 11), 0);
}

TEST_F(EntryTest, NameLookupFillsABlockAndSignalsItsEvent) {
  auto [event, handle] = Event();
  const uint32_t name = mem_, out = mem_ + 0x100;
  // A numeric name, so the answer does not depend on a name server or on the machine's host file.
  WriteString(name, "127.0.0.7");
  EXPECT_EQ(CallStdcall(sub_FFFF005A, {name, handle, out}), 0u);
  // The call writes the block's guest address to out. In the block, a status word of 0 comes
  // first, then the number of addresses, then the addresses from offset 8.
  const uint32_t block = guest::Read32(out);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(guest::Read32(block), 0u);
  EXPECT_EQ(guest::Read32(block + 4), 1u);
  EXPECT_EQ(guest::Read32(block + 8), xnet::LoopbackOf(7));
  EXPECT_EQ(State(*event), 1);
  EXPECT_EQ(CallStdcall(sub_FFFF005B, {block}), 0u);
  // Passing 0 in place of a block is accepted and returns 0 as well.
  EXPECT_EQ(CallStdcall(sub_FFFF005B, {0}), 0u);
}

TEST_F(EntryTest, RandomBytesFillTheBuffer) {
  const uint32_t buffer = mem_;
  // A guard byte just past the 64 asked for; it must still be 0xEE afterwards.
  guest::Fill(buffer + 64, 0xEE, 1);
  EXPECT_EQ(CallStdcall(sub_FFFF005F, {buffer, 64}), 0u);
  int zeros = 0;
  for (uint32_t i = 0; i < 64; ++i) zeros += guest::Read8(buffer + i) == 0;
  // Random bytes hold a zero once in 256, about 0.25 in 64 bytes, so 16 is far out of reach by
  // chance. A buffer left all zero would count 64.
  EXPECT_LT(zeros, 16);
  EXPECT_EQ(guest::Read8(buffer + 64), 0xEE);
}

}  // namespace
}  // namespace netlinktest
