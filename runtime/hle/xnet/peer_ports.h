// What datagrams from public peers teach: the ports that address translation
// gave them, and which public peers a broadcast should also reach. The
// tables open no socket, so every rule can be exercised with any address.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/platform/sockets.h"

namespace xnet {

constexpr size_t kMaxPublicPeers = 8;

struct PeerPorts {
  // (remote address << 16) | local bound port → the port the remote was
  // heard from.
  std::unordered_map<uint64_t, uint16_t> nat;
  // Public peers heard from, oldest first.
  std::vector<uint32_t> publics;
  // The last public peer heard from; 0 for none.
  uint32_t remote = 0;

  PeerPorts() { nat.max_load_factor(1.0f); }

  // Takes in a datagram from `source` on a socket bound to `bound_port`
  // (0: not bound). Only sockets the game bound learn, and with a join
  // address set only datagrams from it, so a stranger's datagram cannot make
  // itself a target of every later broadcast. The own address and private
  // addresses teach nothing. True when something was learned.
  bool Learn(const platform::Endpoint& source, uint16_t bound_port, uint32_t local, uint32_t join);

  // The port to send to for `address`:`port`: the learned one, if any.
  uint16_t PortFor(uint32_t address, uint16_t port) const;
};

// Guarded by g_nat_lock, which is taken inside g_lock, never around it.
extern std::mutex g_nat_lock;
extern PeerPorts g_nat;

}  // namespace xnet
