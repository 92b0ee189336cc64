// The scene objects' image tables, checked against the player's game when it
// is in "assets" (skipped otherwise): every entry the routines can reach
// names one of the bodies they know.
#include <set>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

class SceneImageTables : public harness::GameImageTest {
 protected:
  void ExpectBodies(uint32_t table, uint32_t entries, const std::set<uint32_t>& bodies) {
    for (uint32_t i = 0; i < entries; ++i) {
      EXPECT_TRUE(bodies.count(guest::Read32(table + 4 * i)))
          << std::hex << table << " entry " << i << ": " << guest::Read32(table + 4 * i);
    }
  }
  // A state byte table over states 0..241 and the jump table it indexes.
  void ExpectStates(uint32_t bytes, uint32_t table, const std::set<uint32_t>& bodies) {
    for (uint32_t state = 0; state <= 241; ++state) {
      const uint32_t entry = guest::Read32(table + 4 * guest::Read8(bytes + state));
      EXPECT_TRUE(bodies.count(entry)) << std::hex << table << " state " << std::dec << state;
    }
  }
};

TEST_F(SceneImageTables, KindAndModeTablesNameKnownBodies) {
  ExpectBodies(0x6A6D8, 4, {0x6A3FB, 0x6A4A8, 0x6A4B1, 0x6A554});
  ExpectBodies(0x6A0A8, 4, {0x6A078, 0x6A07C, 0x6A083});
  ExpectBodies(0x6B198, 8, {0x6AFC5, 0x6AFCA, 0x6AFCF, 0x6B011, 0x6AFD6, 0x6B018});
  ExpectBodies(0x6B1B8, 8, {0x6B09A, 0x6B0AB, 0x6B0BC, 0x6B0C9});
}

TEST_F(SceneImageTables, PieceTaskStatesNameKnownBodies) {
  ExpectStates(0x6BD94, 0x6BD80, {0x6B938, 0x6B93E, 0x6BD3B, 0x6BD63, 0x6BD76});
  ExpectStates(0x6C2F4, 0x6C2E0, {0x6BFA7, 0x6BFB0, 0x6C2A8, 0x6C2CF, 0x6C2D8});
}

}  // namespace
