// The state entry: creation, page switching, the model placement page and
// the camera target's follow step.
#include "tests/game-mode-nine/mode_nine_fixture.h"

namespace mode_nine_test {
namespace {

// Creates the state entry through sub_0008F580, edits its data block and runs sub_0008EC20 on it
// for one frame at a time. Entry() looks the entry up afresh on each call and Block() follows its
// data pointer, so Block() needs an entry that exists. The page number in the block decides what a
// frame does: page 5 places a model and page 0 moves the camera target. The text formats written
// in SetUp make the printed lines readable.
class StateTest : public ModeNineTest {
 protected:
  void SetUp() override {
    ModeNineTest::SetUp();
    WriteString(0x148818, "PLACE");
    WriteString(0x1486F0, "POS");
    WriteString(0x14861C, "%.2f %.2f %.2f");
    WriteString(0x1486E0, "H %.2f");
    WriteFloats(0x1419E8, {0.5f});
  }
  uint32_t Entry() { return CallCdecl(sub_000284C0, {kStateId}); }
  uint32_t Block() { return guest::Read32(Entry() + kEntryData); }
  void Frame() { CallCdecl(sub_0008EC20, {Entry()}); }
};

TEST_F(StateTest, CreationSetsTheRecordsAndTheSelections) {
  CallCdecl(sub_0008F580);
  const uint32_t e = Entry();
  // Stops before the reads below, which would otherwise start from address 0.
  ASSERT_NE(e, 0u);
  EXPECT_EQ(guest::Read8(e + 2), 20u) << "list";
  EXPECT_EQ(guest::Read8(e + 3), 30u) << "layer";
  const uint32_t b = guest::Read32(e + kEntryData);
  // The address of the routine that the release test calls as sub_0008C180 to free a plain heap
  // block.
  EXPECT_EQ(guest::Read32(e + 48), 0x8C180u);
  const uint32_t procedures[] = {0x8DFE0, 0x8EFA0, 0x8C340, 0x8C840};
  const uint32_t items[] = {6, 6, 1, 4};
  for (uint32_t i = 0; i < 4; ++i) {
    // Four records of 28 bytes open the block, and each points back to the block at +16.
    const uint32_t r = b + 28 * i;
    EXPECT_EQ(guest::Read32(r + 8), procedures[i]);
    EXPECT_EQ(guest::Read8(r + 6), items[i]);
    EXPECT_EQ(guest::Read8(r + 5), 1u);
    EXPECT_EQ(guest::Read32(r + 16), b);
  }
  EXPECT_EQ(S16(b + state::kPage), 0);
  EXPECT_EQ(S16(b + state::kNode), -1);
  EXPECT_EQ(S16(b + state::kSwitches), 1);
  EXPECT_EQ(S16(b + state::kSwitches + 6), 1);
  EXPECT_EQ(S16(b + state::kSpeed), 100);
}

TEST_F(StateTest, ArgumentThreeStartsOnPageFourAndKeepsIt) {
  // Must be written before creation, since the starting page is chosen there.
  guest::Write32(kViewerArgument, 3);
  CallCdecl(sub_0008F580);
  EXPECT_EQ(S16(Block() + state::kPage), 4);
  guest::Write8(kPortButtons, 2);
  Frame();
  EXPECT_EQ(S16(Block() + state::kPage), 4);
}

TEST_F(StateTest, PageButtonsStepAndWrap) {
  struct Case {
    int16_t option, start;
    uint8_t buttons;
    int16_t expected;
  } const cases[] = {
      {1, 0, 1, 5}, {1, 5, 2, 0}, {1, 2, 3, 2}, {1, 0, 3, 0}, {0, 2, 2, 2}, {1, 3, 2, 4},
  };
  CallCdecl(sub_0008F580);
  for (const Case& c : cases) {
    guest::Write16(kFirstOption, static_cast<uint16_t>(c.option));
    guest::Write16(Block() + state::kPage, static_cast<uint16_t>(c.start));
    guest::Write8(kPortButtons, c.buttons);
    Frame();
    EXPECT_EQ(S16(Block() + state::kPage), c.expected)
        << "from " << c.start << " with buttons " << int(c.buttons);
  }
}

TEST_F(StateTest, PlacementWithoutInstancesResetsTheSelectionSilently) {
  CallCdecl(sub_0008F580);
  const uint32_t b = Block();
  guest::Write16(b + state::kPage, 5);
  guest::Write16(b + state::kModel, 3);
  guest::Write16(b + state::kNode, 2);
  Frame();
  EXPECT_EQ(S16(b + state::kModel), 0);
  EXPECT_EQ(S16(b + state::kNode), -1);
  // The formats are in place, so an empty list means that nothing was printed, not that a text was
  // missing.
  EXPECT_THAT(Lines(), testing::IsEmpty());
}

TEST_F(StateTest, PlacementMovesByEachHeldBitAndPrints) {
  const uint32_t inst = AddInstance(2);
  CallCdecl(sub_0008F580);
  const uint32_t b = Block();
  guest::Write16(b + state::kPage, 5);
  guest::Write16(b + state::kModel, 7);  // out of range: back to the first
  // Three bits in the held argument and none in the first: each bit causes a call of its own, two
  // moves and one turn.
  Pads(0, 0x10000 | 0x80000 | 0x8000, 0);
  Frame();
  EXPECT_EQ(S16(b + state::kModel), 0);
  const std::string i = Hex(inst);
  // The component set by the first bit stays set for the second move.
  EXPECT_THAT(Trace(), testing::ElementsAre("move(" + i + ",0,0,-0.5)",
                                            "move(" + i + ",0.5,0,-0.5)", "turn(-910)"));
  // The recording moves change nothing, so the position is the fake's fixed 1.5, 2, -3. Its
  // heading 0x4000 is 16384 and prints as half of that, 8192.
  EXPECT_THAT(Lines(), testing::ElementsAre("PLACE", "POS", "1.50 2.00 -3.00", "H 8192.00"));
}

TEST_F(StateTest, FollowStepRunsOnPageZero) {
  CallCdecl(sub_0008F580);
  const uint32_t c = Camera();
  const uint32_t node = Alloc(game::scene::kNodeSize);
  guest::WriteF32(node + game::scene::kWorld + 12, 4.0f);
  guest::WriteF32(node + game::scene::kWorld + 28, 5.0f);
  guest::WriteF32(node + game::scene::kWorld + 44, 6.0f);
  const uint32_t b = Block();
  guest::Write32(b + state::kFollowedNode, node);
  Frame();
  // The followed node is already set, so only the switch keeps the target at its old place.
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget), 0.0f) << "switch off";
  guest::Write16(b + state::kFollow, 1);
  Frame();
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget), 4.0f);
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget + 4), 5.0f);
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget + 8), 6.0f);
}

// The scene's view entry another mode left live shares the camera's id
// and comes first; it has no camera block, and the follow step moves the
// viewer's camera.
TEST_F(StateTest, FollowStepPassesOverAViewEntryLeftLive) {
  Create(kCameraId, 0, 128);
  CallCdecl(sub_0008F580);
  const uint32_t c = Camera();
  const uint32_t node = Alloc(game::scene::kNodeSize);
  guest::WriteF32(node + game::scene::kWorld + 12, 4.0f);
  const uint32_t b = Block();
  guest::Write32(b + state::kFollowedNode, node);
  guest::Write16(b + state::kFollow, 1);
  Frame();
  EXPECT_EQ(guest::ReadF32(c + cam::kTarget), 4.0f);
}

TEST_F(StateTest, RefusedBlockLeavesTheEntryOut) {
  // A heap too small for the block.
  CallCdecl(sub_00079F50, {kGameHeap, Alloc(0x200), 0x100});
  CallCdecl(sub_0008F580);
  // Looked up through Entry() and not Block(), which would read through a null entry.
  EXPECT_EQ(Entry(), 0u);
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("no room for the state block"));
}

TEST_F(StateTest, ReleaseCallbacksGiveEverythingBack) {
  // Taken before the allocations, so an equal figure later means each block was returned.
  const uint32_t before = UsedHeap();
  const uint32_t block = CallCdecl(sub_00079FF0, {kGameHeap, model::kSize});
  guest::Write32(block + model::kPlayer, CallCdecl(sub_00079FF0, {kGameHeap, 64}));
  // One call has to free two blocks, the model block and the player it points to; freeing just the
  // outer one would leave the figure higher.
  CallCdecl(sub_0008C1A0, {block});
  EXPECT_EQ(UsedHeap(), before);
  CallCdecl(sub_0008C180, {CallCdecl(sub_00079FF0, {kGameHeap, 16})});
  EXPECT_EQ(UsedHeap(), before);
}

}  // namespace
}  // namespace mode_nine_test
