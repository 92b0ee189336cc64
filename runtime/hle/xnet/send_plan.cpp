/*
 * Plans the targets of a datagram, sends it to each, and reduces the results to the one value the
 * guest sees. SendDatagram reads the guest's destination, Send gathers the join address and peer
 * tables, and PlanSend turns them into an ordered list without sending anything.
 */
#include "runtime/hle/xnet/send_plan.h"

#include <atomic>

#include "runtime/app/log.h"
#include "runtime/hle/xnet/addressing.h"
#include "runtime/hle/xnet/errors.h"
#include "runtime/hle/xnet/guest_records.h"
#include "runtime/hle/xnet/join_address.h"

namespace xnet {

namespace {
std::atomic<uint32_t> g_send_failures{0};
}  // namespace

SendPlan PlanSend(const platform::Endpoint& destination, int instance, uint32_t join,
                  const PeerPorts& peers) {
  SendPlan plan;
  const uint16_t port = destination.port;
  if (destination.address != kBroadcast) {
    // The single target sits at index 0, which is the default result_index, so its own send result
    // is reported.
    plan.targets.push_back({destination.address, peers.PortFor(destination.address, port)});
    return plan;
  }
  // The join peer is addressed at the port the guest gave, so it can be reached before it has ever
  // been heard from.
  if (join != 0) plan.targets.push_back({join, port});
  for (uint32_t peer : peers.publics) plan.targets.push_back({peer, peers.PortFor(peer, port)});
  if (instance == 0) {
    plan.targets.push_back(destination);
    // With a join peer and two public peers at indexes 0 to 2, the broadcast is target 3 and its
    // result is the one reported.
    plan.result_index = static_cast<int>(plan.targets.size()) - 1;
    return plan;
  }
  for (int n = 1; n <= kLoopbackInstances; ++n) {
    if (n != instance) plan.targets.push_back({LoopbackOf(n), port});
  }
  plan.result_index = -1;
  return plan;
}

long Send(uint32_t id, int socket, const uint8_t* data, int length,
          const platform::Endpoint* destination) {
  long result;
  if (!destination) {
    result = platform::Send(socket, data, static_cast<size_t>(length), 0);
  } else {
    const uint32_t join = destination->address == kBroadcast ? JoinAddress() : 0;
    SendPlan plan;
    {
      // The plan holds copies, so g_nat_lock is needed only while it is built and not during the
      // sends.
      std::lock_guard<std::mutex> lock(g_nat_lock);
      plan = PlanSend(*destination, g_instance, join, g_nat);
    }
    // This value stands when result_index is -1. Otherwise the chosen target replaces it, and
    // failures of the other targets do not reach the caller.
    result = length;
    for (size_t i = 0; i < plan.targets.size(); ++i) {
      const long r = platform::SendTo(socket, data, static_cast<size_t>(length), plan.targets[i]);
      if (static_cast<int>(i) == plan.result_index) result = r;
    }
  }
  if (result < 0 && logx::FirstFew(g_send_failures, 20)) {
    logx::Write(logx::kTrace, "xnet: send %X failed (%ld)", id, -result);
  }
  return result;
}

uint32_t SendDatagram(uint32_t id, const SocketEntry& entry, const uint8_t* data, uint32_t length,
                      uint32_t destination) {
  std::optional<platform::Endpoint> to;
  if (destination != 0) {
    int32_t error = 0;
    to = ReadIpv4Address(destination, error);
    if (!to) return Fail(error);
  }
  const long n = Send(id, HostSocket(entry), data, static_cast<int>(length), to ? &*to : nullptr);
  if (n < 0) return Fail(Mapped(GuestError(static_cast<int>(n), entry.datagram)));
  return static_cast<uint32_t>(n);
}

}  // namespace xnet
