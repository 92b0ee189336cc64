// Entry points that move data: select, the plain and the overlapped receives
// and sends, and the overlapped results.
#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/hook.h"
#include "runtime/hle/xnet/overlapped.h"
#include "runtime/hle/xnet/receive.h"
#include "runtime/hle/xnet/send_plan.h"
#include "runtime/hle/xnet/socket_options.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace xnet {
namespace {

// Limits both the ids read from one set and the distinct host sockets watched in one call.
constexpr uint32_t kSetMax = 64;
constexpr int kWaitStepMs = 50;

// One guest socket set: +0 count, +4 the ids.
struct GuestSet {
  uint32_t address = 0;
  // An index stays valid when the watch list grows, where a pointer or iterator could dangle.
  std::vector<std::pair<uint32_t, size_t>> members;  // id, index of its watch
};

// Merges the three guest sets into one list of watches, waits once, then rewrites each set in
// place with just its ready ids. The guest's count argument is ignored, as each set carries its
// own.
uint32_t Select(uint32_t, uint32_t read_set, uint32_t write_set, uint32_t error_set,
                uint32_t timeout) {
  GuestSet sets[3] = {{read_set}, {write_set}, {error_set}};
  std::vector<platform::Watch> watches;
  for (int k = 0; k < 3; ++k) {
    GuestSet& set = sets[k];
    if (set.address == 0) continue;
    if (!Usable(set.address, 4, "xnet socket set")) return Fail(kBadAddress);
    // A set that claims 100 ids has its first 64 read.
    const uint32_t count = std::min(guest::Read32(set.address), kSetMax);
    if (!Usable(set.address + 4, 4ull * count, "xnet socket set")) {
      return Fail(kBadAddress);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t id = guest::Read32(set.address + 4 + 4 * i);
      const SocketEntry entry = Find(id);
      // An unknown id does not fail the call; it is left out and so also vanishes from the set
      // written back.
      if (entry.host == kInvalidSocket) continue;
      const int s = HostSocket(entry);
      // A socket named in several sets shares one watch that collects the flags, so it takes up a
      // single place of the 64.
      auto w = std::find_if(watches.begin(), watches.end(),
                            [&](const platform::Watch& x) { return x.socket == s; });
      if (w == watches.end()) {
        if (watches.size() == kSetMax) continue;
        watches.push_back({s});
        w = watches.end() - 1;
      }
      (k == 0 ? w->read : k == 1 ? w->write : w->error) = true;
      set.members.push_back({id, static_cast<size_t>(w - watches.begin())});
    }
  }
  if (timeout != 0 && !Usable(timeout, 8, "xnet time-out")) return Fail(kBadAddress);
  // Seconds at +0 and microseconds at +4: 2 and 500000 give 2 * 1000 + 500 = 2500 ms. Less than a
  // millisecond rounds down to 0. A null pointer, which means no limit to select, becomes -1. The
  // 64-bit product cannot overflow.
  const int64_t timeout_ms =
      timeout == 0 ? -1
                   : int64_t{guest::Read32(timeout)} * 1000 + guest::Read32(timeout + 4) / 1000;
  // With nothing to watch the call is a plain sleep. Without a time limit it returns at once,
  // since no socket could ever end the wait.
  if (watches.empty()) {
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    for (const GuestSet& set : sets) {
      if (set.address != 0) guest::Write32(set.address, 0);
    }
    return 0;
  }
  const int r = platform::Wait(watches, static_cast<int>(std::min<int64_t>(timeout_ms, INT32_MAX)));
  if (r < 0) return Fail(Mapped(GuestError(r, true)));
  uint32_t ready = 0;
  for (int k = 0; k < 3; ++k) {
    const GuestSet& set = sets[k];
    if (set.address == 0) continue;
    uint32_t n = 0;
    for (const auto& [id, index] : set.members) {
      const platform::Watch& w = watches[index];
      if (k == 0 ? w.readable : k == 1 ? w.writable : w.failed) {
        // Ready ids close up at the front: of 5, 7 and 9 with 7 and 9 ready, +4 gets 7, +8 gets 9
        // and the count becomes 2. Overwriting is harmless because the ids were copied into
        // members.
        guest::Write32(set.address + 4 + 4 * n++, id);
      }
    }
    guest::Write32(set.address, n);
    // A socket ready in two sets counts twice.
    ready += n;
  }
  return ready;
}

bool BufferFits(uint32_t buffer, uint32_t length) {
  return Usable(buffer, length, "xnet buffer");
}

uint32_t RecvFrom(uint32_t id, uint32_t buffer, uint32_t length, uint32_t, uint32_t source,
                  uint32_t source_length) {
  std::vector<Span> spans;
  // A plain buffer becomes a list of one span, the form ReceiveWaiting takes. The flags argument
  // is not used on this path.
  if (!SingleSpan(buffer, static_cast<int32_t>(length), spans)) return Fail(kBadAddress);
  return static_cast<uint32_t>(ReceiveWaiting(id, spans, source, source_length));
}

uint32_t RecvPlain(uint32_t id, uint32_t buffer, uint32_t length, uint32_t flags) {
  if (!BufferFits(buffer, length)) return Fail(kBadAddress);
  // Imitates a blocking receive on a non-blocking host socket by trying, waiting up to 50 ms and
  // trying again. Find runs in each round, so closing the socket elsewhere ends the loop.
  for (;;) {
    const SocketEntry entry = Find(id);
    if (entry.host == kInvalidSocket) return Fail(kNotSocket);
    const long n =
        platform::Receive(HostSocket(entry), guest::Host(buffer), length, TransferFlags(flags));
    // Zero is a result too and returns at once: on a stream it means the peer has finished
    // sending.
    if (n >= 0) return static_cast<uint32_t>(n);
    const int32_t code = GuestError(static_cast<int>(n), entry.datagram);
    if (code != kWouldBlock || entry.non_blocking) return Fail(code);
    platform::WaitReadable(HostSocket(entry), kWaitStepMs);
  }
}

uint32_t SendPlain(uint32_t id, uint32_t buffer, uint32_t length, uint32_t flags) {
  if (!BufferFits(buffer, length)) return Fail(kBadAddress);
  for (;;) {
    const SocketEntry entry = Find(id);
    if (entry.host == kInvalidSocket) return Fail(kNotSocket);
    const long n =
        platform::Send(HostSocket(entry), guest::Host(buffer), length, TransferFlags(flags));
    // Returns whatever count the host took, which on a stream may be less than length; the loop
    // repeats only while nothing was taken.
    if (n >= 0) return static_cast<uint32_t>(n);
    const int32_t code = GuestError(static_cast<int>(n), entry.datagram);
    if (code != kWouldBlock || entry.non_blocking) return Fail(code);
    platform::WaitWritable(HostSocket(entry), kWaitStepMs);
  }
}

uint32_t SendTo(uint32_t id, uint32_t buffer, uint32_t length, uint32_t, uint32_t destination,
                uint32_t) {
  // The socket is checked before the buffer, so when both are bad the guest sees kNotSocket,
  // whereas RecvPlain reports kBadAddress.
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  if (!BufferFits(buffer, length)) return Fail(kBadAddress);
  return SendDatagram(id, entry, guest::Host(buffer), length, destination);
}

uint32_t RecvWithSource(uint32_t id, uint32_t list, uint32_t count, uint32_t received,
                        uint32_t flags, uint32_t source, uint32_t source_length,
                        uint32_t overlapped, uint32_t) {
  // The last argument, the completion routine, is not passed on.
  return RecvOverlapped(id, list, count, received, flags, source, source_length, overlapped);
}

uint32_t RecvList(uint32_t id, uint32_t list, uint32_t count, uint32_t received, uint32_t flags,
                  uint32_t overlapped, uint32_t) {
  // The two zeros stand for the source address and its length, which this form of the call does
  // not have.
  return static_cast<uint32_t>(RecvOverlapped(id, list, count, received, flags, 0, 0, overlapped));
}

uint32_t SendWithDestination(uint32_t id, uint32_t list, uint32_t count, uint32_t sent, uint32_t,
                             uint32_t destination, uint32_t, uint32_t overlapped, uint32_t) {
  return SendOverlapped(id, list, count, sent, destination, overlapped);
}

uint32_t SendList(uint32_t id, uint32_t list, uint32_t count, uint32_t sent, uint32_t,
                  uint32_t overlapped, uint32_t) {
  // Zero takes the place of the destination this form lacks.
  return SendOverlapped(id, list, count, sent, 0, overlapped);
}

uint32_t Result(uint32_t, uint32_t overlapped, uint32_t transferred, uint32_t wait,
                uint32_t flags) {
  // The overlapped record alone identifies the operation, so the socket is ignored; any non-zero
  // wait counts as true.
  return OverlappedResult(overlapped, transferred, wait != 0, flags);
}

uint32_t Cancel(uint32_t id) {
  CancelReceives(id);
  return 0;
}

}  // namespace
}  // namespace xnet

XNET_HOOK(FFFF0077, xnet::Select)
XNET_HOOK(FFFF0076, xnet::RecvFrom)
XNET_HOOK(FFFF0075, xnet::RecvPlain)
XNET_HOOK(FFFF0078, xnet::SendPlain)
XNET_HOOK(FFFF0079, xnet::SendTo)
XNET_HOOK(FFFF0053, xnet::RecvWithSource)
XNET_HOOK(FFFF0052, xnet::RecvList)
XNET_HOOK(FFFF0055, xnet::SendWithDestination)
XNET_HOOK(FFFF0054, xnet::SendList)
XNET_HOOK(FFFF0051, xnet::Result)
XNET_HOOK(FFFF004F, xnet::Cancel)
