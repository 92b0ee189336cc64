#include "runtime/hle/xnet/socket_table.h"

#include "runtime/platform/sockets.h"

namespace xnet {

std::mutex g_lock;
std::unordered_map<uint32_t, SocketEntry> g_sockets;
uint32_t g_next_socket = 256;
std::vector<PendingRecv> g_pending;

uint32_t AddSocket(uint64_t host, bool datagram) {
  // Nothing here ever blocks on the host: blocking guest calls wait in short
  // steps with the table unlocked. (The host needs no switch for datagram
  // reset reports; receives read them as "nothing yet".)
  if (host != kInvalidSocket) platform::MakeNonBlocking(static_cast<int>(host));
  std::lock_guard<std::mutex> lock(g_lock);
  g_sockets.max_load_factor(1.0f);
  const uint32_t id = g_next_socket;
  g_next_socket += 4;
  g_sockets[id] = SocketEntry{host, datagram, false, 0};
  return id;
}

SocketEntry Find(uint32_t id) {
  std::lock_guard<std::mutex> lock(g_lock);
  const auto it = g_sockets.find(id);
  return it == g_sockets.end() ? SocketEntry{} : it->second;
}

void CloseSockets() {
  std::lock_guard<std::mutex> lock(g_lock);
  for (const auto& [id, entry] : g_sockets) {
    if (entry.host != kInvalidSocket) platform::CloseSocket(HostSocket(entry));
  }
  g_sockets.clear();
  g_pending.clear();
}

}  // namespace xnet
