/*
 * Takes a datagram from the host into a per-thread buffer, scatters it over the guest's spans,
 * lets the peer tables learn from its source and writes that source back. Recv makes one attempt
 * and runs under g_lock; ReceiveWaiting repeats it for blocking sockets. Within Recv, g_nat_lock
 * is taken inside g_lock, and only after the join address is known, so no name lookup runs under
 * g_nat_lock.
 */
#include "runtime/hle/xnet/receive.h"

#include <memory>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/join_address.h"
#include "runtime/hle/xnet/peer_ports.h"

namespace xnet {

std::atomic<uint32_t> g_cut_datagrams{0};

namespace {
// This exceeds the largest IPv4 datagram (65535 bytes), so the host call does not cut one, and
// Recv can compare the full size with what the spans took.
constexpr size_t kDatagramMax = 0x10000;
constexpr int kWaitStepMs = 50;
std::atomic<uint32_t> g_recv_failures{0};
std::atomic<uint32_t> g_cuts_logged{0};

uint8_t* ThreadBuffer() {
  thread_local std::unique_ptr<uint8_t[]> t_buffer;
  if (!t_buffer) t_buffer = std::make_unique<uint8_t[]>(kDatagramMax);
  return t_buffer.get();
}
}  // namespace

uint32_t Scatter(const uint8_t* data, uint32_t size, const std::vector<Span>& spans) {
  uint32_t total = 0;
  for (const Span& span : spans) {
    // An empty span ends the copy even if later ones have room: 10 bytes into spans of 4 and 8
    // fill 4 and 6, but into 4, 0 and 8 only 4 are copied.
    if (total == size || span.length <= 0) break;
    const uint32_t n = std::min<uint32_t>(size - total, static_cast<uint32_t>(span.length));
    guest::WriteBytes(span.address, data + total, n);
    total += n;
  }
  return total;
}

int Recv(uint32_t id, int socket, const std::vector<Span>& spans, uint32_t source,
         uint32_t source_length, int32_t& error) {
  uint8_t* buffer = ThreadBuffer();
  platform::Endpoint from;
  const long got = platform::ReceiveFrom(socket, buffer, kDatagramMax, from);
  const auto entry = g_sockets.find(id);
  const bool datagram = entry == g_sockets.end() || entry->second.datagram;
  if (got < 0) {
    error = Mapped(GuestError(static_cast<int>(got), datagram));
    // Finding nothing to read is ordinary for a polled socket, so it is neither logged nor counted
    // against the log limit.
    if (error != kWouldBlock && logx::FirstFew(g_recv_failures, 20)) {
      logx::Write(logx::kTrace, "xnet: recv %X failed (%d)", id, error);
    }
    return -1;
  }
  const uint32_t size = static_cast<uint32_t>(got);
  const uint32_t total = Scatter(buffer, size, spans);
  if (total < size) {
    g_cut_datagrams.fetch_add(1, std::memory_order_relaxed);
    if (logx::FirstFew(g_cuts_logged, 10)) {
      logx::Write(logx::kTrace, "xnet: %u byte datagram cut to %u", size, total);
    }
  }
  if (from.address != g_local && !IsPrivate(from.address)) {
    const uint16_t bound = entry == g_sockets.end() ? 0 : entry->second.bound_port;
    // Learn refuses an unbound socket anyway, so the join address is not looked up for one.
    const uint32_t join = bound != 0 ? JoinAddress() : 0;
    std::lock_guard<std::mutex> lock(g_nat_lock);
    const uint32_t before = g_nat.remote;
    if (g_nat.Learn(from, bound, g_local, join) && before != from.address) {
      logx::Write(logx::kTrace, "xnet: peer %s", Addr(from).c_str());
    }
  }
  if (source != 0 || source_length != 0) WriteAddress(source, source_length, from);
  return static_cast<int>(total);
}

int ReceiveWaiting(uint32_t id, const std::vector<Span>& spans, uint32_t source,
                   uint32_t source_length) {
  for (;;) {
    std::unique_lock<std::mutex> lock(g_lock);
    const auto it = g_sockets.find(id);
    if (it == g_sockets.end()) return static_cast<int>(Fail(kNotSocket));
    // The entry is copied because the iterator may not outlive the unlock below. Each round looks
    // the id up again, so a socket removed during a wait ends the call with kNotSocket.
    const SocketEntry entry = it->second;
    int32_t error = 0;
    const int n = Recv(id, HostSocket(entry), spans, source, source_length, error);
    if (n >= 0) return n;
    if (error != kWouldBlock || entry.non_blocking) return static_cast<int>(Fail(error));
    lock.unlock();
    platform::WaitReadable(HostSocket(entry), kWaitStepMs);
  }
}

}  // namespace xnet
