// The system-link layer's table of open guest sockets and of overlapped
// receives that have not completed yet.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace xnet {

constexpr uint64_t kInvalidSocket = ~uint64_t{0};

struct SocketEntry {
  uint64_t host = kInvalidSocket;
  bool datagram = false;
  bool non_blocking = false;  // as the game asked; the host socket always is
  uint16_t bound_port = 0;    // network order; 0 until bound
};

// One guest buffer of a scatter list.
struct Span {
  uint32_t address;
  int32_t length;
};

struct PendingRecv {
  uint32_t socket;
  uint32_t overlapped;
  uint32_t source;         // 0: none
  uint32_t source_length;  // 0: none
  std::vector<Span> spans;
};

extern std::mutex g_lock;
extern std::unordered_map<uint32_t, SocketEntry> g_sockets;
extern uint32_t g_next_socket;
extern std::vector<PendingRecv> g_pending;

// Makes the host socket non-blocking and enters it; ids start at 256, step
// by 4 and are never reused within the process.
uint32_t AddSocket(uint64_t host, bool datagram);

// A copy of the entry taken under g_lock; an unknown id gives one whose host
// socket is kInvalidSocket.
SocketEntry Find(uint32_t id);

// The host descriptor of an entry.
inline int HostSocket(const SocketEntry& entry) {
  return static_cast<int>(entry.host);
}

// Closes every host socket of the table and forgets them and their pending
// receives (whose overlapped records are left as they are). Called before a
// relaunch so that the successor can bind the same ports.
void CloseSockets();

}  // namespace xnet
