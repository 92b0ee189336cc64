// The port tables, the participation record and the join-by-button step.
#include "game/pads/player_ports.h"

#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

namespace pads {

bool Connected(uint32_t port) {
  return port < kPorts &&
         guest::Read32(CurrentSnapshot(static_cast<int>(port)) + snap::kStatus) == 0;
}

uint32_t PortOf(uint32_t player) {
  for (uint32_t port = 0; port < kPorts; ++port) {
    if (guest::Read8(kPlayerOfPort + port) == player) return port;
  }
  return 255;
}

void SavePortTable() {
  guest::Write32(kPortOfPlayerCopy, guest::Read32(kPortOfPlayer));
}

}  // namespace pads

namespace {

// Gives `player` to `port`; the player `port` had moves to `player`'s old port.
void Assign(uint32_t player, uint32_t port) {
  SavePortTable();
  const uint32_t old_player = guest::Read8(kPlayerOfPort + port);
  const uint32_t old_port = PortOf(player);
  guest::Write8(kPlayerOfPort + port, static_cast<uint8_t>(player));
  if (old_port != 255) guest::Write8(kPlayerOfPort + old_port, static_cast<uint8_t>(old_player));
  guest::Write8(kPortOfPlayer + old_player, static_cast<uint8_t>(old_port));
  guest::Write8(kPortOfPlayer + player, static_cast<uint8_t>(port));
}

}  // namespace

// (player) -> the first port fed to player, or 255.
GUEST_FUNCTION(0007ACC0) {
  ctx.eax = PortOf(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (player, port): swaps player onto port.
GUEST_FUNCTION(0007ACF0) {
  Assign(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (mode): the participation mode; joins outside it are dropped.
GUEST_FUNCTION(0007AD70) {
  const uint32_t mode = guest::Arg(ctx, 0), current = guest::Read32(kParticipation);
  if (mode != current) {
    if (current == 3 && mode != 0) guest::Write32(kJoinCount, guest::Read32(kJoinCount) - 1);
    guest::Write32(kJoined, guest::Read32(kJoined) & mode);
    guest::Write32(kParticipation, mode);
  }
  if (mode == 0) {
    guest::Write32(kJoined, 0);
    guest::Write32(kJoinCount, 0);
  }
  guest::Return(ctx);
}

// (player, port): the player joins and takes the port.
GUEST_FUNCTION(0007ADC0) {
  const uint32_t player = guest::Arg(ctx, 0), bits = player + 1;
  if ((bits & guest::Read32(kJoined)) == 0) {
    guest::Write32(kJoined, guest::Read32(kJoined) | bits);
    guest::Write32(kJoinCount, guest::Read32(kJoinCount) + 1);
  }
  Assign(player, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// () -> 0: clears the four player records and the combined one.
GUEST_FUNCTION(0007ADF0) {
  guest::Fill(kPlayerStates, 0, 5 * kPortStateSize);
  ctx.eax = 0;
  guest::Return(ctx);
}
