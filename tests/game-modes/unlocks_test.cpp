// The unlock grants and the announcement screen, over recording fakes of the
// display record, the sound requests, the frame and the display-list
// writers, with the screen's tables in a test image.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/modes/modes.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/guest_test.h"

using modes_test::g_trace;
using modes_test::Matching;
using namespace game::modes;

namespace {

std::deque<uint32_t> g_pressed;  // the pressed word of each frame's pad update; then 0x110
std::deque<uint32_t> g_display;  // the display record's answers; then 1

}  // namespace

// Stands in for the pad update of a frame. It writes the pressed word afresh on every call, so a
// button lasts one frame, and the default of 0x110 confirms a message at once and keeps tests
// without a script short.
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  uint32_t pressed = 0x110;
  if (!g_pressed.empty()) {
    pressed = g_pressed.front();
    g_pressed.pop_front();
  }
  guest::Write32(kPressedButtons, pressed);
  g_trace.push_back("pads");
  guest::Return(ctx);
}

// Answers whether the display is done with a fade. The default of 1 lets a fade end in the frame
// that starts it; a 0 holds the screen in its fade-out for another frame. Calls are not traced.
extern "C" void sub_000C0700(X86Context& ctx, uint8_t*) {
  ctx.eax = 1;
  if (!g_display.empty()) {
    ctx.eax = g_display.front();
    g_display.pop_front();
  }
  guest::Return(ctx);
}

// The answers 0x4400 and 0x7000 come back as arguments in "close file 4400" and "texture 7000 69",
// which ties those calls to the open and the load before them.
RECORDING_FAKE(00078350, "load option", 1, 0)
RECORDING_FAKE(00077BF0, "open file", 2, 0x4400)
RECORDING_FAKE(000759B0, "load", 2, 0x7000)
RECORDING_FAKE(000B2EA0, "texture", 2, 0)
RECORDING_FAKE(00077DE0, "close file", 1, 0)
RECORDING_FAKE(000795B0, "pause check", 0, 0)
RECORDING_FAKE(0007BE50, "message 0", 0, 0)
RECORDING_FAKE(00079220, "whole frame", 0, 0)
RECORDING_FAKE(000C2CF0, "sound", 4, 1)
RECORDING_FAKE(000C05F0, "fade", 4, 0)
RECORDING_FAKE(000C0530, "fade mode", 2, 0)
RECORDING_FAKE(000C0570, "fade colour", 1, 0)
RECORDING_FAKE(000B3DE0, "op135", 1, 0)
RECORDING_FAKE(000B4230, "op145", 1, 0)
RECORDING_FAKE(000B3CA0, "size", 2, 0)
RECORDING_FAKE(000B3FA0, "at", 2, 0)
RECORDING_FAKE(000B3AB0, "text", 1, 0)
RECORDING_FAKE(000B41D0, "op144", 1, 0)
RECORDING_FAKE(000B3330, "sprite", 2, 0x8000)
RECORDING_FAKE(000B3360, "sprite rgb", 3, 0)
RECORDING_FAKE(000B3400, "sprite at", 2, 0)
RECORDING_FAKE(000B3460, "sprite colour", 1, 0)
RECORDING_FAKE(000B3440, "sprite size", 2, 0)
RECORDING_FAKE(000B3590, "sprite end", 0, 0)

namespace {

// The tables lie one behind the other: sixteen further cases to 0x7D140, nine body addresses to
// 0x7D164, then 242 state bytes, and the two message tables from 0x7D258 on.
constexpr uint32_t kFurtherTable = 0x7D100, kKindMessages = 0x7D258, kFurtherMessages = 0x7D26C;
// Ordered by body number, which is what the state bytes hold. Bodies 2 and 4 have an address here
// although no state byte names them.
constexpr uint32_t kBodies[] = {0x7CD58, 0x7CD60, 0x7CD68, 0x7CE29, 0x7CE77,
                                0x7CEC5, 0x7CFCB, 0x7D0A7, 0x7D0F2};

class UnlockTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_trace.clear();
    g_pressed.clear();
    g_display.clear();
    // Cases of the image's own tables lie in the routine, in rank order.
    for (uint32_t i = 0; i < 16; ++i) guest::Write32(kFurtherTable + 4 * i, 0x7CC00 + 8 * i);
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(kKindMessages + 4 * i, 0x7D000 + 8 * i);
    for (uint32_t i = 0; i < 16; ++i) guest::Write32(kFurtherMessages + 4 * i, 0x7CF00 + 8 * i);
    // The screen's states: character message, its fade-out, further
    // message, its fade-out, the end.
    guest::Fill(0x7D164, 6, 242);
    for (auto [state, body] : std::initializer_list<std::pair<uint32_t, uint8_t>>{
             {0, 0}, {1, 1}, {2, 3}, {6, 5}, {12, 7}, {240, 8}})
      guest::Write8(0x7D164 + state, body);
    for (uint32_t i = 0; i < 9; ++i) guest::Write32(0x7D140 + 4 * i, kBodies[i]);
  }

  // Runs grant and screen in one call. It returns once the screen has ended, so the scripted pads
  // and display answers must lead it to its end.
  uint32_t Announce() { return CallCdecl(sub_0007CB00, {0}); }

  // Clears both words of further unlocks, so that after a run they hold just the bit this run
  // granted.
  static void SetRecord(uint32_t events, uint8_t unlocked, int16_t count) {
    guest::Write32(kUnlockEvents, events);
    guest::Write8(kUnlockedCharacters, unlocked);
    guest::Write16(kFurtherUnlockCount, static_cast<uint16_t>(count));
    guest::Write32(kFurtherUnlocks, 0);
    guest::Write32(kFurtherUnlocks + 4, 0);
  }
};

TEST_F(UnlockTest, GrantsFollowTheCharacterOrderAndTheFurtherUnlockCount) {
  // Event bits 1 to 5 ask for the characters in order, and one is granted when those before it are
  // in: 0x04 works with 0x04 unlocked, while 0x3C on an empty record gives nothing. Event bit 0
  // asks for a further unlock. Counts 0 and 1 set bits 0 and 1 of the second word, later ones
  // count - 2 of the first: 4 gives 0x04 and 15 gives 0x2000. A count of 16 becomes -1, which ends
  // the grants.
  struct Case {
    const char* name;
    uint32_t events;
    uint8_t unlocked;
    int16_t count;
    uint32_t result;
    uint8_t unlocked_after;
    int16_t count_after;
    uint32_t first_word, second_word;
  } cases[] = {
      {"no events", 0, 0, 0, 0, 0, 0, 0, 0},
      {"the first character", 0x02, 0, 0, 1, 0x04, 0, 0, 0},
      {"a later character before its predecessors", 0x3C, 0, 0, 0, 0, 0, 0, 0},
      {"the second character once the first is in", 0x04, 0x04, 0, 1, 0x0C, 0, 0, 0},
      {"the fifth character", 0x20, 0x0F, 0, 1, 0x1F, 0, 0, 0},
      {"all characters in: only a further unlock", 0x3F, 0x1F, 0, 1, 0x1F, 1, 0, 0x01},
      {"the second further unlock", 0x01, 0x1F, 1, 1, 0x1F, 2, 0, 0x02},
      {"the third further unlock", 0x01, 0x1F, 2, 1, 0x1F, 3, 0x01, 0},
      {"the sixteenth further unlock", 0x01, 0x1F, 15, 1, 0x1F, 16, 0x2000, 0},
      {"the seventeenth grants nothing", 0x01, 0x1F, 16, 0, 0x1F, -1, 0, 0},
      {"nothing after the last", 0x01, 0x1F, -1, 0, 0x1F, -1, 0, 0},
      {"a character and a further unlock", 0x03, 0, 4, 1, 0x04, 5, 0x04, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_trace.clear();
    SetRecord(c.events, c.unlocked, c.count);
    EXPECT_EQ(Announce(), c.result);
    EXPECT_EQ(guest::Read8(kUnlockedCharacters), c.unlocked_after);
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(kFurtherUnlockCount)), c.count_after);
    EXPECT_EQ(guest::Read32(kFurtherUnlocks), c.first_word);
    EXPECT_EQ(guest::Read32(kFurtherUnlocks + 4), c.second_word);
    // The screen runs frames just when something was granted.
    EXPECT_EQ(Matching("whole frame").empty(), c.result == 0);
    EXPECT_EQ(guest::Read32(kUnlockEvents), c.events);  // the events stay
  }
}

TEST_F(UnlockTest, TheScreenFadesEachMessageInAndOutAroundItsConfirmation) {
  // Grants the first character and, with the count at 3, a further unlock, so both messages are
  // shown in one run.
  SetRecord(0x03, 0, 3);
  // The first frame has no button and the second confirms. The frames after that get the default
  // 0x110, which confirms the further message in its first frame.
  g_pressed = {0, 0x110};
  EXPECT_EQ(Announce(), 1u);
  std::vector<std::string> shown;
  // Keeps what shows the course of the screen. The space in "text " matters: without it the
  // "texture" entry of the set-up would be taken too.
  for (const std::string& s : g_trace)
    if (s.rfind("sound", 0) == 0 || s.rfind("fade", 0) == 0 || s.rfind("text ", 0) == 0 ||
        s == "whole frame")
      shown.push_back(s);
  const std::string fade_in[] = {"sound 300 1 7F00 0", "fade 0 437F0000 0 41400000", "fade 1 0 0 0",
                                 "fade mode 0 4"};
  const std::string fade_out[] = {"fade 0 0 437F0000 41400000", "fade 1 0 0 0", "fade colour 0",
                                  "fade mode 0 0"};
  std::vector<std::string> expected;
  auto add = [&](std::initializer_list<std::string> items) {
    expected.insert(expected.end(), items);
  };
  // The character message: faded in, waits a frame without a button.
  expected.insert(expected.end(), std::begin(fade_in), std::end(fade_in));
  add({"text 1454C0", "text 145008", "whole frame"});
  add({"sound 300 6 7F00 0", "text 1454C0", "text 145008", "whole frame"});
  expected.insert(expected.end(), std::begin(fade_out), std::end(fade_out));
  add({"text 1454C0", "text 145008", "whole frame"});
  // The further unlock: confirmed at once, then faded out without drawing.
  expected.insert(expected.end(), std::begin(fade_in), std::end(fade_in));
  add({"sound 300 6 7F00 0", "text 14533C", "text 145008", "whole frame"});
  expected.insert(expected.end(), std::begin(fade_out), std::end(fade_out));
  add({"whole frame", "whole frame"});
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(guest::Read32(kLeaveWord), 0xFFFFFFFFu);
  // Three drawn frames for the character message and one for the further one; the last two of the
  // six frames draw nothing.
  EXPECT_EQ(Matching("sprite end").size(), 4u);

  // Set-up, then the first frame in full.
  const std::vector<std::string> first(g_trace.begin(), g_trace.begin() + 32);
  EXPECT_EQ(first, (std::vector<std::string>{"load option 2000",
                                             "open file 142B40 0",
                                             "load 14469C 800",
                                             "texture 7000 69",
                                             "close file 4400",
                                             "load option 0",
                                             "pause check",
                                             "pads",
                                             fade_in[0],
                                             fade_in[1],
                                             fade_in[2],
                                             fade_in[3],
                                             "op135 FFFFFFFF",
                                             "op145 13",
                                             "size 18 18",
                                             "at 10 96",
                                             "text 1454C0",
                                             "size 16 16",
                                             "at 10 12C",
                                             "text 145008",
                                             "op144 FFFFFFFC",
                                             "op144 FFFFFFCF",
                                             "sprite 69 4",
                                             "sprite rgb 0 0 0",
                                             "sprite at 140 F0",
                                             "sprite colour 841F00FF",
                                             "sprite size 280 1E0",
                                             "sprite end",
                                             "message 0",
                                             "whole frame",
                                             "pause check",
                                             "pads"}));
}

TEST_F(UnlockTest, AFadeOutRunsOnceAndWaitsForTheDisplayRecord) {
  SetRecord(0x02, 0, 0);
  // The confirmation, then two frames of a fade still running.
  g_display = {1, 0, 0, 1};
  EXPECT_EQ(Announce(), 1u);
  // The fade-out state runs for three frames but starts its fade once; starting it in every frame
  // would give three entries.
  EXPECT_EQ(Matching("fade colour").size(), 1u);
  EXPECT_EQ(Matching("sprite end").size(), 4u);  // no further unlock: nothing drawn after
  // One frame of the message and three of its fade-out are drawn, then two pass without drawing up
  // to the end.
  EXPECT_EQ(Matching("whole frame").size(), 6u);
  EXPECT_EQ(Matching("text 14533C").size(), 0u);
}

TEST_F(UnlockTest, AFurtherUnlockTableEntryOutsideTheRoutineEndsInTheTrap) {
  SetRecord(0x01, 0x1F, 4);
  // A count of 4 picks entry 4, at offset 16. Its new address lies outside the routine and so has
  // no rank among the cases.
  guest::Write32(kFurtherTable + 16, 0x12345);
  EXPECT_DEATH(Announce(), "further unlock bits");
}

}  // namespace
