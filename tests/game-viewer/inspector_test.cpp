// The node inspector: the cursor and its fields, channel edits and the
// node's change bits, the value-node and colour editors by row, closing, an
// instance without nodes and the image tables' unknown entries.
#include "game/scene/viewer/inspector.h"
#include <functional>

#include "game/actors/scene_object.h"
#include "game/model/model_instance.h"
#include "game/scene/directions.h"
#include "game/scene/viewer/browser.h"
#include "tests/game-viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

using namespace game::model;
using testing::ElementsAre;

using namespace game::scene::viewer::buttons;

// A stand-in that records its call under the routine's address.
template <uint32_t kAddress>
void RecordAs(X86Context& ctx, uint8_t*) {
  // The address is a template parameter, so each routine gets a function of its own and its calls
  // can be told apart by the hexadecimal name.
  Calls().push_back(Seen(ctx, Hex(kAddress), 1));
  guest::Return(ctx);
}

// Sets up one inspector on an instance with three nodes, registered as a menu item. The 56-byte
// record v_ starts with the instance and the menu item, followed by the cursor row at 8, the node
// index at 12 and the channel at 16. Tests place the cursor with Put, run a frame with a press and
// read back the node or the record.
class Inspector : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // These tables hold the code addresses that the routines jump through, read from guest memory
    // when they run. They must be filled before the first frame; the last test swaps single
    // entries.
    WriteTable(0x9F7E8, {0x9F363, 0x9F368, 0x9F36D, 0x9F363});
    WriteTable(0x9F7F8, {0x9F39A, 0x9F3D5, 0x9F42A, 0x9F39A});
    WriteTable(0x9DC4C, {0x9DB80, 0x9DB90, 0x9DBA0, 0x9DBB0});
    WriteTable(0x9EC98, {0x9EC00, 0x9EC10, 0x9EC20, 0x9EC30, 0x9EC40});
    // The edits below take their step sizes from these values, for example 0.25 for a node
    // component and 0.5 for a field of a value node.
    WriteFloats(0x141AE8, {0.25f});
    WriteFloats(0x140BE0, {1.0f});
    WriteFloats(0x13FD04, {0.5f});
    WriteFloats(0x1419DC, {0.5f});
    WriteFloats(0x141AA0, {2.0f});
    WriteFloats(0x1447C0, {0.5f});
    WriteFloats(0x1489F8, {-0.5f});
    WriteString(0x148D90, "no nodes");
    harness::StandIn(0x6E900, &RecordAs<0x6E900>);
    harness::StandIn(0x6D650, &RecordAs<0x6D650>);
    harness::StandIn(0x72B00, &RecordAs<0x72B00>);
    harness::StandIn(0x9D9A0, &RecordAs<0x9D9A0>);
    CallCdecl(sub_000A0390);
    instance_ = Alloc(288);
    guest::Write32(instance_ + kInstanceNodeCount, 3);
    guest::Write32(instance_ + kInstanceNodes, Alloc(3 * kModelNodeSize));
    // Allocated with sub_00079FF0 from the game heap because closing the inspector gives this
    // block back, which the close test sees in Used().
    v_ = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 56});
    guest::Fill(v_, 0, 56);
    guest::Write32(v_, instance_);
    item_ = CallCdecl(sub_000A0130, {2, Text("model"), v_, 0x9F210, 0x9DDB0});
    // The record can only get its item after the add, since the add itself needs the record's
    // address as the item's data.
    guest::Write32(v_ + 4, item_);
  }
  uint32_t Node(uint32_t k) const {
    return guest::Read32(instance_ + kInstanceNodes) + k * kModelNodeSize;
  }
  // Runs the item's update routine directly with nothing held. Calls and lines are cleared first,
  // so both describe this frame only.
  void Frame(uint32_t pressed) {
    Pad(0, pressed);
    Calls().clear();
    Lines().clear();
    CallCdecl(sub_0009F210, {v_});
  }
  int32_t Get(uint32_t offset) const { return static_cast<int32_t>(guest::Read32(v_ + offset)); }
  void Put(uint32_t offset, int32_t v) const {
    guest::Write32(v_ + offset, static_cast<uint32_t>(v));
  }

  uint32_t instance_ = 0, v_ = 0, item_ = 0;
};

TEST_F(Inspector, AStepPressEditsAComponentAndMarksTheNodeChangedThenHeld) {
  Put(8, 3);  // component 1
  Put(12, 1);
  // A value other than zero, so that the edit can be seen to replace the word: it reads 0x1C0
  // after the press and 0x2 after the next frame without one.
  guest::Write32(Node(1), 0x2);
  Frame(kMore);
  EXPECT_EQ(guest::ReadF32(Node(1) + 8), 0.25f);
  EXPECT_EQ(guest::Read32(Node(1)), 0x1C0u);
  Frame(0);
  EXPECT_EQ(guest::ReadF32(Node(1) + 8), 0.25f);
  EXPECT_EQ(guest::Read32(Node(1)), 0x2u);
  EXPECT_EQ(guest::Read32(Node(0)), 0u) << "only the inspected node";
  EXPECT_THAT(Calls(), testing::Contains("6E900(" + Hex(instance_) + ")"));
  // Only this bit is compared, so other bits in the instance's first word do not matter.
  EXPECT_EQ(guest::Read32(instance_) & 0x40, 0x40u);
}

TEST_F(Inspector, TheAngleKindMovesTwoStepsAndCopiesDirectionAndAngles) {
  Put(8, 2);
  Put(16, 1);  // kind 0x9F3D5 on the node's scale
  // The second half of the test: these four values are multiplied by 0.5 on their way to the node,
  // so 4 arrives at offset 52 as 2 and 10 at offset 64 as 5.
  WriteFloats(v_ + 24, {4, 6, 8, 10});
  guest::WriteF32(Node(0) + 20, 1.0f);
  guest::Write32(v_ + 40, 0x11);
  Frame(kMore);
  EXPECT_EQ(guest::ReadF32(Node(0) + 20), 3.0f);
  EXPECT_THAT(Calls(), testing::Contains("9D9A0(" + Hex(v_ + 40) + ")"));
  EXPECT_EQ(guest::Read32(Node(0) + 36), 0x11u);
  EXPECT_EQ(guest::ReadF32(Node(0) + 52), 2.0f);
  EXPECT_EQ(guest::ReadF32(Node(0) + 64), 5.0f);
}

TEST_F(Inspector, CursorFieldsWrapAndStayAtLeastZero) {
  struct Case {
    int32_t f, index, channel;
    uint32_t pressed;
    int32_t to_f, to_index, to_channel;
  };
  // Going up, the node index and the channel wrap to 0, from 2 and from 3. Going down from 0 they
  // stay at 0 and do not wrap to the end. A negative row is brought back to 0, and the press made
  // in that frame does not move the node index: with row -3 and kMore it stays 1.
  const Case cases[] = {
      {0, 2, 0, kMore, 0, 0, 0},  // the last node wraps to the first
      {0, 0, 0, kLess, 0, 0, 0},  {1, 0, 3, kMore, 1, 0, 0}, {1, 0, 0, kLess, 1, 0, 0},
      {-3, 1, 1, kMore, 0, 1, 1}, {1, 1, 1, kUp, 0, 1, 1},   {1, 1, 1, kDown, 2, 1, 1},
  };
  for (const Case& c : cases) {
    Put(8, c.f);
    Put(12, c.index);
    Put(16, c.channel);
    Frame(c.pressed);
    EXPECT_EQ(Get(8), c.to_f) << c.f << " " << c.pressed;
    EXPECT_EQ(Get(12), c.to_index) << c.f << " " << c.pressed;
    EXPECT_EQ(Get(16), c.to_channel) << c.f << " " << c.pressed;
  }
}

TEST_F(Inspector, ValueNodeRowsEditTheFieldOfTheirRow) {
  const uint32_t words = Alloc(8);  // cursor, counter
  // Rows 21 to 24 belong to the four floats at offsets 4 to 16, while 19, 20 and 25 edit nothing.
  // Each row gets a fresh node, so an edit made for the wrong row cannot hide behind an earlier
  // one.
  for (int32_t row = 19; row <= 25; ++row) {
    const uint32_t q = Alloc(28);
    WriteFloats(q + 4, {1, 1, 1, 1});
    guest::Write32(words, static_cast<uint32_t>(row));
    guest::Write32(words + 4, 19);
    Pad(0, kMore);
    Lines().clear();
    // This routine takes its inputs in registers: the cursor in eax, the line counter in esi and
    // the value node in edi. The counter goes in as 19 and comes out as 27.
    CallCdecl(sub_0009DB40, {}, {.eax = words, .esi = words + 4, .edi = q});
    for (int32_t k = 0; k < 4; ++k) {
      const bool edited = row - 21 == k;
      EXPECT_EQ(guest::ReadF32(q + 4 + 4 * static_cast<uint32_t>(k)), edited ? 1.5f : 1.0f)
          << "row " << row << " field " << k;
    }
    EXPECT_EQ(guest::Read32(words + 4), 27u) << "eight counted lines";
    EXPECT_EQ(Lines().size(), 8u);
  }
}

TEST_F(Inspector, ColourEditWrapsBytesAndPressesSetTheWholeColour) {
  const uint32_t c = Alloc(4);
  struct Case {
    uint32_t from;
    float inputs[4];
    uint32_t pressed, to;
  };
  // Each input moves one byte by one, the first input the lowest byte, and no carry reaches the
  // next byte. In the second case 00 becomes FF, 03 becomes 02, 02 stays because its input is 0,
  // and 01 becomes 00. A press overrides the whole colour, and with both pressed kLess decides the
  // result.
  const Case cases[] = {
      {0x000000FF, {1, 0, 0, 0}, 0, 0x00000000},  // 0xFF incremented wraps
      {0x01020300, {-1, -1, 0, -1}, 0, 0x000202FF},
      {0x12345678, {0, 0, 0, 0}, kMore, 0xFFFFFFFF},
      {0x12345678, {0, 0, 0, 0}, kMore | kLess, 0},
  };
  for (const Case& k : cases) {
    guest::Write32(c, k.from);
    WriteFloats(kPadYawInput, {k.inputs[0], k.inputs[1], k.inputs[2], k.inputs[3]});
    Pad(0, k.pressed);
    CallCdecl(sub_0009DCE0, {}, {.ecx = c});
    EXPECT_EQ(guest::Read32(c), k.to) << std::hex << k.from;
  }
}

TEST_F(Inspector, ColourRowsPickTheirEditorByRow) {
  // One record serves all seven rows, so the checks after the loop see the sum of the edits. Each
  // float must have been raised exactly once: by 2 from 1 to 3, and by 0.5 from 1 to 1.5.
  const uint32_t words = Alloc(8), q = Alloc(20);
  WriteFloats(q + 12, {1, 1});
  for (int32_t row = 10; row <= 16; ++row) {
    guest::Write32(words, static_cast<uint32_t>(row));
    guest::Write32(words + 4, 10);
    Pad(0, kMore);
    CallCdecl(sub_0009EBA0, {}, {.eax = words, .esi = q, .edi = words + 4});
    EXPECT_EQ(guest::Read32(words + 4), 16u);
  }
  EXPECT_THAT((std::vector<uint32_t>{guest::Read32(q), guest::Read32(q + 4), guest::Read32(q + 8)}),
              ElementsAre(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_EQ(guest::ReadF32(q + 12), 3.0f);
  EXPECT_EQ(guest::ReadF32(q + 16), 1.5f);
}

TEST_F(Inspector, ThePageCountsRowsDownToTheColourRecordOfAnItem) {
  // Scene node with a value node, then one item whose record has a colour
  // record: rows 19..26 are the value node, the item adds 6, its record 8,
  // so the colour record's first colour is row 42.
  const uint32_t scene = Alloc(136), value = Alloc(28), item = Alloc(24), record = Alloc(32),
                 colour = Alloc(20);
  // The page follows these pointers: node to scene node to value node, and node to item to record
  // to colour record.
  guest::Write32(Node(0) + 168, scene);
  guest::Write32(scene + 124, value);
  guest::Write32(Node(0) + 176, item);
  guest::Write32(item + 8, record);
  guest::Write32(record + 12, colour);
  WriteString(0x148D80, "node %d");
  // Rows 27 to 32 are the item and 33 to 40 its record, so the colour record starts at 41 and its
  // first colour is one row further down.
  Put(8, 42);
  Frame(kMore);
  EXPECT_EQ(guest::Read32(colour), 0xFFFFFFFFu);
  // The second colour stays zero, which shows that the press reached one row only.
  EXPECT_EQ(guest::Read32(colour + 4), 0u);
  EXPECT_EQ(Lines().size(), 51u);
  EXPECT_EQ(Lines().at(1), "node 0");
  EXPECT_THAT(Calls(), testing::Contains("cursor(14,21C)")) << "the marker at row 42";
}

TEST_F(Inspector, CloseRemovesTheItemAndSwallowsThePress) {
  const uint32_t used = Used();
  Frame(kBack | kMore);
  // The back press is taken out of the pressed word so that nothing later in the frame acts on it,
  // while the other press is left for whoever reads it next.
  EXPECT_EQ(guest::Read32(kPadPressed), uint32_t{kMore});
  // The exact list also shows that no cursor is placed after closing. The record has been released
  // by then, so v_ must not be used again in this test.
  EXPECT_THAT(Calls(), ElementsAre("72B00(" + Hex(instance_) + ")"));
  EXPECT_EQ(Used(), used - 1);
}

TEST_F(Inspector, AnInstanceWithoutNodesShowsOnlyItsNotice) {
  guest::Write32(instance_ + kInstanceNodeCount, 0);
  Put(12, 0);
  Frame(kMore);
  EXPECT_EQ(Get(12), 0);
  EXPECT_THAT(Lines(), ElementsAre("no nodes"));
  // The node array is still allocated although the count is 0, so an edit that ignored the count
  // would show up here.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(guest::Read32(Node(k)), 0u);
}

TEST_F(Inspector, UnknownTableEntriesRunAsCode) {
  // Each table with one entry outside its routine's bodies: the entry runs
  // through the indirect call with the routine's own stack.
  const uint32_t words = Alloc(8), q = Alloc(28);
  struct Case {
    uint32_t table, entry;
    std::function<void()> run;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {0x9F7E8, 2, [&] { Put(8, 0), Put(16, 2), Frame(0); }, Hex(v_)},
      {0x9F7F8, 2, [&] { Put(8, 2), Put(16, 2), Frame(kMore); }, Hex(v_)},
      {0x9DC4C, 1,
       [&] {
         // Row 22 on a page starting at 19 selects entry 1, as the first editable row is 21.
         WriteTable(words, {22, 19});
         CallCdecl(sub_0009DB40, {}, {.eax = words, .esi = words + 4, .edi = q});
       },
       ""},
      {0x9EC98, 4,
       [&] {
         // Row 15 on a page starting at 10 selects entry 4, the last one, as entry 0 belongs to
         // row 11.
         WriteTable(words, {15, 10});
         CallCdecl(sub_0009EBA0, {}, {.eax = words, .esi = q, .edi = words + 4});
       },
       ""},
  };
  for (const Case& c : cases) {
    // Each entry is put back after its case, so the next case runs with only its own table
    // changed.
    const uint32_t saved = guest::Read32(c.table + 4 * c.entry);
    WriteTable(c.table + 4 * c.entry, {Recorder("other")});
    Calls().clear();
    c.run();
    // The row editors take their inputs in registers: only the call is seen.
    EXPECT_THAT(Calls(), ElementsAre(c.seen.empty() ? testing::StartsWith("other(")
                                                    : testing::StartsWith("other(" + c.seen + ")")))
        << std::hex << c.table;
    WriteTable(c.table + 4 * c.entry, {saved});
  }
}

}  // namespace
}  // namespace viewer_test
