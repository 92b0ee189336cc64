// The gauge burst: its spawner, the warning wobble, the flight and the end.
#include "game/actors/actor_messages.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

class BurstTest : public SceneObjectTest {
 protected:
  // The centre shares x = 1 and z = -10 with piece 0, while piece 1 is one unit away in x. With
  // the simple factors written below, the expected speeds can be worked out by hand.
  void SetUp() override {
    SceneObjectTest::SetUp();
    object_ = NewObject(1);
    burst_ = NewModel(3);  // pieces 0 and 1: nodes 1 and 2 at x = 1 and 2
    task_ = Alloc(kPieceTaskSize);
    TaskBlocks().push_back(task_);
    centre_ = Alloc(16);
    SetF3(centre_, 1, 5, -10);
    WriteFloats(0x1447C8, {3.0f});   // rise per unit of distance
    WriteFloats(0x1447C4, {1.0f});   // spin scale
    WriteFloats(0x140AAC, {0.5f});   // wobble
    WriteFloats(0x14479C, {-0.5f});  // bounce keep
    guest::Fill(0x6C2F4, 4, 242);
    guest::Write8(0x6C2F4, 0);
    guest::Write8(0x6C2F5, 1);
    guest::Write8(0x6C2F4 + 240, 2);
    guest::Write8(0x6C2F4 + 241, 3);
    WriteTable(0x6C2E0, {0x6BFA7, 0x6BFB0, 0x6C2A8, 0x6C2CF, 0x6C2D8});
  }
  uint32_t Spawn() { return CallCdecl(sub_0006C8E0, {object_, burst_, centre_}); }
  // Message 0 is the ordinary frame step; the end-event test passes 0x800 instead.
  uint32_t Step(uint32_t message = 0) { return CallCdecl(sub_0006BF20, {task_, message}); }
  uint32_t Velocity(uint32_t k) const { return task_ + kPieceVelocities + 12 * k; }

  uint32_t object_ = 0, burst_ = 0, task_ = 0, centre_ = 0;
};

TEST_F(BurstTest, SpawnerThrowsPiecesOutFromTheCentre) {
  EXPECT_EQ(Spawn(), 0u);
  // 442144 is 0x6BF20, the address of the worker that Step calls, so the spawner has to register
  // exactly that function.
  EXPECT_EQ(CallsOf("create"), std::vector<std::string>{"create 6 442144 3432"});
  EXPECT_EQ(I32(task_ + kPieceIsBurst), 1);
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 480);
  EXPECT_EQ(guest::Read32(burst_) & 0x20, 0x20u);
  EXPECT_EQ(F32(task_ + kPieceShapes + 44), 2.0f);
  // Piece 0 stands over the centre: no velocity at all.
  EXPECT_EQ(F32(Velocity(0)), 0.0f);
  EXPECT_EQ(F32(Velocity(0) + 4), 0.0f);
  EXPECT_EQ(F32(Velocity(0) + 8), 0.0f);
  // Piece 1 is at distance 1 from the centre: it drifts by 0.01 and rises at 1 * 3.0 = 3.
  EXPECT_FLOAT_EQ(F32(Velocity(1)), 0.01f);
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), 3.0f);
  EXPECT_FLOAT_EQ(F32(task_ + kPieceFallRates + 4), -0.1f);
  EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinA), 0.25f);  // t when the draws are 0

  // Far pieces rise by the cap of 40.
  Place(burst_, 2, 101, 0, -10);
  // The second spawn needs a task block too, so the same one is offered again and its velocities
  // are overwritten. Piece 1 is now 100 away, but the rise uses 40 * 3 = 120 and not 300.
  TaskBlocks().push_back(task_);
  Spawn();
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), 120.0f);
}

// When a task for this object is found, the spawner returns -1 and creates none. It refills the
// frame budget from 3 to 480 and clears the at-rest flag but keeps the burst-done flag. The
// model's node is left as it was.
TEST_F(BurstTest, SecondCallRefreshesTheRunningTask) {
  Set(task_ + kPieceOwner, static_cast<int32_t>(object_));
  Set(task_ + kPieceFramesLeft, 3);
  Set(object_, static_cast<int32_t>(kObjectPiecesAtRest | kObjectBurstDone));
  Answers()["find"] = task_;
  EXPECT_EQ(Spawn(), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(object_), kObjectBurstDone);
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 480);
  EXPECT_TRUE(CallsOf("create").empty());
  EXPECT_EQ(guest::Read32(Node(burst_, 1)), 0u);
}

class BurstFlightTest : public BurstTest {
 protected:
  // The log is cleared after the spawn so that its create call does not mix with what the flight
  // tests count.
  void SetUp() override {
    BurstTest::SetUp();
    Spawn();
    Calls().clear();
    Step();  // starts running
  }
};

// Until the object carries the burst-done flag the frame counter stays at 0 and no piece is
// thrown. Node 1 rests at x = 1, and the wobble may move it by at most 0.125.
TEST_F(BurstFlightTest, BeforeTheBurstPiecesOnlyWobble) {
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(CallsOf("broadcast").empty());
  EXPECT_EQ(I32(task_ + kPieceFrame), 0);
  EXPECT_EQ(I32(task_ + kPieceState), 1);
  EXPECT_LE(std::fabs(F32(Node(burst_, 1) + 52)), 1.0f + 0.125f + 1e-6f);
  EXPECT_EQ(F32(Node(burst_, 1) + 4), 0.0f);  // not thrown
}

TEST_F(BurstFlightTest, FlyingFramesBroadcastAndOnlyPieceZeroSounds) {
  Set(object_, static_cast<int32_t>(kObjectBurstDone));
  // Frame 31 is past the opening frames in which pieces are not tested for contact, so the hit
  // test counts from the first step here.
  Set(task_ + kPieceFrame, 31);
  Answers()["test"] = 1;
  float strength = 0;
  // The strength is read inside the hook, at the moment of the broadcast, so the check sees what a
  // receiver would see.
  Hooks()["broadcast"] = [&](X86Context&) { strength = F32(kEventStrength); };
  Step();
  EXPECT_EQ(CallsOf("broadcast"), std::vector<std::string>{"broadcast 1024"});
  EXPECT_EQ(guest::Read32(kBroadcastParameter), 9u);
  EXPECT_EQ(strength, 1.5f);
  EXPECT_EQ(CallsOf("sound"), std::vector<std::string>{"sound 768 1027 32512 0"});
  // The first contact cuts the remaining budget from 480 to 60 frames.
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 60);
  EXPECT_EQ(I32(task_ + kPieceState), 1);
  Step();
  EXPECT_EQ(I32(task_ + kPieceState), 1);  // counters at 2 still move

  Step();  // every piece on its third contact: at rest
  EXPECT_EQ(I32(task_ + kPieceState), 240);
  EXPECT_EQ(guest::Read32(object_) & kObjectPiecesAtRest, kObjectPiecesAtRest);
  EXPECT_TRUE(Hidden(burst_, 1));
  EXPECT_TRUE(Hidden(burst_, 2));
  // One broadcast per flying frame, however many pieces there are: three steps, three broadcasts.
  EXPECT_EQ(CallsOf("broadcast").size(), 3u);

  Calls().clear();
  Step();  // the end body: one last broadcast at 1.0, then the task goes
  EXPECT_EQ(strength, 1.0f);
  EXPECT_EQ(CallsOf("delete").size(), 1u);
}

// The hit test would answer 1, but it is never called this early. One frame moves piece 1 by its
// own velocity, with the fall rate already taken off the rise.
TEST_F(BurstFlightTest, FirstFramesAfterTheBurstFlyThroughEverything) {
  Set(object_, static_cast<int32_t>(kObjectBurstDone));
  Answers()["test"] = 1;
  Step();
  EXPECT_TRUE(CallsOf("test").empty());
  EXPECT_FLOAT_EQ(F32(Node(burst_, 2) + 4), 0.01f);
  EXPECT_FLOAT_EQ(F32(Node(burst_, 2) + 8), 2.9f);  // 3 - 0.1
  EXPECT_EQ(I32(task_ + kPieceFrame), 1);
}

// Flag 0x10 hides node 1 beforehand, so the event has to show it again. State 240 only selects the
// end body, which runs on the next step.
TEST_F(BurstFlightTest, EndEventShowsThePiecesAndEnds) {
  Set(Scene(burst_, 1) + 20, 0x10);
  guest::Write32(kEventCode, 1001);
  EXPECT_EQ(Step(0x800), 1u);
  EXPECT_FALSE(Hidden(burst_, 1));
  EXPECT_EQ(I32(task_ + kPieceState), 240);
}

// The budget runs out even if the burst never comes: the last frame hides the pieces and sets the
// at-rest flag, just as a normal landing does.
TEST_F(BurstFlightTest, BudgetRunsOut) {
  Set(task_ + kPieceFramesLeft, 1);
  Step();
  EXPECT_EQ(I32(task_ + kPieceState), 240);
  EXPECT_TRUE(Hidden(burst_, 1));
  EXPECT_EQ(guest::Read32(object_) & kObjectPiecesAtRest, kObjectPiecesAtRest);
}

}  // namespace
}  // namespace actors_test
