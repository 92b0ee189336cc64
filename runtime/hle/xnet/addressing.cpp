/*
 * Settles which address this instance speaks from and starts the pump thread, both exactly once.
 * Init fills g_instance and g_local, and the formatting helpers turn addresses into log text. The
 * two globals hold loopback defaults until Init has run, so code that needs the real values must
 * call it first.
 */
#include "runtime/hle/xnet/addressing.h"

#include <cstdio>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/hle/xnet/overlapped.h"
#include "runtime/platform/threads.h"

namespace xnet {

int g_instance = 0;
uint32_t g_local = LoopbackOf(1);

namespace {
std::once_flag g_init;

// Any routable address serves: connecting a UDP socket only chooses the
// interface, nothing is sent.
constexpr platform::Endpoint kProbe{platform::Ipv4(8, 8, 8, 8), 0x3500};  // port 53
}  // namespace

bool IsPrivate(uint32_t address) {
  // The first octet sits in the low byte: 0x0302010A gives a = 10 and b = 1.
  const uint8_t a = address & 0xFF, b = (address >> 8) & 0xFF;
  return a == 10 || a == 127 || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) ||
         (a == 169 && b == 254);
}

std::string Dotted(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF,
                (address >> 16) & 0xFF, address >> 24);
  return text;
}

std::string Addr(const platform::Endpoint& endpoint) {
  return Dotted(endpoint.address) + ":" + std::to_string(platform::HostPort(endpoint.port));
}

void Init() {
  std::call_once(g_init, [] {
    g_instance = app::Instance();
    if (g_instance > 0) {
      g_local = LoopbackOf(g_instance);
    } else {
      g_local = LoopbackOf(1);
      // A zero result keeps the loopback default.
      if (const uint32_t lan = platform::OutgoingAddress(kProbe)) g_local = lan;
    }
    logx::Write(logx::kTrace, "xnet: %s address %s", g_instance > 0 ? "loopback instance" : "LAN",
                Dotted(g_local).c_str());
    // Started last, so the pump finds g_local already settled.
    platform::StartThread(platform::kSmallHostStack, [] {
      platform::SetThreadName("xnet pump");
      Pump();
    });
  });
}

}  // namespace xnet
