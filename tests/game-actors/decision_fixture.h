// Two fighters ready for the decision chain: present, one frame per step,
// no moves, an empty command state, model links for the form switch and the
// image's direction tables in the game's order.
#pragma once

#include "game/actors/decisions.h"
#include "tests/game-actors/actor_fixture.h"

namespace actors_test {

class DecisionTest : public ActorTest {
 protected:
  void SetUp() override;

  int32_t Chain(X86Function fn, uint32_t actor) {
    return static_cast<int32_t>(CallCdecl(fn, {actor, 0}));
  }
  static int32_t CandidateMove() { return static_cast<int32_t>(guest::Read32(0x9A5404)); }
  static int32_t CandidateCommand() { return static_cast<int32_t>(guest::Read32(0x9A5408)); }
  static void SetDirection(uint32_t d) { guest::Write32(0x9A5410, d); }
  static void ClearCandidates() {
    guest::Write32(0x9A5404, 0xFFFFFFFF);
    guest::Write32(0x9A5408, 0xFFFFFFFF);
  }
  void Set16(uint32_t address, int32_t v) { guest::Write16(address, static_cast<uint16_t>(v)); }
  // The fighter's model with `nodes` nodes whose scene nodes all stand at
  // height `level`.
  void GiveModel(uint32_t actor, float level, uint32_t nodes = 21);
};

}  // namespace actors_test
