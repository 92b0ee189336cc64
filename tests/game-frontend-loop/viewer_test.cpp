// The two root viewers: stepping, what each draws, and their end path.
#include <gmock/gmock.h>

#include "game/frontend/neighbours.h"
#include "tests/game-frontend-loop/loop_fixture.h"

namespace {

using loop_test::g_trace;
using overlay_test::Bytes;
using ::testing::ElementsAre;

// Byte offsets into a viewer's record, each holding a 32-bit word. The kind word is checked only
// for the list viewer.
constexpr uint32_t kState = 0, kSelection = 8, kKind = 12;

// Start stores the handler that Tick later calls, so a test has to call Start before its first
// Tick and again when it moves on to the other viewer.
class ViewerTest : public loop_test::LoopTest {
 protected:
  // A viewer's record at priority 5, started (state 1, selection 0).
  uint32_t Start(X86Function handler, uint32_t address) {
    const uint32_t data = CallCdecl(sub_0007BD30, {5, address, 16});
    // State 0 makes the following tick the viewer's start step, which leaves state 1 and selection
    // 0 without drawing.
    guest::Write32(data + kState, 0);
    handler_ = handler;
    Tick(data, 0);
    return data;
  }
  // The pressed word is written anew before each call, so a button lasts for exactly one tick.
  // Both handlers have to answer 0, whatever they did.
  void Tick(uint32_t data, uint32_t message, uint32_t pressed = 0) {
    guest::Write32(frontend::kPadPressed, pressed);
    EXPECT_EQ(CallCdecl(handler_, {data, message}), 0u);
  }

  X86Function handler_ = nullptr;
};

// 0x200 steps back and 0x100 steps forward. With 42 entries a step back from 0 gives 41 and a step
// forward from there gives 0 again; with 126 entries the far end is 125.
TEST_F(ViewerTest, SelectionsWrapBothWaysAndBothButtonsCancel) {
  struct Case {
    X86Function handler;
    uint32_t address, entries;
  };
  for (const Case c : {Case{sub_0008B180, 0x8B180, 42}, Case{sub_0008B6C0, 0x8B6C0, 126}}) {
    SCOPED_TRACE(c.entries);
    const uint32_t data = Start(c.handler, c.address);
    EXPECT_EQ(guest::Read32(data + kState), 1u);
    EXPECT_EQ(guest::Read32(data + kSelection), 0u);
    Tick(data, 0, 0x200);
    EXPECT_EQ(guest::Read32(data + kSelection), c.entries - 1);
    // 0x300 is both buttons at once. It is tried at the last entry and again at 1, so that neither
    // a wrap nor an ordinary step can slip through.
    Tick(data, 0, 0x300);
    EXPECT_EQ(guest::Read32(data + kSelection), c.entries - 1);
    Tick(data, 0, 0x100);
    EXPECT_EQ(guest::Read32(data + kSelection), 0u);
    Tick(data, 0, 0x100);
    EXPECT_EQ(guest::Read32(data + kSelection), 1u);
    Tick(data, 0, 0x300);
    EXPECT_EQ(guest::Read32(data + kSelection), 1u);
  }
}

Bytes Op(std::initializer_list<uint8_t> b) {
  return Bytes(b);
}
// An inline text record: op 157 with the text and its 0, then op 129 with
// the copy's address (big-endian), for a record written at `at`.
Bytes TextRecord(const std::string& text, uint32_t at) {
  Bytes b;
  b.push_back(157);
  for (char c : text) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  b.push_back(129);
  // The address is that of the first character, one past op 157, with its highest byte first. A
  // record written at 0x1000 ends in the bytes 0, 0, 0x10, 1.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>((at + 1) >> shift));
  return b;
}

// Compares every byte that one step appends to the display list, then the picture's item. Expected
// text addresses depend on where the list stood before the step, so the bytes are built up in
// drawing order.
TEST_F(ViewerTest, TheListViewerWritesNameAndKindAndAFullScreenPicture) {
  WriteString(0x1483DC, "FIRST");   // entry 0, kind 0
  WriteString(0x1454C0, "SECOND");  // entry 1, kind 1
  WriteString(0x147BDC, "KIND ZERO");
  WriteString(0x145008, "KIND ONE");
  const uint32_t data = Start(sub_0008B180, 0x8B180);
  Tick(data, 0, 0x200);  // to 41, so that each case below steps onto its entry
  struct Case {
    std::string name, kind_text;
    uint32_t kind;
    uint16_t y;
  };
  for (const Case& c : {Case{"FIRST", "KIND ZERO", 0, 372}, Case{"SECOND", "KIND ONE", 1, 300}}) {
    SCOPED_TRACE(c.name);
    // Has to be read before the tick: it is both the start of the compared bytes and the base of
    // the two text addresses.
    const uint32_t start = Cursor(list_);
    Tick(data, 0, 0x100);
    EXPECT_EQ(guest::Read32(data + kKind), c.kind);
    Bytes want =
        Op({135, 0xFF, 0xFF, 0xFF, 0xFF, 145, 0, 0, 0, 19, 132, 24, 24, 139, 0, 16, 0, 150});
    // The 18 bytes before it put the name record at start + 18. For FIRST that record takes 12
    // bytes and the placing ops 8, so the kind record begins at start + 38.
    const Bytes name = TextRecord(c.name, start + static_cast<uint32_t>(want.size()));
    want.insert(want.end(), name.begin(), name.end());
    // The y position differs between the kinds and is sent high byte first: 372 becomes 1, 116 and
    // 300 becomes 1, 44.
    const Bytes place =
        Op({132, 24, 24, 139, 0, 16, static_cast<uint8_t>(c.y >> 8), static_cast<uint8_t>(c.y)});
    want.insert(want.end(), place.begin(), place.end());
    const Bytes kind = TextRecord(c.kind_text, start + static_cast<uint32_t>(want.size()));
    want.insert(want.end(), kind.begin(), kind.end());
    const Bytes tail = Op({144, 0xFF, 0xFF, 0xFF, 0xFC, 144, 0xFF, 0xFF, 0xFF, 0xCF});
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(overlay_test::ReadBytes(start, Cursor(list_) - start), want);

    using namespace game::overlay;
    const uint32_t item = guest::Read32(kLayerTails + 4 * 4);
    ASSERT_NE(item, 0u);
    EXPECT_EQ(guest::Read16(item + sprite::kTextureId), 105);
    EXPECT_EQ(guest::Read16(item + sprite::kFlags), 0x100);
    EXPECT_EQ(guest::Read16(item + sprite::kX), 320);
    EXPECT_EQ(guest::Read16(item + sprite::kY), 240);
    EXPECT_EQ(guest::Read16(item + sprite::kWidth), 640);
    EXPECT_EQ(guest::Read16(item + sprite::kHeight), 480);
    EXPECT_EQ(guest::Read32(item + sprite::kColour), 0x841F00FFu);
    EXPECT_EQ(overlay_test::ReadBytes(item + 28, 3), Bytes(3, 0));
    EXPECT_EQ(guest::Read32(kSpriteCurrent), 0u) << "closed";
    guest::Write32(item + sprite::kTextureId, 0);  // so the next case's item is told apart
  }
}

// The variant is the selection's parity and not the id's: selection 40 shows id 49 with variant 0.
// Seven presses leave six trace lines, because selection 125 builds nothing.
TEST_F(ViewerTest, TheMessageViewerBuildsItsEntryUnderTheSelectionsParity) {
  // A marker value; the viewer may change this word while it draws but has to put it back.
  guest::Write32(0x9C0EA8, 0x77);
  const uint32_t data = Start(sub_0008B6C0, 0x8B6C0);
  EXPECT_THAT(g_trace, ElementsAre()) << "the start draws nothing";
  Tick(data, 0, 0x100);  // 1: id 1
  Tick(data, 0, 0x100);  // 2: id 2
  Tick(data, 0, 0x100);  // 3: id 3
  // Writing the selection directly saves stepping through the entries between; the next press
  // moves from 39 to 40.
  guest::Write32(data + kSelection, 39);
  Tick(data, 0, 0x100);  // 40: the last nine-byte body, id 49
  guest::Write32(data + kSelection, 123);
  Tick(data, 0, 0x100);  // 124 reaches body 61: id 73
  Tick(data, 0, 0x100);  // 125 reaches body 62, which builds nothing
  Tick(data, 0, 0x100);  // 0: id 0 like any other
  EXPECT_THAT(g_trace, ElementsAre("message 1 flags 8 variant 1", "message 2 flags 8 variant 0",
                                   "message 3 flags 8 variant 1", "message 49 flags 8 variant 0",
                                   "message 73 flags 8 variant 0", "message 0 flags 8 variant 0"));
  EXPECT_EQ(guest::Read32(0x9C0EA8), 0x77u) << "restored after every frame";
}

// Ending takes two ticks. Message 1 sets state 241 and ignores the button pressed with it; the
// next tick removes the task from priority 5 and leaves 0xFFFFFFFF, after which a press changes
// nothing.
TEST_F(ViewerTest, AMessageEndsTheViewerAtOnceAndADeletedViewerIsLeftAlone) {
  for (const auto& [handler, address] : {std::pair<X86Function, uint32_t>{sub_0008B180, 0x8B180},
                                         std::pair<X86Function, uint32_t>{sub_0008B6C0, 0x8B6C0}}) {
    const uint32_t data = Start(handler, address);
    Tick(data, 0, 0x100);
    // The tick above has drawn, so the trace is emptied and the list position noted here, to make
    // the last two checks cover the end path alone.
    g_trace.clear();
    const uint32_t start = Cursor(list_);
    Tick(data, 1, 0x100);
    EXPECT_EQ(guest::Read32(data + kState), 241u);
    EXPECT_EQ(guest::Read32(data + kSelection), 1u) << "no step";
    Tick(data, 0);
    EXPECT_EQ(guest::Read32(data + kState), 0xFFFFFFFFu);
    EXPECT_THAT(Tasks(5), ElementsAre());
    Tick(data, 0, 0x100);
    EXPECT_EQ(guest::Read32(data + kState), 0xFFFFFFFFu);
    EXPECT_EQ(guest::Read32(data + kSelection), 1u);
    EXPECT_EQ(Cursor(list_), start) << "nothing drawn";
    EXPECT_THAT(g_trace, ElementsAre());
  }
}

}  // namespace
