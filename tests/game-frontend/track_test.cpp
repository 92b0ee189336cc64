// The track player: the walk's records, loops, jumps and stops, and the
// channel step's arithmetic.
#include <gmock/gmock.h>

#include "game/match_setup/setup_block.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "tests/game-frontend/frontend_fixture.h"

namespace frontend_test {
namespace {

using testing::ElementsAre;
using testing::Pair;

// A stop leaves the task alive with its track halted, while an end moves the task on towards
// deletion.
constexpr uint32_t kStop = 0x40000000, kEnd = 0x80000000;

class Tracks : public FrontendTest {
 protected:
  uint32_t Element(const std::vector<uint32_t>& track) {
    const uint32_t task = Make(kText, {0, 0, 8, 12, 2, 0xFFFFFFFF});
    Point(task, Track(track));
    return task;
  }
  // Play calls the track player directly, without the task's own state handling; tests that depend
  // on the state use Tick instead.
  void Play(uint32_t task, int frames = 1) {
    for (int i = 0; i < frames; ++i) CallCdecl(sub_00089910, {task});
  }
  static int32_t Int(uint32_t task, uint32_t f) { return static_cast<int32_t>(Get(task, f)); }
  static uint32_t Mask(uint32_t task) { return Get(task, field::kChannels); }
};

TEST_F(Tracks, AWaitOfThreeSkipsTheNextThreeCalls) {
  // The first call reads the wait and stores 3, the next three only count it down, and the fifth
  // reads the record that sets flag 0x40.
  const uint32_t task = Element({1, 3, 0x10000, 0x40, kStop});
  Play(task);
  EXPECT_EQ(Get(task, field::kWait), 3u);
  Play(task, 3);
  EXPECT_EQ(Get(task, field::kFlags) & 0x40, 0u);
  Play(task);
  EXPECT_NE(Get(task, field::kFlags) & 0x40, 0u);
}

TEST_F(Tracks, ALoopBodyRunsNTimesAndOnceForZeroOrOne) {
  for (const auto& [n, runs] : {std::pair{0u, 1u}, {1u, 1u}, {5u, 5u}}) {
    // Earlier passes leave their requests behind, so they are cleared to count only the sounds of
    // this n.
    game::sound::ClearRequests();
    const uint32_t track = Track({0x100000, n, 0x4000000, 1, 0, 0x100, 0, kStop});
    // The jump operand is the seventh word, at byte 24, and can be filled in only once the track
    // has an address. It leads back to byte 8, just behind the loop op and its count, so the sound
    // op is the loop body.
    guest::Write32(track + 24, Offset(track + 8));
    const uint32_t task = Make(kText);
    Point(task, track);
    Play(task);
    EXPECT_EQ(Sounds().size(), runs) << n;
    // The stop op is at byte 28 and the cursor moves past it before halting, hence 32.
    EXPECT_EQ(Get(task, field::kTrackCursor), track + 32) << "stopped past the stop op";
  }
}

TEST_F(Tracks, ARecordOfZeroFramesSetsAtOnceAndStillWritesTargetAndCount) {
  const uint32_t task = Element({0x2, 0, 0x50000, 0x60000, 0x4, 0, 0x11223344, 0x2000, 0,
                                 guest::F(1.5f), guest::F(2.5f), kStop});
  // The old count of 9 shows that a record of 0 frames overwrites the count rather than leaving it
  // alone.
  Set(task, field::kMoveFrames, 9);
  Play(task);
  EXPECT_EQ(Get(task, field::kX), 0x50000u);
  EXPECT_EQ(Get(task, field::kTargetX), 0x50000u);
  EXPECT_EQ(Get(task, field::kY), 0x60000u);
  EXPECT_EQ(Get(task, field::kTargetY), 0x60000u);
  EXPECT_EQ(Get(task, field::kMoveFrames), 0u);
  EXPECT_EQ(Get(task, field::kColour), 0x11223344u);
  EXPECT_EQ(Get(task, field::kTargetColour), 0x11223344u);
  EXPECT_EQ(guest::ReadF32(task + field::kTargetSpin2), 2.5f);
  EXPECT_EQ(guest::ReadF32(task + field::kSpin2), 2.5f);
  // No channel bit stays set, as there is nothing left to move on later frames.
  EXPECT_EQ(Mask(task), 0u);
}

TEST_F(Tracks, ASharedCountOfZeroStopsItsChannelsOnTheNextFrame) {
  // A ten-frame move and a size change, then records of 0 frames that share
  // their counts.
  const uint32_t task = Element({0x2,    10, 0xA0000, 0, 0x20, 10,     100, 100, 100, 1,    1,
                                 0x1000, 0,  0,       0, 0,    0x2000, 0,   0,   0,   kStop});
  // After two calls the one-frame wait is used up and both changes are under way. The third call
  // reads the records of 0 frames, which put 0 into the counts that the move and the size change
  // still use, so both stop where they are.
  Play(task, 2);
  const int32_t x = Int(task, field::kX), w = Int(task, field::kWidth);
  EXPECT_GT(x, 0);
  EXPECT_GT(w, 8);
  Play(task);
  EXPECT_EQ(Mask(task) & (channel::kMove | channel::kSize), 0u);
  EXPECT_EQ(Int(task, field::kX), x);
  EXPECT_EQ(Int(task, field::kWidth), w);
}

TEST_F(Tracks, TwoChannelsSharingACountRunOutEarly) {
  // Each channel takes one off the shared count per call. Call 1 moves x by 0x40000 / 4 to 0x10000
  // and leaves 2. In call 2 the move adds 0x30000 / 2, giving 0x28000, and the shape data spends
  // the last frame and lands on its target. Call 3 finds 0 and ends the move short of 0x40000.
  const uint32_t task =
      Element({0x2, 4, 0x40000, 0x40000, 0x1000, 4, guest::F(4), guest::F(8), guest::F(12), kStop});
  Play(task);
  EXPECT_EQ(Mask(task), channel::kMove | channel::kShapeData);
  EXPECT_EQ(Get(task, field::kMoveFrames), 2u);
  Play(task);
  EXPECT_EQ(Mask(task), channel::kMove) << "the second channel spent the last frame";
  EXPECT_EQ(guest::ReadF32(task + field::kShapeData + 8), 12.0f);
  EXPECT_EQ(Get(task, field::kX), 0x28000u);
  Play(task);
  EXPECT_EQ(Mask(task), 0u);
  EXPECT_EQ(Get(task, field::kX), 0x28000u) << "stopped short by the spent count";
}

TEST_F(Tracks, AlphaOnlyChangesTheLowByteOfTheColour) {
  // The first record applies at once and takes only DD from its colour, making 0x112233DD. The
  // second fades the low byte to 0x10 over four frames; its upper bytes 0x123456 are ignored.
  const uint32_t task = Element({0x8000, 0, 0xAABBCCDD, 0x8000, 4, 0x12345610, kStop});
  Set(task, field::kColour, 0x11223344);
  Play(task);
  EXPECT_EQ(Get(task, field::kColour) & 0xFFFFFF00u, 0x11223300u);
  EXPECT_EQ(Get(task, field::kTargetColour), 0x11223310u) << "from the current colour 0x112233DD";
  EXPECT_EQ(Get(task, field::kFadeFrames), 3u);
  EXPECT_EQ(Mask(task), channel::kFade);
  Play(task, 3);
  EXPECT_EQ(Get(task, field::kColour), 0x11223310u);
}

TEST_F(Tracks, ATextRecordEndsAfterTheFirstWordHoldingAZeroByte) {
  // The guest is little-endian, so "abc" and its zero byte fit in one word. The cursor ends at 12:
  // op, text word and stop.
  const uint32_t short_text = Element({0x80, 0x00636261 /* "abc" */, kStop});
  Play(short_text);
  const uint32_t a = Get(short_text, field::kTrackStart);
  EXPECT_EQ(Get(short_text, field::kText), a + 4);
  EXPECT_EQ(Get(short_text, field::kTrackCursor), a + 12);

  // Four letters fill the first word without a zero byte, so the text takes a second word and the
  // stop op moves to byte 12.
  const uint32_t full = Element({0x80, 0x64636261 /* "abcd" */, 0, kStop});
  Play(full);
  const uint32_t b = Get(full, field::kTrackStart);
  EXPECT_EQ(Get(full, field::kTrackCursor), b + 16) << "one more word for the terminator";
}

TEST_F(Tracks, UnknownStopAndEndOps) {
  // An unknown op is not stepped over: the cursor stays on it at byte 8, and the stopped flag
  // remains clear.
  const uint32_t unknown = Element({0x10000, 0x40, 0x3, kStop});
  Play(unknown, 2);
  EXPECT_EQ(Get(unknown, field::kTrackCursor), Get(unknown, field::kTrackStart) + 8);
  EXPECT_EQ(Get(unknown, field::kFlags) & flag::kTrackStopped, 0u);

  // The second call must not read on, although the cursor already points at the record behind the
  // stop.
  const uint32_t stop = Element({kStop, 0x10000, 0x40});
  Play(stop, 2);
  EXPECT_EQ(Get(stop, field::kTrackCursor), Get(stop, field::kTrackStart) + 4);
  EXPECT_NE(Get(stop, field::kFlags) & flag::kTrackStopped, 0u);
  EXPECT_EQ(Get(stop, field::kFlags) & 0x40, 0u);

  // Ending works through the task state, so this part needs Tick: one tick to start, one to read
  // the op and one to delete the task. The cursor stays on the end op.
  const uint32_t end = Element({kEnd});
  Tick(end);  // state 1
  Tick(end);
  EXPECT_EQ(Get(end, field::kState), kStateEnd);
  EXPECT_EQ(Get(end, field::kTrackCursor), Get(end, field::kTrackStart));
  Tick(end);
  EXPECT_EQ(Get(end, field::kState), kStateDeleted);
}

TEST_F(Tracks, TwoSoundOpsPostTwoRequestsInOneFrame) {
  // A sound op takes no frame of its own, so the walk goes straight on to the second one within
  // the same call.
  const uint32_t task = Element({0x4000000, 7, 0, 0x4000000, 8, 3, kStop});
  Play(task);
  EXPECT_THAT(Sounds(), ElementsAre(Pair(0x300u, 7), Pair(0x300u, 8)));
  EXPECT_EQ(guest::Read16(game::sound::RequestSlot(0) + 8), 0x7F00);
}

// Task messages seen by a listening task.
std::vector<uint32_t> s_heard;
void Listener(X86Context& ctx, uint8_t*) {
  s_heard.push_back(guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}

TEST_F(Tracks, MessageRecordsAreFilledAndAnnouncedOnlyWhenThereIsARecord) {
  constexpr uint32_t kListener = 0x8C100;
  // s_heard outlives a single test, so it is emptied before the listener is created.
  s_heard.clear();
  RegisterGuest(kListener, Listener);
  CallCdecl(sub_0007BD30, {3, kListener, 4});
  const std::vector<uint32_t> message = {0x4000,      0,           guest::F(1), guest::F(2),
                                         guest::F(3), guest::F(4), kStop};

  const uint32_t silent = Element(message);
  Set(silent, field::kValue, 33);
  // The record finishes at once, but with no match record there is nowhere to put the values, so
  // no message goes out.
  Play(silent);
  EXPECT_TRUE(s_heard.empty()) << "no message record";

  const uint32_t record = Take(96);
  guest::Write32(match_setup::kMatchRecord, record);
  const uint32_t now = Element(message);
  Set(now, field::kValue, 33);
  Play(now);
  EXPECT_THAT(s_heard, ElementsAre(0x100u));
  // The record must be complete when it is announced: the 14 at +52, the element's value at +56
  // and the four floats from +72 to +84.
  EXPECT_EQ(guest::Read32(record + 52), 14u);
  EXPECT_EQ(guest::Read32(record + 56), 33u);
  EXPECT_EQ(guest::ReadF32(record + 72), 1.0f);
  EXPECT_EQ(guest::ReadF32(record + 84), 4.0f);

  s_heard.clear();
  std::vector<uint32_t> later = message;
  // With two frames the values are still moving after the first call, and a message then would
  // announce unfinished ones.
  later[1] = 2;
  later[2] = guest::F(9);
  const uint32_t timed = Element(later);
  Play(timed);
  EXPECT_TRUE(s_heard.empty());
  Play(timed);
  EXPECT_THAT(s_heard, ElementsAre(0x100u)) << "sent when the channel lands";
  EXPECT_EQ(guest::ReadF32(record + 72), 9.0f);
}

TEST_F(Tracks, LinearMovesLandExactlyAndEasedMovesNeverOvershoot) {
  const uint32_t linear = Element({0x2, 3, 1000, static_cast<uint32_t>(-1000), kStop});
  std::vector<int32_t> xs, ys;
  for (int i = 0; i < 3; ++i) {
    Play(linear);
    xs.push_back(Int(linear, field::kX));
    ys.push_back(Int(linear, field::kY));
  }
  // Each step is the remaining distance divided by the remaining frames, cut towards zero: 1000 /
  // 3 gives 333, 667 / 2 adds 333, and the last frame covers the remaining 334. The negative side
  // mirrors this.
  EXPECT_THAT(xs, ElementsAre(333, 666, 1000));
  EXPECT_THAT(ys, ElementsAre(-333, -666, -1000));

  // Even, odd and very short counts are tried because the easing has to land exactly in each; the
  // small target 7 leaves little room for rounding.
  for (const uint32_t frames : {6u, 5u, 2u, 1u}) {
    const uint32_t eased = Element({0x2000000, frames, 1000, 7, kStop});
    for (uint32_t i = 0; i < frames; ++i) {
      Play(eased);
      EXPECT_LE(Int(eased, field::kX), 1000) << frames;
      EXPECT_LE(Int(eased, field::kY), 7) << frames;
    }
    EXPECT_EQ(Int(eased, field::kX), 1000) << frames;
    EXPECT_EQ(Mask(eased), 0u) << frames;
  }
}

TEST_F(Tracks, FloatChannelsRoundAsThePrecisionControlSays) {
  constexpr float kFrom = 5.275492191314697f, kTo = -4.898619651794434f;
  // Bits 8 and 9 of the x87 control word choose the precision: 0x007F rounds to single and 0x027F
  // to double. One third of the way from 5.2755 to -4.8986 then differs in the last digits of the
  // stored float, so the comparison must be exact.
  for (const auto& [control, expected] :
       {std::pair{0x007Fu, 1.8841214179992676f}, {0x027Fu, 1.8841215372085571f}}) {
    ctx().fpu_control = static_cast<uint16_t>(control);
    const uint32_t task = Element({0x10, 3, guest::F(kTo), kStop});
    guest::WriteF32(task + field::kScale, kFrom);
    Play(task);
    EXPECT_EQ(guest::ReadF32(task + field::kScale), expected) << std::hex << control;
  }
}

TEST_F(Tracks, AFreezeHoldsTheChannelsButNotTheWalk) {
  const uint32_t task = Element({0x2, 2, 100, 100, 1, 5, 0x10000, 0x40, kStop});
  // The frozen call uses up the freeze but none of the move's two frames, so the next call still
  // moves by 100 / 2 = 50.
  Set(task, field::kFreeze, 1);
  Play(task);
  EXPECT_EQ(Get(task, field::kX), 0u);
  EXPECT_EQ(Get(task, field::kFreeze), 0u);
  Play(task);
  EXPECT_EQ(Get(task, field::kX), 50u);
}

TEST_F(Tracks, ATrackThatNeverWaitsIsStoppedWithOneLogLine) {
  const uint32_t track = Track({0x10000, 0x40, 0x200000, 0});
  // The jump operand at byte 12 leads back to the start, and neither op takes a frame, so the walk
  // would never return on its own.
  guest::Write32(track + 12, Offset(track));
  const uint32_t task = Make(kText);
  Point(task, track);
  Play(task);
  EXPECT_NE(Get(task, field::kFlags) & flag::kTrackStopped, 0u);
  // The track is already stopped, so a second call must not log again; the first and last match in
  // the log being the same proves a single line.
  Play(task);
  const std::string log = harness::LogText();
  EXPECT_NE(log.find("never waits"), std::string::npos);
  EXPECT_EQ(log.find("never waits"), log.rfind("never waits"));
}

}  // namespace
}  // namespace frontend_test
