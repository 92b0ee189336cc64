// The title's re-deal table on the game's own re-deal: in every set-up phase
// a controller pulled out deals the players anew through the body the title
// names (a table entry that names no body would stop the game), and the two
// players keep the controllers that are still there.
#include <algorithm>
#include <array>

#include "game/pads/pad_driver.h"
#include "game/pads/player_ports.h"
#include "tests/harness/guest_test.h"
#include "tests/title/layout.h"
#include "tests/title/title.h"

namespace {

class RedealTable : public harness::GuestTest {
 protected:
  static void SetUpTestSuite() {
    title::MapImageRange();
    title::WriteRedealTable();
  }
};

TEST_F(RedealTable, EveryPhaseDealsThePlayersOntoTheControllersLeft) {
  constexpr uint32_t kPulled = 0xC, kNoController = 1167;
  for (uint32_t phase = 0; phase < 8; ++phase) {
    SCOPED_TRACE(phase);
    for (int port = 0; port < pads::kPorts; ++port) {
      const uint32_t status = (kPulled >> port) & 1 ? kNoController : 0;
      guest::Write32(pads::CurrentSnapshot(port) + pads::snap::kStatus, status);
    }
    guest::Write32(pads::kPlayerOfPort, 0x03020100);
    guest::Write32(pads::kPortOfPlayer, 0xFFFF0100);
    guest::Write32(pads::kParticipation, 0);
    guest::Write32(pads::kActivePlayers, 2);
    guest::Write32(pads::kFirstPhaseSelect, 1);
    guest::Write32(pads::kSetupPhase, phase);
    guest::Write32(pads::kRemovedMask, kPulled);
    guest::Write32(pads::kInsertedMask, 0);
    CallCdecl(sub_0007AE10);
    std::array<uint8_t, 4> players{};
    for (uint32_t port = 0; port < 4; ++port)
      players[port] = guest::Read8(pads::kPlayerOfPort + port);
    EXPECT_TRUE(std::is_permutation(players.begin(), players.end(),
                                    std::array<uint8_t, 4>{0, 1, 2, 3}.begin()));
    EXPECT_EQ(players[0], 0);
    EXPECT_EQ(players[1], 1);
    EXPECT_EQ(guest::Read8(pads::kPortOfPlayer), 0);
    EXPECT_EQ(guest::Read8(pads::kPortOfPlayer + 1), 1);
  }
}

}  // namespace
