// The node page: the model and node selectors, the value editors and the
// node dump.
#include "tests/game-mode-nine/page_fixture.h"

namespace mode_nine_test {
namespace {

// Drives the page routine sub_0008DFE0 directly with numeric messages and checks what it leaves in
// guest memory, in the printed lines and in the call trace. A test places model instances, sets
// state fields and pads, then sends a message. Messages such as 1, 4 and 7 act on an item, while
// 257 plus an item number prints it. The pad bit 0x80000 both raises a value and steps the model
// selector right, so the message decides its effect.
constexpr uint32_t kIncrease = 0x80000, kDecrease = 0x40000;

class NodePage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    WriteFloats(0x13FC6C, {2.0f});  // internal to shown
    WriteFloats(0x13FD04, {0.5f});  // shown to internal
  }
  // Hides the base's two-argument Send, so the call to it has to be qualified.
  uint32_t Send(uint32_t message) { return PageTest::Send(sub_0008DFE0, message); }
};

TEST_F(NodePage, IncreaseAndDecreaseTogetherWriteBackTwice) {
  const uint32_t inst = AddInstance(1);
  const uint32_t node = Node(inst, 0);
  guest::WriteF32(node + 4, 1.0f);
  Pads(kIncrease | kDecrease, 0, 0);
  Send(4);  // component 0 of kind 0
  EXPECT_EQ(guest::ReadF32(node + 4), 1.0f);
  // Masking first lets other bits of the node's first word be set too; just the bits of 0x1C5 are
  // required.
  EXPECT_EQ(guest::Read32(node) & 0x1C5, 0x1C5u);
}

TEST_F(NodePage, KindTwoIsShownAndStoredThroughItsScales) {
  const uint32_t inst = AddInstance(1);
  const uint32_t node = Node(inst, 0);
  WriteFloats(node + 52, {3.0f, 4.0f, 5.0f, 9.0f});
  SetField(state::kKind, 2);
  WriteString(0x14877C, "X %.2f");
  // Prints the component that message 4 edits: the stored 3.0 times the 2.0 scale gives 6.00.
  Send(257 + 3);
  EXPECT_THAT(Lines(), testing::ElementsAre("X 6.00"));
  Pads(kIncrease, 0, 0);
  Send(4);  // shown 6 + 1 = 7, stored as 3.5
  EXPECT_EQ(guest::ReadF32(node + 52), 3.5f);
  Send(7);  // the fourth component: stepped, never stored
  // Offset 64 is 52 + 3 * 4, the fourth float written above, and it must still hold its starting
  // value.
  EXPECT_EQ(guest::ReadF32(node + 64), 9.0f);
}

TEST_F(NodePage, AModelChangeClampsTheNodeBeforeAimingTheCamera) {
  AddInstance(3);
  const uint32_t second = AddInstance(1);
  const uint32_t c = Camera();
  const uint32_t scene = SceneOf(second, 0);
  WriteFloats(scene + game::scene::kWorld + 12, {7.0f});
  WriteFloats(scene + game::scene::kWorld + 28, {8.0f});
  WriteFloats(scene + game::scene::kWorld + 44, {9.0f});
  // Index 2 is the last node of the first model but past the end of the second, which has one
  // node, so the step has to bring it to 0.
  SetField(state::kNode, 2);
  Pads(0x80000, 0, 0);  // the selector steps right
  Send(1);
  EXPECT_EQ(Field(state::kModel), 1);
  EXPECT_EQ(Field(state::kNode), 0);
  // The target comes from words 3, 7 and 11 of the world matrix, the last float of each four-float
  // row. Had the old index 2 been used, these values would not be found.
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget), 7.0f);
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget + 4), 8.0f);
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget + 8), 9.0f);
}

// The scene's view entry another mode left live shares the camera's id
// and comes first; it has no camera block, and the viewer's camera is
// aimed.
TEST_F(NodePage, AViewEntryLeftLiveIsPassedOver) {
  AddInstance(1);
  const uint32_t second = AddInstance(1);
  Create(kCameraId, 0, 128);
  const uint32_t c = Camera();
  WriteFloats(SceneOf(second, 0) + game::scene::kWorld + 12, {7.0f});
  Pads(0x80000, 0, 0);
  Send(1);
  EXPECT_EQ(Field(state::kModel), 1);
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget), 7.0f);
}

TEST_F(NodePage, SelectorButtonsLoadAndReleaseModels) {
  const uint32_t inst = AddInstance(1);
  guest::Write16(Option(0x5A), 4);
  guest::Write16(Option(0x62), 6);
  Pads(0x800 | 0x200, 0, 0);
  Send(1);
  // The name fake builds K1-4-6 from kind 1 and the two options written above. With both buttons
  // down, the load comes before the release.
  EXPECT_THAT(Trace(), testing::ElementsAre("model(K1-4-6)", "release(" + Hex(inst) + ")"));
  Trace().clear();
  Pads(0x800, 1, 0);  // a low bit held blocks the selector
  Send(1);
  EXPECT_THAT(Trace(), testing::IsEmpty());
}

TEST_F(NodePage, TheDumpSetsTheFollowedNodeAndPrintsAMissingObjectAsZero) {
  const uint32_t inst = AddInstance(2);
  SetField(state::kNode, 1);
  const uint32_t scene = SceneOf(inst, 1);
  WriteString(0x1417F0, "DUMP");
  WriteString(0x148718, "OBJ %X");
  WriteString(0x148700, "NODE %X");
  WriteString(0x148740, "SCENE %X %X");
  // A stale value, so the check below proves that the dump overwrites the chosen node and doesn't
  // merely fill an empty one.
  guest::Write32(b_ + state::kChosenNode, 0x1234);
  Send(257 + 7);
  EXPECT_EQ(guest::Read32(b_ + state::kFollowedNode), scene);
  EXPECT_EQ(guest::Read32(b_ + state::kChosenNode), scene);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "DUMP");
  EXPECT_EQ(lines[1], "SCENE " + Hex(scene) + " 0");
  const auto obj = std::find(lines.begin(), lines.end(), "OBJ 0");
  // Stops the test here if the line is absent, because the next check dereferences the iterator.
  ASSERT_NE(obj, lines.end());
  EXPECT_EQ(*(obj + 1), "NODE " + Hex(Node(inst, 1)));
}

TEST_F(NodePage, ANodeWithoutSceneNodeDumpsOnlyItsOwnLine) {
  const uint32_t inst = AddInstance(1);
  guest::Write32(Node(inst, 0) + game::model::kModelNodeScene, 0);
  WriteString(0x1417F0, "DUMP");
  WriteString(0x148700, "NODE %X");
  Send(257 + 7);
  EXPECT_THAT(Lines(), testing::ElementsAre("DUMP", "NODE " + Hex(Node(inst, 0))));
  EXPECT_EQ(guest::Read32(b_ + state::kFollowedNode), 0u);
}

TEST_F(NodePage, WithoutInstancesTheSelectionResets) {
  // Stale selections with no instance behind them: the model must go back to 0 and the node to -1,
  // not 0.
  SetField(state::kModel, 2);
  SetField(state::kNode, 3);
  EXPECT_EQ(Send(256), 0u);
  EXPECT_EQ(Field(state::kModel), 0);
  EXPECT_EQ(Field(state::kNode), -1);
  EXPECT_THAT(Lines(), testing::IsEmpty());
}

}  // namespace
}  // namespace mode_nine_test
