// Where one outgoing datagram goes. A unicast goes to its destination, to the
// port the peer was last heard from when address translation moved it. A
// broadcast reaches the join peer and the public peers as unicasts, then the
// local network: on instance 0 as the broadcast itself, on instances 1 to 8
// as unicasts to the other loopback instances (a loopback broadcast would
// reach no one).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/hle/xnet/peer_ports.h"
#include "runtime/hle/xnet/socket_table.h"
#include "runtime/platform/sockets.h"

namespace xnet {

struct SendPlan {
  std::vector<platform::Endpoint> targets;  // sent in this order
  // The target whose send result the caller reports; -1: the datagram's
  // length, whatever the sends gave.
  int result_index = 0;
};

SendPlan PlanSend(const platform::Endpoint& destination, int instance, uint32_t join,
                  const PeerPorts& peers);

// Sends one datagram (no destination: on the connected socket) as planned.
// The bytes sent, or a negated host error.
long Send(uint32_t id, int socket, const uint8_t* data, int length,
          const platform::Endpoint* destination);

// A guest send of `length` bytes on `entry`, to the guest socket address at
// `destination` (0: the connected peer). The bytes sent, or kFailed with
// t_error set.
uint32_t SendDatagram(uint32_t id, const SocketEntry& entry, const uint8_t* data, uint32_t length,
                      uint32_t destination);

}  // namespace xnet
