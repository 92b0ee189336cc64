// Debris of a broken part: the spawner's pieces and the task that flies them.
#include "game/actors/actor_messages.h"
#include "game/tasks/broadcast.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

class DebrisTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    object_ = NewObject(1);
    e_ = Entry(object_, 0);
    Set16(e_ + kEntryIntactNode, 1);
    Set16(e_ + kEntryDebrisSet, 2);
    Set16(e_ + kEntryHitSound, 100);
    // Debris set 2 picks the third word of the object's model list, hence 2 * 4 = 8.
    Set(object_ + kObjectDebrisModels + 8, 0x1234);    // the set's models
    debris_ = NewModel(4, {true, true, false, true});  // pieces: nodes 1 and 3
    Answers()["freemodel"] = debris_;
    task_ = Alloc(kPieceTaskSize);
    TaskBlocks().push_back(task_);
    WriteFloats(0x141AE8, {1.0f});  // c1 .. c6 of kinds 0..2
    WriteFloats(0x1447C0, {2.0f});
    WriteFloats(0x1447B8, {3.0f});
    WriteFloats(0x1447BC, {4.0f});
    WriteFloats(0x1447B4, {5.0f});
    WriteFloats(0x1447B0, {6.0f});
    WriteFloats(0x1416D4, {2.0f});  // kind 3
    WriteFloats(0x14470C, {4.0f});
    WriteFloats(0x140EBC, {-2.0f});  // the reflection's factor
    // States 0, 1, 240, 241 and the rest onto the five bodies.
    guest::Fill(0x6BD94, 4, 242);
    guest::Write8(0x6BD94, 0);
    guest::Write8(0x6BD95, 1);
    guest::Write8(0x6BD94 + 240, 2);
    guest::Write8(0x6BD94 + 241, 3);
    // A state's byte is an index into these five addresses: state 240 holds 2 and so runs 0x6BD3B,
    // while states 2 to 239 share the last one.
    WriteTable(0x6BD80, {0x6B938, 0x6B93E, 0x6BD3B, 0x6BD63, 0x6BD76});
  }
  // Each piece draws r1 r2 r3 (a quarter, a half, an eighth) and four spins.
  void ScriptRandom(int pieces, bool kind_draws = true) {
    for (int k = 0; k < pieces; ++k) {
      // Fractions of 65536: 16384 is 0.25, 32768 is 0.5 and 8192 is 0.125. Kinds outside 0 to 3
      // take no such draws, so queuing them would shift the spins.
      if (kind_draws) RandomScript().insert(RandomScript().end(), {16384, 32768, 8192});
      RandomScript().insert(RandomScript().end(), {0, 0, 1, 0});
    }
  }
  uint32_t Spawn(int32_t kind) {
    return CallCdecl(sub_0006C3F0, {object_, e_, static_cast<uint32_t>(kind)});
  }
  uint32_t Step(uint32_t message = 0) { return CallCdecl(sub_0006B8C0, {task_, message}); }
  // k counts pieces, not nodes: with nodes 1 and 3 as pieces, k = 1 belongs to node 3.
  uint32_t Velocity(uint32_t k) const { return task_ + kPieceVelocities + 12 * k; }
  uint32_t Counter(uint32_t k) const { return task_ + kPieceCounters + 4 * k; }

  uint32_t object_ = 0, e_ = 0, debris_ = 0, task_ = 0;
};

TEST_F(DebrisTest, NothingFliesWithoutAModelOrATask) {
  Answers()["freemodel"] = 0;
  EXPECT_EQ(Spawn(0), 0u);
  EXPECT_TRUE(CallsOf("create").empty());
  Answers()["freemodel"] = debris_;
  // With a model at hand but no task block, the model must stay unmarked and the count at 0, or
  // the object would count debris that no task flies or ends.
  TaskBlocks().clear();
  EXPECT_EQ(Spawn(0), 0u);
  EXPECT_EQ(I32(object_ + kObjectDebrisCount), 0);  // the live count stays as it was
  EXPECT_EQ(guest::Read32(debris_) & 0x20020, 0u);
}

TEST_F(DebrisTest, SpawnerPlacesThePieces) {
  ScriptRandom(2);
  Answers()["entry"] = 0x5000;
  // Success returns 0 just as the failing cases do, so it shows only in the count, the flags and
  // the calls.
  EXPECT_EQ(Spawn(0), 0u);
  EXPECT_EQ(I32(object_ + kObjectDebrisCount), 1);
  EXPECT_EQ(guest::Read32(debris_) & 0x20020, 0x20020u);
  EXPECT_EQ(I32(debris_ + 44), 0x5000);
  // Addresses are logged in decimal: 20480 is 0x5000, the entry just answered, and 449392 is
  // 0x6DB70, the model entries' draw handler.
  EXPECT_EQ(CallsOf("entrylink"), std::vector<std::string>{"entrylink 20480 449392 20 128"});
  // 440512 is 0x6B8C0, the routine that Step calls.
  EXPECT_EQ(CallsOf("create"), std::vector<std::string>{"create 6 440512 3432"});
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 600);
  EXPECT_EQ(I32(task_ + kPieceNodeCount), 4);
  EXPECT_EQ(guest::Read32(task_ + kPieceEntry), e_);
  EXPECT_EQ(guest::Read32(task_ + kPieceSetShapes), task_ + kPieceShapes);
  EXPECT_EQ(guest::Read32(task_ + kPieceSetCount), 32u);
  // The root follows the broken part's world matrix (node 1 of the parts model).
  EXPECT_EQ(F32(Node(debris_, 0) + 116 + 12), 1.0f);
  // Pieces 0 and 1 are nodes 1 and 3: spheres of radius 4 on their matrices.
  EXPECT_EQ(F32(task_ + kPieceShapes + 64 + 44), 4.0f);
  EXPECT_EQ(guest::Read32(task_ + kPieceShapes + 64 + 4), Scene(debris_, 3) + 68);
  EXPECT_EQ(guest::Read32(Node(debris_, 3)) & 0x1C4, 0x1C4u);
  EXPECT_EQ(guest::Read32(Node(debris_, 2)), 0u);
  // Piece 1 lies 2 from the part: v = (c1 - r1 c2 u, 2 c3 + c4 - r2 c1 u, -(r3 c5 u + c2 + 2 c6)).
  EXPECT_FLOAT_EQ(F32(Velocity(1)), 0.5f);
  // With c1 to c6 as 1 to 6 and u = 1: x = 1 - 0.25 * 2, y = 2 * 3 + 4 - 0.5 * 1, z = -(0.125 * 5
  // + 2 + 2 * 6).
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), 9.5f);
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 8), -14.625f);
  EXPECT_FLOAT_EQ(F32(task_ + kPieceFallRates + 4), -4.25f);  // -((10 - 2) 0.5 + 0.25)
  EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinA + 4), -0.125f);     // third draw odd
  EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinB + 4), 0.125f);
}

// One task block serves the whole loop, so the zeros expected for kinds 4 and -1 also show that
// kind 3's velocities do not linger in it.
TEST_F(DebrisTest, VelocityByKind) {
  struct Case {
    int32_t kind;
    float x, y, z;
  } cases[] = {{1, 0.5f, 9.5f, -14.625f},
               {2, 0.5f, 9.5f, -14.625f},
               {3, 0.25f, 4.75f, -5.0f},
               {4, 0, 0, 0},
               {-1, 0, 0, 0}};
  for (const auto& c : cases) {
    // Draws left over from the previous case would otherwise come first and shift this one's.
    RandomScript().clear();
    ScriptRandom(2, c.kind >= 0 && c.kind <= 3);
    TaskBlocks().push_back(task_);
    Spawn(c.kind);
    EXPECT_FLOAT_EQ(F32(Velocity(1)), c.x) << c.kind;
    EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), c.y) << c.kind;
    EXPECT_FLOAT_EQ(F32(Velocity(1) + 8), c.z) << c.kind;
    EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinA + 4), -0.125f) << c.kind;
  }
}

class DebrisFlightTest : public DebrisTest {
 protected:
  void SetUp() override {
    DebrisTest::SetUp();
    ScriptRandom(2);
    Spawn(0);
    // Skips the body of state 0, so the simple speeds below are what the first step works on.
    Set(task_ + kPieceState, 1);
    for (uint32_t k = 0; k < 2; ++k) {
      SetF3(Velocity(k), 0, -2, 0);
      SetF(task_ + kPieceFallRates + 4 * k, -1.0f);
    }
    // One touched shape in the hit chain, with surface bits `surface_`.
    hit_set_ = NewShapeSet(1);
    // Depth 1 marks the shape as touched. The push sum below is both the direction a bounce
    // reflects about and the distance it moves the piece.
    SetF(Shape(hit_set_, 0) + kShapeDepth, 1.0f);
    guest::Write32(game::model::collision::kWallProbeList + 12, hit_set_);
    SetF3(game::model::collision::kPushSum, 0, 1, 0);
    Calls().clear();
  }
  void Surface(uint32_t bits) { Set(Shape(hit_set_, 0), static_cast<int32_t>(bits)); }
  uint32_t hit_set_ = 0;
};

// The frame counter reads 0, 1 and 2 in the first three steps; the step that starts at 3 is the
// first to test, once for each of the two pieces. Other tests set the counter to 3 to begin there.
TEST_F(DebrisFlightTest, FirstThreeFramesPassThroughSurfaces) {
  Answers()["test"] = 1;
  for (int frame = 0; frame < 3; ++frame) Step();
  EXPECT_TRUE(CallsOf("test").empty());
  Step();
  EXPECT_EQ(CallsOf("test").size(), 2u);
  EXPECT_EQ(I32(task_ + kPieceFrame), 4);
}

TEST_F(DebrisFlightTest, FallsTumblesAndSlows) {
  Step();
  // v.y = -2 - 1 = -3 moves the offset, then is kept at 0.99.
  EXPECT_FLOAT_EQ(F32(Node(debris_, 3) + 8), -3.0f);
  // The order counts: scaling before the move would leave the node at -2.97.
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), -2.97f);
  EXPECT_FLOAT_EQ(F32(Node(debris_, 3) + 52), -0.125f);
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 599);
}

TEST_F(DebrisFlightTest, MarkedSurfaceRaisesTheEventOnce) {
  Set(task_ + kPieceFrame, 3);
  Answers()["test"] = 1;
  // Both pieces get this same block, so the second overwrites what the first wrote and the checks
  // below see piece 1.
  Answers()["emitter"] = Alloc(148);
  const uint32_t emitter = Answers()["emitter"];
  Surface(0x8000);
  uint32_t argument = 0;
  // Read during the send, the moment at which a receiver would look at it.
  Hooks()["send"] = [&](X86Context&) { argument = guest::Read32(tasks::broadcast::kArgument); };
  Step();
  EXPECT_EQ(CallsOf("emitter").size(), 2u);  // both pieces landed
  EXPECT_EQ(CallsOf("emitter")[0], "emitter 0 0 14");
  EXPECT_EQ(F32(emitter + 36), 3.0f);  // the last piece's world x
  EXPECT_EQ(F32(emitter + 8), -6.0f);
  EXPECT_EQ(CallsOf("hooks")[0],
            "hooks " + std::to_string(emitter) + " " + std::to_string(0x960F00));
  EXPECT_EQ(CallsOf("send"), (std::vector<std::string>{"send 16 2048 1", "send 16 2048 1"}));
  EXPECT_EQ(guest::Read32(kEventCode), 22u);
  EXPECT_EQ(argument, 3u);
  EXPECT_FLOAT_EQ(F32(kEventValue), 1.4f);
  EXPECT_EQ(guest::Read32(kEventMatrix), Scene(debris_, 3) + 68);
  EXPECT_EQ(CallsOf("broadcast").size(), 1u);  // piece 1 tells the scene too
  // 1000 marks a landed piece: the next step neither moves it nor asks for another emitter. The
  // landing also cuts the task's time from 600 frames to 60.
  EXPECT_EQ(I32(Counter(0)), 1000);
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 60);
  EXPECT_TRUE(Hidden(debris_, 3));
  const float y = F32(Node(debris_, 3) + 8);

  Calls().clear();
  Step();
  EXPECT_TRUE(CallsOf("emitter").empty());
  EXPECT_EQ(F32(Node(debris_, 3) + 8), y);  // no longer moves
}

TEST_F(DebrisFlightTest, BounceReflectsAndCountsUpright) {
  Set(task_ + kPieceFrame, 3);
  Answers()["test"] = 1;
  Surface(0x4000);
  Step();
  // Reflected about (0, 1, 0) and damped by 0.2: 1.6; then the fall and the keep.
  EXPECT_FLOAT_EQ(F32(Velocity(1) + 4), (1.6f - 1.0f) * 0.99f);
  EXPECT_FLOAT_EQ(F32(Node(debris_, 3) + 8), 1.0f + 0.6f);  // push, then velocity
  EXPECT_EQ(I32(Counter(1)), 1);
  EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinA + 4), 0.125f);
  EXPECT_FLOAT_EQ(F32(task_ + kPieceSpinB + 4), -0.125f);
  // Piece 1 sounds the entry's hit sound, variant 3.
  EXPECT_EQ(CallsOf("sound"), std::vector<std::string>{"sound 768 103 32512 0"});
}

// With 5 contacts a piece is hidden in frame 5, and with 7 it still shows in frame 4. At 8 it is
// hidden in frame 4 too and the remaining time drops to 60.
TEST_F(DebrisFlightTest, ManyContactsBlinkThenHide) {
  struct Case {
    int32_t counter, frame;
    bool hidden;
    int32_t left;
  } cases[] = {{4, 5, false, 599}, {5, 5, true, 599}, {7, 4, false, 599}, {8, 4, true, 60}};
  for (const auto& c : cases) {
    Set(task_ + kPieceFramesLeft, 600);
    Set(task_ + kPieceFrame, c.frame);
    Set(Counter(1), c.counter);
    // Clears the hidden bit an earlier case left, or the visible case after it would fail.
    Set(Scene(debris_, 3) + 20, 0);
    Set(task_ + kPieceFrame, c.frame);
    Set(task_ + kPieceShapeSet, 0);
    Answers()["test"] = 0;
    Step();
    EXPECT_EQ(Hidden(debris_, 3), c.hidden) << c.counter;
    EXPECT_EQ(I32(task_ + kPieceFramesLeft), c.left) << c.counter;
  }
}

TEST_F(DebrisFlightTest, PausedNothingMovesOrCounts) {
  SetPaused(true);
  Step();
  EXPECT_EQ(I32(task_ + kPieceFramesLeft), 600);
  EXPECT_EQ(I32(task_ + kPieceFrame), 0);
  EXPECT_EQ(F32(Node(debris_, 3) + 8), 0.0f);
}

// Ending takes two steps. The event moves the state to 240 and leaves the model visible; the next
// step runs the end body, which hides the root, clears the 0x20000 mark, takes the count back to 0
// and deletes the task.
TEST_F(DebrisFlightTest, EndEventStopsEveryTaskAndTheEndBodyFreesTheModel) {
  guest::Write32(kEventCode, 1001);
  EXPECT_EQ(Step(0x800), 1u);
  EXPECT_EQ(I32(task_ + kPieceState), 240);
  EXPECT_FALSE(Hidden(debris_, 0));
  guest::Write32(kEventCode, 5);
  EXPECT_EQ(Step(0x800), 0u);  // another event: nothing

  Step();
  EXPECT_TRUE(Hidden(debris_, 0));
  EXPECT_EQ(guest::Read32(debris_) & 0x20000, 0u);
  EXPECT_EQ(I32(object_ + kObjectDebrisCount), 0);
  EXPECT_EQ(CallsOf("delete"), std::vector<std::string>{"delete " + std::to_string(task_)});
}

// Running out of time does not cut the frame short: the piece still falls by 3, and the end body
// waits for the next step.
TEST_F(DebrisFlightTest, LastFrameStillMovesThenEnds) {
  Set(task_ + kPieceFramesLeft, 1);
  Step();
  EXPECT_EQ(I32(task_ + kPieceState), 240);
  EXPECT_FLOAT_EQ(F32(Node(debris_, 3) + 8), -3.0f);
  EXPECT_EQ(Step(1), 1u);
}

}  // namespace
}  // namespace actors_test
