// Sprite items: creation into layers and the pass record, the pool's limit,
// and the setters, the axis letters going through the image's tables.
#include <gmock/gmock.h>

#include <cstring>

#include "tests/game-overlay/overlay_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;

// The axis routine's four actions in the order of its code.
constexpr uint32_t kStoreX = 0xB3200, kStoreY = 0xB3208, kStoreZ = 0xB3210, kNothing = 0xB3218;

// Items come from the frame pool and are linked into a layer or into the pass record's list. The
// creators make their item current, and one family of setters works on that current item while the
// other is given the item. The axis routine finds its action through two tables, a byte for each
// letter and an address for each action, so both must be written before a letter is used.
class Sprites : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    MakePool();
    WriteTable(kAxisCases, {kStoreX, kStoreY, kStoreZ, kNothing});
    // 35 bytes from 'X' to 'z', first all set to action 3, which does nothing. The four letters
    // named next are then given their actions; 'X' and 'Y' stay without one.
    for (uint32_t c = 'X'; c <= 'z'; ++c) guest::Write8(kAxisBytes + c - 'X', 3);
    guest::Write8(kAxisBytes + 'x' - 'X', 0);
    guest::Write8(kAxisBytes + 'y' - 'X', 1);
    guest::Write8(kAxisBytes + 'z' - 'X', 2);
    guest::Write8(kAxisBytes + 'Z' - 'X', 2);
  }
  // Takes the address of a head word, so it can also walk the pass record's list. An item's first
  // word is its link, and zero ends the list.
  static std::vector<uint32_t> Layer(uint32_t head_word) {
    std::vector<uint32_t> items;
    for (uint32_t at = guest::Read32(head_word); at != 0; at = guest::Read32(at))
      items.push_back(at);
    return items;
  }
  static uint32_t Current() { return guest::Read32(kSpriteCurrent); }
  static float F(uint32_t item, uint32_t field) { return guest::ReadF32(item + field); }
};

TEST_F(Sprites, LayersAboveSevenAndNegativeOnesAreLayerSevenInCreationOrder) {
  const uint32_t a = CallCdecl(sub_000B3010, {9, 0});
  // Taken as unsigned, -1 is far above 7, so it ends in layer 7 behind the item asked for in layer
  // 9.
  const uint32_t b = CallCdecl(sub_000B3010, {0xFFFFFFFF, 0});
  const uint32_t c = CallCdecl(sub_000B3010, {3, 0});
  const uint32_t d = CallCdecl(sub_000B3010, {3, 0});
  EXPECT_THAT(Layer(kLayerHeads + 4 * 7), ElementsAre(a, b));
  EXPECT_THAT(Layer(kLayerHeads + 4 * 3), ElementsAre(c, d));
  EXPECT_EQ(guest::Read32(kLayerTails + 4 * 3), d);
  EXPECT_EQ(guest::Read32(kPoolCount), 4u);
}

TEST_F(Sprites, ANewItemHasItsInitialValuesUnlessAskedToKeepThePoolBytes) {
  // The pattern covers the two items made below and shows which bytes each creation leaves alone.
  guest::Fill(guest::Read32(kPoolBase), 0xAA, 2 * kSpriteBytes);
  const uint32_t item = CallCdecl(sub_000B3010, {0, 0});
  Bytes expected(kSpriteBytes, 0);
  // Bytes 20 to 23 are the colour, which starts as opaque white; the float at 32 is the scale,
  // which starts at 1.
  for (uint32_t i = 20; i < 24; ++i) expected[i] = 0xFF;
  expected[31] = 0xAA;  // never set
  const float one = 1.0f;
  std::memcpy(&expected[32], &one, 4);
  EXPECT_EQ(ReadBytes(item, kSpriteBytes), expected);

  const uint32_t kept = CallCdecl(sub_000B3010, {0, 1});
  Bytes expected_kept(kSpriteBytes, 0xAA);
  // Seven bytes: four of link, two of flags and one for hidden. They are set even when the rest is
  // kept, because a stale link would lead the list astray.
  std::fill(expected_kept.begin(), expected_kept.begin() + 7, 0);
  EXPECT_EQ(ReadBytes(kept, kSpriteBytes), expected_kept) << "next, flags and hidden only";
}

TEST_F(Sprites, TheCreatorsMakeTheItemCurrentWithItsPictureAndFlags) {
  const uint32_t centred = CallCdecl(sub_000B3330, {105, 4});
  EXPECT_EQ(Current(), centred);
  EXPECT_EQ(guest::Read16(centred + sprite::kTextureId), 105);
  EXPECT_EQ(guest::Read16(centred + sprite::kFlags), sprite::kCentred);
  EXPECT_THAT(Layer(kLayerHeads + 4 * 4), ElementsAre(centred));
  // The layer is judged by all 32 bits. Cut to 16 it would have been 4, the layer of the item
  // before.
  const uint32_t plain = CallCdecl(sub_000B3300, {7, 0x10004});  // layer 7
  EXPECT_EQ(guest::Read16(plain + sprite::kFlags), 0);
  EXPECT_THAT(Layer(kLayerHeads + 4 * 7), ElementsAre(plain));
}

TEST_F(Sprites, PassItemsGoToThePassRecordsListAndNeedOne) {
  // The record is looked for before the pool is touched, so a refusal costs no bytes.
  EXPECT_EQ(CallCdecl(sub_000B4C10, {5}), 0u);
  EXPECT_EQ(guest::Read32(kPoolCount), 0u) << "nothing is taken without a pass record";
  const uint32_t pass = Alloc(32);
  // The record starts zeroed, so its list is empty. The head is at byte 12 and the tail at 16.
  guest::Fill(pass, 0, 32);
  guest::Write32(kPassRecord, pass);
  const uint32_t a = CallCdecl(sub_000B4C10, {5});
  const uint32_t b = CallCdecl(sub_000B4C40, {6});
  const uint32_t c = CallCdecl(sub_000B4B20, {0});
  EXPECT_THAT(Layer(pass + 12), ElementsAre(a, b, c));
  EXPECT_EQ(guest::Read32(pass + 16), c);
  EXPECT_EQ(guest::Read16(b + sprite::kFlags), sprite::kCentred);
  // The third creator links its item but does not make it current, so b still is.
  EXPECT_EQ(Current(), b);

  CallCdecl(sub_000B4B00, {pass});
  EXPECT_EQ(guest::Read32(kPassRecord), 0u);
}

TEST_F(Sprites, AFullPoolOrSuppressionMakesNothingAndTheSettersThenDoNothing) {
  const uint32_t first = CallCdecl(sub_000B3300, {1, 2});
  // Leaves one byte less than an item needs.
  guest::Write32(kPoolTop, guest::Read32(kPoolBase) + kPoolBytes - kSpriteBytes + 1);
  EXPECT_EQ(CallCdecl(sub_000B3300, {1, 2}), 0u);
  // A failed creation clears the current item. Otherwise the two setters below would change the
  // first sprite in place of the one that was never made.
  EXPECT_EQ(Current(), 0u);
  EXPECT_THAT(Layer(kLayerHeads + 4 * 2), ElementsAre(first));
  EXPECT_EQ(guest::Read32(first), 0u) << "the tail keeps no next";
  CallCdecl(sub_000B3460, {0x12345678});
  CallCdecl(sub_000B3400, {5, 6});
  EXPECT_EQ(guest::Read32(first + sprite::kColour), 0xFFFFFFFFu);

  // The pool has its room again, so suppression alone explains the refusal, and the top stays
  // where it was.
  guest::Write32(kPoolTop, guest::Read32(kPoolBase));
  guest::Write32(kDisplaySuppress, 1);
  EXPECT_EQ(CallCdecl(sub_000B3010, {2, 0}), 0u);
  EXPECT_EQ(guest::Read32(kPoolTop), guest::Read32(kPoolBase));
}

TEST_F(Sprites, CurrentItemSetters) {
  const uint32_t item = CallCdecl(sub_000B3300, {1, 0});
  // The arguments come in the reverse of the order of the fields: palette, the last one, is stored
  // first.
  CallCdecl(sub_000B3360, {3, 2, 1});
  EXPECT_THAT(ReadBytes(item + sprite::kPalette, 3), ElementsAre(1, 2, 3));
  CallCdecl(sub_000B3380, {0x1234});
  // This call is a mask to keep: 0x1234 & 0xFF0F is 0x1204, and the next call adds 0x40 to make
  // 0x1244.
  CallCdecl(sub_000B33A0, {0xFF0F});
  CallCdecl(sub_000B33C0, {0x40});
  EXPECT_EQ(guest::Read16(item + sprite::kFlags), 0x1244);
  CallCdecl(sub_000B33E0, {0x21});
  CallCdecl(sub_000B3400, {0xFFFFFFF6, 20});
  CallCdecl(sub_000B3420, {0xFFFF});
  CallCdecl(sub_000B3440, {64, 32});
  // One byte of blend, then six 16-bit fields, low byte first: x -10, y 20, z -1, texture 1, width
  // 64, height 32.
  EXPECT_THAT(ReadBytes(item + sprite::kBlend, 13),
              ElementsAre(0x21, 0xF6, 0xFF, 20, 0, 0xFF, 0xFF, 1, 0, 64, 0, 32, 0));
  CallCdecl(sub_000B3460, {0xFFFFFF7F});
  // Replaces the three colour bytes and keeps the alpha 0x7F. The alpha setter after it does the
  // opposite and takes just the low byte of 0x180.
  CallCdecl(sub_000B3480, {1, 2, 3});
  EXPECT_EQ(guest::Read32(item + sprite::kColour), 0x0102037Fu);
  CallCdecl(sub_000B34B0, {0x180});
  EXPECT_EQ(guest::Read32(item + sprite::kColour), 0x01020380u);
  CallCdecl(sub_000B34D0, {guest::F(2.5f)});
  EXPECT_EQ(F(item, sprite::kScale), 2.5f);
  CallCdecl(sub_000B3590);
  EXPECT_EQ(Current(), 0u);
}

TEST_F(Sprites, RotationSettersStoreTheAnglesTheFlagsName) {
  const uint32_t item = CallCdecl(sub_000B3300, {1, 0});
  // 0x600 holds two of the three axis bits, so one angle goes to x and y while z stays 0. The z
  // setter then adds 0x800 to the flags without dropping them.
  CallCdecl(sub_000B3520, {guest::F(0.5f), 0x600});
  EXPECT_EQ(F(item, sprite::kAngleX), 0.5f);
  EXPECT_EQ(F(item, sprite::kAngleY), 0.5f);
  EXPECT_EQ(F(item, sprite::kAngleZ), 0.0f);
  EXPECT_EQ(guest::Read16(item + sprite::kFlags), 0x600);
  CallCdecl(sub_000B34F0, {guest::F(-1.0f)});
  EXPECT_EQ(F(item, sprite::kAngleZ), -1.0f);
  EXPECT_EQ(guest::Read16(item + sprite::kFlags), 0xE00);
}

TEST_F(Sprites, AxisLettersFollowTheImagesTables) {
  const uint32_t item = CallCdecl(sub_000B3300, {1, 0});
  const uint32_t v = guest::F(3.0f);
  CallCdecl(sub_000B31F0, {item, v, 'Z'});  // the table maps 'Z' like 'z'
  // None of the calls after this one may store anything, so the angles and the scale keep their
  // first values.
  EXPECT_EQ(F(item, sprite::kAngleZ), 3.0f);
  CallCdecl(sub_000B31F0, {item, v, 'a'});  // the nothing case
  CallCdecl(sub_000B31F0, {item, v, 'W'});  // below the table
  CallCdecl(sub_000B31F0, {item, v, '{'});  // above it
  CallCdecl(sub_000B31F0, {0, v, 'x'});     // no item
  EXPECT_EQ(F(item, sprite::kAngleX), 0.0f);
  EXPECT_EQ(F(item, sprite::kAngleY), 0.0f);
  EXPECT_EQ(F(item, sprite::kScale), 1.0f);
}

TEST_F(Sprites, AnAxisEntryNamingNoCaseEndsInTheTrap) {
  const uint32_t item = CallCdecl(sub_000B3300, {1, 0});
  // Entry 5 lies beyond the four actions and is given an address that is none of them.
  guest::Write8(kAxisBytes + 'q' - 'X', 5);
  guest::Write32(kAxisCases + 4 * 5, 0xC0000);
  // The call runs in a child process, so the test goes on after the death. The empty pattern
  // accepts whatever is printed; the reason is looked for in the harness log.
  EXPECT_DEATH(CallCdecl(sub_000B31F0, {item, 0, 'q'}), "");
  EXPECT_NE(harness::LogText().find("sprite axis letters"), std::string::npos);
}

TEST_F(Sprites, TextureCoordinatesAreCopiedOnlyUnderFlag2000) {
  const uint32_t record = Scratch() + 0xD0000;
  WriteFloats(record, {0, 0, 1, 0, 1, 1, 0, 1});
  const uint32_t item = CallCdecl(sub_000B3300, {1, 0});
  // Without the flag the item holds the caller's address, so the record must stay valid until the
  // item is drawn.
  CallCdecl(sub_000B3570, {record});
  EXPECT_EQ(guest::Read32(item + sprite::kUvRecord), record);

  CallCdecl(sub_000B33C0, {sprite::kCopyUv});
  const uint32_t count = guest::Read32(kPoolCount);
  CallCdecl(sub_000B3260, {item, record});
  const uint32_t copy = guest::Read32(item + sprite::kUvRecord);
  EXPECT_NE(copy, record);
  // Changing the record after the copy does not reach the item. Byte 28 is the last of the eight
  // floats.
  guest::WriteF32(record, 9.0f);
  EXPECT_EQ(guest::ReadF32(copy), 0.0f);
  EXPECT_EQ(guest::ReadF32(copy + 28), 1.0f);
  EXPECT_EQ(guest::Read32(kPoolCount), count) << "the copy is not counted";

  // The copy needs 32 bytes and 31 are left. The item then has no record at all, neither the
  // caller's nor the earlier copy.
  guest::Write32(kPoolTop, guest::Read32(kPoolBase) + kPoolBytes - 31);
  CallCdecl(sub_000B3260, {item, record});
  EXPECT_EQ(guest::Read32(item + sprite::kUvRecord), 0u);
}

TEST_F(Sprites, ExplicitItemSettersAndListClearing) {
  const uint32_t item = CallCdecl(sub_000B3010, {6, 0});
  // These setters take the item as their first argument and need no current one, which the plain
  // creation does not set.
  CallCdecl(sub_000B3190, {item, 3, 2, 1});
  CallCdecl(sub_000B31B0, {item, 10, 20});
  CallCdecl(sub_000B31D0, {item, 30, 40});
  EXPECT_THAT(ReadBytes(item + sprite::kPalette, 3), ElementsAre(1, 2, 3));
  EXPECT_THAT(ReadBytes(item + sprite::kX, 4), ElementsAre(10, 0, 20, 0));
  EXPECT_THAT(ReadBytes(item + sprite::kWidth, 4), ElementsAre(30, 0, 40, 0));
  CallCdecl(sub_000B3010, {1, 0});
  // Clearing follows the same rule as creation: 12 means layer 7, which is empty, so layer 6 keeps
  // its item.
  CallCdecl(sub_000B3110, {12});  // layer 7: nothing there
  EXPECT_NE(guest::Read32(kLayerHeads + 4 * 6), 0u);
  CallCdecl(sub_000B3110, {6});
  EXPECT_EQ(guest::Read32(kLayerHeads + 4 * 6), 0u);
  EXPECT_EQ(guest::Read32(kLayerTails + 4 * 6), 0u);
  CallCdecl(sub_000B3130);
  EXPECT_EQ(ReadBytes(kLayerHeads, 64), Bytes(64, 0));
  // A mere nonzero mark; the routine is expected to set the word back to zero.
  guest::Write32(kPassRecord, 5);
  CallCdecl(sub_000B4D00);
  EXPECT_EQ(guest::Read32(kPassRecord), 0u);
}

}  // namespace
}  // namespace overlay_test
