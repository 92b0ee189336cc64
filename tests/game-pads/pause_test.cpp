// Pause control and the in-game menu slot.
#include "game/pads/pause.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "tests/game-core/fake_heap.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(0007BB10);
GUEST_DECLARE(0007BA50);
GUEST_DECLARE(0007BA80);
GUEST_DECLARE(0007BAE0);
GUEST_DECLARE(0007AA50);

namespace {

using namespace padtest;

constexpr uint32_t kPauseWord = pads::pause::kWord, kPauseLabel = 0x143730;

// Feeds the pause control from a pad record of its own in scratch memory, so a test decides the
// input of each step. The Start call in SetUp also puts preset 1 in force, which the first test
// relies on.
class Pause : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    Start(0x1);
    guest::Write16(0x9BFAF8, 1);  // pause control allowed
    pad_ = Scratch() + 0x2000;
    guest::Fill(pad_, 0, 64);
  }
  int32_t Step(uint32_t pressed = 0, uint32_t held = 0, uint32_t repeat = 0) {
    guest::Write32(pad_ + pads::word::kPressed, pressed);
    // A button pressed this frame is also down, so pressed bits are added to held. Repeat is
    // passed separately, as the frame-advance test needs held without repeat.
    guest::Write32(pad_ + pads::word::kHeld, held | pressed);
    guest::Write32(pad_ + pads::word::kRepeat, repeat);
    const int32_t r = static_cast<int32_t>(CallCdecl(sub_0007BB10, {pad_}));
    // Checked on each step: the pause word equals the returned value, except that a return of -1
    // leaves it at 15.
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(kPauseWord)), r == -1 ? 15 : r);
    return r;
  }
  uint32_t pad_ = 0;
};

TEST_F(Pause, StartPausesAndResumesAfterFourFrames) {
  EXPECT_EQ(Step(), 0);
  // The step returns 0 while the game runs and 15 while it is paused.
  EXPECT_EQ(Step(0x10), 15);
  EXPECT_EQ(g_sounds.back().parameter, 2u);
  EXPECT_EQ(g_sounds.back().id, 0x300u);
  EXPECT_EQ(g_sounds.back().a, 0x7F00u);
  EXPECT_EQ(guest::Read32(0x9C10B4), 0x955194u);                   // preset 1 in force
  EXPECT_EQ(guest::Read32(pads::pause::kSavedPreset), 0x955194u);  // the one before, saved
  CallCdecl(sub_0007B700, {2});                                    // while paused, say
  guest::Write32(pads::pause::kSavedPreset, 0x9551B4);
  EXPECT_EQ(Step(), 15);
  EXPECT_EQ(g_printed.back(), kPauseLabel);
  // The count is taken first because the label is already in the list; an unchanged size is what
  // shows that nothing new was printed.
  const size_t printed = g_printed.size();
  EXPECT_EQ(Step(0, 0x4000), 15);  // a trigger held hides the label
  EXPECT_EQ(g_printed.size(), printed);

  EXPECT_EQ(Step(0x10), 15);
  EXPECT_EQ(g_sounds.back().parameter, 4u);
  EXPECT_EQ(guest::Read32(0x9C10B4), 0x9551B4u);  // the saved preset is back
  // The resuming press itself still returns 15, then four more steps do, and the fifth returns 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Step(), 15) << i;
  EXPECT_EQ(Step(), 0);
}

TEST_F(Pause, StartWithAdvanceButtonQuits) {
  Step(0x10);
  // The first press paused the game. A second one with the advance button held returns -1 in place
  // of starting the resume count.
  EXPECT_EQ(Step(0x10, kMaskWhite), -1);
  EXPECT_EQ(g_sounds.back().parameter, 5u);
  EXPECT_EQ(guest::Read16(pads::pause::kState), 15);
}

TEST_F(Pause, AdvanceButtonRunsOneFrame) {
  Step(0x10);
  // The advance button works on its repeat bit: a step with it returns 0 and lets one frame run,
  // and the next, with the button merely held, returns 15 again. Keeping it down thus advances at
  // the repeat rate.
  EXPECT_EQ(Step(0, kMaskWhite, kMaskWhite), 0);
  EXPECT_EQ(Step(0, kMaskWhite, 0), 15);
}

// A count of 3 gives 8 on the first two steps and 0 on the third. The start press during the count
// neither pauses nor makes a sound.
TEST_F(Pause, ScriptedPause) {
  CallCdecl(sub_0007BA50, {3});
  EXPECT_EQ(Step(0x10), 8);
  EXPECT_EQ(Step(), 8);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(guest::Read16(pads::pause::kState), 0);
  EXPECT_TRUE(g_sounds.empty());
}

TEST_F(Pause, SwitchedOffOrNotAllowed) {
  CallCdecl(sub_0007BA80, {static_cast<uint32_t>(-1)});
  EXPECT_EQ(Step(0x10), 0);
  // Lifts the switch-off again, so that the zero in 0x9BFAF8 alone is tested next. In that case
  // the routine returns the pause word as it stands, here 7.
  CallCdecl(sub_0007BA80, {0});
  guest::Write16(0x9BFAF8, 0);
  guest::Write16(kPauseWord, 7);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0007BB10, {pad_})), 7);
}

uint32_t g_menu_block = 0, g_menu_pad = 0;
void MenuHandler(X86Context& ctx, uint8_t*) {
  g_menu_block = guest::Arg(ctx, 0);
  g_menu_pad = guest::Arg(ctx, 1);
  // An arbitrary result, so the test can tell that the pause step hands back the handler's own
  // value.
  ctx.eax = 42;
  guest::Return(ctx);
}

TEST_F(Pause, InstalledMenuTakesThePad) {
  // Selecting menu 3 stores this guest address as the handler, and the pause step calls through
  // it, so a host function has to be registered there first.
  RegisterGuest(0x57DA0, MenuHandler);
  EXPECT_EQ(CallCdecl(sub_0007BA80, {3}), 0u);
  const uint32_t block = guest::Read32(pads::pause::kBlock);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(fake_heap::g_allocs.back().size, 68u);
  EXPECT_EQ(guest::Read16(block + 46), 1);
  EXPECT_EQ(guest::Read16(block + 50), 1);
  EXPECT_EQ(guest::Read8(match_setup::kOptionsAFlags) & 4, 4);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0007BB10, {pad_})), 42);
  EXPECT_EQ(g_menu_block, block);
  EXPECT_EQ(g_menu_pad, pad_);
  // Closing frees the block and zeroes its pointer but leaves the handler address in place, so the
  // block pointer is the word that tells whether a menu is open.
  CallCdecl(sub_0007BAE0);
  EXPECT_EQ(fake_heap::g_freed.back(), block);
  EXPECT_EQ(guest::Read32(pads::pause::kBlock), 0u);
  EXPECT_EQ(guest::Read32(pads::pause::kHandler), 0x57DA0u);
}

TEST_F(Pause, MenuOneNeedsTheDebugLevel) {
  CallCdecl(sub_0007BA80, {1});
  EXPECT_EQ(guest::Read32(pads::pause::kHandler), 0u);
  // Menu 1 is refused while this level is zero, which is how SetUp leaves it; the same call
  // succeeds once it is 1.
  guest::Write16(match_setup::kOptionsALevel, 1);
  CallCdecl(sub_0007BA80, {1});
  EXPECT_EQ(guest::Read32(pads::pause::kHandler), 0x585B0u);
  fake_heap::g_full = true;  // no room: no menu, nothing written at 0
  CallCdecl(sub_0007BA80, {2});
  // Menu 1's handler was in place before this call, so a zero shows that the failed allocation
  // also removed the earlier handler.
  EXPECT_EQ(guest::Read32(pads::pause::kHandler), 0u);
}

// The 9 at 0x9C3FA2 is copied one byte down and returned, and the byte at 0x9C3FA3 is cleared. The
// argument 5 appears in none of the results.
TEST_F(Pause, BufferedRecordIndexReset) {
  guest::Write8(0x9C3FA2, 9);
  guest::Write8(0x9C3FA3, 4);
  EXPECT_EQ(CallCdecl(sub_0007AA50, {5}), 9u);
  EXPECT_EQ(guest::Read8(0x9C3FA1), 9);
  EXPECT_EQ(guest::Read8(0x9C3FA3), 0);
}

}  // namespace
