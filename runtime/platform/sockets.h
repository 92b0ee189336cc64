// IPv4 sockets of the host: non-blocking UDP and TCP sockets, address
// resolution and readiness waits. Every call returns its result, or the
// host's error number negated, so callers never read a global error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One IPv4 socket address; address and port in network byte order, as they
// travel on the wire.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// The address a.b.c.d in network byte order.
constexpr uint32_t Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16 | uint32_t{d} << 24;
}
uint16_t NetPort(uint16_t host_port);
uint16_t HostPort(uint16_t net_port);

// A new socket (a descriptor, or -errno); the socket is always non-blocking.
int OpenSocket(bool datagram);
void CloseSocket(int socket);
// Makes an existing socket non-blocking; -errno on failure.
int MakeNonBlocking(int socket);

int Bind(int socket, const Endpoint& at);
int Connect(int socket, const Endpoint& to);
int Listen(int socket, int backlog);
// The new socket (non-blocking) or -errno; `peer` receives its address.
int Accept(int socket, Endpoint& peer);
// how: 0 receive side, 1 send side, 2 both.
int Shutdown(int socket, int how);
int LocalEndpoint(int socket, Endpoint& out);

// Flags of stream transfers.
constexpr int kOutOfBand = 0x1;
constexpr int kPeek = 0x2;
constexpr int kDontRoute = 0x4;

// Datagram and stream transfers; never raise SIGPIPE.
long SendTo(int socket, const void* data, size_t length, const Endpoint& to);
long Send(int socket, const void* data, size_t length, int flags);
long ReceiveFrom(int socket, void* data, size_t capacity, Endpoint& from);
long Receive(int socket, void* data, size_t capacity, int flags);

enum class Option {
  kReuseAddress,
  kBroadcast,
  kSendBuffer,
  kReceiveBuffer,
  kError,
  kLinger,
  kNoDelay
};
// Integer options take `value`; linger takes on/off in `value` and the
// seconds in `seconds`. The error option reads back a host error number.
int SetOption(int socket, Option option, int value, int seconds = 0);
int GetOption(int socket, Option option, int& value, int& seconds);
// Bytes waiting to be read, or -errno.
int PendingBytes(int socket);

// Readiness of a set of sockets, as poll reports it.
struct Watch {
  int socket;
  bool read = false;
  bool write = false;
  bool error = false;
  // Filled in by Wait.
  bool readable = false, writable = false, failed = false;
};
// Waits up to `timeout_ms` (negative: without end) for any watched socket to
// become ready. The number ready, or -errno.
int Wait(std::vector<Watch>& watches, int timeout_ms);
// One socket: true when it became readable (or writable) within `timeout_ms`.
bool WaitReadable(int socket, int timeout_ms);
bool WaitWritable(int socket, int timeout_ms);

// IPv4 addresses of a name or dotted address, in the resolver's order; empty
// when nothing was found.
std::vector<uint32_t> Resolve(const std::string& name);

// The address the host would send from towards `remote`: a UDP connect
// chooses the interface without sending anything. 0 when there is no route.
uint32_t OutgoingAddress(const Endpoint& remote);

}  // namespace platform
