// Dealing players to ports, joining, and the controller-removal watch.
#include <array>

#include "game/frontend/pad_alert.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/player_ports.h"
#include "game/tasks/task_ring.h"
#include "tests/game-core/fake_heap.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(0007AD70);
GUEST_DECLARE(0007ADC0);
GUEST_DECLARE(0007ADF0);

namespace {

using namespace padtest;

class PlayerPorts : public PadTest {
 protected:
  std::array<uint8_t, 4> Players() {
    std::array<uint8_t, 4> p;
    for (uint32_t i = 0; i < 4; ++i) p[i] = guest::Read8(pads::kPlayerOfPort + i);
    return p;
  }
  uint8_t PortOfPlayer(uint32_t player) { return guest::Read8(pads::kPortOfPlayer + player); }
  // Controller-message tasks made so far: (kind, value) of each, in ring order.
  std::vector<std::pair<uint16_t, uint16_t>> Messages() {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    const uint32_t s0 = tasks::Sentinel(0), s1 = tasks::Sentinel(1);
    for (uint32_t n = tasks::Next(s0); n != s1; n = tasks::Next(n)) {
      EXPECT_EQ(static_cast<uint32_t>(tasks::Handler(n)), 0x89140u);
      out.push_back({guest::Read16(tasks::DataOf(n)), guest::Read16(tasks::DataOf(n) + 2)});
    }
    return out;
  }
};

TEST_F(PlayerPorts, GeneralDeal) {
  Start(0x0);
  g_pads[0].connected = 0;
  Plug(0);
  Plug(2);
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 3, 1, 2}));
  EXPECT_EQ(PortOfPlayer(0), 0);
  EXPECT_EQ(PortOfPlayer(1), 2);
  EXPECT_EQ(CallCdecl(sub_0007ACC0, {3}), 1u);
}

TEST_F(PlayerPorts, GeneralDealWithoutControllers) {
  Start(0x4);
  Pull(2);
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{3, 2, 1, 0}));
  EXPECT_EQ(PortOfPlayer(0), 3);
  EXPECT_EQ(PortOfPlayer(1), 2);
}

TEST_F(PlayerPorts, NoDealWhileAModeIsSet) {
  Start(0x4);
  guest::Write32(pads::kParticipation, 1);
  Pull(2);
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 1, 2, 3}));
}

TEST_F(PlayerPorts, KeepAndSearchDeal) {
  // Phase 2 selects the two-player body; with the game word set and two
  // controllers it keeps players below 2 on their connected ports.
  guest::Write32(pads::kSetupPhase, 2);
  guest::Write32(pads::kGameWordA, 1);
  Start(0xA);  // ports 1 and 3
  Poll();
  Plug(0);
  Frame();
  // Port 0 is new (player 0 there is kept), port 1 keeps player 1, port 3's
  // player 3 is not a participant and searches upward; port 2 takes the top.
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 1, 3, 2}));
  EXPECT_EQ(PortOfPlayer(0), 0);
  EXPECT_EQ(PortOfPlayer(1), 1);
}

TEST_F(PlayerPorts, ReservedPlayerKeepsItsPort) {
  // Phase 1 selects the body that deals around one reserved player.
  guest::Write32(pads::kSetupPhase, 1);
  guest::Write32(pads::kActivePlayers, 1);
  guest::Write32(pads::kReservedPlayer, 1);
  Start(0xF);
  Pull(2);
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 1, 3, 2}));
  EXPECT_EQ(PortOfPlayer(0), 0);
  EXPECT_EQ(PortOfPlayer(1), 1);
}

TEST_F(PlayerPorts, ReservedBodyNeedsOneActivePlayer) {
  guest::Write32(pads::kSetupPhase, 1);
  guest::Write32(pads::kActivePlayers, 2);
  Start(0xF);
  Pull(2);
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 1, 2, 3}));
}

TEST_F(PlayerPorts, PhaseZeroInsertionAsksForTwoPlayers) {
  guest::Write32(pads::kSetupPhase, 0);
  guest::Write32(pads::kGameWordA, 1);
  guest::Write32(pads::kGameWordB, 2);
  Start(0x1);
  guest::Write32(pads::kParticipation, 1);
  guest::Write32(pads::kJoined, 5);
  Plug(2);
  Frame();
  EXPECT_EQ(guest::Read32(pads::kParticipation), 3u);
  EXPECT_EQ(guest::Read32(pads::kJoined), 1u);
}

int g_foreign_redeals = 0;
extern "C" void ForeignRedeal(X86Context& ctx, uint8_t*) {
  ++g_foreign_redeals;
  guest::Return(ctx);
}

TEST_F(PlayerPorts, APhaseEntryNamingNoBodyRunsAsCode) {
  guest::Write32(pads::kSetupPhase, 4);
  Start(0x4);
  Pull(2);
  // Code that nothing was built for ends in the dispatch's trap.
  guest::Write32(0x7B3EC + 16, 0x7B000);
  EXPECT_DEATH(Frame(), "");
  EXPECT_NE(harness::LogText().find("indirect call to 0007B000 has no recompiled function"),
            std::string::npos);
  guest::Write32(0x7B3EC + 16, 0x123450);
  RegisterGuest(0x123450, ForeignRedeal);
  const auto before = Players();
  g_foreign_redeals = 0;
  Frame();
  EXPECT_EQ(g_foreign_redeals, 1);
  EXPECT_EQ(Players(), before) << "no body of the re-deal ran";
}

TEST_F(PlayerPorts, ButtonJoinsAsPlayerZero) {
  Start(0xF);
  Frame();
  g_pads[2].analog[input::kA] = 255;  // player 2's pad
  Frame();
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{2, 1, 0, 3}));
  EXPECT_EQ(PortOfPlayer(0), 2);
  EXPECT_EQ(guest::Read32(pads::kPortOfPlayerCopy), 0x03020100u);
}

TEST_F(PlayerPorts, JoinAndMode) {
  Start(0xF);
  CallCdecl(sub_0007AD70, {3});
  CallCdecl(sub_0007ADC0, {1, 3});
  EXPECT_EQ(guest::Read32(pads::kJoined), 2u);
  EXPECT_EQ(guest::Read32(pads::kJoinCount), 1u);
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 3, 2, 1}));
  EXPECT_EQ(PortOfPlayer(1), 3);
  CallCdecl(sub_0007ADC0, {1, 3});  // joined already: counted once
  EXPECT_EQ(guest::Read32(pads::kJoinCount), 1u);
  CallCdecl(sub_0007AD70, {1});  // from 3 to 1: one join less
  EXPECT_EQ(guest::Read32(pads::kJoined), 0u);
  EXPECT_EQ(guest::Read32(pads::kJoinCount), 0u);
  CallCdecl(sub_0007AD70, {0});
  EXPECT_EQ(guest::Read32(pads::kParticipation), 0u);
}

TEST_F(PlayerPorts, PulledParticipantStartsOneMessage) {
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);  // a general body, not phase 0 or 5
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 3);
  Frame();
  EXPECT_TRUE(Messages().empty());
  Pull(1);
  Frame();
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint16_t, uint16_t>>{{1, 2}}));
  Frame();
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PlayerPorts, BothPulledInOneFrameMakeOneMessage) {
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 3);
  Frame();
  Pull(0);
  Pull(1);
  Frame();
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint16_t, uint16_t>>{{1, 0x0102}}));
}

// The heap hands the message task a block as the last user left it: the
// watch writes every byte of the record, so the panel starts in its first
// state with no leftover count or marks.
TEST_F(PlayerPorts, AMessageStartsInItsFirstStateOnAReusedBlock) {
  guest::Fill(Scratch() + 0x80000, 0xFF, 0x40000);
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 3);
  Frame();
  Pull(1);
  Frame();
  ASSERT_EQ(Messages().size(), 1u);
  const uint32_t n = tasks::Next(tasks::Sentinel(0));
  const uint32_t data = tasks::DataOf(n);
  EXPECT_EQ(guest::Read16(data), 1u);
  EXPECT_EQ(guest::Read16(data + 2), 2u);
  for (uint32_t at = 4; at < frontend::pad_alert::kRecordBytes; ++at)
    EXPECT_EQ(guest::Read8(data + at), 0u) << "+" << at;
}

TEST_F(PlayerPorts, MissingJoinMessage) {
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 1);
  Frame();
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint16_t, uint16_t>>{{5, 2}}));
  EXPECT_EQ(guest::Read32(pads::kRemovalPending), 1u);
  guest::Write32(pads::kNoModeMessage, 1);
  Frame();
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PlayerPorts, MessageDroppedWhenTheHeapIsFull) {
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 3);
  Frame();
  fake_heap::g_full = true;
  Pull(1);
  Frame();  // would fault writing the message at guest 0
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PlayerPorts, WatchHeldOutsidePhasesZeroAndFive) {
  Start(0xF);
  guest::Write32(pads::kSetupPhase, 3);
  guest::Write32(pads::kParticipation, 3);
  guest::Write32(pads::kJoined, 3);
  guest::Write32(pads::kWatchHeld, 1);
  Pull(1);
  Frame();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PlayerPorts, ClearsEveryRecord) {
  guest::Fill(pads::kPlayerStates, 0xEE, 5 * 64);
  EXPECT_EQ(CallCdecl(sub_0007ADF0), 0u);
  for (uint32_t a = pads::kPlayerStates; a < pads::kCombined + pads::kPortStateSize; a += 4)
    EXPECT_EQ(guest::Read32(a), 0u);
}

TEST_F(PlayerPorts, LoopEntryFinishesTheDeal) {
  Start(0x5);
  Poll();
  // Entering the keep-and-search loop at port 2 with two participants,
  // counts (1, 2) and ports 0 and 1 already dealt players 0 and 3.
  // Reached through the guest-address dispatch, as nothing calls it by name.
  ctx().ebp = 2;
  const uint32_t esp = ctx().esp;
  guest::CallAddress(ctx(), 0x7AEDD, {}, {.edx = 0x03020300, .ebx = 1, .esi = 2, .edi = 2});
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_EQ(Players(), (std::array<uint8_t, 4>{0, 3, 1, 2}));
  EXPECT_EQ(PortOfPlayer(0), 0);
  EXPECT_EQ(PortOfPlayer(1), 2);
}

}  // namespace
