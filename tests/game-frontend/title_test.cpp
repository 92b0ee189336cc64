// The title: start, intro, start wait, legends and the small commands.
#include <gmock/gmock.h>

#include "game/match_setup/setup_block.h"
#include "game/movies/movies.h"
#include "tests/game-frontend/screen_fixture.h"

namespace frontend_test {
namespace {

using testing::ElementsAre;
using testing::Pair;
namespace ms = match_setup;

class Title : public ScreenTest {};

TEST_F(Title, StartingResetsTheRecordAndBeginsTheIntro) {
  // The fields start at 77 so that the zeros expected below can only come from the reset itself.
  for (uint32_t f : {screen::kMenuFlags, screen::kRepeatDelay, screen::kIdleFrames,
                     screen::kOptionPage, screen::kOptionInputDelay})
    guest::Write32(record_ + f, 77);
  // A remembered entry of 6 becomes the cursor, while 0xFFFFFFFF stands for none and gives cursor
  // 0. Each pass starts the title once, which is why two screen events are expected at the end.
  for (const auto& [remembered, cursor] : {std::pair{6u, 6u}, {0xFFFFFFFFu, 0u}}) {
    guest::Write32(frontend::kRememberedEntry, remembered);
    EXPECT_EQ(Step(sub_00085590), 0u);
    EXPECT_EQ(Cursor(), cursor);
  }
  EXPECT_EQ(guest::Read32(ms::kFlags), 1u);
  EXPECT_EQ(guest::Read32(ms::kMode), 1u);
  EXPECT_EQ(guest::Read32(ms::kFollowUp), 2u);
  for (uint32_t f : {screen::kMenuFlags, screen::kRepeatDelay, screen::kIdleFrames,
                     screen::kOptionPage, screen::kOptionInputDelay})
    EXPECT_EQ(guest::Read32(record_ + f), 0u) << f;
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 120u);
  EXPECT_THAT(Events(),
              ElementsAre(Pair(frontend::kScreenEvent, 0u), Pair(frontend::kScreenEvent, 0u)));
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(Title, AfterASkippedSequenceTheDrumIsPlacedAtOnceWithTheTitleMusic) {
  guest::Write8(frontend::kLoaderFlags, frontend::kSkippedIntro);
  // The cursor is set to 3 to show that starting replaces it: the drum is placed around the
  // remembered entry instead.
  SetCursor(3);
  Step(sub_00085590);
  EXPECT_THAT(Sounds(), ElementsAre(Pair(515u, 10), Pair(512u, 10)));
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 0u);
  EXPECT_THAT(Events(), ElementsAre(Pair(frontend::kScreenEvent, 15u)));
  // Positions are 16.16 fixed point, so the middle entry lies at 330 whole units with no fraction.
  EXPECT_EQ(Get(Text(0), field::kY), 330u << 16) << "remembered entry 0 in the middle";
}

TEST_F(Title, AStartPressEndsTheIntroOnlyAfterItsFirstSixFrames) {
  Step(sub_00085590);
  // Starting sets the delay to 120 and each step takes one off, so five steps leave 115.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(sub_00085660), 1u);
  Pads(frontend::kPadStart);
  // The press at 115 only counts the delay down to 114. The pad words are not cleared by Step, so
  // the same press is still there on the next call, which accepts it and sets the delay to 0.
  EXPECT_EQ(Step(sub_00085660), 1u) << "at 115 the press is ignored";
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 114u);
  EXPECT_EQ(Step(sub_00085660), 0u);
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 0u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 1u));
  Pads(0);
  // Once the delay has run out the command keeps returning 0, even without a press.
  EXPECT_EQ(Step(sub_00085660), 0u);
}

TEST_F(Title, FinishingTheIntroShowsPanelsAndTitlesAtOnce) {
  const uint32_t panel = Element(screen::kPanels), titled = Element(screen::kTitleA);
  const uint32_t stopped = Element(screen::kTitleStop), last = Element(screen::kTitleD);
  const uint32_t waiting_panel = Element(screen::kPanels + 4);
  // Every element starts with the same pending channels, wait and a colour whose low byte is 0, so
  // each difference below comes from how finishing treats that element.
  for (uint32_t t : {panel, titled, stopped, last, waiting_panel}) {
    Set(t, field::kChannels, 0x16);
    Set(t, field::kWait, 9);
    Set(t, field::kColour, 0x12345600);
  }
  // A non-zero value here makes finishing pass over the panel, so its wait of 9 must survive.
  guest::WriteF32(waiting_panel + field::kRect3, 1.0f);
  for (X86Function finish : {sub_00083380}) {
    EXPECT_EQ(Step(finish), 0u);
    EXPECT_EQ(Get(panel, field::kColour), 0x123456FFu);
    // 0x16 becomes 0x12: only the colour channel 0x4 is dropped, since the colour has been
    // completed, and the other pending channels go on.
    EXPECT_EQ(Get(panel, field::kChannels), 0x12u);
    EXPECT_EQ(Get(panel, field::kWait), 0u);
    EXPECT_EQ(Get(waiting_panel, field::kWait), 9u) << "its rectangle value is set";
    // A title also loses the scale channel 0x10, leaving 0x2, because its scale is set straight to
    // 3.0 and a running channel would change it again.
    EXPECT_EQ(Get(titled, field::kChannels), 0x2u);
    EXPECT_EQ(guest::ReadF32(titled + field::kScale), 3.0f);
    // Only this title element has its track stopped; the last one is made visible but its track
    // may continue.
    EXPECT_NE(Get(stopped, field::kFlags) & flag::kTrackStopped, 0u);
    EXPECT_EQ(Get(last, field::kFlags) & flag::kTrackStopped, 0u);
    EXPECT_EQ(Get(last, field::kWait), 0u);
    EXPECT_EQ(Get(last, field::kColour), 0x123456FFu);
  }
}

TEST_F(Title, TheStartWaitGivesUpOnItsThreeHundredAndFirstIdleFrame) {
  SetCursor(7);
  // Two calls use up the delay and do not count as idle. The next 300 return 1, and the one after
  // them gives up with 0xFFFFFFFF, so it takes 303 calls in all.
  guest::Write32(record_ + screen::kDelay, 2);
  EXPECT_EQ(Step(sub_000856A0), 1u);
  EXPECT_EQ(Step(sub_000856A0), 1u);
  EXPECT_EQ(guest::Read32(record_ + screen::kIdleFrames), 0u) << "not counted during the delay";
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Step(sub_000856A0), 1u) << i;
  EXPECT_EQ(Step(sub_000856A0), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(frontend::kMainMode), 4u);
  // The cursor is saved on the way out, so the next start can restore entry 7.
  EXPECT_EQ(guest::Read32(frontend::kRememberedEntry), 7u);
  EXPECT_EQ(guest::Read32(ms::kMode), 1u);
  EXPECT_EQ(guest::Read32(ms::kFlags), 1u);
}

TEST_F(Title, AStartPressRunsTheSaveFlowAndThenShowsTheDrum) {
  Pads(frontend::kPadStart);
  EXPECT_EQ(Step(sub_000856A0), 0u);
  // Two sounds precede the flow and two follow it: 771 and 768 are posted before it is entered,
  // 515 and 512 once it has returned.
  EXPECT_THAT(g_calls, ElementsAre("save flow 1 after 2"));
  EXPECT_THAT(Sounds(), ElementsAre(Pair(771u, -1), Pair(768u, 6), Pair(515u, 10), Pair(512u, 10)));
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 12u);
  EXPECT_THAT(Events(), ElementsAre(Pair(frontend::kScreenEvent, 2u)));
}

TEST_F(Title, LegendsAreDrawnWhereThePageWantsThemAndNotOverAMovie) {
  namespace sprite = game::overlay::sprite;
  struct Case {
    uint32_t cursor, page;
    int16_t x1, x2, y;
  };
  // Only cursor 10 together with page 4 moves the legends. The other two cases change one of the
  // values each and get the default place back.
  for (const Case& c :
       {Case{10, 4, 282, 411, 46}, Case{10, 3, 128, 360, 416}, Case{9, 4, 128, 360, 416}}) {
    // The layer heads are emptied for each case, so the list on layer 5 holds just the sprites of
    // this call.
    guest::Fill(game::overlay::kLayerHeads, 0, 64);
    SetCursor(c.cursor);
    guest::Write32(record_ + screen::kOptionPage, c.page);
    EXPECT_EQ(CallCdecl(sub_000832C0, {record_}), 0u);
    const uint32_t first = guest::Read32(game::overlay::kLayerHeads + 4 * 5);
    ASSERT_NE(first, 0u);
    // The first word of a sprite links to the next one on the same layer, so the second legend is
    // reached through the first.
    const uint32_t second = guest::Read32(first);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(guest::Read16(first + sprite::kTextureId), 105);
    EXPECT_EQ(guest::Read8(first + sprite::kPage), 11);
    EXPECT_EQ(guest::Read8(second + sprite::kPage), 12);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(first + sprite::kX)), c.x1);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(second + sprite::kX)), c.x2);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(second + sprite::kY)), c.y);
    EXPECT_EQ(guest::Read16(first + sprite::kWidth), 128);
    EXPECT_EQ(guest::Read16(second + sprite::kWidth), 152);
    EXPECT_EQ(guest::Read16(second + sprite::kHeight), 16);
  }
  guest::Fill(game::overlay::kLayerHeads, 0, 64);
  // A non-empty player name is what marks a movie as present; the list on layer 5 must then stay
  // empty.
  guest::Write8(game::movies::kPlayer + game::movies::player::kName, 'm');
  CallCdecl(sub_000832C0, {record_});
  EXPECT_EQ(guest::Read32(game::overlay::kLayerHeads + 4 * 5), 0u);
}

TEST_F(Title, TheSmallCommands) {
  EXPECT_EQ(CallCdecl(sub_00083370), 0u);
  EXPECT_EQ(guest::Read32(frontend::kLeaveWord), 0xFFFFFFFFu);

  EXPECT_EQ(CallCdecl(sub_000846E0), 0u);
  EXPECT_EQ(guest::Read32(frontend::kUiPage), 1u);

  // With g_program_task at 0 the command still asks for the program, but returns 0 and must not
  // write to a register bank.
  EXPECT_EQ(CallCdecl(sub_000846A0, {0x77}), 0u) << "no program";
  EXPECT_EQ(guest::Read32(frontend::kUiPage), 0u);

  const uint32_t banks = Take(4 * 96);
  g_program_task = Take(44);
  // The word at +24 of the task leads to its register banks. The argument is then expected at 104,
  // which is 96 + 8, or word 2 of the second 96-byte block.
  guest::Write32(g_program_task + 24, banks);
  EXPECT_EQ(CallCdecl(sub_000846A0, {0x77}), g_program_task);
  EXPECT_EQ(guest::Read32(banks + 104), 0x77u) << "register r2 of the first thread";
  // The log covers all the calls above: the page opener once, then the same pair for each of the
  // two program starts, whether or not a task came back.
  EXPECT_THAT(g_calls, ElementsAre("7E020 eax=2", "7DCA0 eax=2", "program 147978 5 0",
                                   "7DCA0 eax=2", "program 147978 5 0"));
}

TEST_F(Title, AShapeGivesTheBuilderItsNineArguments) {
  const uint32_t task = Make(kShape, {0x1234});
  Point(task, Track({1, 100}));
  Set(task, field::kColour, 0xAABBCCDD);
  Set(task, field::kShapeArg1, 5);
  Set(task, field::kShapeArg2, 6);
  Set(task, field::kRect3, 0x3F800000);
  // Only the low 16 bits of the display flags reach the builder, so 0x12345678 is expected as
  // 5678.
  Set(task, field::kDisplayFlags, 0x12345678);
  guest::WriteF32(task + field::kSpin, 1.0f);
  guest::WriteF32(task + field::kSpin2, 1.0f);
  // Two ticks give one builder call, as the first only brings the new task to its running state.
  Tick(task);
  Tick(task);
  char line[160];
  // Shape data, spin and coordinates are passed as addresses inside the task, the other six
  // arguments as values.
  std::snprintf(line, sizeof line, "shape 1234 %X %X AABBCCDD 5 6 3F800000 %X 5678",
                task + field::kShapeData, task + field::kSpin, task + field::kCoords);
  EXPECT_THAT(g_calls, ElementsAre(line));
}

}  // namespace
}  // namespace frontend_test
