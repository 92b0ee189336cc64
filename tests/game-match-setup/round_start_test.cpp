// The round start, the two-object scene and the ending and result movies.
#include <gmock/gmock.h>

#include <vector>

#include "game/match_setup/neighbours.h"
#include "tests/game-match-setup/round_fakes.h"
#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;

namespace {

constexpr uint32_t kTask = 0x9D0000;
constexpr uint32_t kOptionWord = 284, kValue16 = 16;

class RoundStartTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    RunReal({sub_00041390, sub_00040700, sub_000411C0, sub_000412A0, sub_000414C0});
    objects_ = Scratch() + 0x10000;
    PrepareProgram(kTask, objects_);
    SetWord(kMode, 3);
  }
  // Matches the 0x1000 step of PrepareProgram: the first program started gets Object(0), the
  // second Object(1), so n is the order of starting and not a port number.
  uint32_t Object(uint32_t n) const { return objects_ + 0x1000 * n; }
  // Copies the whole set-up block, so that a comparison catches a write to any byte of it and not
  // just to the named words.
  static std::vector<uint8_t> Block() {
    std::vector<uint8_t> out(kBlockEnd - kBlock);
    guest::ReadBytes(kBlock, out.data(), out.size());
    return out;
  }
  uint32_t objects_ = 0;
};

TEST_F(RoundStartTest, AfterTheLastPhaseNothingChanges) {
  // The fixture's phase table covers 0 to 7, and these two values lie just outside it on either
  // side. A signed test for "above 7" alone would let -1 through.
  for (int32_t phase : {8, -1}) {
    SetWord(kPhase, phase);
    const auto before = Block();
    g_trace.clear();
    CallCdecl(sub_00041390, {0x10});
    EXPECT_EQ(Block(), before) << phase;
    EXPECT_TRUE(g_trace.empty());
  }
}

// Port 0 plays and port 1 is out, so the second object comes from the opponent words. Identity 0
// starts as program 1 because it is raised to 1 on the way, while the opponent's 8 is used as it
// stands.
TEST_F(RoundStartTest, PlayersGetTheirObjectsAndTheOtherSideTheComputers) {
  SetState(0, kPlaying);
  SetHalf(PortRecord(0) + port::kIdentity, 0);
  SetState(1, kOut);
  SetWord(kOpponentKind, 16);
  SetWord(kOpponentIdentity, 8);
  SetWord(kOpponentVariant, 0);
  SetWord(kSceneSelection, 2);
  CallCdecl(sub_00041390, {0x10});
  // The argument 0x10 is kept and bit 0 is added to it: 0x10 | 1 = 0x11.
  EXPECT_EQ(Word(kFlags), 0x11);
  EXPECT_EQ(Word(kPhase), 3);
  EXPECT_EQ(Word(kFramesInPhase), 0);
  EXPECT_EQ(Half(PortRecord(0) + port::kIdentity), 1) << "identity 0 becomes 1";
  // The order matters for the checks below: the port's program starts first and owns Object(0),
  // the opponent's starts second and owns Object(1).
  EXPECT_THAT(Matching("start"), ElementsAre("start prog1 13", "start prog8 13"));
  EXPECT_EQ(Matching("round program").size(), 1u);
  EXPECT_EQ(Matching("queue f1-8-10 80000").size(), 1u);
  EXPECT_TRUE(Matching("queue f1-1").empty()) << "the files were chosen while it was 0";
  EXPECT_EQ(guest::Read32(PortRecord(0) + port::kActor), Object(0));
  EXPECT_EQ(Word(PortRecord(0) + port::kWord76), 1) << "the round is counted";
  EXPECT_EQ(guest::Read32(kActorTable + 4), Object(1));
  EXPECT_EQ(guest::Read32(Object(1) + kValue16), 16u);
  EXPECT_EQ(guest::Read32(Object(1) + 44), 0u);
  EXPECT_EQ(guest::Read32(Object(0) + kOptionWord) & 2, 0u);
}

// Both sides carry identity 5 in mode 4, and bit 1 of the option word must be set on both objects.
// The mode 3 test above, with identities 1 and 8, expects it clear.
TEST_F(RoundStartTest, MirrorModeMarksBothObjects) {
  SetWord(kMode, 4);
  SetState(0, kPlaying);
  SetHalf(PortRecord(0) + port::kIdentity, 5);
  SetWord(kOpponentIdentity, 5);
  CallCdecl(sub_00041390, {0});
  EXPECT_EQ(guest::Read32(Object(1) + kValue16), 17u) << "kind 17 in mode 4";
  EXPECT_EQ(guest::Read32(Object(0) + kOptionWord) & 2, 2u);
  EXPECT_EQ(guest::Read32(Object(1) + kOptionWord) & 2, 2u);
}

TEST_F(RoundStartTest, ModeSevenBuildsBothObjectsFromTheRecordsUnlinked) {
  SetWord(kMode, 7);
  for (uint32_t p = 0; p < 2; ++p) {
    SetHalf(PortRecord(p) + port::kIdentity, static_cast<int16_t>(3 + p));
    SetHalf(PortRecord(p) + port::kVariant, static_cast<int16_t>(p));
    SetWord(PortRecord(p) + port::kOptions, 0x10 + p);
    // Each field differs between the ports so that a mix-up shows: port 1 has identity 4, variant
    // 1, options 0x11 and percentage 91, and these must turn up in Object(1) as program 4, 1 at
    // +28, 0x11 and 91 at +40.
    SetHalf(PortRecord(p) + port::kPercentage, static_cast<int16_t>(90 + p));
  }
  // Port 0 is out, yet its object is still expected: in this mode the records are used whatever
  // the port's state.
  SetState(0, kOut);
  SetState(1, kPlaying);
  CallCdecl(sub_00041390, {0});
  EXPECT_THAT(Matching("start"), ElementsAre("start prog3 13", "start prog4 13"));
  for (uint32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(guest::Read32(Object(p) + kValue16), 16u);
    EXPECT_EQ(guest::Read32(Object(p) + 28), p);
    EXPECT_EQ(guest::Read32(Object(p) + kOptionWord), 0x10 + p);
    EXPECT_EQ(guest::Read32(Object(p) + 40), 90 + p);
    EXPECT_EQ(guest::Read32(Object(p) + 44), 0u);
    EXPECT_EQ(guest::Read32(PortRecord(p) + port::kActor), 0u) << "unlinked";
  }
}

TEST_F(RoundStartTest, TheTwoObjectScenePairsThePortWithTheCachedSide) {
  // These values are told apart by where they come out: 6 as the scene selection, 9 as the second
  // program, and 10 only in the last part, where no port is present.
  SetWord(0x9C1F74, 6);
  SetWord(0x9C1F7C, 9);
  SetWord(0x9C1F8C, 1);
  SetWord(0x9C1F78, 10);
  SetState(0, kPlaying);
  SetHalf(PortRecord(0) + port::kIdentity, 2);
  CallCdecl(sub_00040700, {0});
  EXPECT_EQ(Word(kFollowUp), 5);
  EXPECT_EQ(Word(kEndingStep), 3);
  EXPECT_EQ(Word(kDifficulty), 255);
  EXPECT_EQ(Word(kSceneSelection), 6);
  EXPECT_THAT(Matching("start"), ElementsAre("start prog2 13", "start prog9 13"));
  EXPECT_EQ(guest::Read32(Object(1) + 4), 1u);
  EXPECT_EQ(guest::Read32(Object(1) + 40), 75u);
  for (uint32_t n = 0; n < 2; ++n) EXPECT_EQ(guest::Read32(Object(n) + kOptionWord) & 2, 2u);

  // Without a present port and without a fallback only side 0's object is made.
  SetState(0, kOut);
  // Starts the numbering of the objects afresh, since the first call already used two of them.
  PrepareProgram(kTask, objects_);
  g_trace.clear();
  CallCdecl(sub_00040700, {0});
  EXPECT_THAT(Matching("start"), ElementsAre("start prog10 13"));
}

// The movies at the end of a game.
class MovieTest : public RoundStartTest {
 protected:
  void SetUp() override {
    RoundStartTest::SetUp();
    SetWord(kMode, 2);
    SetState(0, kPlaying);
    SetState(1, kOut);
    SetHalf(PortRecord(0) + port::kPlays, 1);
    // Ending: identities 1..8 play, the rest nothing. Result: 1..4 at once,
    // the rest the mark check. Results: 1..5 own, 6 with 2, the rest with h.
    Table(0x4127C, {0x4125D, 0x41276});
    // The byte for identity i sits at base + i and picks an entry of the jump table written before
    // it. The wide fill must come first, as the narrow one then overwrites its start: identity 3
    // reads 0 and takes 0x4125D, identity 9 reads 1 and takes 0x41276.
    guest::Fill(0x41283 + 1, 1, 17);
    guest::Fill(0x41283 + 1, 0, 8);
    Table(0x41368, {0x41317, 0x41350});
    guest::Fill(0x4136F + 1, 0, 17);
    guest::Fill(0x4136F + 1, 1, 4);
    Table(0x41584, {0x41550, 0x41567, 0x41576});
    guest::Fill(0x4158F + 1, 2, 17);
    guest::Fill(0x4158F + 1, 0, 5);
    // Identity 6 gets a case of its own between the two fills: 1 to 5 read 0, 6 reads 1, and 7 to
    // 17 read 2.
    guest::Write8(0x4158F + 6, 1);
  }
  static void Identity(uint32_t p, int16_t identity) {
    SetHalf(PortRecord(p) + port::kIdentity, identity);
  }
  // The result movie cases pass bit 0 whatever the identity, while the results step looks at the
  // bit numbered by the identity, such as 1 << 4 for identity 4.
  static void Completed(uint32_t bits) {
    guest::Write32(kOptionsB + options_b::kCompletedIdentities, bits);
  }
  static void Marks(uint32_t marks) {
    guest::Write32(kOptionsB + options_b::kPlayCountMarks, marks);
  }
};

TEST_F(MovieTest, TheEndingCheckRunsOncePerClear) {
  Identity(0, 3);
  EXPECT_EQ(CallCdecl(sub_000411C0), 1u);
  EXPECT_THAT(Matching("movie"), ElementsAre("movie 20 110"));
  EXPECT_EQ(Word(kFollowUp), 7);
  // The first call moved the ending step off 0, so the second refuses although nothing else
  // changed.
  EXPECT_EQ(CallCdecl(sub_000411C0), 0u);
  EXPECT_EQ(Matching("movie").size(), 1u);

  SetWord(kEndingStep, 0);
  SetState(0, kOut);
  SetState(1, kPlaying);
  SetHalf(PortRecord(1) + port::kPlays, 1);
  Identity(1, 8);
  EXPECT_EQ(CallCdecl(sub_000411C0), 1u);
  EXPECT_EQ(Matching("movie").back(), "movie 20 111");

  // Each row breaks one condition of the call that just succeeded for port 1. Identity 18 lies
  // beyond the 17 bytes of the table.
  const struct {
    const char* why;
    int16_t identity, plays;
    int32_t stage;
  } refusals[] = {{"a nothing identity", 9, 1, 0},
                  {"no movie identity", 18, 1, 0},
                  {"more plays", 3, 2, 0},
                  {"a later stage", 3, 1, 1}};
  for (const auto& r : refusals) {
    SetWord(kEndingStep, 0);
    Identity(1, r.identity);
    SetHalf(PortRecord(1) + port::kPlays, r.plays);
    SetWord(kStageCounter, r.stage);
    EXPECT_EQ(CallCdecl(sub_000411C0), 0u) << r.why;
    // A refusal uses up the check as well, which is why each pass has to put the step back to 0.
    EXPECT_EQ(Word(kEndingStep), 1) << r.why;
  }
  SetWord(kEndingStep, 0);
  // The last row left the stage at 1; without this the call would refuse for the stage and not for
  // the missing side.
  SetWord(kStageCounter, 0);
  SetState(1, kOut);
  EXPECT_EQ(CallCdecl(sub_000411C0), 0u) << "no side";
  EXPECT_EQ(Matching("movie").size(), 2u);
}

TEST_F(MovieTest, TheResultMovieFollowsTheMarks) {
  // Mark 0x02 chooses movie 22 over 21, except for identities 1 to 4, which stay with 21. With 22,
  // mark 0x10 decides between 110 and 101; with 21, the completed bit does. So {8, 0, 0x12} gives
  // 22 110, and {2, 1, 0x12} gives 21 110.
  const struct {
    int16_t identity;
    uint32_t completed, marks;
    const char* movie;
  } cases[] = {
      {8, 0, 0, "movie 21 101"},    {8, 1, 0, "movie 21 110"},    {8, 1, 0x12, "movie 22 110"},
      {8, 1, 0x02, "movie 22 101"}, {8, 0, 0x12, "movie 22 110"}, {2, 1, 0x12, "movie 21 110"},
      {0, 1, 0x02, "movie 22 101"},
  };
  for (const auto& c : cases) {
    g_trace.clear();
    Identity(0, c.identity);
    Completed(c.completed);
    Marks(c.marks);
    EXPECT_EQ(CallCdecl(sub_000412A0, {0}), 1u);
    EXPECT_THAT(Matching("movie"), ElementsAre(c.movie)) << c.identity << " " << c.marks;
    EXPECT_EQ(Word(kEndingStep), 2);
    EXPECT_EQ(Word(kFollowUp), 7);
  }
  SetState(0, kOut);
  SetState(1, kCountdown);
  Identity(1, 8);
  Completed(1);
  Marks(0);
  g_trace.clear();
  CallCdecl(sub_000412A0, {0});
  EXPECT_THAT(Matching("movie"), ElementsAre("movie 21 111")) << "any present state";
  SetState(1, kOut);
  g_trace.clear();
  EXPECT_EQ(CallCdecl(sub_000412A0, {0}), 0u);
  EXPECT_TRUE(Matching("movie").empty()) << "no side";
}

TEST_F(MovieTest, TheResultsStepPlaysTheIdentitysMovieOrTheResultMovie) {
  // A result of 0 does not mean that nothing played: identities 6, 7 and 0 fall back to the result
  // movie and still return 0, while identity 4 plays its own movie and returns 1.
  const struct {
    int16_t identity;
    uint32_t completed;
    uint32_t result;
    const char* movie;
  } cases[] = {
      {4, 0, 1, "movie 4 101"},  {4, 1u << 4, 1, "movie 4 110"}, {6, 0, 0, "movie 21 101"},
      {7, 0, 0, "movie 21 101"}, {0, 0, 0, "movie 21 101"},
  };
  for (const auto& c : cases) {
    g_trace.clear();
    Identity(0, c.identity);
    Completed(c.completed);
    EXPECT_EQ(CallCdecl(sub_000414C0), c.result) << c.identity;
    EXPECT_THAT(Matching("movie"), ElementsAre(c.movie)) << c.identity;
  }
  SetState(0, kOut);
  g_trace.clear();
  EXPECT_EQ(CallCdecl(sub_000414C0), 0u);
  EXPECT_TRUE(Matching("movie").empty()) << "no side";

  // Port 0 is present again, so the mode alone keeps the movie from playing.
  SetWord(kMode, 5);
  SetState(0, kPlaying);
  EXPECT_EQ(CallCdecl(sub_000414C0), 0u);
  EXPECT_EQ(Word(kMode), 0) << "the set-up ended";
  EXPECT_TRUE(Matching("movie").empty());
}

}  // namespace

// The round's script program, recorded.
extern "C" void sub_00049FA0(X86Context& ctx, uint8_t*) {
  // With no arguments recorded the trace line is the bare name, which the player test counts
  // exactly once.
  setup_test::Record(ctx, "round program", 0);
  guest::Return(ctx);
}
