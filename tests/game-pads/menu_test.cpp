// Menu selection records and value steppers.
#include "game/pads/pad_words.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(0007A450);
GUEST_DECLARE(0007A490);
GUEST_DECLARE(0007AA00);
GUEST_DECLARE(0007A950);
GUEST_DECLARE(0007A610);
GUEST_DECLARE(0007A6E0);
GUEST_DECLARE(0007A7C0);
GUEST_DECLARE(0007A870);

namespace {

using namespace padtest;

constexpr uint32_t kCallback = 0x60000;
// Pairs of record address and code, in call order, so a test can check both what the menu reported
// and when.
std::vector<std::pair<uint32_t, uint32_t>> g_calls;
void Callback(X86Context& ctx, uint8_t*) {
  g_calls.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// Drives the menu routines without running frames: the tests write the combined pad words
// directly, and the record and the stepped value sit in scratch memory. A test that does run a
// frame must write its input afterwards, because the frame works out the combined words anew.
class Menus : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    RegisterGuest(kCallback, Callback);
    g_calls.clear();
    record_ = Scratch() + 0x3000;
    value_ = Scratch() + 0x3100;
  }
  void Combined(uint32_t repeat, uint32_t held = 0) {
    guest::Write32(pads::kCombined + pads::word::kRepeat, repeat);
    // A repeating button is also down on a real pad, so the repeat bits are added to the held
    // word; callers pass just the extra held bits.
    guest::Write32(pads::kCombined + pads::word::kHeld, held | repeat);
  }
  uint8_t Cursor() { return guest::Read8(record_ + 7); }
  // Limits are widened with their sign, so a minimum of -1 is passed as 0xFFFFFFFF. The result is
  // read back as signed because sub_0007A7C0 and sub_0007A870 return -1 for a step down.
  int32_t Stepper(X86Function fn, int16_t value, int16_t min, int16_t max, uint8_t flags) {
    guest::Write16(value_, static_cast<uint16_t>(value));
    return static_cast<int32_t>(
        CallCdecl(fn, {value_, static_cast<uint32_t>(min), static_cast<uint32_t>(max), flags}));
  }
  int16_t Value() { return static_cast<int16_t>(guest::Read16(value_)); }
  uint32_t record_ = 0, value_ = 0;
};

// The cursor runs from 1 up to the count given at set-up. With a count of 5, down from 5 gives 1
// and up from 1 gives 5 again.
TEST_F(Menus, CursorWrapsBothWays) {
  CallCdecl(sub_0007A450, {record_, kCallback, 5});
  EXPECT_EQ(guest::Read32(record_ + 16), record_);
  guest::Write8(record_ + 7, 5);
  Combined(0x2);  // down
  EXPECT_EQ(CallCdecl(sub_0007A490, {record_}) & 0xFF, 1u);
  // Parameter 7 goes with a vertical move; the horizontal move in the next test asks for 8.
  EXPECT_EQ(g_sounds.back().parameter, 7u);
  Combined(0x10000);  // left stick up
  CallCdecl(sub_0007A490, {record_});
  EXPECT_EQ(Cursor(), 5);
  Combined(0x2, 0x10);  // start held: nothing moves
  CallCdecl(sub_0007A490, {record_});
  EXPECT_EQ(Cursor(), 5);
  // Two moves made two sounds; the call blocked by the start button added none.
  EXPECT_EQ(g_sounds.size(), 2u);
}

TEST_F(Menus, AxesAndOwnPad) {
  CallCdecl(sub_0007A450, {record_, kCallback, 3});
  const uint32_t pad = pads::PlayerState(1);
  // A pad address at offset 24 makes the menu read that player's words. The combined words get no
  // input in this test, so the move from 1 to 2 must come from player 1.
  guest::Write32(record_ + 24, pad);
  guest::Write32(pad + pads::word::kRepeat, 0x8);
  guest::Write32(pad + pads::word::kHeld, 0x8);
  guest::Write8(record_ + 5, 2);  // horizontal
  CallCdecl(sub_0007A490, {record_});
  EXPECT_EQ(Cursor(), 2);
  EXPECT_EQ(g_sounds.back().parameter, 8u);
  guest::Write8(record_ + 5, 1);  // the stick only: the direction pad does not move it
  guest::Write32(pad + pads::word::kRepeat, 0x2);
  guest::Write32(pad + pads::word::kHeld, 0x2);
  CallCdecl(sub_0007A490, {record_});
  EXPECT_EQ(Cursor(), 2);
}

TEST_F(Menus, SelectionStepCallsBackAndDraws) {
  CallCdecl(sub_0007A450, {record_, kCallback, 2});
  Combined(0x2);
  CallCdecl(sub_0007AA00, {record_});
  EXPECT_EQ(guest::Read8(record_ + 2), 1);
  // The first call reports the new cursor, 2. The rest belong to drawing: 256 begins, 256 + n
  // follows for entries 1 and 2, and 511 ends.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {record_, 2}, {record_, 256}, {record_, 257}, {record_, 258}, {record_, 511}};
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(g_printed, (std::vector<uint32_t>{0x144FF4, 0x144FF0}));

  g_calls.clear();
  guest::Write8(record_ + 3, 1);  // locked: drawn only
  CallCdecl(sub_0007AA00, {record_});
  // The same list without the cursor report. Down is still set in the combined words, so an
  // unlocked record would have wrapped from 2 to 1.
  EXPECT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(Cursor(), 2);
  g_calls.clear();
  guest::Write8(record_ + 2, 2);  // idle
  CallCdecl(sub_0007AA00, {record_});
  EXPECT_TRUE(g_calls.empty());
}

// Second arguments 0 and 1 print one label apiece and 2 prints nothing, hence two entries after
// three calls.
TEST_F(Menus, Labels) {
  CallCdecl(sub_0007A950, {0, 0});
  CallCdecl(sub_0007A950, {0, 1});
  CallCdecl(sub_0007A950, {0, 2});
  EXPECT_EQ(g_printed, (std::vector<uint32_t>{0x144FF8, 0x145000}));
}

TEST_F(Menus, SteppersClampStepAndWrap) {
  struct Case {
    X86Function fn;
    int16_t value, min, max;
    uint8_t flags;
    uint32_t repeat, held;
    int32_t result;
    int16_t after;
  };
  // The first two routines return 1 for a changed value whichever way it went, a clamp included: 7
  // in the range 0 to 3 becomes 3 and returns 1. sub_0007A7C0 returns the direction instead. With
  // left and right together, sub_0007A610 ends where it began and returns 0, while sub_0007A7C0
  // takes the right step and ignores the left.
  const Case kCases[] = {
      {sub_0007A610, 7, 0, 3, 0, 0, 0, 1, 3},           // clamped without input
      {sub_0007A610, 3, 0, 3, 1, 0x8, 0, 1, 0},         // right past max wraps
      {sub_0007A610, 0, 0, 3, 1, 0x40000, 0, 1, 3},     // left past min wraps
      {sub_0007A610, 1, 0, 3, 1, 0x8, 0x100, 0, 1},     // A held: no step
      {sub_0007A610, 1, 0, 3, 0x10, 0, 0x8, 1, 2},      // flags > 15 step on held
      {sub_0007A610, 1, 0, 3, 1, 0x8 | 0x4, 0, 0, 1},   // both ways in one frame
      {sub_0007A6E0, 1, 0, 3, 0x10, 0, 0x8, 0, 1},      // repeat always
      {sub_0007A6E0, 1, 0, 3, 0, 0x8, 0x200000, 1, 2},  // right stick down allowed
      {sub_0007A7C0, 2, 0, 5, 1, 0x8 | 0x4, 0, 1, 3},   // right first
      {sub_0007A7C0, 2, 0, 5, 1, 0x4, 0, -1, 1},
      {sub_0007A7C0, 2, 0, 5, 1, 0x1, 0, 0, 2},  // up is not allowed
  };
  for (const Case& c : kCases) {
    // The rows share the same check lines, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << "value " << c.value << " repeat " << c.repeat);
    Combined(c.repeat, c.held);
    EXPECT_EQ(Stepper(c.fn, c.value, c.min, c.max, c.flags), c.result);
    EXPECT_EQ(Value(), c.after);
  }
}

// Flag 2 asks for the step sound. The same step with flags 0 is silent, and the sound uses
// parameter 8, as a horizontal cursor move does.
TEST_F(Menus, StepSoundFollowsTheFlags) {
  Combined(0x8);
  Stepper(sub_0007A610, 1, 0, 3, 0);
  EXPECT_TRUE(g_sounds.empty());
  Stepper(sub_0007A610, 1, 0, 3, 2);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0].parameter, 8u);
}

TEST_F(Menus, ThirteenNeedsTwoControllers) {
  Start(0x1);
  Frame();
  // Written after Frame, which would otherwise replace it with the idle pads' input. With one
  // controller the value 13 is skipped both ways: 12 steps up to 14, and 14 steps down to 12.
  Combined(0x8);
  EXPECT_EQ(Stepper(sub_0007A870, 12, 0, 20, 0), 1);
  EXPECT_EQ(Value(), 14);
  Combined(0x4);
  EXPECT_EQ(Stepper(sub_0007A870, 14, 0, 20, 0), -1);
  EXPECT_EQ(Value(), 12);
  Plug(2);
  // The plug takes effect when a frame polls the ports. From then on two controllers are present
  // and 12 steps to 13.
  Frame();
  Combined(0x8);
  Stepper(sub_0007A870, 12, 0, 20, 0);
  EXPECT_EQ(Value(), 13);
}

}  // namespace
