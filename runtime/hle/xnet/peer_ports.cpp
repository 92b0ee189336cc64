/*
 * Remembers where public peers were heard from and picks the port to reach them. Learn files the
 * source port under the peer and the local bound port, and PortFor searches by destination port,
 * so a mapping applies when those two numbers match.
 */
#include "runtime/hle/xnet/peer_ports.h"

#include <algorithm>

#include "runtime/hle/xnet/addressing.h"

namespace xnet {

std::mutex g_nat_lock;
PeerPorts g_nat;

namespace {
uint64_t Key(uint32_t address, uint16_t port) {
  return uint64_t{address} << 16 | port;
}
}  // namespace

bool PeerPorts::Learn(const platform::Endpoint& source, uint16_t bound_port, uint32_t local,
                      uint32_t join) {
  const uint32_t s = source.address;
  if (s == local || IsPrivate(s) || bound_port == 0) return false;
  if (join != 0 && s != join) return false;
  remote = s;
  // A peer heard from port 5000 on a socket bound to 1000 is later sent to at 5000 when the guest
  // names port 1000.
  nat[Key(s, bound_port)] = source.port;
  // Removing the peer before appending it avoids duplicates and leaves the longest silent peer in
  // front, where the trimming starts.
  publics.erase(std::remove(publics.begin(), publics.end(), s), publics.end());
  publics.push_back(s);
  while (publics.size() > kMaxPublicPeers) publics.erase(publics.begin());
  return true;
}

uint16_t PeerPorts::PortFor(uint32_t address, uint16_t port) const {
  const auto it = nat.find(Key(address, port));
  return it == nat.end() ? port : it->second;
}

}  // namespace xnet
