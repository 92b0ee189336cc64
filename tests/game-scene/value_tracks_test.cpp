// Value tracks: the stream decoders, the key steps, the segment shapes and
// the chain operations, over image tables written in the routines' order.
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ValueTracks : public AnimationTest {};

TEST_F(ValueTracks, ValuesDecodeByFormatAndConsumeOnlyWhatTheyRead) {
  WriteFloats(values::kUnsupportedValue, {-7.5f});
  struct Case {
    uint8_t format;
    std::vector<uint8_t> bytes;
    float value;
    uint32_t consumed;
  };
  const Case cases[] = {
      {0x25, {0x20}, 1.0f, 1},                     // unsigned 8-bit, 32 / 2^5
      {0x00, Bytes(2.5f), 2.5f, 4},                // a raw float
      {0x05, {0x20}, -7.5f, 0},                    // type 0x00: the constant
      {0xA3, {0x20}, -7.5f, 0},                    // type 0xA0: the constant
      {0x42, {0xFC}, -1.0f, 1},                    // signed 8-bit, -4 / 4
      {0x61, {0x00, 0x80}, -16384.0f, 2},          // signed 16-bit, -32768 / 2
      {0x81, {0x20}, -7.5f, 0},                    // a reader entry naming the constant
      {0x3F, {0x80}, 128.0f / -2147483648.0f, 1},  // n = 31 divides by -2^31
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const uint32_t stream = Stream(c.bytes);
    const uint32_t cursor = Alloc(4);
    guest::Write32(cursor, stream);
    EXPECT_EQ(static_cast<float>(CallFloat(sub_000158D0, {}, {.eax = cursor, .ecx = c.format})),
              c.value);
    EXPECT_EQ(guest::Read32(cursor), stream + c.consumed);
  }
}

TEST_F(ValueTracks, CountsAndLengthsReadSevenBitGroups) {
  const uint32_t cursor = Alloc(4);
  struct Count {
    std::vector<uint8_t> bytes;
    uint32_t count;
  };
  for (const Count& c :
       {Count{{0x95, 0x01}, 10}, Count{{0x21}, 3}, Count{{0x80, 0x80, 0x01}, 1 + 1024}}) {
    const uint32_t stream = Stream(c.bytes);
    guest::Write32(cursor, stream);
    EXPECT_EQ(CallCdecl(sub_00015A40, {}, {.edi = cursor}), c.count);
    EXPECT_EQ(guest::Read32(cursor), stream + c.bytes.size());
  }

  struct Length {
    std::vector<uint8_t> bytes;
    uint16_t frames;
  };
  for (const Length& l :
       {Length{{0x81, 0x01}, 129}, Length{{0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFF}, Length{{0x05}, 5}}) {
    const uint32_t track = Alloc(48);
    guest::Write32(track + values::kStream, Stream(l.bytes));
    guest::Write32(track + values::kCursor, guest::Read32(track + values::kStream));
    guest::Write32(track + values::kLength, static_cast<uint32_t>(l.bytes.size()));
    guest::Write8(track + values::kState, 0x95);
    EXPECT_EQ(CallCdecl(sub_00015A80, {}, {.esi = track}), 2u);
    EXPECT_EQ(guest::Read16(track + values::kFrames), l.frames);
    EXPECT_EQ(guest::Read8(track + values::kState), 0xB2);  // 0x40 and the step dropped
    // The stream is used up: the next length is the end of the stream.
    EXPECT_EQ(CallCdecl(sub_00015A80, {}, {.esi = track}), 6u);
  }
}

TEST_F(ValueTracks, LinearSegmentInterpolatesOverItsFrames) {
  const uint32_t track = LinearTrack(2.0f, 6.0f, 4);
  Restart(track, 0);
  Advance(track, 0);
  Advance(track, 1);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 2.0f}, Emitted{0xC0, 7, 3.0f}));
  EXPECT_EQ(TrackF(track, values::kStartTangent), 1.0f);  // the slope
  EXPECT_EQ(guest::Read8(track + values::kState) & 0x0F, 5);

  // Past the end of the segment the stream is over: the final emit gives the
  // time back the completed segment and the line goes on through it.
  Emits().clear();
  Advance(track, 4);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 7.0f}));
  EXPECT_EQ(TrackF(track, values::kTime), 5.0f);
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, ZeroFrameLinearSegmentJumpsToItsEnd) {
  const uint32_t track = LinearTrack(2.0f, 6.0f, 0);
  Restart(track, 0);
  Advance(track, 0);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 6.0f}));
  EXPECT_EQ(TrackF(track, values::kStart), 6.0f);
  EXPECT_EQ(TrackF(track, values::kStartTangent), 0.0f);
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, StepShapeSwitchesWhenTheTimeReachesTheFrames) {
  std::vector<uint8_t> s = {0x12};  // command 2 (step), twice
  for (const float v : {1.0f, 5.0f}) {
    const auto b = Bytes(v);
    s.insert(s.end(), b.begin(), b.end());
  }
  s.push_back(3);
  const uint32_t track =
      CallCdecl(sub_00016030, {TrackTemplate(Stream(s), static_cast<uint32_t>(s.size()))});
  Restart(track, 0);
  for (int i = 0; i < 4; ++i) Advance(track, i == 0 ? 0.0f : 1.0f);
  std::vector<float> seen;
  for (const Emitted& e : Emits()) seen.push_back(e.value);
  EXPECT_THAT(seen, ElementsAre(1.0f, 1.0f, 1.0f, 5.0f));
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, NegativeOffsetWaitsForTheThreshold) {
  const uint32_t track = LinearTrack(2.0f, 6.0f, 10, -5.0f);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(track + values::kTimeOffset)), -5);
  Restart(track, 0);
  EXPECT_EQ(TrackF(track, values::kTime), -5.0f);
  for (int i = 0; i < 4; ++i) Advance(track, 1);
  EXPECT_THAT(Emits(), IsEmpty());
  EXPECT_EQ(guest::Read8(track + values::kState) & 0x0F, 1);  // the stream not begun
  Advance(track, 1);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 2.0f}));
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, RestartRewindsTheStreamAndKeepsTheUpperStateBits) {
  const uint32_t track = LinearTrack(2.0f, 6.0f, 4, 1.9f);
  Restart(track, 0);
  Advance(track, 2);
  guest::Write8(track + values::kState, 0xF5);
  Restart(track, 3.5f);
  EXPECT_EQ(guest::Read8(track + values::kState), 0xB1);  // 0x80, 0x20, 0x10 kept; 0x40 gone
  EXPECT_EQ(guest::Read32(track + values::kCursor), guest::Read32(track + values::kStream));
  EXPECT_EQ(TrackF(track, values::kTime), 4.5f);  // offset truncated to 1
  for (const uint32_t f :
       {values::kStart, values::kEndValue, values::kStartTangent, values::kEndTangent}) {
    EXPECT_EQ(TrackF(track, f), 0.0f);
  }
  EXPECT_EQ(guest::Read8(track + values::kMode), 0);
  EXPECT_EQ(guest::Read16(track + values::kFrames), 0);
  CallCdecl(sub_00016000, {track});
}

// A deferred mode applies when the stream runs out: the hold shape then
// emits the last key once, and nothing after.
TEST_F(ValueTracks, DeferredModeHoldsTheLastKeyOnce) {
  std::vector<uint8_t> s = {0x11};  // two keys
  for (const float v : {2.0f, 6.0f}) {
    const auto b = Bytes(v);
    s.insert(s.end(), b.begin(), b.end());
  }
  s.push_back(2);
  s.push_back(0x06);  // key with deferred mode
  const auto b = Bytes(9.0f);
  s.insert(s.end(), b.begin(), b.end());
  const uint32_t track =
      CallCdecl(sub_00016030, {TrackTemplate(Stream(s), static_cast<uint32_t>(s.size()))});
  Restart(track, 0);
  Advance(track, 0);
  Advance(track, 2);
  EXPECT_EQ(guest::Read8(track + values::kMode), 6);
  EXPECT_EQ(TrackF(track, values::kStart), 9.0f);
  Advance(track, 1);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 2.0f}, Emitted{0xC0, 7, 9.0f}));
  EXPECT_EQ(guest::Read8(track + values::kState) & 0xC0, 0);
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, ModeSixTrackEmitsOnceInTheFinishPassThenIdles) {
  // Mode 6 is the hold shape here; a track left in it advances once more.
  const uint32_t a = LinearTrack(1.0f, 2.0f, 8);
  const uint32_t b = LinearTrack(3.0f, 4.0f, 8);
  guest::Write32(a + values::kNext, b);
  Restart(a, 0);
  Advance(a, 0);
  Emits().clear();
  guest::Write8(a + values::kMode, 6);
  guest::Write8(a + values::kState, 0x85);
  CallCdecl(sub_00015FC0, {a, 0xC0, kRecorder, guest::F(1.0f)});
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 1.0f}));
  EXPECT_EQ(guest::Read8(a + values::kState), 0x00);
  EXPECT_EQ(guest::Read8(b + values::kState) & 0x0F, 0);
  // Idle tracks neither move nor emit.
  Advance(a, 1);
  EXPECT_EQ(TrackF(a, values::kTime), 1.0f);
  EXPECT_EQ(Emits().size(), 1u);
  CallCdecl(sub_00016000, {a});
}

TEST_F(ValueTracks, BadCommandEndsTheAdvanceAfterCountingTheRepetition) {
  const uint32_t track = CallCdecl(sub_00016030, {TrackTemplate(Stream({0x27, 0x00, 0x00}), 3)});
  Restart(track, 0);
  Advance(track, 0);
  EXPECT_THAT(Emits(), IsEmpty());
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(track + values::kRepetitions)), 2);
  EXPECT_EQ(guest::Read8(track + values::kCommand), 7);
  EXPECT_EQ(guest::Read8(track + values::kState) & 0x0F, 1);
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, HermiteSegmentUsesTheCurveOfTheKeysAndTangents) {
  // Key and tangent twice: (0, tangent 2), (1, tangent 0), over 4 frames.
  std::vector<uint8_t> s = {0x14};
  for (const float v : {0.0f, 2.0f, 1.0f, 0.0f}) {
    const auto b = Bytes(v);
    s.insert(s.end(), b.begin(), b.end());
  }
  s.push_back(4);
  const uint32_t track =
      CallCdecl(sub_00016030, {TrackTemplate(Stream(s), static_cast<uint32_t>(s.size()))});
  guest::WriteF64(values::kHermiteNumerator, 1.0);
  Restart(track, 0);
  Advance(track, 0);
  Advance(track, 2);
  ASSERT_EQ(Emits().size(), 2u);
  // u = t / 4: h00 p0 + h01 p1 + m0 (k² t³ - 2k t² + t), with k = 1/4.
  const double k = 0.25, t = 2, u = k * t;
  const double expected = (3 * u * u - 2 * u * u * u) + 2 * (k * k * t * t * t - 2 * k * t * t + t);
  EXPECT_NEAR(Emits()[1].value, expected, 1e-6);
  CallCdecl(sub_00016000, {track});
}

// A table that starts a stream with a length (step 1 through the step that
// moves to state 4) runs its first segment before any key set a mode: that
// segment, like any mode outside 1..6, hands on the start value.
TEST_F(ValueTracks, SegmentWithoutAModeHandsOnTheStartValue) {
  guest::Write32(values::kStepCases + 4, 0x15F1D);
  const uint32_t track = CallCdecl(sub_00016030, {TrackTemplate(Stream({3, 0x01}), 2)});
  Restart(track, 0);
  Advance(track, 0);
  EXPECT_EQ(guest::Read8(track + values::kState), 0x25);  // segment new, running
  EXPECT_EQ(guest::Read16(track + values::kFrames), 3);
  guest::WriteF32(track + values::kStart, 4.5f);
  guest::Write8(track + values::kMode, 7);
  Advance(track, 1);
  EXPECT_THAT(Emits(), ElementsAre(Emitted{0xC0, 7, 0.0f}, Emitted{0xC0, 7, 4.5f}));
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, AnUnknownStepEntryRunsAsCode) {
  static uint32_t s_track = 0;
  RegisterGuest(0x13B600, [](X86Context& ctx, uint8_t*) {
    s_track = guest::Arg(ctx, 0);
    guest::Return(ctx);
  });
  guest::Write32(values::kStepCases + 4, 0x13B600);
  const uint32_t track = LinearTrack(1.0f, 2.0f, 3);
  Restart(track, 0);
  Advance(track, 0);
  EXPECT_EQ(s_track, track);
  EXPECT_THAT(Emits(), IsEmpty());
  CallCdecl(sub_00016000, {track});
}

TEST_F(ValueTracks, ChainsKeepTheTemplatesOrderAndGoBackToThePool) {
  const uint32_t third = TrackTemplate(Stream({0}), 1, 3, -5.7f);
  const uint32_t second = TrackTemplate(Stream({0}), 1, 2, 0, third, 0x25, 0x42);
  const uint32_t first = TrackTemplate(Stream({0}), 1, 1, 2.9f, second);
  const uint32_t track = CallCdecl(sub_00016030, {first});
  const game::pools::Pool pool{values::kTrackPool};
  EXPECT_EQ(pool.in_use(), 3u);
  std::vector<int> channels, offsets;
  for (uint32_t t = track; t != 0; t = guest::Read32(t)) {
    channels.push_back(guest::Read8(t + values::kChannel));
    offsets.push_back(static_cast<int16_t>(guest::Read16(t + values::kTimeOffset)));
    EXPECT_EQ(guest::Read8(t + values::kState), 0);
  }
  EXPECT_THAT(channels, ElementsAre(1, 2, 3));
  EXPECT_THAT(offsets, ElementsAre(2, 0, -5));
  const uint32_t second_track = guest::Read32(track);
  EXPECT_EQ(guest::Read8(second_track + values::kValueFormat), 0x25);
  EXPECT_EQ(guest::Read8(second_track + values::kTangentFormat), 0x42);
  EXPECT_EQ(CallCdecl(sub_00016030, {0}), 0u);
  CallCdecl(sub_00016000, {track});
  EXPECT_EQ(pool.in_use(), 0u);
}

// The interpolation rounds as the precision control in force says: in single
// precision every step is a float, in double only the stored results are.
class ValueTrackPrecision : public AnimationTest, public testing::WithParamInterface<uint16_t> {};

TEST_P(ValueTrackPrecision, LinearValueFollowsThePrecisionControl) {
  ctx().fpu_control = GetParam();
  const uint32_t track = LinearTrack(0.1f, 1.0f, 3);
  Restart(track, 0);
  Advance(track, 0);
  Advance(track, 1.7f);
  ASSERT_EQ(Emits().size(), 2u);
  float expected;
  if (GetParam() == kSinglePrecision) {
    const float slope = (1.0f - 0.1f) / 3.0f;
    expected = 0.1f + slope * 1.7f;
  } else {
    const float slope = static_cast<float>((1.0 - static_cast<double>(0.1f)) / 3.0);
    expected = static_cast<float>(static_cast<double>(0.1f) +
                                  static_cast<double>(slope) * static_cast<double>(1.7f));
  }
  EXPECT_EQ(Emits()[1].value, expected);
  CallCdecl(sub_00016000, {track});
}

INSTANTIATE_TEST_SUITE_P(Precision, ValueTrackPrecision,
                         testing::Values(kSinglePrecision, kDoublePrecision));

}  // namespace
}  // namespace scene_test
