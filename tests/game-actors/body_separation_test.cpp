// Body separation: the shares of the overlap, the two directions and the
// extra body shapes.
#include "tests/game-actors/actor_fixture.h"

// Checks how sub_0004D7B0 pushes two overlapping fighters apart. The fakes decide the contact and
// its depth, so the moves follow from the weights, flags, positions and scene matrices a test
// sets. A run splits the depth into two shares, picks a direction for each fighter and moves them;
// tests read the moves from the log and the flags from guest memory. Actor state survives a run,
// so a second Run starts from what the first one left.
GUEST_DECLARE(0004D7B0);

namespace actors_test {
namespace {

using testing::ElementsAre;

class Separation : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x140AA8, {0.5f});
    for (const uint32_t x : {a_, b_}) {
      const uint32_t body = NewShapeSet(8);
      Set(x + kActorBodyShapes, static_cast<int32_t>(body));
      for (uint32_t k = 0; k < 8; ++k) Set(Shape(body, k) + kShapeFlags, 1);
      const uint32_t model = Alloc(64), nodes = Alloc(180), scene = Alloc(128);
      Set(model + 56, static_cast<int32_t>(nodes));
      Set(nodes + 168, static_cast<int32_t>(scene));
      // Sideways axis (m[10], 0, -m[2]): (1, 0, 0) for A, (0, 0, 1) for B.
      WriteFloats(scene + 76, {x == a_ ? 0.0f : -1.0f});
      // The matrix starts at scene + 68, so +76 is m[2] and +108 is m[10]. A's m[2] of 0, negated,
      // is the source of the -0 in its expected moves.
      WriteFloats(scene + 108, {x == a_ ? 1.0f : 0.0f});
      Set(x + kActorInstance, static_cast<int32_t>(model));
      Set(x + kActorWeight, 100);
    }
    SetF3(a_ + kActorPosition, 2, 7, 0);
    SetF3(b_ + kActorPosition, 0, 0, 0);
    FloatAnswers()["best"] = 0.0;
    // The second argument is the shape index, so shape 0 alone makes contact.
    Hooks()["test"] = [](X86Context& c) { Answers()["test"] = guest::Arg(c, 1) == 0 ? 1 : 0; };
  }
  void Depth(double d) { FloatAnswers()["best"] = d; }
  std::string Move(uint32_t actor, const char* xyz) const {
    return "move " + std::to_string(static_cast<int32_t>(guest::Read32(actor + kActorInstance))) +
           " " + xyz;
  }
  void Run() { CallCdecl(sub_0004D7B0, {a_}); }
};

TEST_F(Separation, EqualWeightsSplitTheDepthSideways) {
  Depth(2.0);
  Run();
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "1 0 -0"), Move(b_, "0 0 1")));
  EXPECT_EQ(CallsOf("settle").size(), 2u);
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0x800000u);  // set again by the measure
}

TEST_F(Separation, AlongTheLineBetweenThem) {
  Depth(2.0);
  Set(b_ + kActorMoveFlags, 0x80000);
  Set(b_ + kActorWeight, 300);
  Run();
  // Shares go by the other's weight: A moves 2 x 300 / 400 = 1.5, B 2 x 100 / 400 = 0.5 the
  // opposite way. The height gap of 7 plays no part.
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "1.5 0 0"), Move(b_, "-0.5 -0 -0")));
  // Standing on one spot in x and z: sideways after all.
  Calls().clear();
  SetF3(a_ + kActorPosition, 0, 7, 0);
  Run();
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "1.5 0 -0"), Move(b_, "0 0 0.5")));
}

TEST_F(Separation, FixedWeights) {
  Depth(2.0);
  Set(a_ + kActorStatus, 0x8000);  // the actor alone fixed: it stays, B takes it all
  Run();
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "0 0 -0"), Move(b_, "0 0 2")));
  Calls().clear();
  // A still carries 0x8000 from above, so both are fixed now and the depth is split evenly again.
  Set(b_ + kActorStatus, 0x8000);
  Run();
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "1 0 -0"), Move(b_, "0 0 1")));
}

TEST_F(Separation, MirroredShare) {
  Depth(2.0);
  Set(a_ + kActorStatus, 0x400000);
  Run();
  // Only A's share is halved, from 1 to 0.5; B does not make up the rest.
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "0.5 0 -0"), Move(b_, "0 0 1")));
}

TEST_F(Separation, NoOverlapMovesNothingButClearsAndSwitches) {
  Set(a_ + kActorStatus, 0x800000);
  Set(b_ + kActorStatus, 0x800000);
  Answers()["test"] = 0;
  // The hook would answer 1 for shape 0 again and undo the line above.
  Hooks().erase("test");
  Run();
  EXPECT_TRUE(CallsOf("move").empty());
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0u);
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0u);
  const uint32_t body_b = guest::Read32(b_ + kActorBodyShapes);
  EXPECT_EQ(guest::Read32(Shape(body_b, 5)), 1u);
  Set(b_ + kActorMoveFlags, 0x10000);  // extra body shapes on, on both sides
  Run();
  for (const uint32_t x : {a_, b_}) {
    const uint32_t body = guest::Read32(x + kActorBodyShapes);
    EXPECT_EQ(guest::Read32(Shape(body, 5)), 1u);
    EXPECT_EQ(guest::Read32(Shape(body, 6)), 0u);
    EXPECT_EQ(guest::Read32(Shape(body, 7)), 0u);
  }
}

TEST_F(Separation, LocksAndWeightlessPairs) {
  Depth(2.0);
  Set(b_ + kActorLocks, 0x200000);
  Run();
  EXPECT_TRUE(Calls().empty());
  Set(b_ + kActorLocks, 0);
  Set(a_ + kActorWeight, 0);
  // With a total weight of 0 there is no ratio to split the depth by, so no move is made.
  Set(b_ + kActorWeight, 0);
  Run();
  EXPECT_TRUE(CallsOf("move").empty());
}

}  // namespace
}  // namespace actors_test
