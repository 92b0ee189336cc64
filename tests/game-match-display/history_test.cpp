// The pad-input and command histories and their strips, with the real button
// mapping over a port configuration written here.
#include <gmock/gmock.h>

#include "game/actors/actor_record.h"
#include "game/pads/pad_words.h"
#include "tests/game-match-display/match_fixture.h"

namespace match_test {
namespace {

using namespace game::actors;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Raw pad bits. The mapped direction codes combine, so right and up together are recorded as 5.
constexpr uint32_t kRight = 0x80008, kUp = 0x10001;  // mapped 1 and 4
constexpr uint32_t kPunch = 0x200, kKick = 0x100;    // mapped 16 and 32
// Marks on the first and last entry of a group recorded in one frame. An entry recorded alone
// carries neither.
constexpr uint32_t kFirst = 0x80000000, kLast = 0x40000000;
constexpr uint32_t kDirectionTable = 0x4916C;
// The strip's k-th case body by its place in the routine.
constexpr uint32_t Body(uint32_t k) {
  // The strip uses the order of these addresses, not their distance, so the spacing of 16 needs
  // only to keep them distinct and inside the routine.
  return 0x49000 + 0x10 * k;
}

int g_foreign_calls = 0;
// Returns 5, which differs from the strip's own 0, so a caller can tell that this body ended the
// call.
extern "C" void ForeignDirectionBody(X86Context& ctx, uint8_t*) {
  ++g_foreign_calls;
  ctx.eax = 5;
  guest::Return(ctx);
}

class Histories : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    record_ = Record();
    // Port 0's configuration: the first two buttons give 16 and 32.
    guest::Write16(0x9C28B4 + 0, 16);
    guest::Write16(0x9C28B4 + 2, 32);
    // The strip's direction table in the code's order: directions 1..8
    // reach the bodies of frames 0..7, 9 and 10 the body that draws none.
    for (uint32_t i = 0; i < 10; ++i) guest::Write32(kDirectionTable + 4 * i, Body(i < 8 ? i : 8));
  }
  // One frame of the pad-input history with port 0's words.
  void PadFrame(uint32_t held, uint32_t pressed = 0) {
    // Emptying the sprite pool first means that Sprites shows what the latest frame drew and
    // nothing older.
    NewFrame();
    guest::Write32(pads::PlayerState(0) + pads::word::kHeld, held);
    guest::Write32(pads::PlayerState(0) + pads::word::kPressed, pressed);
    CallCdecl(sub_00049990, {record_});
  }
  std::vector<uint32_t> Entries(uint32_t count_at, uint32_t entries) const {
    std::vector<uint32_t> out;
    // The stored count decides how many words are read, so anything lying behind the counted
    // entries stays out of the result.
    for (uint32_t i = 0; i < Word(record_ + count_at); ++i)
      out.push_back(Word(record_ + entries + 4 * i));
    return out;
  }
  std::vector<uint32_t> Pads() const { return Entries(kPadCount, kPadEntries); }
  std::vector<uint32_t> Commands() const { return Entries(kCommandCount, kCommandEntries); }
  // Writes all three words of A on each call, so no flag or attack is left over from the frame
  // before. The top bit of the move flags marks a new action.
  void CommandFrame(bool new_action, uint32_t control = 0, uint32_t attack = 0) {
    NewFrame();
    SetWord(a_ + kActorMoveFlags, new_action ? 0x80000000 : 0);
    SetWord(a_ + kActorControlFlags, control);
    SetWord(a_ + kActorAttack, attack);
    CallCdecl(sub_00049BC0, {record_});
  }

  uint32_t record_ = 0;
};

TEST_F(Histories, DirectionAndButtonInOneFrameFormAGroup) {
  PadFrame(kRight | kPunch, kPunch);
  EXPECT_THAT(Pads(), ElementsAre(1 | kFirst, 16 | kLast));
  // Only the kick is newly pressed, yet the held punch is recorded again: a press records the
  // direction and the buttons held with it. The group is 5, 16, 32, with the marks on its two
  // ends.
  PadFrame(kRight | kUp | kPunch | kKick, kKick);
  EXPECT_THAT(Pads(), ElementsAre(1 | kFirst, 16 | kLast, 5 | kFirst, 16, 32 | kLast));
  // The remembered set is the plain combination without the group marks, here 5 + 16 + 32 = 53.
  EXPECT_EQ(Word(record_ + kPadLastSet), 5u | 16 | 32);
}

TEST_F(Histories, AHeldDirectionIsRecordedOnceANewOneWithoutAPress) {
  for (int i = 0; i < 5; ++i) PadFrame(kRight);
  EXPECT_THAT(Pads(), ElementsAre(1u));
  PadFrame(kUp);
  EXPECT_THAT(Pads(), ElementsAre(1u, 4u));
  // The quiet count measures frames without a button press. The new direction in the sixth frame
  // is recorded but does not reset it.
  EXPECT_EQ(Word(record_ + kPadQuiet), 6u);
}

TEST_F(Histories, SixtyQuietFramesThenAPressStartAfresh) {
  // 59 quiet frames still let the next press append, while 60 make it clear the list first.
  for (uint32_t quiet : {59u, 60u}) {
    SetWord(record_ + kPadCount, 0);
    PadFrame(kPunch, kPunch);
    for (uint32_t i = 0; i < quiet; ++i) PadFrame(0);
    PadFrame(kKick, kKick);
    if (quiet == 59) {
      EXPECT_THAT(Pads(), ElementsAre(16u, 32u));
    } else {
      EXPECT_THAT(Pads(), ElementsAre(32u));
    }
  }
  for (int i = 0; i < 70; ++i) PadFrame(0);
  // The count stops at 61, one past the limit, however long the pad stays quiet.
  EXPECT_EQ(Word(record_ + kPadQuiet), 61u);
}

TEST_F(Histories, TheTwentySixthEntryDropsTheOldest) {
  // Alternating buttons make the dropped entry visible: 26 presses begin with 16, and the 25 that
  // remain begin with 32.
  for (uint32_t i = 0; i < 26; ++i) PadFrame(i % 2 ? kKick : kPunch, i % 2 ? kKick : kPunch);
  std::vector<uint32_t> expected;
  for (uint32_t i = 1; i < 26; ++i) expected.push_back(i % 2 ? 32 : 16);
  EXPECT_THAT(Pads(), ElementsAreArray(expected));
}

TEST_F(Histories, APadStripIsATableOfSprites) {
  PadFrame(kRight | kPunch, kPunch);
  PadFrame(kUp | kRight);  // direction 5
  // These words lie behind the three counted entries. The icon expected at x 92 for this one shows
  // that the strip does not stop at the stored count.
  SetWord(record_ + kPadEntries + 12, 0x800);
  SetWord(record_ + kPadEntries + 16, 9);  // no frame in the table: no icon
  SetWord(record_ + kPadEntries + 20, 0x4000);
  NewFrame();
  CallCdecl(sub_00048F30, {record_ + kHistoryPort});
  // Icons start at x 20 and advance by 24. The small marks share the place of their entry: the
  // first mark sits at its corner, and the last mark is moved by 8 both ways, from 44, 360 to 52,
  // 368.
  EXPECT_THAT(Sprites(4), ElementsAre(Sprite{0, 0, 0, 0, 0, 360, 640, 24, 0x00280F80},
                                      Sprite{104, 0, 0, 0, 20, 360, 24, 24, 0xFFFFFFFF},
                                      Sprite{104, 3, 0, 0, 20, 360, 16, 16, 0xFFFF00FF},
                                      Sprite{104, 1, 3, 3, 44, 360, 24, 24, 0xFFFFFFFF},
                                      Sprite{104, 3, 1, 0, 52, 368, 16, 16, 0xFFFF00FF},
                                      Sprite{104, 0, 4, 0, 68, 360, 24, 24, 0xFFFFFFFF},
                                      Sprite{104, 1, 1, 0, 92, 360, 24, 24, 0xFFFFFFFF}));
}

TEST_F(Histories, TheDirectionTableIsReadAsTheStripsCaseTable) {
  // Ranked by place, whatever order the table lists them in: here
  // direction 1 reaches the fourth body (frame 3) and direction 4 the first.
  guest::Write32(kDirectionTable + 0, Body(3));
  guest::Write32(kDirectionTable + 12, Body(0));
  SetWord(record_ + kPadEntries, 1);
  SetWord(record_ + kPadEntries + 4, 4);
  SetWord(record_ + kPadCount, 2);
  NewFrame();
  EXPECT_EQ(CallCdecl(sub_00048F30, {record_ + kHistoryPort}), 0u);
  EXPECT_THAT(Sprites(4), ElementsAre(Sprite{0, 0, 0, 0, 0, 360, 640, 24, 0x00280F80},
                                      Sprite{104, 0, 3, 0, 20, 360, 24, 24, 0xFFFFFFFF},
                                      Sprite{104, 0, 0, 0, 44, 360, 24, 24, 0xFFFFFFFF}));
  // An entry outside the routine runs that code in place of the rest.
  RegisterGuest(0x123450, ForeignDirectionBody);
  // Direction 4 is the second entry, so the background and the first icon are already drawn when
  // the foreign code takes over.
  guest::Write32(kDirectionTable + 12, 0x123450);
  g_foreign_calls = 0;
  NewFrame();
  // The 5 is the foreign body's result, passed on because the rest of the strip does not run.
  EXPECT_EQ(CallCdecl(sub_00048F30, {record_ + kHistoryPort}), 5u);
  EXPECT_EQ(g_foreign_calls, 1);
  EXPECT_EQ(Sprites(4).size(), 2u) << "the background and the first icon only";
}

TEST_F(Histories, CommandsAppendAttackCodesOnNewActions) {
  // Attack bit 0x100 gives code 1 and the top bit adds 8, so the entry is 9. The top bit alone
  // gives no entry, as the next frame shows.
  CommandFrame(true, 0x800, 0x100 | 0x80000000);  // code 1 + marker
  CommandFrame(true, 0x800, 0x80000000);          // marker only: nothing
  EXPECT_THAT(Commands(), ElementsAre(9u));
  EXPECT_EQ(Word(record_ + kCommandQuiet), 0u);
  CommandFrame(true, 0, 0x40);  // not a command
  CommandFrame(false);
  // Bits 0x80 and 0x40 give 2 and 4, so one entry holds 6. The frames between added nothing: one
  // lacked control flag 0x800, the other had no new action.
  CommandFrame(true, 0x800, 0x80 | 0x40);
  EXPECT_THAT(Commands(), ElementsAre(9u, 6u));
  // An entry draws one icon for each code bit, at a height fixed by the bit: 1 at y 320, 2 at 328
  // and 4 at 336. Entry 6 therefore has two icons in the column at x 44, and the marker of entry 9
  // is the grey block behind its column.
  EXPECT_THAT(Sprites(4), ElementsAre(Sprite{0, 0, 0, 0, 0, 320, 640, 40, 0x000A1480},
                                      Sprite{0, 0, 0, 0, 20, 320, 24, 40, 0xA0A0A080},
                                      Sprite{103, 0, 17, 2, 20, 320, 24, 24, 0xFFFFFFFF},
                                      Sprite{103, 0, 22, 1, 44, 328, 24, 24, 0xFFFFFFFF},
                                      Sprite{103, 0, 21, 3, 44, 336, 24, 24, 0xFFFFFFFF}));
  // After 60 frames without a command the next one clears the list, so neither 9 nor 6 remains.
  for (int i = 0; i < 60; ++i) CommandFrame(false);
  CommandFrame(true, 0x800, 0x100);
  EXPECT_THAT(Commands(), ElementsAre(1u));
}

TEST_F(Histories, TheCommandsOfPortOneAreItsCombatants) {
  // The history port selects the combatant whose words are read. A's words stay zero, so reading
  // the wrong one would record nothing.
  SetWord(record_ + kHistoryPort, 1);
  SetWord(b_ + kActorMoveFlags, 0x80000000);
  SetWord(b_ + kActorControlFlags, 0x800);
  SetWord(b_ + kActorAttack, 0x40);
  CallCdecl(sub_00049BC0, {record_});
  EXPECT_THAT(Commands(), ElementsAre(4u));
}

TEST_F(Histories, ANullRecordDoesNothing) {
  // On a null record even the strip's background is left out, and each routine returns 0.
  for (X86Function f : {sub_00049990, sub_00048F30, sub_00049BC0}) {
    EXPECT_EQ(CallCdecl(f, {0}), 0u);
    EXPECT_TRUE(Sprites(4).empty());
  }
}

}  // namespace
}  // namespace match_test
