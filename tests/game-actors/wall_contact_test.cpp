// Wall contact, landing contact and the pair step, against recording stand-ins
// of the collision module whose contacts and pushes each test sets.
#include <cstdio>
#include <limits>

#include "game/tasks/broadcast.h"
#include "tests/game-actors/actor_fixture.h"

// The first takes an actor and the address of a correction it adds to, returning 1 when there is a
// wall correction. The third is called with one actor yet handles both actors of the pair, which
// is why tests that pass only a_ also check b_.
GUEST_DECLARE(0004DC20);
GUEST_DECLARE(0004E340);
GUEST_DECLARE(0004E7B0);

namespace actors_test {
namespace {

using testing::ElementsAre;

class Walls : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x142AE4, {0.01f});  // ε
    WriteFloats(0x141800, {5.0f});   // near distance
    WriteFloats(0x142AE0, {0.0f});
    WriteFloats(0x141AA0, {1.0f});
    // The pair step reaches this record through message_ + 44. Its words 0x720 and 0x760 come back
    // as 1824 and 1888 in the "operation" lines that ShapesUsedAndSwitches expects.
    const uint32_t record = Alloc(128);
    Set(message_ + 44, static_cast<int32_t>(record));
    Set(record + 72, 0x720);
    Set(record + 76, 0x760);
    for (const uint32_t x : {a_, b_}) {
      const uint32_t body = NewShapeSet(5);
      for (uint32_t k = 0; k < 5; ++k) Set(Shape(body, k) + kShapeFlags, 1);
      Set(x + kActorBodyShapes, static_cast<int32_t>(body));
      const uint32_t model = Alloc(64), nodes = Alloc(180 * 4), scene = Alloc(128);
      Set(model + 56, static_cast<int32_t>(nodes));
      // Nodes are 180 bytes each, so this fills the last of the four. The 20 stored in its scene
      // block is the offset added to the expected y of the contact point in
      // WallCorrectionNormalAndContactPoint.
      Set(nodes + 180 * 3 + 168, static_cast<int32_t>(scene));
      WriteFloats(scene + 80, {10.0f});
      WriteFloats(scene + 96, {20.0f});
      WriteFloats(scene + 112, {30.0f});
      Set(x + kActorInstance, static_cast<int32_t>(model));
    }
    // The contact the stand-ins report: by body set and group, the push.
    Hooks()["test"] = [this](X86Context& c) {
      // The hook sets the answer at the moment of each test and keeps the push of the last hit for
      // the "push" hook. A miss leaves push_ as it was, so a push is meaningful only after a test
      // that answered 1.
      const auto it = contacts_.find({guest::Arg(c, 0), guest::Arg(c, 2)});
      Answers()["test"] = it != contacts_.end() ? 1 : 0;
      if (it != contacts_.end()) push_ = it->second;
    };
    Hooks()["push"] = [this](X86Context&) {
      WriteFloats(game::model::collision::kPushSum, {push_[0], push_[1], push_[2]});
    };
  }
  // The key is the body set read from the actor now, so SetUp must already have stored it. A
  // second call for the same actor and group replaces the push, and a contact stays in force for
  // later calls until then.
  void Contact(uint32_t actor, uint32_t group, std::array<float, 3> push = {0, 0, 0}) {
    contacts_[{guest::Read32(actor + kActorBodyShapes), group}] = push;
  }
  // Guest addresses are printed as signed decimals to match the text of the recorded calls.
  std::string Move(uint32_t actor, const char* xyz) const {
    return "move " + std::to_string(static_cast<int32_t>(guest::Read32(actor + kActorInstance))) +
           " " + xyz;
  }
  std::map<std::pair<uint32_t, uint32_t>, std::array<float, 3>> contacts_;
  std::array<float, 3> push_{};
};

TEST_F(Walls, NoContactMovesNothingButClearsBothSides) {
  for (const uint32_t x : {a_, b_}) {
    // Bits 0 to 2 must go while bit 8 survives: 0x107 becomes 0x100. Both actors start dirty
    // although only a_ is passed.
    Set(x + kActorControlFlags, 0x107);
    Set(x + kActorStatus, 0x1000000);
  }
  CallCdecl(sub_0004E7B0, {a_});
  EXPECT_TRUE(CallsOf("move").empty());
  for (const uint32_t x : {a_, b_}) {
    EXPECT_EQ(guest::Read32(x + kActorControlFlags), 0x100u);
    EXPECT_EQ(guest::Read32(x + kActorStatus), 0u);
  }
}

TEST_F(Walls, WallCorrectionNormalAndContactPoint) {
  // The push is added to the correction already there: x is 1 + 3 = 4 and z is 1 + 4 = 5, while y
  // stays 1. The length is then sqrt(42), about 6.48, which makes the normal's x about 0.617 and
  // the contact point's y about 20.69.
  Contact(a_, 2, {3.0f, 9.0f, 4.0f});
  const uint32_t correction = Alloc(16);
  WriteFloats(correction, {1.0f, 1.0f, 1.0f});
  EXPECT_EQ(CallCdecl(sub_0004DC20, {a_, correction}), 1u);
  EXPECT_FLOAT_EQ(F32(correction), 4.0f);  // the push's y is dropped
  EXPECT_FLOAT_EQ(F32(correction + 4), 1.0f);
  EXPECT_FLOAT_EQ(F32(correction + 8), 5.0f);
  const float len = std::sqrt(16.0f + 1.0f + 25.0f);
  EXPECT_NEAR(F32(a_ + kActorWallNormal), 4.0f / len, 1e-6);
  EXPECT_NEAR(F32(a_ + kActorContactPoint + 4), 1.0f - 2.0f / len + 20.0f, 1e-5);
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags) & 7, 1u | 2u | 4u);  // probe pushed, no trigger
  // Both push components below ε: no correction.
  Contact(a_, 2, {0.005f, 5.0f, -0.005f});
  // Cleared first, so that bit 0 staying 0 shows the second call did not set it. The y push of 5
  // is far above ε and still does not count.
  Set(a_ + kActorControlFlags, 0);
  EXPECT_EQ(CallCdecl(sub_0004DC20, {a_, correction}), 0u);
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags) & 1, 0u);
}

TEST_F(Walls, ShapesUsedAndSwitches) {
  Set(a_ + kActorMoveFlags, 0x10);  // body shape 0 alone
  Set(a_ + kActorFlags, 0x8000);
  const uint32_t correction = Alloc(16);
  CallCdecl(sub_0004DC20, {a_, correction});
  const std::string body =
      std::to_string(static_cast<int32_t>(guest::Read32(a_ + kActorBodyShapes)));
  EXPECT_THAT(CallsOf("operation"),
              ElementsAre("operation 1824 3 16384", "operation 1824 2 32768",
                          "operation 1888 3 16384", "operation 1888 2 32768"));
  EXPECT_THAT(CallsOf("test"),
              ElementsAre("test " + body + " 4 2 0 10228472", "test " + body + " 0 4096 0 10228472",
                          "test " + body + " 0 2 0 10228472"));
  Set(a_ + kActorLocks, 0x100000);
  Calls().clear();
  EXPECT_EQ(CallCdecl(sub_0004DC20, {a_, correction}), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Walls, TriggerImpactStrength) {
  struct Case {
    uint32_t move, flags;
    int32_t weight;
    int32_t strength, kind;
  } cases[] = {
      {0x84000000, 0, 80, 5, 2},  // 80 / 20 = 4, raised to 5
      {0x84000000, 0, 200, 10, 2},
      {0x84000000, 0x4010, 200, 1000, 3},
  };
  const uint32_t correction = Alloc(16);
  // The strength is the weight over 20 with a floor of 5, so 80 gives 5 and 200 gives 10. With
  // flags 0x4010 the same weight gives 1000 and the kind changes from 2 to 3.
  for (const Case& c : cases) {
    Contact(a_, 0x1000);
    Set(a_ + kActorMoveFlags, static_cast<int32_t>(c.move));
    Set(a_ + kActorFlags, static_cast<int32_t>(c.flags));
    Set(a_ + kActorWeight, c.weight);
    CallCdecl(sub_0004DC20, {a_, correction});
    EXPECT_EQ(I32(tasks::broadcast::kArgument), c.strength);
    EXPECT_EQ(I32(tasks::broadcast::kSecondArgument), c.kind);
  }
  EXPECT_EQ(CallsOf("broadcast").size(), 3u);
  // Without bit 26 the strength comes from the speed; 0 sends nothing.
  Set(a_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
  // The last case's weight, flags and contact are still set here; only the move flags differ. The
  // broadcast count staying at 3 shows nothing was sent, and a vertical speed of 0.5 then gives
  // strength 100.
  CallCdecl(sub_0004DC20, {a_, correction});
  EXPECT_EQ(CallsOf("broadcast").size(), 3u);
  SetF3(a_ + kActorVelocity, 0.0f, 0.5f, 0.0f);
  CallCdecl(sub_0004DC20, {a_, correction});
  EXPECT_EQ(I32(tasks::broadcast::kArgument), 100);
  EXPECT_EQ(CallsOf("broadcast").size(), 4u);
}

TEST_F(Walls, HeldPairMovesBothByTheSum) {
  // Only a_ has a contact, so the sum of both corrections is a_'s own (1, 0, 2), and b_ must
  // follow by the same amount.
  Set(a_ + kActorMoveFlags, 0x40000000);
  Set(b_ + kActorMoveFlags, 0x100000);
  Contact(a_, 2, {1.0f, 0.0f, 2.0f});
  CallCdecl(sub_0004E7B0, {a_});
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "1 0 2"), Move(b_, "1 0 2")));
}

TEST_F(Walls, SharedClosePair) {
  // A distance of 1 is under the near distance of 5 from SetUp. b_ alone touches a wall: a_ takes
  // three quarters of its correction, 0.75 and 1.5, while b_ still moves by the full 1 and 2.
  SetF(a_ + kActorDistance, 1.0f);
  Set(b_ + kActorMoveFlags, 0x8000);  // the deciding side shares, and keeps its own
  Contact(b_, 2, {1.0f, 0.0f, 2.0f});
  CallCdecl(sub_0004E7B0, {a_});
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "0.75 0 1.5"), Move(b_, "1 0 2")));
  EXPECT_EQ(CallsOf("settle").size(), 2u);
  // Far apart: each moves only by its own.
  Calls().clear();
  // Exactly the near distance already counts as far apart, so the limit itself is excluded from
  // sharing.
  SetF(a_ + kActorDistance, 5.0f);
  CallCdecl(sub_0004E7B0, {a_});
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(b_, "1 0 2")));
}

TEST_F(Walls, NoStatusRecordStopsEverything) {
  // With this word zero the pair step must not move a_, although the contact below would otherwise
  // push it.
  Set(message_ + 44, 0);
  Contact(a_, 2, {1.0f, 0.0f, 2.0f});
  CallCdecl(sub_0004E7B0, {a_});
  EXPECT_TRUE(CallsOf("move").empty());
}

TEST_F(Walls, Landing) {
  const uint32_t shape = Alloc(64);
  Set(shape, 0x4);
  guest::Write32(game::model::collision::kContactShape, shape);
  Contact(a_, 4, {0.0f, 3.0f, 0.5f});
  Set(a_ + kActorHitFlags, 8);
  Set(a_ + kActorStatus, 0x80000);  // in the air: the pair step lands it
  CallCdecl(sub_0004E7B0, {a_});
  // Two bits are set, 0x400000 and 0x800. The second landing call below removes only the first.
  EXPECT_EQ(guest::Read32(a_ + kActorFlags), 0x400800u);
  EXPECT_EQ(I32(a_ + kActorQueuedMove), 89);
  EXPECT_THAT(CallsOf("sound"), ElementsAre("sound 768 283 32512 5", "sound 768 1035 32512 1",
                                            "sound 771 1035 32512 60"));
  // The landing push also corrects the position, but its y of 3 is dropped and just the z of 0.5
  // moves the actor.
  EXPECT_THAT(CallsOf("move"), ElementsAre(Move(a_, "0 0 0.5")));
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags) & 1, 1u);
  // Landed already: the mark clears unless status bit 18 holds it.
  Calls().clear();
  CallCdecl(sub_0004E340, {a_});
  EXPECT_EQ(guest::Read32(a_ + kActorFlags), 0x800u);
  EXPECT_TRUE(CallsOf("sound").empty());
}

TEST_F(Walls, IncidenceOfTheVelocityOnTheWall) {
  guest::Write32(0x9C125C, Alloc(2 * 2049));  // arctangents: only the axes are asked
  Contact(a_, 2, {-1.0f, 0.0f, 0.0f});
  SetF3(a_ + kActorVelocity, 2.0f, 0.0f, 0.0f);  // straight into the wall
  const uint32_t correction = Alloc(16);
  // The correction is not reset between calls and grows by -1 in x each time. Its direction stays
  // the same, so the incidence is unaffected.
  EXPECT_EQ(CallCdecl(sub_0004DC20, {a_, correction}), 1u);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0x1000000u);
  EXPECT_EQ(I32(a_ + kActorIncidence), 0);
  // Bit 24 must be cleared by hand, or the next check could not tell whether the sideways velocity
  // set it again.
  Set(a_ + kActorStatus, 0);
  SetF3(a_ + kActorVelocity, 0.0f, 0.0f, 2.0f);  // along it
  CallCdecl(sub_0004DC20, {a_, correction});
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0u);
  // A quarter turn is 0x4000, so a full turn is 0x10000; the sign tells the side.
  EXPECT_EQ(I32(a_ + kActorIncidence), -0x4000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float v : {0.005f, nan}) {  // too slow to count, or no speed at all
    SetF3(a_ + kActorVelocity, v, 0.0f, -v);
    // The 7 is a marker: finding it afterwards proves the incidence was not written. 0.005 lies
    // below ε, and NaN fails every ordered comparison.
    Set(a_ + kActorIncidence, 7);
    CallCdecl(sub_0004DC20, {a_, correction});
    EXPECT_EQ(I32(a_ + kActorIncidence), 7) << v;
    EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0u) << v;
  }
}

}  // namespace
}  // namespace actors_test
