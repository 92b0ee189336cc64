// The sound test screen: set-up from the options, items, bank loads and
// their release, the lines, and the leaving steps.
#include "runtime/cpu/guest_call.h"
#include "tests/game-test-screens/screens_fixture.h"

namespace {

using namespace game::test_screens;
using namespace game::test_screens::sound;
using namespace screens_test;

constexpr uint32_t kItemBodies[] = {0xC2F09, 0xC2F38, 0xC2F67, 0xC2F96, 0xC3008, 0xC304C, 0xC3066,
                                    0xC334C, 0xC33C8, 0xC3466, 0xC34A4, 0xC34E2, 0xC3520, 0xC399E};
constexpr uint32_t kBankBodies[] = {
    0xC30B6, 0xC30C1, 0xC30F0, 0xC3102, 0xC3116, 0xC312A, 0xC313E, 0xC3152, 0xC3169, 0xC3180,
    0xC3197, 0xC31AE, 0xC31C5, 0xC31DC, 0xC31F3, 0xC320A, 0xC3221, 0xC3238, 0xC324F, 0xC3266,
    0xC327D, 0xC3294, 0xC32AB, 0xC32C2, 0xC32D9, 0xC32F0, 0xC3307, 0xC331E, 0xC3335};
// The positions matter to the byte table in SetUp: index 14 is the body that draws nothing and
// answers 0, the same address that ends kItemBodies, and index 15 answers 1.
constexpr uint32_t kLineBodies[] = {0xC357F, 0xC359A, 0xC35B5, 0xC35D0, 0xC35EB, 0xC3606,
                                    0xC363E, 0xC3650, 0xC3891, 0xC38B2, 0xC38D3, 0xC3952,
                                    0xC396D, 0xC3988, 0xC399E, 0xC39A3};

class SoundTestScreen : public ScreensTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it maps the image and zeroes the record. The tables and
    // option words below must then be in place before Screen() runs the set-up pass, which copies
    // the options.
    ScreensTest::SetUp();
    // The tables lie end to end: 14 entries of 4 bytes from 0xC39AC stop at 0xC39E4, where the
    // bank table begins, and its 31 entries stop at 0xC3A60. One entry too many would overwrite
    // the start of the next table.
    for (uint32_t i = 0; i < 14; ++i) guest::Write32(0xC39AC + 4 * i, kItemBodies[i]);
    // Selector s picks bank body s (the last body for 29 and 30).
    for (uint32_t s = 0; s <= 30; ++s)
      guest::Write32(0xC39E4 + 4 * s, kBankBodies[std::min(s, 28u)]);
    // Line codes 257.. pick the line bodies in order; the rest draw nothing.
    for (uint32_t i = 0; i < 16; ++i) guest::Write32(0xC3A60 + 4 * i, kLineBodies[i]);
    for (uint32_t code = 257; code <= 511; ++code) {
      // The byte for code 257 is at 0xC3AA0, right behind the 16 line entries. Code 258 stores 1
      // and so picks 0xC359A; code 400 stores 14.
      guest::Write8(0xC399F + code, static_cast<uint8_t>(code - 257 < 16 ? code - 257 : 14));
    }
    // Bank names in code order; selector 30 shares the last.
    for (uint32_t s = 0; s <= 30; ++s)
      guest::Write32(0xC3BA0 + 4 * s, 0xC3660 + 8 * std::min(s, 29u));
    for (uint32_t m = 0; m < 5; ++m) guest::Write32(0xC3C1C + 4 * m, 0xC38E0 + 8 * m);
    guest::Write16(kOptionWord, 7);
    guest::Write16(kStreamOptionWord, 80);
    guest::Write16(kEffectsOptionWord, 90);
    guest::Write32(kMirroredWord, 150);
    guest::Write32(kPadHeld, 0);  // the pad words, as a test may leave them
    guest::Write32(kPadPressed, 0);
    Screen();  // the set-up
  }

  void Screen() { CallCdecl(sub_000C3C30, {record(), 0}); }
  uint32_t Item(int32_t code) {
    return CallCdecl(sub_000C2EE0, {record(), static_cast<uint32_t>(code)});
  }
  int16_t Field(uint32_t offset) { return static_cast<int16_t>(guest::Read16(record() + offset)); }
  void SetField(uint32_t offset, int16_t v) {
    guest::Write16(record() + offset, static_cast<uint16_t>(v));
  }
};

TEST_F(SoundTestScreen, SetUpCopiesTheOptions) {
  EXPECT_EQ(guest::Read32(record() + kState), static_cast<uint32_t>(kRunning));
  EXPECT_EQ(Field(kOption), 7);
  EXPECT_EQ(Field(kStreamPercent), 80);
  EXPECT_EQ(Field(kEffectsPercent), 90);
  EXPECT_EQ(Field(kMirrored), 150);
  // The 64s are the screen's own starting values; none of the option words written in SetUp holds
  // that number.
  EXPECT_EQ(Field(kEnvironmentA), 64);
  EXPECT_EQ(Field(kPresetFourth), 64);
  EXPECT_EQ(guest::Read32(record() + 8), 0xC2EE0u);  // the menu's procedure
  EXPECT_EQ(CallsOf(0xC20B0).size(), 1u);            // the music stopped
}

TEST_F(SoundTestScreen, LeavingAfterThreeBankLoadsReleasesThreeAndWritesTheOptionsBack) {
  guest::Write32(kPadPressed, kConfirmButtons);
  W().step = 1;
  // The selector starts at 0 and moves by one each time, and the pressed confirm button loads the
  // bank it lands on. The second and third loads release the bank before them, so only one counts
  // as loaded at the end.
  for (int i = 0; i < 3; ++i) Item(7);  // selectors 1, 2, 3
  EXPECT_EQ(CallsOf(0xC1F50),
            (std::vector<std::vector<uint32_t>>{{0, 1, 0}, {0, 5, 0}, {1, 4, 0}}));
  EXPECT_EQ(CallsOf(0x77A50)[2], (std::vector<uint32_t>{0x147834, 0}));
  EXPECT_EQ(CallsOf(0x77DE0).size(), 3u);
  EXPECT_EQ(Field(kBanksLoaded), 1);
  EXPECT_EQ(Field(kBankKind), 2);

  guest::Write32(kPadPressed, 0);
  W().step = -30;
  // 80 - 30 = 50 here and 90 + 5 = 95 below. Each item passes its new percentage on at once, and
  // the same two numbers are what leaving writes back.
  Item(1);
  W().step = 5;
  Item(2);
  EXPECT_EQ(CallsOf(0xC1A30), (std::vector<std::vector<uint32_t>>{{50}}));
  EXPECT_EQ(CallsOf(0xC1AB0), (std::vector<std::vector<uint32_t>>{{95}}));

  guest::Write32(kPadPressed, kBackButton);
  // Leaving takes two passes: this one sees the button, posts a code and changes the state; the
  // next releases the bank, writes the options back and sets the leave word.
  Screen();
  EXPECT_EQ(guest::Read32(record() + kState), static_cast<uint32_t>(kLeaving));
  EXPECT_EQ(CallsOf(0xC2CF0).back(), (std::vector<uint32_t>{0x300, 6, 0x7F00, 0}));
  Screen();
  EXPECT_EQ(CallsOf(0xC1FC0).size(), 3u);  // one before each later load, one on leaving
  EXPECT_EQ(CallsOf(0xC1880).size(), 1u);
  EXPECT_EQ(guest::Read16(kOptionWord), 7);
  EXPECT_EQ(guest::Read16(kStreamOptionWord), 50);
  EXPECT_EQ(guest::Read16(kEffectsOptionWord), 95);
  EXPECT_EQ(guest::Read32(kLeaveWord), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(record() + kState)), kDone);
  Screen();  // done: nothing more
  EXPECT_EQ(CallsOf(0xC1880).size(), 1u);
}

TEST_F(SoundTestScreen, BankSelectorZeroReleasesTheScreensBanksAndLoadsNone) {
  guest::Write32(kPadPressed, kConfirmButtons);
  W().step = 4;
  // Selector 4 loads with nothing to release, 8 releases and loads, and 8 - 30 is held at 0, which
  // only releases: two loads and two releases.
  Item(7);
  Item(7);
  W().step = -30;
  Item(7);
  EXPECT_EQ(CallsOf(0xC1F50).size(), 2u);
  EXPECT_EQ(CallsOf(0xC1FC0).size(), 2u);
  EXPECT_EQ(Field(kBanksLoaded), 0);
  EXPECT_EQ(Field(kBankKind), 0);
}

TEST_F(SoundTestScreen, EntryItemsPostTheBankKindAndEntryAsOneCode) {
  SetField(kBankKind, 2);
  SetField(kEntry, 5);
  guest::Write32(kPadHeld, kConfirmButtons);
  Item(8);
  // The code 0x205 has the kind 2 in its high byte and the entry 5 in its low byte: 2 * 256 + 5 =
  // 517.
  EXPECT_EQ(CallsOf(0xC2CF0), (std::vector<std::vector<uint32_t>>{{0x308, 0x205, 0x7F00, 0}}));
  guest::Write32(kPadHeld, 0);
  guest::Write32(kPadPressed, kCancelButtons);
  Item(9);
  EXPECT_EQ(CallsOf(0xC2CF0).back(), (std::vector<uint32_t>{0x303, 0xFFFFFFFF, 0x7F00, 0}));
}

TEST_F(SoundTestScreen, PresetsAndTheMirroredValueFollowTheirItems) {
  W().step = 2;
  Item(10);
  EXPECT_EQ(CallsOf(0xC1890), (std::vector<std::vector<uint32_t>>{{2, 64, 64, 64}}));
  W().step = 100;
  // 150 + 100 is held at 200, the maximum the screen hands the stepper.
  Item(13);
  EXPECT_EQ(guest::Read32(kMirroredWord), 200u);
  EXPECT_EQ(CallsOf(0x7A610).back()[1], 0u);
  EXPECT_EQ(CallsOf(0x7A610).back()[2], 200u);
  W().step = 0;  // unchanged: no call
  Item(11);
  EXPECT_EQ(CallsOf(0xC1890).size(), 1u);
}

TEST_F(SoundTestScreen, Lines) {
  SetField(kMusicState, 1);
  SetField(kBankSelector, 3);
  SetField(kEnvironment, 4);
  struct Case {
    int32_t code;
    uint32_t result;
    std::vector<std::vector<uint32_t>> prints;
  };
  // An item's line has the code 257 plus the item's number, so 264 is the bank item's; with
  // selector 3 its name lies 3 * 12 = 36 bytes below 0x14A0B8. An answer of 1 goes with codes that
  // have no line or item.
  const Case cases[] = {
      {256, 0, {{0x14A150}}},
      {258, 0, {{0x14A130, 80}}},
      {262, 0, {{0x14A0EC}}},
      {264, 0, {{0x14A0C4}, {0x14A0B8 - 3 * 12}}},
      {267, 0, {{0x149F18}, {0x149EF8}}},
      {272, 1, {}},
      {400, 0, {}},
      {0, 1, {}},
      {15, 1, {}},
      {600, 1, {}},
  };
  for (const Case& c : cases) {
    W().calls.clear();
    EXPECT_EQ(Item(c.code), c.result) << c.code;
    std::vector<std::vector<uint32_t>> prints;
    for (auto args : CallsOf(0x75ED0)) {
      // Four stack words are logged for each print, however many it was given, so prints are cut
      // to the expected length. Where none is expected the entry is emptied but kept, and still
      // fails the comparison.
      args.resize(c.prints.empty() ? 0 : args.size());
      prints.push_back(args);
    }
    for (size_t i = 0; i < prints.size() && i < c.prints.size(); ++i)
      prints[i].resize(c.prints[i].size());
    EXPECT_EQ(prints, c.prints) << c.code;
  }
}

}  // namespace
