// Which port feeds which player: the port-to-player and player-to-port
// tables, the participation record, and the controller-removal watch.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace pads {

constexpr uint32_t kPlayerOfPort = 0x9551D4;  // byte per port
constexpr uint32_t kPortOfPlayer = 0x9551D8;  // byte per player, 0xFF = none
constexpr uint32_t kPortOfPlayerCopy = 0x9551DC;
constexpr uint32_t kParticipation = 0x9A6520;  // bit 0 player 0, bit 1 player 1
constexpr uint32_t kJoined = 0x9A651C;
constexpr uint32_t kJoinCount = 0x9A6514;
constexpr uint32_t kRemovalPending = 0x9A6510;
constexpr uint32_t kFirstPhaseSelect = 0x9A6518;
constexpr uint32_t kWatchHeld = 0x9A5438;
constexpr uint32_t kNoModeMessage = 0x9A7158;
// Match set-up words.
constexpr uint32_t kSetupFlags = 0x9C18E0;  // byte, bit 7
constexpr uint32_t kReservedPlayer = 0x9C18E8;
constexpr uint32_t kSetupPhase = 0x9C18EC;
constexpr uint32_t kActivePlayers = 0x9C18F8;
constexpr uint32_t kGameWordA = 0x9BEC8C, kGameWordB = 0x955200;
constexpr uint32_t kPhaseTable = 0x7B3EC;  // 8 body addresses
constexpr uint8_t kNoPort = 0xFF;

// True when the port's current snapshot has an open controller; ports
// outside 0..3 (a player with no port) count as without one.
bool Connected(uint32_t port);
// The first port fed to player, or 255.
uint32_t PortOf(uint32_t player);
// Keeps the player-to-port table at 0x9551DC before it changes.
void SavePortTable();

}  // namespace pads

GUEST_DECLARE(0007ACC0);
GUEST_DECLARE(0007ACF0);
GUEST_DECLARE(0007AD70);  // (mode): the pad layer mode
GUEST_DECLARE(0007AE10);
GUEST_DECLARE(0007B410);
