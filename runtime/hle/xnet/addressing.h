// Who this program instance is on the system link, and the start-up that
// decides it: instance n (1 to 8) speaks from 127.0.0.n so that several
// copies on one machine reach each other; instance 0 uses the address of the
// interface its traffic leaves by.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/sockets.h"

namespace xnet {

constexpr uint32_t kBroadcast = 0xFFFFFFFF;
constexpr int kLoopbackInstances = 8;

extern int g_instance;
extern uint32_t g_local;

// 127.0.0.n.
constexpr uint32_t LoopbackOf(int instance) {
  return platform::Ipv4(127, 0, 0, static_cast<uint8_t>(instance));
}

// 10/8, 127/8, 172.16/12, 192.168/16 and 169.254/16; everything else is
// public.
bool IsPrivate(uint32_t address);

// "a.b.c.d" and "a.b.c.d:port", for log lines.
std::string Dotted(uint32_t address);
std::string Addr(const platform::Endpoint& endpoint);

// Runs the start-up once: the instance, the own address and the pump thread.
void Init();

}  // namespace xnet
