// The collision overlay, with the overlay's drawing items replaced by
// recording stand-ins.
#include "game/match_setup/setup_block.h"
#include "tests/fixtures/rotation_cases.h"
#include "tests/game-actors/actor_fixture.h"

// Checks which drawing calls the collision overlay makes for an actor, and in which order. One
// option byte turns on the shape groups and a 16-bit word per port turns on the attack, hurt and
// body views; a test sets these, draws and compares the log. Three drawing routines get recording
// bodies here, and the other calls land in the fixture's fakes.
GUEST_DECLARE(0004C960);

// C linkage at global scope gives this body the name the overlay calls. The third argument is
// logged as a float, with six decimals.
extern "C" void sub_000B8D40(X86Context& ctx, uint8_t*) {
  actors_test::Calls().push_back("triangle " + std::to_string(guest::ArgF32(ctx, 2)));
  guest::Return(ctx);
}
extern "C" void sub_000B56D0(X86Context& ctx, uint8_t*) {
  actors_test::Calls().push_back("polyline");
  guest::Return(ctx);
}
extern "C" void sub_000B8DC0(X86Context& ctx, uint8_t*) {
  actors_test::Calls().push_back("disc");
  guest::Return(ctx);
}

namespace actors_test {
namespace {

using testing::ElementsAre;

class Overlay : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x1419DC, {0.5f});
    WriteFloats(0x140DA0, {1.0f});
    fixtures::WriteRotationCases();  // the letter bytes stay 0: every turn is about X
    const uint32_t model = Alloc(64), nodes = Alloc(180), scene = Alloc(128);
    Set(model + 56, static_cast<int32_t>(nodes));
    Set(nodes + 168, static_cast<int32_t>(scene));
    Set(a_ + kActorInstance, static_cast<int32_t>(model));
    // Markers in place of real sets: they come back in the draw lines as 808, 818 and 822.
    Set(a_ + kActorAttackShapes, 0x328);
    Set(a_ + kActorHurtShapes, 0x332);
    Set(a_ + kActorBodyShapes, 0x336);
    Set(a_ + kActorSpark, 6);
    Set(a_ + kActorDamageBase, 2);
  }
  void Draw(uint32_t actor) { CallCdecl(sub_0004C960, {actor}); }
};

TEST_F(Overlay, PortZeroGroupsOnly) {
  guest::Write8(match_setup::kOptionsAGroupViews, 7);
  Draw(a_);
  EXPECT_THAT(Calls(),
              ElementsAre("groups 2 0 1082163400 10228472", "groups 4096 0 -2139078456 10228472",
                          "groups 4 0 -2139062072 10228472"));
  Calls().clear();
  Set(b_ + kActorPort, 1);
  Draw(b_);  // groups are port 0's alone
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Overlay, PortFourDrawsNothing) {
  Set(a_ + kActorPort, 4);
  guest::Write8(match_setup::kOptionsAGroupViews, 7);
  // Port words are two bytes apart, which puts port 4's at +8; setting it shows that the port
  // itself is refused.
  guest::Write16(match_setup::kOptionsAPortViews + 8, 7);  // would be port 4's word
  Draw(a_);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Overlay, IndicatorWithoutALiveAttack) {
  guest::Write16(match_setup::kOptionsAPortViews, 1);
  Set(a_ + kActorAttackSlot, -1);
  Draw(a_);
  EXPECT_THAT(Calls(), ElementsAre("triangle 5.000000", "polyline", "triangle 4.000000",
                                   "triangle 2.000000", "disc"));
  Calls().clear();
  Set(a_ + kActorAttackSlot, 0);  // live now
  Draw(a_);
  EXPECT_EQ(Calls()[0], "draw 808 -12566328");
}

TEST_F(Overlay, HurtAndBodyShapes) {
  // 6 is bits 1 and 2, the hurt and body views, without the attack view in bit 0.
  guest::Write16(match_setup::kOptionsAPortViews, 6);
  Draw(a_);
  EXPECT_THAT(Calls(), ElementsAre("draw 818 1078001608", "draw 822 1090470088"));
}

}  // namespace
}  // namespace actors_test
