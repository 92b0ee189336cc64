// The scene object's frame: the shown node per damage stage, the damping,
// the pause, the burst trigger, the ground probe and the occlusion test.
#include "game/actors/actor_steps.h"
#include "game/angles/angle_vectors.h"
#include "tests/game-actors/scene_fixture.h"

namespace actors_test {
namespace {

// One object with one entry, whose intact, damaged and broken stages use nodes 1, 2 and 3 of the
// parts model. The occlusion test is switched off for the entry, so a hidden node comes from the
// damage stage alone.
class SceneUpdateTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    object_ = NewObject(1);
    parts_ = guest::Read32(object_ + kObjectPartsModel);
    Set(message_ + 44, static_cast<int32_t>(object_));  // the status record
    e_ = Entry(object_, 0);
    Set(e_, kEntryNoOcclusion);
    Set16(e_ + kEntryIntactNode, 1);
    Set16(e_ + kEntryDamagedNode, 2);
    Set16(e_ + kEntryBrokenNode, 3);
  }
  void Frame() { CallCdecl(sub_0006B4F0, {object_, 0}); }
  uint32_t EntryShape() const { return Shape(guest::Read32(object_ + kObjectEntryShapes), 0); }

  uint32_t object_ = 0, parts_ = 0, e_ = 0;
};

// The damaged stage begins strictly above half the maximum: of 100, 50 still shows node 1 and 51
// shows node 2. Damage -1 shows node 3.
TEST_F(SceneUpdateTest, HalfTheMaximumStillShowsTheIntactNode) {
  Set16(e_ + kEntryDamage, 50);
  Frame();
  EXPECT_FALSE(Hidden(parts_, 1));
  EXPECT_TRUE(Hidden(parts_, 2));
  EXPECT_TRUE(Hidden(parts_, 3));
  // The entry's shape points at the matrix of node 2 while node 1 is shown, and at that of node 1
  // once node 2 is shown.
  EXPECT_EQ(guest::Read32(EntryShape() + kShapeMatrix), Scene(parts_, 2) + 68);

  Set16(e_ + kEntryDamage, 51);
  Frame();
  EXPECT_TRUE(Hidden(parts_, 1));
  EXPECT_FALSE(Hidden(parts_, 2));
  EXPECT_EQ(guest::Read32(EntryShape() + kShapeMatrix), Scene(parts_, 1) + 68);

  Set16(e_ + kEntryDamage, -1);
  Frame();
  EXPECT_TRUE(Hidden(parts_, 1));
  EXPECT_TRUE(Hidden(parts_, 2));
  EXPECT_FALSE(Hidden(parts_, 3));
}

// Each damping step multiplies the shake by -0.8: 4.0 becomes -3.2 on the first frame, holds for
// two frames, and becomes 2.56 on the fourth.
TEST_F(SceneUpdateTest, DampingActsEveryThirdFrameAndSettles) {
  Set(e_, kEntryNoOcclusion | kEntryShaking);
  SetF(e_ + kEntryShake + 8, 4.0f);
  const float expected[] = {-3.2f, -3.2f, -3.2f, 2.56f};
  for (const float z : expected) {
    Frame();
    EXPECT_FLOAT_EQ(F32(e_ + kEntryShake + 8), z);
  }
  EXPECT_EQ(guest::Read32(e_) & kEntryShaking, kEntryShaking);
  // The shown node is lifted by a negative shake.
  EXPECT_FLOAT_EQ(F32(Node(parts_, 1) + 12), 0.0f);

  // The step gives -0.48 and -0.08. Both are smaller in size than the 0.5 limit from SetUp, so the
  // shake is zeroed and its flag dropped. Since 0.6 starts above the limit, the check has to come
  // after the damping.
  SetF(e_ + kEntryShake, 0.6f);
  SetF(e_ + kEntryShake + 8, 0.1f);
  // A countdown of 0 makes the damping act on this very frame.
  Set(object_ + kObjectDampCountdown, 0);
  Frame();
  EXPECT_EQ(guest::Read32(e_) & kEntryShaking, 0u);
  EXPECT_EQ(F32(e_ + kEntryShake), 0.0f);
  EXPECT_EQ(F32(e_ + kEntryShake + 8), 0.0f);
}

// The lift is the shake times the scale of 2.0 from SetUp, so -1.5 gives -3.0. The shaking flag is
// not set, so the value is not damped first.
TEST_F(SceneUpdateTest, NegativeShakeLiftsTheShownNode) {
  SetF(e_ + kEntryShake + 8, -1.5f);
  Frame();
  EXPECT_FLOAT_EQ(F32(Node(parts_, 1) + 12), -3.0f);
  EXPECT_EQ(guest::Read32(Node(parts_, 1)) & 0x46, 0x40u);
}

// The shown node's vector is zeroed in every stage, so it is marked for its
// pose in every stage too, the broken one included.
TEST_F(SceneUpdateTest, TheShownNodeIsMarkedForItsPoseInEveryStage) {
  struct Case {
    int16_t damage;
    uint32_t shown;
  };
  for (const Case c : {Case{0, 1}, Case{51, 2}, Case{-1, 3}}) {
    Set16(e_ + kEntryDamage, c.damage);
    const uint32_t node = Node(parts_, c.shown);
    // Starts from the opposite of the expected state, bit 0x40 clear and 0x6 set, so the check
    // passes only if the frame itself changes them.
    guest::Write32(node, (guest::Read32(node) & ~0x40u) | 0x6);
    SetF(node + 4, 7.0f);
    Frame();
    EXPECT_EQ(guest::Read32(node) & 0x46, 0x40u) << "damage " << c.damage;
    EXPECT_EQ(F32(node + 4), 0.0f) << "damage " << c.damage;
  }
}

// Two paused frames leave the shake at 4.0 and the timer at 1. The first running frame takes the
// timer to 0 and switches the entry's shape off in that same frame.
TEST_F(SceneUpdateTest, PauseHoldsShakeAndBrokenTimers) {
  Set(e_, kEntryNoOcclusion | kEntryShaking);
  SetF(e_ + kEntryShake + 8, 4.0f);
  Set16(e_ + kEntryDamage, -1);
  Set16(e_ + kEntryShapeTimer, 1);
  SetPaused(true);
  Frame();
  Frame();
  EXPECT_EQ(F32(e_ + kEntryShake + 8), 4.0f);
  EXPECT_EQ(I16(e_ + kEntryShapeTimer), 1);
  EXPECT_EQ(guest::Read32(EntryShape()) & kOff, 0u);

  SetPaused(false);
  Frame();
  EXPECT_EQ(I16(e_ + kEntryShapeTimer), 0);
  EXPECT_EQ(guest::Read32(EntryShape()) & kOff, kOff);
}

TEST_F(SceneUpdateTest, FrozenObjectDoesNothing) {
  Set(object_, kObjectFrozen);
  Frame();
  EXPECT_TRUE(Calls().empty());
}

// Puts both fighters in the actor table and answers "find" with a task block owned by the object,
// so the spawner meets a task that already exists.
class SceneBurstTest : public SceneUpdateTest {
 protected:
  void SetUp() override {
    SceneUpdateTest::SetUp();
    guest::Write32(kActorTable, a_);
    guest::Write32(kActorTable + 4, b_);
    task_ = Alloc(kPieceTaskSize);
    Set(task_ + kPieceOwner, static_cast<int32_t>(object_));
    Answers()["find"] = task_;  // the burst task runs already
  }
  uint32_t task_ = 0;
};

// At 1999 the task is not looked up. At 2000 it is looked up on each frame while only one fighter
// is ready. Once the second is ready, the first of two frames bursts, adding one lookup for a
// total of 3 and one sound; the next frame adds nothing.
TEST_F(SceneBurstTest, FullGaugeBurstsOnceBothFightersAreReady) {
  Set(object_ + kObjectGauge, 1999);
  Frame();
  EXPECT_TRUE(CallsOf("find").empty());

  Set(object_ + kObjectGauge, 2000);
  Set(a_ + kActorMoveFlags, 0x8000);
  Frame();
  Frame();
  EXPECT_EQ(CallsOf("find").size(), 2u);  // the spawner refreshes its task every frame
  EXPECT_TRUE(CallsOf("sound").empty());

  // The second fighter becomes ready through a status bit, the first through a move flag; either
  // route counts.
  Set(b_ + kActorStatus, 0x80);
  Frame();
  Frame();
  EXPECT_EQ(guest::Read32(object_) & 0x60010, 0x60010u);
  const uint32_t burst_shapes = guest::Read32(object_ + kObjectBurstShapes);
  EXPECT_EQ(guest::Read32(Shape(burst_shapes, 5)) & kOff, 0u);
  EXPECT_EQ(guest::Read32(Shape(burst_shapes, 0)) & kOff, kOff);
  EXPECT_EQ(CallsOf("sound"), std::vector<std::string>{"sound 768 1030 32512 0"});
  EXPECT_EQ(CallsOf("find").size(), 3u);
}

// Both fighters have the move flag that made one ready above, so the lock bit alone holds the
// burst back.
TEST_F(SceneBurstTest, LockedFighterIsNotReady) {
  Set(object_ + kObjectGauge, 2000);
  Set(a_ + kActorMoveFlags, 0x8000);
  Set(b_ + kActorMoveFlags, 0x8000);
  Set(b_ + kActorLocks, 0x10000);
  Frame();
  EXPECT_EQ(guest::Read32(object_) & kObjectBurstDone, 0u);
}

TEST_F(SceneBurstTest, MissingFighterSkipsTheGroundProbe) {
  Set(object_ + kObjectGauge, 2000);
  Frame();
  const size_t probed = CallsOf("segment").size();
  // Makes sure the probe ran with both fighters present; otherwise the equal count at the end
  // would prove nothing.
  EXPECT_GT(probed, 0u);
  guest::Write32(kActorTable + 4, 0);
  Frame();
  EXPECT_EQ(CallsOf("segment").size(), probed);
}

// The occlusion test, on node 1 of a model at world (1, 0, -10).
class OcclusionTest : public SceneObjectTest {
 protected:
  void SetUp() override {
    SceneObjectTest::SetUp();
    model_ = NewModel(3);
    guest::Write32(kObjectView, view_);
    guest::WriteF32(kObjectViewDepth, -1000.0f);
    // Heading of the node's third column (0, 0, 1), as the test reads it.
    const uint32_t v = Alloc(16);
    SetF3(v, 0, 0, 1);
    // The heading comes from the game's own routine, so the cases count their offsets from the
    // same value the tested code computes. The 0x4000 is a quarter turn.
    const int32_t h = static_cast<int32_t>(CallCdecl(sub_00079C50, {v}));
    facing_ = -h - 0x4000;
  }
  // Offset 0 is the centre of the blocking sector. The default limit 0x38E3 is about 80 degrees to
  // either side.
  uint32_t Test(int32_t heading_offset, uint32_t flags, int32_t limit = 0x38E3) {
    guest::Write32(kObjectViewHeading, static_cast<uint32_t>(facing_ - heading_offset));
    return CallCdecl(sub_0006ACA0, {model_, 1, static_cast<uint32_t>(limit), flags});
  }
  uint32_t Marks() const { return guest::Read32(Node(model_, 1)) & 0x30000; }

  uint32_t model_ = 0;
  int32_t facing_ = 0;
};

// The limit itself is outside: 0x38E2 blocks on both sides and 0x38E3 does not. A blocking node is
// hidden and marked 0x10000, another is marked 0x20000. The fourth case follows a hidden one, so
// the routine must also show the node again.
TEST_F(OcclusionTest, SectorAroundTheHeading) {
  struct Case {
    int32_t offset;
    uint32_t blocking;
  } cases[] = {{0, 1}, {0x38E2, 1}, {-0x38E2, 1}, {0x38E3, 0}, {0x8000, 0}};
  for (const auto& c : cases) {
    Set(Node(model_, 1), 0);
    EXPECT_EQ(Test(c.offset, 0), c.blocking) << c.offset;
    EXPECT_EQ(Hidden(model_, 1), c.blocking == 1) << c.offset;
    EXPECT_EQ(Marks(), c.blocking ? 0x10000u : 0x20000u) << c.offset;
  }
}

TEST_F(OcclusionTest, NodeBehindTheCameraIsHidden) {
  Place(model_, 1, 1, 0, 0);  // view z equal to zero
  // An offset of 0x4000 is beyond the 0x38E3 limit, so the node is hidden by its position alone,
  // and the result is still 0.
  EXPECT_EQ(Test(0x4000, 0), 0u);
  EXPECT_TRUE(Hidden(model_, 1));
  EXPECT_EQ(Marks(), 0x10000u);
}

// With bit 0 set the depth of 1000 is ignored, so the node still blocks and gets no mark. The same
// call without the bit returns 0 and marks it 0x20000.
TEST_F(OcclusionTest, FlagBitZeroLeavesMarksAndDepthAlone) {
  guest::WriteF32(kObjectViewDepth, 1000.0f);  // would clear blocking with the depth test
  EXPECT_EQ(Test(0, 1), 1u);
  EXPECT_EQ(Marks(), 0u);
  EXPECT_EQ(Test(0, 0), 0u);
  EXPECT_EQ(Marks(), 0x20000u);
}

// With flag 0x10 a node at the origin gives no direction to measure, so its preset hidden bit and
// its empty marks stay. The translation of -5 keeps it in front of the camera, away from the
// behind-camera case. Node index -1 simply returns 0.
TEST_F(OcclusionTest, CentreDirectionLeavesANodeAtTheOriginAlone) {
  Place(model_, 1, 0, 0, 0);
  Set(Scene(model_, 1) + 20, 0x10);
  WriteFloats(view_ + 84 + 44, {-5.0f});  // in front through the view's translation
  EXPECT_EQ(Test(0, 0x10), 0u);
  EXPECT_TRUE(Hidden(model_, 1));
  EXPECT_EQ(Marks(), 0u);
  EXPECT_EQ(CallCdecl(sub_0006ACA0, {model_, 0xFFFFFFFF, 0x38E3, 0}), 0u);
}

}  // namespace
}  // namespace actors_test
