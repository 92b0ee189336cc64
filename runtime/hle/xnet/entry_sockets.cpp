// Entry points that make, configure, name, connect and close sockets.
#include <algorithm>
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/entry_points.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/hook.h"
#include "runtime/hle/xnet/socket_options.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace xnet {
namespace {

constexpr uint32_t kFamilyInet = 2;
constexpr uint32_t kTypeStream = 1;
constexpr uint32_t kTypeDatagram = 2;
constexpr int kConnectWaitMs = 10000;
constexpr int kWaitStepMs = 50;

std::atomic<uint32_t> g_ignored_options{0};

// The guest code of a failed host call on `entry`, with a datagram reset
// read as "would block".
uint32_t FailMapped(long host_error, const SocketEntry& entry) {
  return Fail(Mapped(GuestError(static_cast<int>(host_error), entry.datagram)));
}

// Unlike FailMapped, this lets a reset reach the guest as 10054.
uint32_t FailAsIs(long host_error, const SocketEntry& entry) {
  return Fail(GuestError(static_cast<int>(host_error), entry.datagram));
}

uint32_t Socket(uint32_t family, uint32_t type, uint32_t) {
  // A game may open a socket before any start-up call, and Bind later relies on g_instance and
  // g_local.
  Init();
  if (family != kFamilyInet) return Fail(kFamilyNotSupported);
  if (type != kTypeStream && type != kTypeDatagram) return Fail(kTypeNotSupported);
  const bool datagram = type == kTypeDatagram;
  const int s = platform::OpenSocket(datagram);
  // A negative result is the host error itself, so s goes straight into the translation.
  if (s < 0) return Fail(Mapped(GuestError(s, datagram)));
  return AddSocket(static_cast<uint64_t>(s), datagram);
}

uint32_t CloseSocket(uint32_t id) {
  // Held to the end, so that no other holder of the lock finds a pending receive without its
  // socket, or a table entry whose host socket is already closed.
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_sockets.find(id);
  if (it == g_sockets.end()) return Fail(kNotSocket);
  // Receives still waiting on the socket end without a completion.
  std::erase_if(g_pending, [&](const PendingRecv& p) { return p.socket == id; });
  platform::CloseSocket(HostSocket(it->second));
  g_sockets.erase(it);
  return 0;
}

uint32_t Shutdown(uint32_t id, uint32_t how) {
  // The entry is a copy, so the host call runs without g_lock. Changes made to the table
  // afterwards do not show in it.
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  const int r = platform::Shutdown(HostSocket(entry), static_cast<int>(how));
  return r < 0 ? FailMapped(r, entry) : 0;
}

uint32_t Listen(uint32_t id, uint32_t backlog) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  const int r = platform::Listen(HostSocket(entry), static_cast<int>(backlog));
  return r < 0 ? FailAsIs(r, entry) : 0;
}

uint32_t IoctlSocket(uint32_t id, uint32_t command, uint32_t argument) {
  // Looks the entry up itself, where most calls here use Find, because non_blocking must change in
  // the table and not in a copy.
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_sockets.find(id);
  if (it == g_sockets.end()) return Fail(kNotSocket);
  // Checked ahead of the command, so a bad pointer gives kBadAddress even with an unknown command.
  if (!Usable(argument, 4, "xnet ioctl argument")) return Fail(kBadAddress);
  if (command == kFionbio) {
    // The host socket stays non-blocking; blocking calls wait in steps.
    it->second.non_blocking = guest::Read32(argument) != 0;
    return 0;
  }
  if (command != kFionread) return Fail(kInvalidArgument);
  const int n = platform::PendingBytes(HostSocket(it->second));
  if (n < 0) return FailMapped(n, it->second);
  guest::Write32(argument, static_cast<uint32_t>(n));
  return 0;
}

uint32_t SetSockOpt(uint32_t id, uint32_t level, uint32_t option, uint32_t value, uint32_t length) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  const auto host = TranslateOption(level, option);
  // Starting at -1 sends each skipped case, such as an unknown option, a null value or a short
  // linger record, to the log line below. Only an unknown socket makes this call fail.
  int r = -1;
  if (host && value != 0 && length > 0 && Usable(value, length, "xnet option")) {
    if (*host == platform::Option::kLinger) {
      if (length >= 4) {
        // The linger record is two 16-bit halves: the switch at +0 and the seconds at +2.
        r = platform::SetOption(HostSocket(entry), *host, guest::Read16(value),
                                guest::Read16(value + 2));
      }
    } else {
      // Flags may come as a single byte.
      uint32_t v = 0;
      // Bytes the game did not supply stay zero, so a single byte 01 gives 1 on a little-endian
      // host. Of longer values only the first four bytes count.
      guest::ReadBytes(value, &v, std::min<uint32_t>(length, 4));
      r = platform::SetOption(HostSocket(entry), *host, static_cast<int>(v));
    }
  }
  // The console accepted options this host lacks; the game does not expect
  // a failure here.
  if (r < 0 && logx::FirstFew(g_ignored_options, 10)) {
    logx::Write(logx::kTrace, "xnet: setsockopt %X level %X option %X ignored (%d)", id, level,
                option, r);
  }
  return 0;
}

uint32_t GetSockOpt(uint32_t id, uint32_t level, uint32_t option, uint32_t value,
                    uint32_t length_word) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  const auto host = TranslateOption(level, option);
  if (!host) return Fail(kInvalidArgument);
  if (!Usable(length_word, 4, "xnet option length")) return Fail(kBadAddress);
  // Read as signed, so a length of 0xFFFFFFFF becomes -1 and is refused below.
  const int32_t room = static_cast<int32_t>(guest::Read32(length_word));
  if (room < 4 || !Usable(value, 4, "xnet option")) return Fail(kBadAddress);
  int v = 0, seconds = 0;
  const int r = platform::GetOption(HostSocket(entry), *host, v, seconds);
  if (r < 0) return FailAsIs(r, entry);
  if (*host == platform::Option::kLinger) {
    // Two 16-bit halves fill the same four bytes as the other options, which is why the length
    // written back is 4 in each case.
    guest::Write16(value, static_cast<uint16_t>(v));
    guest::Write16(value + 2, static_cast<uint16_t>(seconds));
  } else if (*host == platform::Option::kError) {
    // Zero has to be kept apart: GuestError has no row for it and would report "no error" as
    // kInvalidArgument.
    guest::Write32(value, v == 0 ? 0 : static_cast<uint32_t>(GuestError(v, entry.datagram)));
  } else {
    guest::Write32(value, static_cast<uint32_t>(v));
  }
  guest::Write32(length_word, 4);
  return 0;
}

uint32_t GetSockName(uint32_t id, uint32_t name, uint32_t length_word) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  platform::Endpoint local;
  const int r = platform::LocalEndpoint(HostSocket(entry), local);
  if (r < 0) return FailMapped(r, entry);
  WriteAddress(name, length_word, local);
  return 0;
}

uint32_t Bind(uint32_t id, uint32_t name, uint32_t) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  int32_t error = 0;
  auto at = ReadIpv4Address(name, error);
  if (!at) return Fail(error);
  // Copies on one machine each speak from their own loopback address.
  if (g_instance > 0 && at->address == 0) at->address = g_local;
  const int r = platform::Bind(HostSocket(entry), *at);
  if (r < 0) {
    logx::Write(logx::kWarning, "xnet: bind %X to %s failed (%d)", id, Addr(*at).c_str(), -r);
    return FailMapped(r, entry);
  }
  logx::Write(logx::kTrace, "xnet: bind %X to %s", id, Addr(*at).c_str());
  platform::Endpoint bound;
  // Asks the host for the port in use, because a bind to port 0 lets the system choose one. The
  // socket is looked up again under the lock, as another thread may have closed it since Find.
  if (platform::LocalEndpoint(HostSocket(entry), bound) == 0) {
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_sockets.find(id);
    if (it != g_sockets.end()) it->second.bound_port = bound.port;
  }
  return 0;
}

uint32_t Connect(uint32_t id, uint32_t name, uint32_t) {
  const SocketEntry entry = Find(id);
  if (entry.host == kInvalidSocket) return Fail(kNotSocket);
  int32_t error = 0;
  const auto to = ReadIpv4Address(name, error);
  if (!to) return Fail(error);
  const int r = platform::Connect(HostSocket(entry), *to);
  if (r == 0) return 0;
  const int32_t code = GuestError(r, entry.datagram);
  // The host socket is non-blocking even when the guest's is not, so a connection under way shows
  // up as kWouldBlock. A non-blocking guest socket gets that code at once; a blocking one goes on
  // to the wait. Other errors end the call for both kinds.
  if ((code != kWouldBlock && code != kConnectionReset) || entry.non_blocking) {
    return Fail(Mapped(code));
  }
  // A blocking connect gives up after ten seconds with kTimedOut.
  if (!platform::WaitWritable(HostSocket(entry), kConnectWaitMs)) return Fail(kTimedOut);
  // A socket also turns writable when its connection fails, so the pending error decides. A
  // refused stream connection, for example, ends as 10061.
  int so_error = 0, unused = 0;
  platform::GetOption(HostSocket(entry), platform::Option::kError, so_error, unused);
  return so_error == 0 ? 0 : Fail(GuestError(so_error, entry.datagram));
}

uint32_t Accept(uint32_t id, uint32_t address, uint32_t length_word) {
  for (;;) {
    // Looked up afresh in each round, so a socket closed by another thread ends the wait with
    // kNotSocket, and a switch to non-blocking takes effect after at most one 50 ms step.
    const SocketEntry entry = Find(id);
    if (entry.host == kInvalidSocket) return Fail(kNotSocket);
    platform::Endpoint peer;
    const int s = platform::Accept(HostSocket(entry), peer);
    if (s >= 0) {
      WriteAddress(address, length_word, peer);
      logx::Write(logx::kTrace, "xnet: accept %X from %s", id, Addr(peer).c_str());
      // Only stream sockets accept connections, hence false for datagram. The new socket gets its
      // own guest id.
      return AddSocket(static_cast<uint64_t>(s), false);
    }
    const int32_t code = GuestError(s, entry.datagram);
    if (code != kWouldBlock || entry.non_blocking) return Fail(code);
    platform::WaitReadable(HostSocket(entry), kWaitStepMs);
  }
}

}  // namespace
}  // namespace xnet

XNET_HOOK(FFFF007C, xnet::Socket)
XNET_HOOK(FFFF0068, xnet::CloseSocket)
XNET_HOOK(FFFF007B, xnet::Shutdown)
XNET_HOOK(FFFF0073, xnet::IoctlSocket)
XNET_HOOK(FFFF007A, xnet::SetSockOpt)
XNET_HOOK(FFFF0072, xnet::GetSockOpt)
XNET_HOOK(FFFF0071, xnet::GetSockName)
XNET_HOOK(FFFF0067, xnet::Bind)
XNET_HOOK(FFFF0069, xnet::Connect)
XNET_HOOK(FFFF0074, xnet::Listen)
XNET_HOOK(FFFF0066, xnet::Accept)
