// Playing display-list ops one at a time: how far each op moves, the cursor
// ops and the save chain, the view-slot ops, the viewport and the immediate
// sprite, with the image's op tables written as the game image holds them.
#include <gmock/gmock.h>

#include "game/render_device/render_device.h"
#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;

// Each op is played from a scratch buffer apart from the list, so a test can feed bytes that no
// writer produced. The list supplies only the player's state, such as the cursor and the flags.
class Player : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    WriteListOpTables();
    list_ = MakeList(256);
    bytes_ = Alloc(256);
    view_ = Alloc(128);
    guest::Fill(view_, 0, 128);
  }
  // Plays the op at the start of `record` and answers the bytes it consumed.
  uint32_t Play(const Bytes& record, uint32_t op_base = 0) {
    // The player takes the list and the op base on the stack, the view in eax and the read
    // position in ecx, and answers the position after the op. Subtracting the buffer's address
    // gives the length. A record must fit the 256 bytes of the buffer, and each call overwrites
    // the one before.
    guest::WriteBytes(bytes_, record.data(), static_cast<uint32_t>(record.size()));
    return CallCdecl(sub_000B9360, {list_, op_base}, {.eax = view_, .ecx = bytes_}) - bytes_;
  }
  // The same through one of the entries into the middle of an op's case.
  uint32_t PlayTail(X86Function tail, const Bytes& record) {
    // The whole record is written, op byte included, and ecx points at its start just as for the
    // player itself, so the lengths of the two can be compared directly.
    guest::WriteBytes(bytes_, record.data(), static_cast<uint32_t>(record.size()));
    return CallCdecl(tail, {list_, 0}, {.eax = view_, .ecx = bytes_}) - bytes_;
  }
  float F(uint32_t field) const { return guest::ReadF32(list_ + field); }
  // Leaves the line start alone, so a test can tell whether an op moved one or both.
  void SetCursor(float x, float y) {
    guest::WriteF32(list_ + stream::kCursorX, x);
    guest::WriteF32(list_ + stream::kCursorY, y);
  }
  // Four view-slot entries with their states at the given offsets and ids.
  std::vector<uint32_t> Slots() {
    // The slots form a two-by-two grid of 320 by 240 cells, and their ids run from 1, so the slot
    // at index 1 has id 2. The views are zeroed so that whatever a test reads from them was put
    // there by the op.
    std::vector<uint32_t> entries;
    const int16_t offsets[4][2] = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t entry = Alloc(48), state = Alloc(12), view = Alloc(96);
      guest::Fill(view, 0, 96);
      guest::Write32(entry + kSlotView, view);
      guest::Write32(entry + kSlotState, state);
      guest::Write32(state + slot_state::kFlags, 0);
      guest::Write32(state + slot_state::kId, i + 1);
      guest::Write16(state + slot_state::kX, static_cast<uint16_t>(offsets[i][0]));
      guest::Write16(state + slot_state::kY, static_cast<uint16_t>(offsets[i][1]));
      guest::Write32(kViewSlots + 4 * i, entry);
      entries.push_back(entry);
    }
    return entries;
  }
  uint32_t list_ = 0, bytes_ = 0, view_ = 0;
};

TEST_F(Player, EachOpConsumesItsRecord) {
  struct Case {
    Bytes record;
    uint32_t consumed;
  };
  // An op outside the table still consumes its own byte, so the player moves on; only the end op
  // stays in place. The string of 157 counts its op byte and its closing 0: 1 + 2 + 1 = 4.
  const Case cases[] = {
      {{0}, 0},          // the end: nothing consumed
      {{160, 1, 2}, 1},  // past the table
      {{255}, 1},
      {{130, 4, 0xFF, 0xFE, 0, 0, 0}, 7},  // n + 3 whatever the digits
      {{157, 'a', 'b', 0}, 4},             // a skipped string
      {{157, 0}, 2},
      {{153, 0, 1, 0, 2, 0, 3, 0, 4}, 9},
      {{155}, 1},  // an empty chain
      {{7}, 1},    // an op below 129
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.record), c.consumed) << int(c.record[0]);
  // 100 + 60 gives 160, the same index as the second case above.
  EXPECT_EQ(Play({100}, 60), 1u) << "the op base pushes the index past the table";
  EXPECT_TRUE(Draws().empty());
}

// The writer stores the copy's address big-endian, as every operand.
TEST_F(Player, AStringRecordDrawsItsCopiedText) {
  // Gives each of the 135 characters its own number as its code, so the text has widths to be
  // drawn with.
  for (uint32_t c = 0; c < 135; ++c) guest::Write16(kWidthCodes + 2 * c, c);
  CallCdecl(sub_000B35A0, {0, 0, 0x100800, 0});
  CallCdecl(sub_000B3AB0, {Text("ab")});
  uint32_t at = guest::Read32(list_ + stream::kStart);
  // The string was written as two records. The first call skips the copied text, 4 bytes for "ab",
  // and the second follows the 5-byte address record back to that copy and draws one sprite per
  // letter. The position must be carried from one call to the next.
  at = CallCdecl(sub_000B9360, {list_, 0}, {.eax = view_, .ecx = at});
  at = CallCdecl(sub_000B9360, {list_, 0}, {.eax = view_, .ecx = at});
  EXPECT_EQ(Draws().size(), 2u);
  EXPECT_EQ(at, Cursor(list_));
}

TEST_F(Player, CursorStepsAreSignedAndMoveToSetsTheLineStart) {
  SetCursor(10, 20);
  // 0xFF is a step of -1, so x goes from 10 to 9. 0x80 is -128, the largest step back, and takes y
  // from 20 to -108.
  Play({140, 0xFF});
  Play({141, 0x80});
  EXPECT_EQ(F(stream::kCursorX), 9.0f);
  EXPECT_EQ(F(stream::kCursorY), 20.0f - 128);
  // Operands of 16 bits are signed and big-endian: 0xFFF6 is -10 and 0x0100 is 256.
  Play({139, 0xFF, 0xF6, 0x01, 0x00});
  EXPECT_EQ(F(stream::kLineX), -10.0f);
  EXPECT_EQ(F(stream::kLineY), 256.0f);
  Play({158, 0x00, 0x05});
  Play({159, 0xFF, 0xFF});
  EXPECT_EQ(F(stream::kCursorX), 5.0f);
  EXPECT_EQ(F(stream::kCursorY), -1.0f);
  EXPECT_EQ(F(stream::kLineX), -10.0f) << "only the cursor";
}

TEST_F(Player, NestedSavesRestoreInReverseAndAThirdRestoreChangesNothing) {
  // Both saves live in the list's own bytes, one after the other.
  const uint32_t list_bytes = Alloc(64);
  // Op 154 sets the cursor to its two operands, here 100 and 50, after saving the old one in the
  // 20 bytes behind them. Padding to 25 makes room for that area.
  Bytes records = {154, 0, 100, 0, 50};
  records.resize(25, 0);
  Bytes second = {154, 0, 7, 0, 8};
  second.resize(25, 0);
  records.insert(records.end(), second.begin(), second.end());
  guest::WriteBytes(list_bytes, records.data(), 50);
  SetCursor(1.5f, 2.5f);
  // Play would copy its record over the scratch buffer, and with it over any save area lying
  // there. These two records are played where they stand so that the later restores still find
  // them.
  const auto play_at = [&](uint32_t at) {
    return CallCdecl(sub_000B9360, {list_, 0}, {.eax = view_, .ecx = at});
  };
  EXPECT_EQ(play_at(list_bytes), list_bytes + 25);
  EXPECT_EQ(ReadBytes(list_bytes + 5, 4), Bytes({0x3F, 0xC0, 0, 0})) << "1.5 big-endian";
  play_at(list_bytes + 25);
  EXPECT_EQ(F(stream::kCursorX), 7.0f);
  // The newest save heads the chain: the second record starts at 25 and its area 5 bytes into it,
  // at 30. The first restore brings back the 100 that the first record had set, the second the 1.5
  // from before both.
  EXPECT_EQ(guest::Read32(list_ + stream::kSaveArea), list_bytes + 30);
  Play({155});
  EXPECT_EQ(F(stream::kCursorX), 100.0f);
  Play({155});
  EXPECT_EQ(F(stream::kCursorX), 1.5f);
  EXPECT_EQ(F(stream::kCursorY), 2.5f);
  EXPECT_EQ(guest::Read32(list_ + stream::kSaveArea), 0u);
  SetCursor(3, 4);
  // With the chain at 0 there is nothing to restore, so the cursor stays at the 3 and 4 just set.
  Play({155});
  EXPECT_EQ(F(stream::kCursorX), 3.0f);
}

TEST_F(Player, SlotViewportsLandAtEachSlotsOffset) {
  const std::vector<uint32_t> slots = Slots();
  // The operands are left 10, right 110, top 20 and bottom 120. Each slot adds its own offset, so
  // the one at 320, 240 gets 330 and 260.
  Play({147, 0, 10, 0, 110, 0, 20, 0, 120});
  std::vector<std::pair<float, int16_t>> lefts_and_tops;
  for (const uint32_t e : slots) {
    const uint32_t view = guest::Read32(e + kSlotView);
    lefts_and_tops.emplace_back(guest::ReadF32(view + 12),
                                static_cast<int16_t>(guest::Read16(view + 28 + 4)));
  }
  EXPECT_THAT(lefts_and_tops,
              ElementsAre(std::pair<float, int16_t>{10, 20}, std::pair<float, int16_t>{330, 20},
                          std::pair<float, int16_t>{10, 260}, std::pair<float, int16_t>{330, 260}));
}

TEST_F(Player, SlotOpsTouchOnlyTheMatchingId) {
  const std::vector<uint32_t> slots = Slots();
  const auto state = [&](int i) { return guest::Read32(slots[i] + kSlotState); };
  // The id is a 32-bit operand, and what follows depends on the op: two 16-bit words for 148, one
  // 32-bit word for the other three. Id 3 goes from 0 to 6 and then, given 1, to 7, so op 150
  // keeps the bits already there.
  Play({148, 0, 0, 0, 2, 0, 5, 0xFF, 0xFF});
  Play({149, 0, 0, 0, 3, 0, 0, 0, 6});
  Play({150, 0, 0, 0, 3, 0, 0, 0, 1});
  Play({151, 0, 0, 0, 4, 0, 0, 0, 0});
  Play({150, 0, 0, 0, 4, 0, 0, 0, 8});
  EXPECT_EQ(guest::Read16(state(1) + slot_state::kX), 5);
  EXPECT_EQ(guest::Read16(state(1) + slot_state::kY), 0xFFFF);
  EXPECT_EQ(guest::Read16(state(0) + slot_state::kX), 0);
  EXPECT_EQ(guest::Read32(state(2)), 7u);
  EXPECT_EQ(guest::Read32(state(3)), 8u);
  EXPECT_EQ(guest::Read32(state(0)), 0u);
}

TEST_F(Player, TheViewportOpScalesToTheBackBufferUnlessTheOverlayLeavesItAlone) {
  using game::render_device::kViewportCache;
  using game::render_device::display::kParams;
  // The back buffer is twice the size the list's coordinates are meant for, so 640 by 480 becomes
  // 1280 by 960. With equal sizes, further down, the numbers pass through unchanged.
  guest::Write16(kParams + 4, 1280);
  guest::Write16(kParams + 6, 960);
  guest::Write16(kParams + 14, 640);
  guest::Write16(kParams + 16, 480);
  guest::Write8(kParams + 24, 0);
  Play({152, 0, 0, 0x02, 0x80, 0, 0, 0x01, 0xE0});
  EXPECT_EQ(guest::Read32(kViewportCache + 8), 1280u);
  EXPECT_EQ(guest::Read32(kViewportCache + 12), 960u);
  guest::Write16(kParams + 4, 640);
  guest::Write16(kParams + 6, 480);
  Play({152, 0, 0, 0x02, 0x80, 0, 0, 0x01, 0xE0});
  EXPECT_EQ(guest::Read32(kViewportCache + 8), 640u);
  // With this byte set the op is read but not carried out, so the cached values from the play
  // before remain.
  guest::Write8(kParams + 24, 1);
  Play({152, 0, 10, 0, 20, 0, 30, 0, 40});
  EXPECT_EQ(guest::Read32(kViewportCache), 0u);
  EXPECT_EQ(guest::Read32(kViewportCache + 8), 640u) << "left alone";
}

TEST_F(Player, TheImmediateSpriteIsDrawnAloneAndAFullPoolDrawsNothing) {
  // Behind the op byte come three 16-bit words, one 32-bit word, two more 16-bit words and three
  // single bytes: 1 + 6 + 4 + 4 + 3 = 18.
  const Bytes sprite = {156, 0, 0, 0, 100, 0, 50, 0xFF, 0, 0, 0xFF, 0, 20, 0, 10, 0, 0, 0};
  EXPECT_EQ(Play(sprite), 18u);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(guest::Read32(kLayerHeads), 0u) << "in no layer";
  Draws().clear();
  // Puts the pool's top at its end, leaving no room for the sprite. The op must still consume its
  // 18 bytes, or the player would take its operands for ops.
  guest::Write32(kPoolTop, guest::Read32(kPoolBase) + kPoolBytes);
  EXPECT_EQ(Play(sprite), 18u);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(Player, ReleasingKeptBuffersClearsOnlyTheRequest) {
  guest::Write32(kOverlayFlags, 0x10 | kKeepBuffers);
  // The flags start as 0xD0 and end as 0x50, so only bit 0x80 goes. Op 7 draws nothing itself.
  guest::Write32(list_ + stream::kFlags, 0x90 | 0x40);
  Play({7});
  EXPECT_EQ(guest::Read32(list_ + stream::kFlags), 0x50u);
}

TEST_F(Player, TheTailEntriesFinishTheirOpsAsThePlayerDoes) {
  using game::render_device::kViewportCache;
  using game::render_device::display::kParams;
  guest::Write16(kParams + 4, 640);
  guest::Write16(kParams + 6, 480);
  guest::Write16(kParams + 14, 320);
  guest::Write16(kParams + 16, 240);
  guest::Write8(kParams + 24, 0);
  // The scale is 2 again: left 10 becomes 20, and the height, 120 - 20, becomes 200.
  EXPECT_EQ(PlayTail(sub_000B99ED, {152, 0, 10, 0, 110, 0, 20, 0, 120}), 9u);
  EXPECT_EQ(guest::Read32(kViewportCache), 20u);
  EXPECT_EQ(guest::Read32(kViewportCache + 12), 200u);
  // The 129 after the closing 0 belongs to the next record and must not be counted.
  EXPECT_EQ(PlayTail(sub_000B9DAD, {157, 'a', 'b', 0, 129}), 4u);
  // 0xFF38 is -200 as a signed 16-bit number.
  EXPECT_EQ(PlayTail(sub_000B9DCD, {158, 0xFF, 0x38}), 3u);
  EXPECT_EQ(F(stream::kCursorX), -200.0f);
}

}  // namespace
}  // namespace overlay_test
