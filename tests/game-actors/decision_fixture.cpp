#include "tests/game-actors/decision_fixture.h"
#include "game/actors/command_matching.h"
#include "game/effects/effect_events.h"
#include "tests/harness/stand_ins.h"

namespace actors_test {

namespace {

void PhaseEndEffect(X86Context& ctx, uint8_t*) {
  Calls().push_back("effect " + std::to_string(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

}  // namespace

void DecisionTest::SetUp() {
  ActorTest::SetUp();
  harness::StandIn(0x452D0, PhaseEndEffect);
  // The decisions clear the input history through the real routine.
  harness::StandIn(0x698C0, nullptr);
  for (uint32_t actor : {a_, b_}) {
    const uint32_t link = Alloc(32), control = Alloc(128);
    Set(actor + kActorModelLink, static_cast<int32_t>(link));
    Set(link + 24, static_cast<int32_t>(control));
    Set(actor + kActorMoveTable, static_cast<int32_t>(Alloc(64)));
    Set(actor + kActorFlags, 1);
    Set(actor + kActorTimeStep, 256);
    Set(actor + kActorMove, -1);
    Set(actor + kActorPreviousMove, -1);
    Set(actor + kActorDamageLimit, 100);
    Set16(actor + kActorMatchedCommand, -1);
    Set16(actor + kActorQueueFollowed, -1);
    Set16(actor + kActorStoredCommand, -1);
  }
  // The direction tables as the game lays them out.
  WriteTable(0x3A038, {0x39F65, 0x39F76, 0x39F87, 0x39F98, 0x39FA9, 0x39FA9, 0x39FA9, 0x39F65});
  WriteTable(0x3A058, {0x39FE2, 0x39FF3, 0x3A004, 0x3A015, 0x3A026, 0x3A026, 0x3A026, 0x39FE2});
  WriteTable(0x3A2D4, {0x3A24C, 0x3A258, 0x3A264, 0x3A270, 0x3A276, 0x3A276});
  WriteTable(0x3A63C, {0x3A550, 0x3A55C, 0x3A57E, 0x3A58A, 0x3A596, 0x3A5B6, 0x3A5B6, 0x3A550,
                       0x3A55C, 0x3A57E});
  // The decision words outlive a test in the process: the press masks and
  // direction an earlier test left would pick this one's command.
  guest::Fill(game::actors::decision::kPressMask, 0,
              game::actors::decision::kDoubleTap + 4 - game::actors::decision::kPressMask);
  ClearCandidates();
  guest::Write32(0x9C28F4, 0);
}

void DecisionTest::GiveModel(uint32_t actor, float level, uint32_t nodes) {
  const uint32_t model = Alloc(300), array = Alloc(180 * nodes);
  Set(model + 56, static_cast<int32_t>(array));
  Set(model + 52, static_cast<int32_t>(nodes));
  for (uint32_t n = 0; n < nodes; ++n) {
    const uint32_t scene = Alloc(132);
    SetF(scene + 96, level);
    Set(array + 180 * n + 168, static_cast<int32_t>(scene));
  }
  Set(actor + kActorInstance, static_cast<int32_t>(model));
}

}  // namespace actors_test
