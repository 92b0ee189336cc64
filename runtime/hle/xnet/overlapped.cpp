/*
 * Finishes sends at once and receives as soon as there is something to read, keeping the waiting
 * ones in g_pending. A queued receive is finished by TryComplete, reached from the pump loop or
 * from a guest asking for its result, or ended by CancelReceives. The queue is read and changed
 * under g_lock, and an entry is erased under the same hold that completed its record, so no queued
 * receive is completed twice.
 */
#include "runtime/hle/xnet/overlapped.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/receive.h"
#include "runtime/hle/xnet/send_plan.h"
#include "runtime/platform/sockets.h"

namespace xnet {

namespace {
constexpr size_t kPumpMax = 64;

bool RecordFits(uint32_t overlapped) {
  return Usable(overlapped, kOverlappedSize, "xnet overlapped record");
}
}  // namespace

uint32_t RecvOverlapped(uint32_t id, uint32_t list, uint32_t count, uint32_t received,
                        uint32_t flags, uint32_t source, uint32_t source_length,
                        uint32_t overlapped) {
  std::vector<Span> spans;
  if (!ReadSpans(list, count, spans)) return Fail(kBadAddress);
  if (overlapped == 0) {
    const int n = ReceiveWaiting(id, spans, source, source_length);
    if (n < 0) return kFailed;
    WriteOut(received, static_cast<uint32_t>(n));
    WriteOut(flags, 0);
    return 0;
  }
  if (!RecordFits(overlapped)) return Fail(kBadAddress);
  // The lock covers both the attempt and the queueing, so the socket cannot leave the table, nor
  // its receives be cancelled, between the two.
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_sockets.find(id);
  if (it == g_sockets.end()) return Fail(kNotSocket);
  int32_t error = 0;
  const int n = Recv(id, HostSocket(it->second), spans, source, source_length, error);
  if (n >= 0) {
    WriteOut(received, static_cast<uint32_t>(n));
    WriteOut(flags, 0);
    Complete(overlapped, 0, static_cast<uint32_t>(n));
    return 0;
  }
  // Any other error is returned directly and the record stays as the guest left it. Only a receive
  // with nothing to read is queued.
  if (error != kWouldBlock) return Fail(error);
  MarkPending(overlapped);
  g_pending.push_back({id, overlapped, source, source_length, std::move(spans)});
  return Fail(kIoPending);
}

uint32_t SendOverlapped(uint32_t id, uint32_t list, uint32_t count, uint32_t sent,
                        uint32_t destination, uint32_t overlapped) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  std::vector<Span> spans;
  if (!ReadSpans(list, count, spans)) return Fail(kBadAddress);
  if (overlapped != 0 && !RecordFits(overlapped)) return Fail(kBadAddress);
  // The spans are joined into one buffer because they form a single datagram: spans of 100, 0 and
  // 28 bytes go out as 128.
  std::vector<uint8_t> datagram;
  for (const Span& span : spans) {
    if (span.length <= 0) continue;
    const size_t at = datagram.size();
    datagram.resize(at + static_cast<size_t>(span.length));
    guest::ReadBytes(span.address, datagram.data() + at, static_cast<size_t>(span.length));
  }
  const uint32_t n =
      SendDatagram(id, entry, datagram.data(), static_cast<uint32_t>(datagram.size()), destination);
  if (n == kFailed) return kFailed;
  WriteOut(sent, n);
  // The send is already over here, so its record never passes through the pending state. A failed
  // send leaves the record untouched.
  if (overlapped != 0) Complete(overlapped, 0, n);
  return 0;
}

bool TryComplete(PendingRecv& pending) {
  const auto it = g_sockets.find(pending.socket);
  // The socket left the table while the receive waited. Completing with an error still signals the
  // event, which releases a guest waiting on it.
  if (it == g_sockets.end()) {
    Complete(pending.overlapped, kNotSocket, 0);
    return true;
  }
  int32_t error = 0;
  const int n = Recv(pending.socket, HostSocket(it->second), pending.spans, pending.source,
                     pending.source_length, error);
  if (n < 0 && error == kWouldBlock) return false;
  Complete(pending.overlapped, n < 0 ? static_cast<uint32_t>(error) : 0,
           n < 0 ? 0 : static_cast<uint32_t>(n));
  return true;
}

uint32_t OverlappedResult(uint32_t overlapped, uint32_t transferred, bool wait, uint32_t flags) {
  if (!RecordFits(overlapped)) {
    t_error = kBadAddress;
    return 0;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_lock);
      const auto it = std::find_if(g_pending.begin(), g_pending.end(), [&](const PendingRecv& p) {
        return p.overlapped == overlapped;
      });
      // A record that is not queued has nothing left to wait for here, so its words are read
      // below.
      if (it == g_pending.end()) break;
      if (TryComplete(*it)) {
        g_pending.erase(it);
        break;
      }
    }
    if (!wait) {
      t_error = kIncomplete;
      return 0;
    }
    // The lock is released by now, which lets the pump thread finish the receive in the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const uint32_t status = guest::Read32(overlapped + kOverlappedStatus);
  // A record can still read as pending without being queued, because CloseSockets empties the
  // queue and leaves the records alone.
  if (status == kStillPending) {
    t_error = kIncomplete;
    return 0;
  }
  WriteOut(transferred, guest::Read32(overlapped + kOverlappedBytes));
  WriteOut(flags, 0);
  if (status != 0) {
    t_error = static_cast<int32_t>(status);
    return 0;
  }
  return 1;
}

void CancelReceives(uint32_t id) {
  std::lock_guard<std::mutex> lock(g_lock);
  std::erase_if(g_pending, [&](const PendingRecv& p) {
    if (p.socket != id) return false;
    Complete(p.overlapped, kAborted, 0);
    return true;
  });
}

// Each round lists the sockets to watch under g_lock, waits with it released, then takes it again
// to finish what became readable. Receives on the same socket share one watch.
void Pump() {
  for (;;) {
    std::vector<platform::Watch> watches;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      for (const PendingRecv& p : g_pending) {
        const auto it = g_sockets.find(p.socket);
        // Once 64 sockets are listed, further ones sit out this round, and the erase below keeps
        // their receives queued.
        if (it == g_sockets.end() || watches.size() == kPumpMax) continue;
        const int s = HostSocket(it->second);
        if (std::none_of(watches.begin(), watches.end(),
                         [&](const platform::Watch& w) { return w.socket == s; })) {
          watches.push_back({s, true});
        }
      }
    }
    if (watches.empty() || platform::Wait(watches, 2) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    std::erase_if(g_pending, [&](PendingRecv& p) {
      // The table is searched again because it may have changed during the wait. A receive whose
      // socket is gone skips the readable test, and TryComplete ends it.
      const auto it = g_sockets.find(p.socket);
      if (it != g_sockets.end()) {
        const int s = HostSocket(it->second);
        const auto w = std::find_if(watches.begin(), watches.end(),
                                    [&](const platform::Watch& x) { return x.socket == s; });
        if (w == watches.end() || !w->readable) return false;
      }
      return TryComplete(p);
    });
  }
}

}  // namespace xnet
