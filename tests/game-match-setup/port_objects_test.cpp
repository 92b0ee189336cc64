// The ports' game objects and the round's resource selection.
#include <gmock/gmock.h>

#include "game/match_setup/neighbours.h"
#include "tests/game-match-setup/round_fakes.h"
#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;

namespace {

// Guest addresses for the task and two objects. The objects are 0x1000 bytes apart, more than the
// 2100 bytes the tests fill, so they do not overlap.
constexpr uint32_t kTask = 0x9D0000, kObject = 0x9D1000, kSecondObject = 0x9D2000;
constexpr uint32_t kLoadingFlags = 0x9A601C;

// PrepareProgram decides which task and object the next program start yields. The tests then check
// three things together: the object's fields, the slot in the actor table and the link in the port
// record.
class PortObjectsTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    PrepareProgram(kTask, kObject);
  }
};

TEST_F(PortObjectsTest, APortsObjectIsClearedFilledAndLinked) {
  const uint32_t rec = PortRecord(1);
  // A negative 16-bit value is used because the object stores it as a 32-bit word at +12, where it
  // must read as -3.
  SetHalf(rec + port::kActorValue, -3);
  SetHalf(rec + port::kIdentity, 6);
  SetHalf(rec + port::kVariant, 2);
  SetHalf(rec + port::kActorValue2, 9);
  SetHalf(rec + port::kPercentage, 88);
  SetWord(rec + port::kOptions, 0x25);
  // The filler makes the expected zeros meaningful and marks the end of the cleared area: the word
  // at 2088 is the last one inside it, and byte 2092 must still be 0xAB.
  guest::Fill(kObject, 0xAB, 2100);
  EXPECT_EQ(CallCdecl(sub_00059BB0, {rec, 0}), kTask);
  EXPECT_THAT(g_trace, ElementsAre("start prog6 13"));
  // The loading flags are in force just while the program is being started. They hold this value
  // at the start and are back to 0 when the routine returns.
  EXPECT_EQ(FlagsAtLastStart(), 0x08002000u);
  EXPECT_EQ(guest::Read32(kLoadingFlags), 0u);
  EXPECT_EQ(guest::Read32(kActorTable + 4), kObject);
  EXPECT_EQ(guest::Read32(rec + port::kActor), kObject);

  const struct {
    uint32_t offset, value;
  } fields[] = {{0, 1},      {4, 1},    {8, 0},   {12, uint32_t(-3)}, {16, 9},   {20, 1},
                {24, 6},     {28, 2},   {32, 0},  {40, 88},           {44, rec}, {48, kTask},
                {284, 0x25}, {2072, 0}, {2088, 0}};
  for (const auto& f : fields) EXPECT_EQ(guest::Read32(kObject + f.offset), f.value) << f.offset;
  EXPECT_EQ(guest::Read8(kObject + 2092), 0xAB) << "2092 bytes are cleared, no more";

  // A second creation takes the slot and the record's link.
  PrepareProgram(kTask, kSecondObject);
  CallCdecl(sub_00059BB0, {rec, 0});
  EXPECT_EQ(guest::Read32(kActorTable + 4), kSecondObject);
  EXPECT_EQ(guest::Read32(rec + port::kActor), kSecondObject);
}

TEST_F(PortObjectsTest, ObjectsWithoutARecordTakeTheArguments) {
  guest::Fill(kObject, 0xAB, 2100);
  // There is no port record here, so the arguments supply the fields: identity 11 goes to +24,
  // variant 3 to +28, options 0x40 to +284, percentage 75 to +40 and 7 to +12. The record link at
  // +44 stays 0, and port 2 selects the third table slot, at +8.
  EXPECT_EQ(CallCdecl(sub_00059CA0, {2, 16, 11, 3, 0x40, 75, 7}), kTask);
  EXPECT_EQ(FlagsAtLastStart(), 0x10002000u);
  EXPECT_EQ(guest::Read32(kActorTable + 8), kObject);
  const struct {
    uint32_t offset, value;
  } fields[] = {{0, 1},  {4, 2},   {12, 7}, {16, 16},    {20, 2},    {24, 11},
                {28, 3}, {40, 75}, {44, 0}, {48, kTask}, {284, 0x40}};
  for (const auto& f : fields) EXPECT_EQ(guest::Read32(kObject + f.offset), f.value) << f.offset;

  g_trace.clear();
  CallCdecl(sub_00059CA0, {5, 16, 11, 3, 0x40, 75, 7});
  EXPECT_EQ(FlagsAtLastStart(), 0u) << "a port above 3 loads without flags";
}

TEST_F(PortObjectsTest, NoIdentityNoProgramOrNoObjectMakeNothing) {
  const uint32_t rec = PortRecord(0);
  // The recognisable values in the table slot and the record stand for an earlier object. A failed
  // creation must leave both links as they were.
  SetWord(kActorTable, 0x1234);
  SetWord(rec + port::kActor, 0x5678);
  guest::Fill(kObject, 0xAB, 2100);
  SetHalf(rec + port::kIdentity, 0);
  EXPECT_EQ(CallCdecl(sub_00059BB0, {rec, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_00059CA0, {0, 16, 0, 0, 0, 75, 0}), 0u);
  EXPECT_EQ(Matching("start").size(), 0u);

  SetHalf(rec + port::kIdentity, 4);
  // The program start fails with task 0. The loading flags must be cleared on this path too, or
  // they would stay in force for later loads.
  PrepareProgram(0, kObject);
  EXPECT_EQ(CallCdecl(sub_00059BB0, {rec, 0}), 0u);
  EXPECT_EQ(guest::Read32(kLoadingFlags), 0u);
  PrepareProgram(kTask, 0);
  EXPECT_EQ(CallCdecl(sub_00059BB0, {rec, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_00059CA0, {0, 16, 4, 0, 0, 75, 0}), 0u);
  // One start without a task and two without an object make three. The calls with identity 0
  // returned before starting anything.
  EXPECT_EQ(Matching("start").size(), 3u);
  EXPECT_EQ(guest::Read32(kActorTable), 0x1234u);
  EXPECT_EQ(guest::Read32(rec + port::kActor), 0x5678u);
  EXPECT_EQ(guest::Read8(kObject), 0xAB);
}

// The resource selection loader.
class LoaderTest : public PortObjectsTest {
 protected:
  // The trace is cleared first, so each check sees one call alone. The casts pass -1 to the guest
  // as 0xFFFFFFFF.
  void Load(int32_t scene, int32_t a, int32_t va, int32_t b, int32_t vb, uint32_t mode) {
    g_trace.clear();
    CallCdecl(sub_0003FFB0,
              {uint32_t(scene), uint32_t(a), uint32_t(va), uint32_t(b), uint32_t(vb), mode});
  }
};

TEST_F(LoaderTest, ReleasesOnlyWhatChangedAndAsksForEveryName) {
  // Nothing matches the cached selection at first, so the scene and both sides are released. Side
  // a owns 0x40000 and 0x400000, released together as 0x440000; side b owns 0x80000 and 0x800000.
  Load(3, 5, 1, 7, 0, 0);
  EXPECT_THAT(g_trace, ElementsAre("release 10000 0", "release 440000 0", "release 880000 0",
                                   "maintain", "load f4-0-0 2000", "load f2-3-0 10000",
                                   "load f1-0-0 2000", "load f1-5-10 40000", "load f1-5-30 40000",
                                   "load f1-5-1 400000", "load f1-0-0 2000", "load f1-7-10 80000",
                                   "load f1-7-30 80000", "load f1-7-0 800000"));
  const auto first_loads = Matching("load");
  // An identical selection releases nothing, yet every name is requested again in the same order.
  Load(3, 5, 1, 7, 0, 0);
  EXPECT_EQ(Matching("release").size(), 0u);
  EXPECT_EQ(Matching("load"), first_loads);

  // Just the variant of side a changes, from 1 to 2, so its variant part 0x400000 is released and
  // the 0x40000 part is kept.
  Load(3, 5, 2, 7, 0, 0);
  EXPECT_EQ(Matching("release"), (std::vector<std::string>{"release 400000 0"}));
  // Scene 0 means no scene: none of its names are requested, which leaves four names for each
  // side, 8 in total. Side b's new identity releases both of its parts.
  Load(0, 5, 2, 6, 0, 2);
  EXPECT_EQ(Matching("release"), (std::vector<std::string>{"release 880000 0"}));
  EXPECT_EQ(Word(0x9C1F74), 3) << "scene 0 keeps the cached scene";
  EXPECT_EQ(Matching("queue f2").size(), 0u);
  EXPECT_EQ(Matching("queue f4").size(), 0u);
  EXPECT_EQ(Matching("queue").size(), 8u);
}

TEST_F(LoaderTest, LoadModesOneAndThree) {
  // With -1 as side b's identity, no names are requested for it. Mode 1 also leaves out the
  // f1-5-30 name that mode 0 asks for.
  Load(3, 5, 1, -1, 0, 1);
  EXPECT_THAT(Matching("queue"),
              ElementsAre("queue f4-0-0 2000", "queue f2-3-0 10000", "queue f1-0-0 2000",
                          "queue f1-5-10 40000", "queue f1-5-1 400000"));
  // Mode 3 requests nothing but still updates the cached selection, as the stored 7 for side b
  // shows.
  Load(4, 6, 1, 7, 1, 3);
  EXPECT_EQ(Matching("queue").size() + Matching("load").size(), 0u);
  EXPECT_EQ(Matching("release").size(), 3u) << "releases still happen";
  EXPECT_EQ(Word(0x9C1F7C), 7);
}

// The opponent choice.
class OpponentTest : public PortObjectsTest {
 protected:
  static constexpr uint32_t kStage = 0x9D3000;
  void SetUp() override {
    PortObjectsTest::SetUp();
    SetWord(kStageEntry, kStage);
    SetWord(kStage, 0);
    SetState(0, kPlaying);
    SetState(1, kOut);
  }
  static void Player(int16_t identity, int16_t variant) {
    SetHalf(PortRecord(0) + port::kIdentity, identity);
    SetHalf(PortRecord(0) + port::kVariant, variant);
  }
  static void Opponent(int32_t identity, int32_t variant) {
    SetWord(kOpponentIdentity, identity);
    SetWord(kOpponentVariant, variant);
  }
};

TEST_F(OpponentTest, MirrorModeGivesTheOpponentAnotherVariant) {
  SetWord(kMode, 4);
  const struct {
    int32_t player_variant, opponent_variant, result;
  } cases[] = {{0, 0, 1}, {3, 3, 0}, {0, 3, 3}};
  for (const auto& c : cases) {
    Player(6, static_cast<int16_t>(c.player_variant));
    Opponent(6, c.opponent_variant);
    CallCdecl(sub_00040F40, {0});
    EXPECT_EQ(Word(kOpponentVariant), c.result) << c.player_variant;
  }
}

TEST_F(OpponentTest, TheExchangeModeSwapsTheOpponentWithTheReserve) {
  SetWord(kMode, 2);
  // The join word holds the reserve, 12. The exchange puts 12 into the opponent's identity and the
  // stage record, and the old 6 goes into the join word, so neither identity is lost.
  SetWord(PortRecord(0) + port::kJoinWord, 12);
  Player(6, 0);
  Opponent(6, 0);
  CallCdecl(sub_00040F40, {0});
  EXPECT_EQ(Word(kOpponentIdentity), 12);
  EXPECT_EQ(Half(kStage + 6), 12);
  EXPECT_EQ(Word(PortRecord(0) + port::kJoinWord), 6);
  EXPECT_EQ(Word(kOpponentVariant), 0) << "port 1 is not playing";

  Player(9, 0);
  Opponent(9, 0);
  CallCdecl(sub_00040F40, {0});
  EXPECT_EQ(Word(kOpponentIdentity), 9) << "identity 9 is never exchanged";
  // A first word of 2 in the stage record blocks the exchange, although player and opponent are
  // the same again.
  SetWord(kStage, 2);
  Player(6, 0);
  Opponent(6, 0);
  CallCdecl(sub_00040F40, {0});
  EXPECT_EQ(Word(kOpponentIdentity), 6) << "the stage forbids it";

  SetState(0, kOut);
  Opponent(6, 0);
  // The stage pointer is zero in this case, which the routine has to get through when no port is
  // playing.
  SetWord(kStageEntry, 0);
  CallCdecl(sub_00040F40, {0});
  EXPECT_EQ(Word(kOpponentIdentity), 6) << "no playing port: no exchange";
}

TEST_F(OpponentTest, TeamModeSearchesTheListForTheOpponent) {
  SetWord(kMode, 9);
  SetState(1, kPlaying);
  const uint32_t rec = PortRecord(1);
  // The list has nine entries, 30 to 38. A count of 20 must not carry the search past its end, so
  // identity 50 is not found and variant 5 stays.
  SetWord(kOptionCopy1, 20);  // more than the list holds
  for (uint32_t j = 0; j < 9; ++j) {
    SetWord(rec + port::kIdentityList + 4 * j, 30 + j);
    SetWord(rec + port::kVariantList + 4 * j, 0);
  }
  SetWord(rec + port::kVariantList + 4 * 3, 5);
  // Identity 33 is entry 3, whose listed variant is also 5, so the opponent gets 0 instead.
  // Identity 34 is entry 4 with variant 0, which does not clash, so 5 stays.
  const struct { int32_t identity, result; } cases[] = {{33, 0}, {34, 5}, {50, 5}};
  for (const auto& c : cases) {
    Opponent(c.identity, 5);
    CallCdecl(sub_00040F40, {0});
    EXPECT_EQ(Word(kOpponentVariant), c.result) << c.identity;
  }
  SetState(0, kOut);
  SetState(1, kOut);
  Opponent(33, 5);
  CallCdecl(sub_00040F40, {0});
  EXPECT_EQ(Word(kOpponentVariant), 0) << "no port plays: no search, port 1's rule last";
}

}  // namespace
