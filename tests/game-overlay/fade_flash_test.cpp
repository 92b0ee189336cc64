// The fade and flash tasks frame by frame, on the real task manager, frame
// pool, sprite layers and primitive group, with the image's state tables
// written as the game image holds them.
#include <gmock/gmock.h>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/game-overlay/overlay_fixture.h"

namespace overlay_test {
namespace {

// Byte offsets into a fade's task data. The channels start at 16 and take 16 bytes each.
constexpr uint32_t kFadeFlags = 6, kDelay = 12, kRepeat = 14;
constexpr uint32_t kFadeChannel = 16;
constexpr uint32_t kFlashFlags = 4, kFramesLeft = 8, kRadius = 52;
constexpr uint32_t kFadeHandler = 0xC0730, kFlashHandler = 0xC10C0;

// Creates real tasks but calls their handlers directly, one call standing for one frame, so a test
// decides exactly which task runs and how often.
class Tasks : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    MakePool();
    CallCdecl(sub_0007BE30);
    // A fade that finds another one in this record deletes itself, so a leftover address would
    // make the first fade of a test vanish.
    guest::Write32(kFadeRecord, 0);
    guest::Write32(kPauseWord, 0);
    guest::Write32(kDisplaySuppress, 0);
    guest::WriteF32(kZero, 0.0f);
    guest::WriteF32(kOne, 1.0f);
    WriteTable(kFadeStateCases, {0xC075F, 0xC07AB, 0xC07BF, 0xC07B9, 0xC07CE});
    // States 0 and 1 have cases of their own and the rest fall to case 4. The line after the loop
    // overwrites state 241, the ended fade, with case 2.
    for (uint32_t s = 0; s <= 241; ++s) guest::Write8(kFadeStateBytes + s, s < 2 ? s : 4);
    guest::Write8(kFadeStateBytes + 241, 2);
    WriteTable(kFlashStateCases, {0xC1111, 0xC1147, 0xC1373, 0xC1379, 0xC1382});
    for (uint32_t s = 0; s <= 241; ++s) guest::Write8(kFlashStateBytes + s, s < 2 ? s : 4);
    // These two writes must follow the loop, which has just given both states case 4. State 240 is
    // where a flash asks to end.
    guest::Write8(kFlashStateBytes + 240, 2);
    guest::Write8(kFlashStateBytes + 241, 3);
    WriteTable(kFlashFanCases, {0xC1300, 0xC1310, 0xC1320, 0xC1330, 0xC1340});
    WriteTable(kFlashColourCases,
               {0xC11A1, 0xC11B9, 0xC11CE, 0xC11DB, 0xC11F0, 0xC120B, 0xC121E, 0xC1234, 0xC1253});
    // The colour scheme is the multiple of 16: 0x30 selects case 3 and 0x70 case 7. Values with
    // low bits set share case 8 with 0x80, the scheme that draws no fan.
    for (uint32_t v = 0; v <= 176; ++v) guest::Write8(kFlashColourBytes + v, v % 16 ? 8 : v / 16);
    guest::WriteF32(kFlashShrinkScale, 0.5f);
    // The tests start with a radius of 8, and 8 x 0.125 is the 1.0 they expect a flash to lose per
    // frame.
    guest::WriteF32(kFlashShrinkStep, 0.125f);
    WriteTable(kPrimitiveSizeCases,
               {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E, 0xB4DA4, 0xB4DAA, 0xB4DAA});
    group_ = Alloc(kPrimitiveGroupBytes);
    // Zeroed heads mean an empty group, which is what lets Fan answer 0 until a flash has drawn.
    guest::Fill(group_, 0, kPrimitiveGroupBytes);
    guest::Write32(kPrimitiveGroup, group_);
  }
  // What the frame begin does to the overlay between frames.
  void Rewind() {
    // Moving the top back to the base gives up everything drawn in the previous frame. The two
    // calls after it reset the sprite layers and the primitive group, whose heads would otherwise
    // point into reused memory.
    guest::Write32(kPoolTop, guest::Read32(kPoolBase));
    CallCdecl(sub_000B3130);
    CallCdecl(sub_000B4D40);
  }
  uint32_t Task(uint32_t priority, uint32_t handler, uint32_t size) {
    return CallCdecl(sub_0007BCE0, {priority, handler, size});
  }
  // The head of layer 7, where a fade links its quad; 0 means that the frame drew none.
  static uint32_t LayerSeven() { return guest::Read32(kLayerHeads + 4 * 7); }
  uint32_t Fan() const { return guest::Read32(group_ + group::kHeadA); }
  // Fills one channel with frames left, step, target and current value. The step is the distance
  // divided by the frames, so 3 frames from 0 to 255 give 85; a frame count of 0 would divide by
  // zero.
  static void SetChannel(uint32_t fade, uint32_t k, float frames, float target, float current) {
    const uint32_t c = fade + kFadeChannel + 16 * k;
    guest::WriteF32(c, frames);
    guest::WriteF32(c + 4, (target - current) / frames);
    guest::WriteF32(c + 8, target);
    guest::WriteF32(c + 12, current);
  }
  static float Current(uint32_t fade, uint32_t k) {
    return guest::ReadF32(fade + kFadeChannel + 16 * k + 12);
  }
  // The first run enters the fade in the record and leaves it flagged finished. Tests therefore
  // write their flags and channels after this call, not before it.
  uint32_t StartedFade() {
    const uint32_t fade = Task(19, kFadeHandler, kFadeBytes);
    CallCdecl(sub_000C0730, {fade, 0});
    return fade;
  }
  void RunFade(uint32_t fade) {
    // Rewinding first leaves this frame's drawing in place for the test to inspect after the call.
    Rewind();
    CallCdecl(sub_000C0730, {fade, 0});
  }
  uint32_t group_ = 0;
};

TEST_F(Tasks, ASecondFadeDeletesItselfAndTheFirstStaysInTheRecord) {
  const uint32_t first = StartedFade();
  EXPECT_EQ(guest::Read32(kFadeRecord), first);
  EXPECT_EQ(guest::Read16(first + kFadeFlags), 1) << "a new fade is finished";
  const uint32_t second = Task(19, kFadeHandler, kFadeBytes);
  CallCdecl(sub_000C0730, {second, 0});
  EXPECT_EQ(guest::Read32(kFadeRecord), first);
  std::vector<uint32_t> at_19;
  // The walk goes from the sentinel of priority 19 to that of 20, so it collects the tasks of that
  // one priority.
  for (uint32_t n = tasks::Next(tasks::Sentinel(19)); n != tasks::Sentinel(20); n = tasks::Next(n))
    at_19.push_back(tasks::DataOf(n));
  EXPECT_THAT(at_19, testing::ElementsAre(first));
}

TEST_F(Tasks, AFadeMovesAfterItsDelayLandsOnItsTargetAndDrawsEveryFrame) {
  const uint32_t fade = StartedFade();
  guest::Write16(fade + kFadeFlags, 0x4);
  guest::Write16(fade + kDelay, 3);
  SetChannel(fade, 0, 3, 255, 0);   // steps of 85
  // The exact comparison with 0.3f below passes only if the fade stores the target on arrival
  // instead of keeping the accumulated sum.
  SetChannel(fade, 1, 3, 0.3f, 0);  // steps that do not sum to the target
  std::vector<float> alphas;
  std::vector<uint32_t> colours;
  for (int frame = 0; frame < 7; ++frame) {
    RunFade(fade);
    alphas.push_back(Current(fade, 0));
    const uint32_t quad = LayerSeven();
    // Channel 0 is the low byte of the colour and channel 1 stays below 1, so the colour equals
    // the alpha. 0xDEAD marks a frame without a quad.
    colours.push_back(quad != 0 ? guest::Read32(quad + sprite::kColour) : 0xDEAD);
  }
  // Three frames of delay, three steps of 85, then rest. The quad is still drawn in the frame that
  // reaches 255 and is gone in the next.
  EXPECT_THAT(alphas, testing::ElementsAre(0, 0, 0, 85, 170, 255, 255));
  EXPECT_EQ(Current(fade, 1), 0.3f);
  EXPECT_THAT(colours, testing::ElementsAre(0, 0, 0, 85, 170, 255, 0xDEAD))
      << "drawn while delayed; finished with flag 0x4 once all arrived";
  EXPECT_EQ(guest::Read16(fade + kFadeFlags) & 1, 1);
}

TEST_F(Tasks, ARepeatCountOfZeroHoldsTheFadeAndAPositiveOneFinishesIt) {
  struct Case {
    uint16_t repeat;
    bool finished;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{3, false}}) {
    const uint32_t fade = Task(19, kFadeHandler, kFadeBytes);
    // The fade of the previous round still holds the record, and without this the new one would
    // delete itself on its first run.
    guest::Write32(kFadeRecord, 0);
    CallCdecl(sub_000C0730, {fade, 0});
    guest::Write16(fade + kFadeFlags, 0);
    guest::Write16(fade + kRepeat, c.repeat);
    SetChannel(fade, 0, 1, 100, 0);
    // The channel arrives in the first frame; the second shows whether the fade is held or
    // finished.
    for (int frame = 0; frame < 2; ++frame) RunFade(fade);
    EXPECT_EQ((guest::Read16(fade + kFadeFlags) & 1) != 0, c.finished) << "repeat " << c.repeat;
    EXPECT_EQ(LayerSeven() != 0, !c.finished) << "a finished fade draws nothing";
  }
}

// The pause word is 16 bits; the pause state beside it (15 in a frame-advance
// frame) must not stop a fade that stops while paused.
TEST_F(Tasks, AFadeThatStopsWhilePausedReadsOnlyThePauseWord) {
  struct Case {
    uint16_t word, state;
    bool moves;
  };
  for (const Case c : {Case{0, 15, true}, Case{1, 0, false}, Case{0, 0, true}}) {
    guest::Write32(kFadeRecord, 0);
    const uint32_t fade = StartedFade();
    guest::Write16(fade + kFadeFlags, 0x40);
    // Two frames from 0 to 100 make a step of 50, so a single frame tells a moving fade from a
    // stopped one.
    SetChannel(fade, 0, 2, 100, 0);
    guest::Write16(kPauseWord, c.word);
    guest::Write16(pads::pause::kState, c.state);
    RunFade(fade);
    EXPECT_EQ(Current(fade, 0), c.moves ? 50.0f : 0.0f) << c.word << " " << c.state;
  }
  guest::Write16(pads::pause::kState, 0);
}

TEST_F(Tasks, AnEndRequestEndsTheFadeWithoutDrawing) {
  const uint32_t fade = StartedFade();
  guest::Write16(fade + kFadeFlags, 0x2);
  RunFade(fade);
  EXPECT_EQ(LayerSeven(), 0u);
  // The record is given up in the same frame, which leaves room for a new fade.
  EXPECT_EQ(guest::Read32(kFadeRecord), 0u);
  EXPECT_EQ(guest::Read32(fade), 241u);
}

class Flash : public Tasks {
 protected:
  uint32_t NewFlash(uint32_t flags) {
    const uint32_t flash = Task(15, kFlashHandler, kFlashBytes);
    // State 0 makes the handler set the flash up on its first frame, so the data is cleared before
    // the flags and radius go in.
    guest::Fill(flash, 0, kFlashBytes);
    guest::Write32(flash + kFlashFlags, flags);
    guest::WriteF32(flash + kRadius, 8.0f);
    return flash;
  }
  // Runs frames until the flash asks to end; the radius each frame.
  std::vector<float> Frames(uint32_t flash, int limit = 60) {
    std::vector<float> radii;
    // The limit also ends the loop for a paused flash, which does not reach state 240. The number
    // of radii is the number of frames run.
    while (guest::Read32(flash) != 240 && static_cast<int>(radii.size()) < limit) {
      Rewind();
      CallCdecl(sub_000C10C0, {flash, 0});
      radii.push_back(guest::ReadF32(flash + kRadius));
    }
    return radii;
  }
};

TEST_F(Flash, ItLastsTwentyEightFramesAndShrinksLinearlyAfterFourteen) {
  const uint32_t flash = NewFlash(0x400);
  const std::vector<float> radii = Frames(flash);
  ASSERT_EQ(radii.size(), 28u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(radii[i], 8.0f) << "frame " << i;
  // Frame 14 is the first smaller one with 7. The line runs on through 0 at frame 21 to -5 at
  // frame 26, so the radius is not held at zero.
  for (int i = 14; i < 27; ++i) EXPECT_EQ(radii[i], 8.0f - 1.0f * (i - 13)) << "frame " << i;
  const uint32_t fan = Fan();
  ASSERT_NE(fan, 0u);
  EXPECT_EQ(guest::Read16(fan + prim::kFlags), 0x617);
  EXPECT_EQ(guest::Read8(fan + prim::kBlend), 0x10);
}

TEST_F(Flash, WhilePausedItNeitherShrinksNorCounts) {
  const uint32_t flash = NewFlash(0);
  // Twenty of the 28 frames leave 8 to go, with the radius down to 8 - 6 = 2.
  Frames(flash, 20);
  const float radius = guest::ReadF32(flash + kRadius);
  guest::Write32(kPauseWord, 1);
  Frames(flash, 5);
  EXPECT_EQ(guest::Read32(flash + kFramesLeft), 8u);
  EXPECT_EQ(guest::ReadF32(flash + kRadius), radius);
  EXPECT_NE(Fan(), 0u) << "still drawn";
}

TEST_F(Flash, AFrameAdvanceFrameCountsAndShrinks) {
  const uint32_t flash = NewFlash(0x400);
  Frames(flash, 20);
  const float radius = guest::ReadF32(flash + kRadius);
  guest::Write16(kPauseWord, 0);
  // With the pause word at 0, state 15 must not stop the flash: 8 frames left become 7.
  guest::Write16(pads::pause::kState, 15);
  Frames(flash, 1);
  guest::Write16(pads::pause::kState, 0);
  EXPECT_EQ(guest::Read32(flash + kFramesLeft), 7u);
  EXPECT_EQ(guest::ReadF32(flash + kRadius), radius - 1.0f);
}

TEST_F(Flash, TheSchemeWithoutColoursDrawsNoFanButCountsOn) {
  // 0x80 is looked up in the colour byte table, while 0xC0 is 192 and lies past its last index,
  // 176. Both must skip the fan yet take one frame off the 28.
  for (const uint32_t scheme : {0x80u, 0xC0u}) {
    const uint32_t flash = NewFlash(scheme);
    Frames(flash, 1);
    EXPECT_EQ(Fan(), 0u) << scheme;
    EXPECT_EQ(guest::Read32(flash + kFramesLeft), 27u) << scheme;
  }
}

TEST_F(Flash, TheSchemesGiveTheirCentreAndRimColours) {
  struct Case {
    uint32_t flags, centre, rim;
  };
  // The first frame's colours come from the starting value 0x0F00.
  const Case cases[] = {{0x00, 0xFFFFFF00, 0xFFFFFFFF},
                        {0x10, 0, 0xFF},
                        {0x30, 0xFF, 0xFF},
                        {0x40, 0xFFFFFF00, 15 * 0x11111100u + 255},
                        {0x70, 0xFFFFFFFF, 15 * 0x11111100u}};
  for (const Case& c : cases) {
    // Earlier flashes stay in the task list but take no part, since Frames runs the handler for
    // this one alone and rewinds the group first.
    const uint32_t flash = NewFlash(c.flags | 0x200);
    Frames(flash, 1);
    const uint32_t fan = Fan();
    ASSERT_NE(fan, 0u) << c.flags;
    const uint32_t colours = guest::Read32(fan + prim::kDiscColours);
    EXPECT_EQ(guest::Read32(colours), c.centre) << c.flags;
    // 15 x 0x11111100 is 0xFFFFFF00, where 15 is the high byte of 0x0F00; adding 255 fills the low
    // byte. The centre is colour 0 and entry 33 is a rim colour.
    EXPECT_EQ(guest::Read32(colours + 4 * 33), c.rim) << c.flags;
    EXPECT_EQ(guest::Read8(fan + prim::kBlend), 0) << "flag 0x200";
  }
}

}  // namespace
}  // namespace overlay_test
