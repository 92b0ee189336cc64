// The main menu's step: cursor moves, pad check, entry bodies, choosing,
// cancelling, leaving for a match and the held-button route.
#include <gmock/gmock.h>

#include "game/match_setup/setup_block.h"
#include "game/sound/requests.h"
#include "tests/game-frontend/screen_fixture.h"

namespace frontend_test {
namespace {

using testing::ElementsAre;
using testing::Pair;
namespace ms = match_setup;

// Drives the menu through its step routine, where a result of 5 means that the menu stays open.
class Menu : public ScreenTest {
 protected:
  // A step runs the body of the entry under the cursor, so the body table must exist. The slot
  // tables are filled here because these tests do not place the drum first.
  void SetUp() override {
    ScreenTest::SetUp();
    WriteEntryBodies();
    CallCdecl(sub_00083540);
  }
  uint32_t Delay() const { return guest::Read32(record_ + screen::kDelay); }
};

TEST_F(Menu, CursorMoves) {
  struct Case {
    const char* name;
    uint32_t pads, word;
    uint8_t bits;
    uint32_t from, press, to;
  };
  // With one pad the cursor passes entries 1 and 5, so up from 2 lands on 0. Locked entries among
  // 7 to 9 are passed as well, so down from 6 lands on 10, or on 8 when bit 1 is set. The masks
  // 0x1 and 0x10000 each move up by themselves.
  const Case cases[] = {
      {"up from 0 wraps without tests", 1, 0, 0, 0, frontend::kPadUp, 10},
      {"down from 10 wraps", 2, 1, 3, 10, 0x2, 0},
      {"one pad: up from 2 passes 1", 1, 1, 3, 2, 0x10000, 0},
      {"one pad: down from 4 passes 5", 1, 1, 3, 4, frontend::kPadDown, 6},
      {"two pads: up from 2", 2, 1, 3, 2, 0x1, 1},
      {"nothing unlocked: down from 6", 2, 0, 0, 6, frontend::kPadDown, 10},
      {"entry 8 unlocked: down from 6", 2, 0, 1, 6, frontend::kPadDown, 8},
      {"up from 10 with 7..9 locked", 2, 0, 0, 10, frontend::kPadUp, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::sound::ClearRequests();
    SetPads(c.pads);
    Unlock(c.word, c.bits);
    SetCursor(c.from);
    // The previous case left a delay of 6 here, which would hold the cursor and fail the next one.
    guest::Write32(record_ + screen::kRepeatDelay, 0);
    Pads(0, c.press);
    EXPECT_EQ(Step(sub_000883B0), 5u);
    EXPECT_EQ(Cursor(), c.to);
    EXPECT_EQ(guest::Read32(record_ + screen::kRepeatDelay), 6u);
    EXPECT_THAT(Sounds(), ElementsAre(Pair(768u, 0)));
  }
}

TEST_F(Menu, TheRepeatDelayHoldsTheCursor) {
  // A nonzero delay loses one per step, and the step that brings it from 2 to 1 still ignores the
  // button.
  guest::Write32(record_ + screen::kRepeatDelay, 2);
  Pads(0, frontend::kPadDown);
  Step(sub_000883B0);
  EXPECT_EQ(Cursor(), 0u);
  EXPECT_EQ(guest::Read32(record_ + screen::kRepeatDelay), 1u);
}

TEST_F(Menu, OnePadMovesTheCursorOffAndDimsTheTwoPlayerEntries) {
  // Odd alpha values are planted because dimming must replace the upper three bytes and leave the
  // low one alone.
  Set(Text(1), field::kColour, 0x123456AB);
  Set(Text(5), field::kColour, 0x00000017);
  SetPads(1);
  // Entry 5 is not open to one pad, so the step itself moves the cursor to 4 and posts the same
  // event as a move by button.
  SetCursor(5);
  Step(sub_000883B0);
  EXPECT_EQ(Cursor(), 4u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 3u));
  EXPECT_EQ(Get(Text(1), field::kColour), 0x404040ABu);
  EXPECT_EQ(Get(Text(5), field::kColour), 0x40404017u);
  SetPads(2);
  Step(sub_000883B0);
  EXPECT_EQ(Get(Text(1), field::kColour), 0xFFFFFFABu);
  EXPECT_EQ(Get(Text(5), field::kColour), 0xFFFFFF17u);
  // The low byte is masked out because the target's alpha belongs to the entry's slot on the drum,
  // not to the dimming.
  EXPECT_EQ(Get(Text(5), field::kTargetColour) & 0xFFFFFF00u, 0xFFFFFF00u);
}

TEST_F(Menu, EntryBodiesWriteTheirModes) {
  // Indexed by entry. No button is pressed below: resting on an entry is enough to have its mode
  // written on that step.
  const uint32_t modes[] = {2, 3, 5, 6, 9, 8, 4, 7, 0, 0, 0};
  for (uint32_t cursor = 0; cursor < 11; ++cursor) {
    SetCursor(cursor);
    // Starting from 99 shows that the zeros of entries 8 to 10 are really written.
    guest::Write32(ms::kMode, 99);
    guest::Write32(ms::kFlags, 99);
    EXPECT_EQ(Step(sub_000883B0), 5u);
    EXPECT_EQ(guest::Read32(ms::kMode), modes[cursor]) << cursor;
    EXPECT_EQ(guest::Read32(ms::kFlags), 0u);
  }
}

TEST_F(Menu, AnEntryNamingNoBodyIsCalledThroughTheDispatcher) {
  constexpr uint32_t kStranger = 0x8C300;
  static int s_calls;
  s_calls = 0;
  RegisterGuest(kStranger, [](X86Context& ctx, uint8_t*) {
    ++s_calls;
    guest::Return(ctx);
  });
  WriteTable(0x888C4 + 4 * 3, {kStranger});
  SetCursor(3);
  // No mode is written by the replacement, so a 99 that survives shows that the usual body of
  // entry 3 did not run.
  guest::Write32(ms::kMode, 99);
  EXPECT_EQ(Step(sub_000883B0), 5u);
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(guest::Read32(ms::kMode), 99u);
}

TEST_F(Menu, AChosenEntryOpensItsScreenAfterFortyFrames) {
  for (const auto& [entry, result, opener] :
       {std::tuple{8u, 2u, "84FD0"}, {9u, 4u, "87D50"}, {10u, 1u, "83F20"}}) {
    SCOPED_TRACE(entry);
    g_calls.clear();
    game::sound::ClearRequests();
    SetCursor(entry);
    // A stopped track and a leftover wait are planted to show that choosing restarts the element:
    // cursor and start go to the chosen track, the wait to 0, and the stop flag is cleared.
    Set(Text(entry), field::kFlags, kText | flag::kTrackStopped);
    Set(Text(entry), field::kWait, 3);
    Pads(frontend::kPadConfirm);
    EXPECT_EQ(Step(sub_000883B0), 5u);
    EXPECT_THAT(Sounds(), ElementsAre(Pair(768u, 6)));
    EXPECT_EQ(Get(Text(entry), field::kTrackCursor), chosen_track_);
    EXPECT_EQ(Get(Text(entry), field::kTrackStart), chosen_track_);
    EXPECT_EQ(Get(Text(entry), field::kWait), 0u);
    EXPECT_EQ(Get(Text(entry), field::kFlags), static_cast<uint32_t>(kText));
    EXPECT_EQ(Delay(), 40u);
    Pads(0);
    // The choice sets the delay to 40. The next 40 steps use it up and still return 5, and the one
    // after them opens the screen.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Step(sub_000883B0), 5u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Step(sub_000883B0), result);
    EXPECT_THAT(g_calls, ElementsAre(std::string(opener) + " eax=" + ToHex(record_) +
                                     " arg=" + ToHex(kArgument)));
    EXPECT_EQ(guest::Read32(record_ + screen::kMenuFlags) & screen::kChosen, 0u);
  }
}

TEST_F(Menu, CancelLeavesTheMenuEvenInTheFrameOfAChoice) {
  SetCursor(10);
  guest::Write32(record_ + screen::kIdleFrames, 5);
  // Both buttons arrive in one step. The chosen flag is set, as checked below, but the cancel
  // decides the result.
  Pads(frontend::kPadConfirm | 0x200);
  EXPECT_EQ(Step(sub_000883B0), 3u);
  EXPECT_EQ(guest::Read32(ms::kMode), 1u);
  EXPECT_EQ(Delay(), 12u);
  EXPECT_EQ(guest::Read32(record_ + screen::kIdleFrames), 0u);
  EXPECT_NE(guest::Read32(record_ + screen::kMenuFlags) & screen::kChosen, 0u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 14u));
}

TEST_F(Menu, ABegunMatchTakesTheGameToMainLoopModeSix) {
  SetCursor(2);
  // A nonzero phase ends the menu without any button, and the entry under the cursor is
  // remembered.
  guest::Write32(ms::kPhase, 1);
  EXPECT_EQ(Step(sub_000883B0), 0u);
  EXPECT_EQ(guest::Read32(frontend::kMainMode), 6u);
  EXPECT_EQ(Delay(), 240u);
  EXPECT_EQ(guest::Read32(frontend::kRememberedEntry), 2u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 6u));
}

TEST_F(Menu, TheHeldButtonRouteStartsModeNineWithItsSubMode) {
  guest::Write16(frontend::kOptionsA, 1);
  // The two upper bits together count before either alone: 0xC000 gives 1, neither the 0 of 0x4000
  // nor the 10 of 0x8000. Adding 0x400 changes that to 4.
  for (const auto& [held, sub_mode] :
       {std::pair{0x4000u, 0u}, {0x8000u, 10u}, {0xC400u, 4u}, {0xC000u, 1u}}) {
    SetCursor(10);
    // 77 is none of the expected values, so even the expected sub mode 0 must have been written.
    guest::Write32(frontend::kSubMode, 77);
    guest::Write32(frontend::kMainMode, 0);
    Pads(frontend::kPadConfirm, 0, held);
    EXPECT_EQ(Step(sub_000883B0), 0u) << std::hex << held;
    EXPECT_EQ(guest::Read32(frontend::kMainMode), 9u);
    EXPECT_EQ(guest::Read32(frontend::kSubMode), sub_mode) << std::hex << held;
    EXPECT_EQ(guest::Read32(frontend::kRememberedEntry), 10u);
    // The route uses up the confirm press, so entry 10 is not chosen as well.
    EXPECT_EQ(guest::Read32(record_ + screen::kMenuFlags) & screen::kChosen, 0u);
  }
  guest::Write16(frontend::kOptionsA, 0);
  Pads(frontend::kPadConfirm, 0, 0x4000);
  EXPECT_EQ(Step(sub_000883B0), 5u) << "without the option the entry is chosen";
  EXPECT_NE(guest::Read32(record_ + screen::kMenuFlags) & screen::kChosen, 0u);
}

}  // namespace
}  // namespace frontend_test
