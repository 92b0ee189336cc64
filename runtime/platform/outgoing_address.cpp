// The address the host would send from: the same socket calls on every host.
#include "runtime/platform/sockets.h"

namespace platform {

uint32_t OutgoingAddress(const Endpoint& remote) {
  const int s = OpenSocket(true);
  if (s < 0) return 0;
  uint32_t address = 0;
  Endpoint local;
  if (Connect(s, remote) == 0 && LocalEndpoint(s, local) == 0) address = local.address;
  CloseSocket(s);
  return address;
}

}  // namespace platform
