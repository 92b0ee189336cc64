// The per-frame re-deal of players to ports after controllers come or go,
// the phase-0 participation rule and the join-by-button step.
//
// The six entry points into the middle of the re-deal loops are reached only
// through the guest-address dispatch. Each takes the loop's state from the
// registers it lived in, finishes the loop and its body, runs the rest of the
// frame's step and returns as the routine does:
//   0x7AEDD, 0x7B227  the keep-and-search loop (bodies 0x7AE53, 0x7B078):
//                     esi next port, ebx ascending count, edi descending
//                     count, ebp participants, edx the new port-to-player
//                     table (port 0 in the low byte)
//   0x7AF9D           the reserved-player loop (body 0x7AF7E): esi next
//                     port, ebx player count, edi port count, ebp reserved player
//   0x7B368           the general body's port loop: esi next port, ebx count
//   0x7B058, 0x7B3A8  the search for player 0's and 1's missing ports
//                     (bodies 0x7AF7E and 0x7B24A): esi next port to look at
//                     for player 0
#include "game/pads/pad_driver.h"
#include "game/pads/player_ports.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace pads;

namespace {

constexpr uint32_t kBodyKeepOrReserved = 0x7AE53, kBodyReserved = 0x7AF7E,
                   kBodyTwoPlayers = 0x7B078, kBodyGeneral = 0x7B24A;
constexpr uint32_t kBodies[] = {kBodyKeepOrReserved, kBodyReserved, kBodyTwoPlayers, kBodyGeneral};
constexpr guest::JumpTable kPhaseCases{"re-deal phases", kPhaseTable, kBodies};
constexpr uint32_t kLastTablePhase = 7;

void SetPlayer(uint32_t port, int32_t player) {
  guest::Write8(kPlayerOfPort + port, static_cast<uint8_t>(player));
}

void SetPortOf(int32_t player, uint32_t port) {
  if (player == 0 || player == 1) guest::Write8(kPortOfPlayer + player, static_cast<uint8_t>(port));
}

// Players 0 and 1 without a port take the first port dealt to them.
void FillMissing(uint32_t from) {
  for (uint32_t player = 0; player < 2; ++player) {
    if (guest::Read8(kPortOfPlayer + player) != kNoPort) continue;
    for (uint32_t port = player == 0 ? from : 0; port < kPorts; ++port) {
      if (guest::Read8(kPlayerOfPort + port) == player) {
        guest::Write8(kPortOfPlayer + player, static_cast<uint8_t>(port));
        break;
      }
    }
  }
}

// Connected ports take players 0, 1, ... in port order; the others 3, 2, ...
void GeneralLoop(uint32_t port, int32_t c) {
  for (; port < kPorts; ++port) {
    if (Connected(port)) {
      SetPlayer(port, c);
      SetPortOf(c, port);
      ++c;
    } else {
      SetPlayer(port, c - static_cast<int32_t>(port) + 3);
    }
  }
  FillMissing(0);
}

void General() {
  guest::Write8(kPortOfPlayer, kNoPort);
  guest::Write8(kPortOfPlayer + 1, kNoPort);
  GeneralLoop(0, 0);
}

// One player is dealt apart (the reserved one keeps its port); the others
// are dealt around it.
void ReservedLoop(uint32_t i, int32_t c, int32_t k, int32_t reserved) {
  for (; i < kPorts; ++i) {
    if (c == reserved) ++c;
    if (i == guest::Read8(kPortOfPlayer + reserved)) {
      ++k;
    } else if (Connected(i)) {
      SetPlayer(i, c);
      SetPortOf(c, i);
      ++c, ++k;
    } else {
      int32_t player = k - static_cast<int32_t>(i) + 3;
      if (player == reserved) --player;
      SetPlayer(i, player);
    }
  }
  FillMissing(0);
}

void Reserved() {
  if (guest::Read32(kActivePlayers) != 1) return;
  const int32_t reserved = static_cast<int32_t>(guest::Read32(kReservedPlayer));
  if (reserved < 0 || reserved > 3) return;  // no such player: nothing to deal around
  ReservedLoop(0, 0, 0, reserved);
}

// The first `participants` players keep a connected port; other connected
// ports take the next players whose own ports are connected, from below;
// disconnected ports take players from the top.
void KeepAndSearchLoop(uint32_t h, int32_t c, int32_t d, int32_t participants, uint32_t table) {
  for (; h < kPorts; ++h) {
    const int32_t current = guest::Read8(kPlayerOfPort + h);
    int32_t player;
    if (Connected(h) && current < participants) {
      player = current;
    } else if (Connected(h)) {
      for (int32_t i = c > 0 ? 1 : 0; i < participants; ++i) {
        if (c > i) continue;
        if (!Connected(PortOf(static_cast<uint32_t>(i)))) break;
        ++c;
      }
      player = c++;
    } else {
      for (int32_t j = d > 0 ? 1 : 0; j < participants; ++j) {
        if (d > j) continue;
        if (!Connected(PortOf(static_cast<uint32_t>(j)))) break;
        --d;
      }
      player = d--;
    }
    table = (table & ~(0xFFu << (8 * h))) | (static_cast<uint32_t>(player & 0xFF) << (8 * h));
  }
  guest::Write32(kPlayerOfPort, table);
  guest::Write8(kPortOfPlayer, static_cast<uint8_t>(PortOf(0)));
  guest::Write8(kPortOfPlayer + 1, static_cast<uint8_t>(PortOf(1)));
}

void KeepAndSearch(int32_t participants) {
  KeepAndSearchLoop(0, 0, 3, participants, guest::Read32(kPlayerOfPort));
}

void RunBody(X86Context& ctx, uint32_t body) {
  switch (body) {
    case kBodyKeepOrReserved:
      if (guest::Read32(kFirstPhaseSelect) == 0) {
        Reserved();
      } else {
        SavePortTable();
        KeepAndSearch(static_cast<int32_t>(guest::Read32(kActivePlayers)));
      }
      return;
    case kBodyReserved:
      Reserved();
      return;
    case kBodyTwoPlayers:
      if (guest::Read32(kGameWordA) == 0 ||
          (guest::Call(ctx, sub_00035B70) <= 1 && guest::Read32(kRemovedMask) == 0)) {
        General();
      } else {
        KeepAndSearch(2);
      }
      return;
    case kBodyGeneral:
      General();
      return;
  }
}

// false when the phase's entry names none of the bodies: that code runs in
// place of the rest of the routine.
bool Redeal(X86Context& ctx) {
  const uint32_t phase = guest::Read32(kSetupPhase);
  // Controllers coming and going is rare and changes who plays on which
  // port: worth a line when a player asks why their pad moved.
  logx::Write(logx::kInfo,
              "pads: controllers changed (removed %X, inserted %X), players dealt anew",
              guest::Read32(kRemovedMask), guest::Read32(kInsertedMask));
  if (phase > kLastTablePhase) {
    RunBody(ctx, kBodyGeneral);
    return true;
  }
  const int body = kPhaseCases.Case(phase);
  if (body == guest::JumpTable::kUnknown) {
    kPhaseCases.Jump(ctx, phase);
    return false;
  }
  RunBody(ctx, kBodies[body]);
  return true;
}

// While fewer than two have joined, a button on the pad of player 1, 2 or 3
// makes that pad the player numbered by the join count.
void JoinByButton(X86Context& ctx) {
  if (static_cast<int32_t>(guest::Read32(kJoinCount)) > 1) return;
  for (uint32_t k = 1; k <= 3; ++k) {
    const uint32_t port = PortOf(k);
    if (!Connected(port) || guest::Call(ctx, sub_000359F0, {port, 0, 0}) == 0) continue;
    if (k == 1 && (guest::Read32(kJoined) & 1)) continue;
    const uint32_t c = guest::Read32(kJoinCount);
    if (c > 3) continue;  // a count driven below 0 names no player
    SavePortTable();
    const uint32_t port_c = PortOf(c);
    guest::Write8(kPlayerOfPort + port, static_cast<uint8_t>(c));
    if (port_c != 255) guest::Write8(kPlayerOfPort + port_c, static_cast<uint8_t>(k));
    guest::Write8(kPortOfPlayer + c, static_cast<uint8_t>(port));
    guest::Write8(kPortOfPlayer + k, static_cast<uint8_t>(port_c));
  }
}

// What follows the re-deal every frame.
void AfterRedeal(X86Context& ctx) {
  const uint32_t removed = guest::Read32(kRemovedMask), inserted = guest::Read32(kInsertedMask);
  if ((guest::Read8(kSetupFlags) & 0x80) && removed) guest::Write32(kRemovalPending, 1);
  if (guest::Read32(kSetupPhase) == 0 && guest::Read32(kGameWordA) != 0 && inserted != 0 &&
      guest::Read32(kParticipation) != 3 && guest::Read32(kGameWordB) == 2) {
    guest::Write32(kJoined, guest::Read32(kJoined) & 3);
    guest::Write32(kParticipation, 3);
  }
  JoinByButton(ctx);
}

int32_t Signed(uint32_t v) {
  return static_cast<int32_t>(v);
}

}  // namespace

GUEST_FUNCTION(0007AE10) {
  if ((guest::Read32(kRemovedMask) | guest::Read32(kInsertedMask)) != 0 &&
      guest::Read32(kParticipation) == 0 && !Redeal(ctx)) {
    return;
  }
  AfterRedeal(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007AEDD) {
  KeepAndSearchLoop(ctx.esi, Signed(ctx.ebx), Signed(ctx.edi), Signed(ctx.ebp), ctx.edx);
  AfterRedeal(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(0007B227) {
  KeepAndSearchLoop(ctx.esi, Signed(ctx.ebx), Signed(ctx.edi), Signed(ctx.ebp), ctx.edx);
  AfterRedeal(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(0007AF9D) {
  ReservedLoop(ctx.esi, Signed(ctx.ebx), Signed(ctx.edi), Signed(ctx.ebp) & 3);
  AfterRedeal(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(0007B368) {
  GeneralLoop(ctx.esi, Signed(ctx.ebx));
  AfterRedeal(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(0007B058) {
  FillMissing(ctx.esi);
  AfterRedeal(ctx);
  guest::Return(ctx);
}
GUEST_FUNCTION(0007B3A8) {
  FillMissing(ctx.esi);
  AfterRedeal(ctx);
  guest::Return(ctx);
}
