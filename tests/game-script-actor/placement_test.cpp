// The actor family's root placement and heading.
#include <limits>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

constexpr uint32_t kPlaceTable = 0xD7E50, kTurnTable = 0xD7E7C;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Placement : public ActorTest {
 protected:
  // The call that closes the placements tested here, whether or not a model was moved: the actor's
  // model and its cached position at +380.
  std::string Refresh() const { return Line(0x6EF30, {Model(actor_), actor_ + 380}); }
  // The point is compared as float bits, so a match is exact, with no tolerance.
  std::string Place(uint32_t model, float x, float y, float z) const {
    return Line(0x6F120, {model, Bits(x), Bits(y), Bits(z)});
  }
};

// h4 = 2 and h6 = 4 give p = 1 and q = 2 with the seeded unit scales.
constexpr uint16_t kH4 = 2, kH6 = 4;

// The place table has room for eleven entries before the turn table at 0xD7E7C, so 11 is the first
// selector outside it.
TEST_F(Placement, AnOutOfRangeSelectorOnlyRefreshesTheCachedPosition) {
  const uint32_t ip = Actor(0xD5D72, 11, 0, {kH4, kH6});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Refresh()}));
}

// p goes to x and q to z: (1, 2, 3) + (1, 0, 2) = (2, 2, 5). The sum starts from the opponent's
// cached position and moves the opponent's model, but the closing refresh is the actor's.
TEST_F(Placement, TheOpponentsModelIsPlacedAndTheActorsCacheRefreshed) {
  WriteFloats(opponent_ + 380, {1.0f, 2.0f, 3.0f});
  const uint32_t ip = Selected(0xD5D72, kPlaceTable, 2, 0xD5E46, 0, {kH4, kH6});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"3C440", Place(Model(opponent_), 2, 2, 5), Refresh()}));
}

// 8192 is q = 2 times 4096, the seeded value of entry 4096. Reading entry 0 for x as well would
// put the model at 0.
TEST_F(Placement, ASineDirectionReadsTheQuarterTurnEntryForX) {
  guest::Write32(actor_ + 400, 0);
  const uint32_t ip = Selected(0xD5D72, kPlaceTable, 8, 0xD60C9, 0, {0, kH6});
  RunActor(ip);
  // x = q S[4096], z = -(S[0] q), plus the cached position (0, 0, 0).
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"3C440", Place(Model(actor_), 8192, 0, 0), Refresh()}));
}

// A comparison with NaN is false, so the low test places nothing, while the ground test places the
// model because it acts unless the height is greater. Swapping either comparison for its negated
// opposite would still work for ordinary heights and fail here.
TEST_F(Placement, NaNHeightsMakeTheLowTestFalseAndTheGroundTestTrue) {
  WriteFloats(0x1416D8, {0.5f});
  WriteFloats(0x142AA0, {0.5f});
  WriteFloats(actor_ + 380, {4.0f, kNaN, 6.0f});
  guest::WriteF32(actor_ + 340, 3.0f);
  uint32_t ip = Selected(0xD5D72, kPlaceTable, 4, 0xD5F97, 0, {kH4, kH6});
  RunActor(ip);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Refresh()}));
  Calls().clear();
  ip = Selected(0xD5D72, kPlaceTable, 5, 0xD5FDF, 0, {kH4, kH6});
  RunActor(ip);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Place(Model(actor_), 4, 2, 6), Refresh()}));
  // A height well above the ground places nothing.
  Calls().clear();
  guest::WriteF32(actor_ + 384, 10.0f);
  RunActor(ip);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Refresh()}));
}

TEST_F(Placement, AModelWithoutNodeThreeSkipsTheSetterButRefreshes) {
  // +52 is the node count. A count of 3 covers nodes 0 to 2, so node three does not exist.
  guest::Write32(Model(actor_) + 52, 3);
  const uint32_t ip = Selected(0xD5D72, kPlaceTable, 7, 0xD6072, 0, {kH4, kH6});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Refresh()}));
  EXPECT_EQ(ProcessLogCount("fewer than four nodes"), 1) << "logged once per process";
}

// Only the height changes: node three's y of 2 plus t gives 8, while x and z are kept. u is t plus
// the seeded 0.25, and it is written to both node 1 and the channel.
TEST_F(Placement, TheChannelCasePlacesAtNodeThreeRaisedByTheChannelScale) {
  WriteFloats(0x140DA4, {0.25f});
  SetNode3(actor_, 1.0f, 2.0f, 3.0f);
  const uint32_t channel = guest::Read32(Track(actor_) + 4);
  guest::WriteF32(channel + 164, 3.0f);
  const uint32_t ip = Selected(0xD5D72, kPlaceTable, 3, 0xD5E7D, 0, {kH4, kH6});
  RunActor(ip);
  // t = q x 3 = 6; u = 6.25.
  EXPECT_EQ(Calls(), (std::vector<std::string>{Place(Model(actor_), 1, 8, 3), Refresh()}));
  EXPECT_EQ(Fl(Node(actor_, 1), 12), 6.25f);
  EXPECT_EQ(Fl(channel, 200), 6.25f);
}

// The two recorders give fixed answers, so a turn does not change what the later refresh reads:
// +400 ends as 0x1000 even after the setter was called with 0x300.
class Heading : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    steps_test::Results()[0x6EF00] = 0x1000;  // h
    steps_test::Results()[0x51CD0] = 0x300;   // y
  }
  // The second call takes the first one's answer, 0x1000, as its argument, so the two cannot
  // change places.
  std::vector<std::string> Refresh() const {
    return {Line(0x6EF00, {Model(actor_)}), Line(0x51CD0, {actor_, 0x1000})};
  }
};

// A limit of 0 does not mean "no turn": the setter gets y = 0x300 as it is, and the 500 at +412
// plays no part. One refresh comes before the turn, to supply y, and another after it.
TEST_F(Heading, ALimitedTurnByZeroTurnsToYExactly) {
  guest::Write32(actor_ + 412, 500);
  const uint32_t ip = Selected(0xD61DA, kTurnTable, 7, 0xD62EA, 0, {0});
  EXPECT_EQ(RunActor(ip), ip + 8);
  std::vector<std::string> expected = Refresh();
  expected.push_back(Line(0x6EA90, {Model(actor_), 0x300}));
  for (const std::string& s : Refresh()) expected.push_back(s);
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(S(actor_, 400), 0x1000);
  EXPECT_EQ(S(actor_, 396), 0x300);
}

// Bit 0x10 at +294 suppresses the 0x6EA90 call alone; both refreshes remain in the log.
TEST_F(Heading, AHeldHeadingCallsNoSetterButStillRefreshes) {
  guest::Write8(actor_ + 294, 0x10);
  const uint32_t ip = Selected(0xD61DA, kTurnTable, 7, 0xD62EA, 0, {4});
  RunActor(ip);
  std::vector<std::string> expected = Refresh();
  for (const std::string& s : Refresh()) expected.push_back(s);
  EXPECT_EQ(Calls(), expected);
}

// Operand 1 becomes v = 0x10. The selector stays 0 while the item address changes, so each row
// tests one formula, with distinct stored words that show which of them was read.
TEST_F(Heading, AnglesAreFormedFromTheStoredWords) {
  guest::Write32(opponent_ + 400, 0x5000);
  guest::Write32(actor_ + 412, 0x20);
  struct Case {
    uint32_t item;
    int32_t angle;  // h = 0x1000, y = 0x300, v = 0x10
  };
  const Case cases[] = {{0xD621C, 0x300 - 0x1000 + 0x10},
                        {0xD6238, 0x10 + 0x600 - 0x1000},
                        {0xD6256, 0x5000 - 0x1000 - 0x10 + 0x300},
                        {0xD6267, 0x20 - 0x10 + 0x300},
                        {0xD63B3, 0x600 - 0x1010}};
  for (const Case& c : cases) {
    Calls().clear();
    RunActor(Selected(0xD61DA, kTurnTable, 0, c.item, 0, {1}));
    // Entries 0 and 1 are the opening refresh, so the setter's call is at index 2.
    EXPECT_EQ(Calls()[2], Line(0x6EA90, {Model(actor_), c.angle})) << std::hex << c.item;
  }
}

}  // namespace
}  // namespace actor_test
