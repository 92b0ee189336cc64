// The mixer, run block by block on voices made through the hooks.
#include <cmath>

#include "runtime/hle/dsound/mixer.h"
#include "tests/audio/sound_test.h"

extern "C" void sub_FFFF0034(X86Context& ctx, uint8_t* base);  // set the loop region
extern "C" void sub_FFFF003B(X86Context& ctx, uint8_t* base);

namespace {

using soundtest::Format;
using soundtest::kHeadroom;
using soundtest::kNoHeadroom;
using soundtest::SoundTest;

constexpr float kQuarter = 0.25f;  // 8192 / 32768
constexpr float kHalf = 0.5f;

class MixerTest : public SoundTest {
 protected:
  // A looping buffer of constant levels, one per channel.
  uint32_t Steady(const std::vector<int16_t>& frame, uint32_t flags, uint32_t bins = 0) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), frame.begin(), frame.end());
    Format f;
    f.channels = static_cast<uint16_t>(frame.size());
    f.block_align = static_cast<uint16_t>(2 * frame.size());
    const uint32_t buffer = BufferOf(samples, f, flags, bins);
    Play(buffer, 1);
    return buffer;
  }
  // A 16-bit mono buffer whose sample k is 16 k.
  uint32_t Ramp(uint32_t frames, uint32_t rate, uint32_t play_flags) {
    std::vector<int16_t> samples(frames);
    for (uint32_t k = 0; k < frames; ++k) samples[k] = static_cast<int16_t>(16 * k);
    Format f;
    f.rate = rate;
    const uint32_t buffer = BufferOf(samples, f, kNoHeadroom);
    Play(buffer, play_flags);
    return buffer;
  }
  void Release(uint32_t buffer) { EXPECT_EQ(CallStdcall(sub_000FCCE1, {buffer}), 0u); }
};

TEST_F(MixerTest, MixBinsPlaceChannelsOnTheSides) {
  struct Case {
    const char* name;
    std::vector<int16_t> frame;
    uint32_t flags;
    std::vector<std::pair<uint32_t, int32_t>> bins;
    float left, right;
  };
  const Case cases[] = {
      {"mono, default bins, with headroom",
       {8192},
       0,
       {},
       kQuarter * kHeadroom,
       kQuarter * kHeadroom},
      {"stereo, default bins", {8192, 16384}, kNoHeadroom, {}, kQuarter, kHalf},
      {"mono, bin 2", {8192}, kNoHeadroom, {{2, 0}}, kQuarter * 0.707f, kQuarter * 0.707f},
      {"mono, no speaker bin", {8192}, kNoHeadroom, {{3, 0}, {12, 0}}, kQuarter, kQuarter},
      {"mono, bin 3 ignored beside a speaker", {8192}, kNoHeadroom, {{0, 0}, {3, 0}}, kQuarter, 0},
      {"mono, bins keep the louder", {8192}, kNoHeadroom, {{0, -600}, {4, 0}}, kQuarter, 0},
      {"mono, bin volume", {8192}, kNoHeadroom, {{1, -600}}, 0, kQuarter * 0.5011872f},
      {"stereo, swapped bins", {8192, 16384}, kNoHeadroom, {{1, 0}, {0, 0}}, kHalf, kQuarter},
      {"six channels, two bins considered",
       {8192, 16384, 0, 0, 0, 0},
       kNoHeadroom,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
       kQuarter,
       kHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t buffer = Steady(c.frame, c.flags, c.bins.empty() ? 0 : WriteBins(c.bins));
    const auto out = Render(8);
    for (int t = 0; t < 8; ++t) {
      ASSERT_FLOAT_EQ(out[2 * t], c.left) << t;
      ASSERT_FLOAT_EQ(out[2 * t + 1], c.right) << t;
    }
    Release(buffer);
  }
}

TEST_F(MixerTest, VolumeAndHeadroomMultiply) {
  const uint32_t buffer = Steady({8192}, 0);
  EXPECT_EQ(CallStdcall(sub_000FD725, {buffer, static_cast<uint32_t>(-600)}), 0u);
  const auto out = Render(2);
  EXPECT_FLOAT_EQ(out[0], kQuarter * kHeadroom * kHeadroom);
  EXPECT_FLOAT_EQ(out[1], kQuarter * kHeadroom * kHeadroom);
}

TEST_F(MixerTest, RateSetsTheStepThroughTheSource) {
  const uint32_t slow = Ramp(400, 24000, 2);
  auto out = Render(100);
  EXPECT_EQ(VoiceOf(slow).position, 50.0);
  for (int t = 2; t < 100; ++t) {
    ASSERT_FLOAT_EQ(out[2 * t], 16.0f * t / 2 / 32768) << "half a frame per output frame";
  }
  Release(slow);

  const uint32_t fast = Ramp(400, 96000, 2);
  out = Render(100);
  EXPECT_EQ(VoiceOf(fast).position, 200.0);
  for (int t = 0; t < 100; ++t) {
    ASSERT_FLOAT_EQ(out[2 * t], 16.0f * 2 * t / 32768) << "every other frame";
  }
  Release(fast);

  const uint32_t overridden = Ramp(400, 48000, 2);
  VoiceOf(overridden).frequency = 12000;
  Render(100);
  EXPECT_EQ(VoiceOf(overridden).position, 25.0);
}

TEST_F(MixerTest, BuffersStopOrWrapAtTheirEnd) {
  const uint32_t once = Ramp(100, 48000, 2);
  auto out = Render(150);
  EXPECT_EQ(VoiceOf(once).playing, 0);
  EXPECT_EQ(VoiceOf(once).position, 0.0);
  EXPECT_FLOAT_EQ(out[2 * 99], 16.0f * 99 / 32768);
  for (int t = 100; t < 150; ++t) ASSERT_EQ(out[2 * t], 0.0f) << t;
  Release(once);

  const uint32_t looping = Ramp(100, 44100, 1);
  Render(200);
  const double step = 44100.0 / 48000.0;
  EXPECT_TRUE(VoiceOf(looping).playing);
  EXPECT_NEAR(VoiceOf(looping).position, std::fmod(200 * step, 100.0), 1e-9)
      << "the fraction survives the wrap";
}

// A loop region under one frame (at the end of the play region, or shorter
// than a frame) has no frames to repeat: the buffer stops.
TEST_F(MixerTest, LoopShorterThanAFrameStops) {
  const struct { uint32_t start, bytes; } regions[] = {{200, 0}, {100, 1}, {0, 1}};
  for (const auto& loop : regions) {
    SCOPED_TRACE(::testing::Message() << loop.start << "+" << loop.bytes);
    const uint32_t buffer = Ramp(100, 48000, 1);
    ASSERT_EQ(CallStdcall(sub_FFFF0034, {buffer, loop.start, loop.bytes}), 0u);
    Render(960);
    EXPECT_EQ(VoiceOf(buffer).playing, 0);
    EXPECT_EQ(VoiceOf(buffer).position, 0.0);
    Release(buffer);
  }
}

// A loop of no frames ends the buffer where the loop would begin: every
// frame before it plays, as in a buffer that does not loop, and then the
// buffer stops.
TEST_F(MixerTest, EmptyLoopPlaysUpToItsStartAndStops) {
  // A loop at the end of the play region (0 bytes there), or of a byte,
  // less than a frame, in the middle.
  const struct {
    uint32_t rate, loop_start, loop_bytes, frames_heard;
  } cases[] = {
      {48000, 2000, 0, 1000}, {44100, 2000, 0, 1000}, {48000, 1000, 1, 500}, {30000, 1000, 1, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rate << " Hz, loop " << c.loop_start << "+" << c.loop_bytes);
    const uint32_t plain = Ramp(c.frames_heard, c.rate, 2);
    std::vector<float> expected = Render(960), more = Render(960);
    expected.insert(expected.end(), more.begin(), more.end());
    Release(plain);

    const uint32_t buffer = Ramp(1000, c.rate, 1);
    ASSERT_EQ(CallStdcall(sub_FFFF0034, {buffer, c.loop_start, c.loop_bytes}), 0u);
    std::vector<float> out = Render(960);
    more = Render(960);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(VoiceOf(buffer).playing, 0);
    EXPECT_EQ(VoiceOf(buffer).position, 0.0);
    const uint32_t heard = static_cast<uint32_t>(std::ceil(c.frames_heard * 48000.0 / c.rate));
    if (c.rate == 48000) {
      for (uint32_t t = 0; t < heard; ++t) ASSERT_FLOAT_EQ(out[2 * t], 16.0f * t / 32768) << t;
    }
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_FLOAT_EQ(out[k], expected[k]) << "as the buffer that does not loop, at " << k / 2;
      if (k / 2 >= heard) ASSERT_EQ(out[k], 0.0f) << "silent after its last frame, at " << k / 2;
    }
    Release(buffer);
  }
}

TEST_F(MixerTest, EmptyPlayRegionStopsInTheFirstBlock) {
  const uint32_t buffer = NewBuffer(0, 0);
  Play(buffer, 1);
  Render(960);
  EXPECT_EQ(VoiceOf(buffer).playing, 0);
}

TEST_F(MixerTest, VoiceAtTheListenersRightIsHeardOnTheRightOnly) {
  const uint32_t buffer = Steady({8192}, kNoHeadroom | soundtest::kFlag3d);
  EXPECT_EQ(CallStdcall(sub_FFFF003B, {buffer, guest::F(10.0f), guest::F(0), guest::F(0), 0}), 0u);
  const auto out = Render(4);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], kQuarter * 0.1f);

  // Within the minimum distance nothing is attenuated; straight ahead both
  // sides keep their level.
  EXPECT_EQ(CallStdcall(sub_FFFF003B, {buffer, guest::F(0), guest::F(0), guest::F(0.5f), 0}), 0u);
  const auto ahead = Render(4);
  EXPECT_FLOAT_EQ(ahead[0], kQuarter);
  EXPECT_FLOAT_EQ(ahead[1], kQuarter);
}

// Distances of 0 leave nothing to divide by: the voice keeps its level and
// the block stays a number.
TEST_F(MixerTest, ZeroDistancesLeaveTheLevelWhole) {
  const uint32_t buffer = Steady({8192}, kNoHeadroom | soundtest::kFlag3d);
  dsound::Voice& v = VoiceOf(buffer);
  v.min_distance = 0;
  v.max_distance = 0;
  v.position_3d = {0, 0, 3};
  const auto out = Render(4);
  EXPECT_FLOAT_EQ(out[0], kQuarter);
  EXPECT_FLOAT_EQ(out[1], kQuarter);
}

TEST_F(MixerTest, RolloffCurveStartsFromFullLevel) {
  const uint32_t buffer = Steady({8192}, kNoHeadroom | soundtest::kFlag3d);
  dsound::Voice& v = VoiceOf(buffer);
  v.rolloff_curve = {0.5f, 0.25f};
  v.min_distance = 0;
  v.max_distance = 4;
  v.position_3d = {0, 0, 3};  // three quarters of the way: u = 1.5
  const auto out = Render(2);
  EXPECT_FLOAT_EQ(out[0], kQuarter * (0.5f + 0.5f * (0.25f - 0.5f)));
}

TEST_F(MixerTest, LimiterHoldsPeaksAndRecoversSlowly) {
  std::vector<float> block = {2.0f, -2.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  float gain = 1.0f;
  dsound::MasterStage(block.data(), 4, gain);
  EXPECT_FLOAT_EQ(block[0], 0.95f);
  EXPECT_FLOAT_EQ(block[1], -0.95f);
  float g = 0.475f;
  for (int t = 1; t < 4; ++t) {
    g += (1.0f - g) * 0.0003f;
    EXPECT_FLOAT_EQ(block[2 * t], 0.1f * g) << t;
  }
  EXPECT_FLOAT_EQ(gain, g);

  // A peak just above the limit is pulled down to it, the other side with it.
  std::vector<float> hot = {1.0f, 0.5f};
  float unity = 1.0f;
  dsound::MasterStage(hot.data(), 1, unity);
  EXPECT_FLOAT_EQ(hot[0], 0.95f);
  EXPECT_FLOAT_EQ(hot[1], 0.475f);
}

// One console ADPCM block of `channels` channels: headers {sample, index},
// then every nibble of channel ch equal to nibbles[ch].
std::vector<uint8_t> AdpcmBlock(uint32_t channels, const std::vector<int16_t>& starts,
                                const std::vector<uint8_t>& indices,
                                const std::vector<uint8_t>& nibbles) {
  std::vector<uint8_t> block(36 * channels, 0);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    std::memcpy(block.data() + 4 * ch, &starts[ch], 2);
    block[4 * ch + 2] = indices[ch];
    for (uint32_t group = 0; group < 8; ++group) {
      for (uint32_t b = 0; b < 4; ++b) {
        block[4 * channels + 4 * (group * channels + ch) + b] =
            static_cast<uint8_t>(nibbles[ch] | (nibbles[ch] << 4));
      }
    }
  }
  return block;
}

TEST_F(MixerTest, AdpcmStepIndexAbove88DecodesWith88) {
  const auto block = AdpcmBlock(1, {0}, {200}, {1});
  const uint32_t data = Alloc(36);
  guest::WriteBytes(data, block.data(), block.size());
  const uint32_t buffer = NewBuffer(0, 0, WriteFormat({0x69, 1, 48000, 36, 4}));
  dsound::Voice& v = VoiceOf(buffer);
  // Step 32767 (index 88): 32767 >> 3 + 32767 >> 2; then index 87, step 29794.
  EXPECT_FLOAT_EQ(dsound::Sample(v, data, 1, 0), 12286 / 32768.0f);
  EXPECT_FLOAT_EQ(dsound::Sample(v, data, 2, 0), (12286 + 3724 + 7448) / 32768.0f);
  EXPECT_FLOAT_EQ(dsound::Sample(v, data, 0, 0), 0.0f);
}

TEST_F(MixerTest, AdpcmBlocksAreDecodedOnceAcrossTheirBoundary) {
  std::vector<uint8_t> data = AdpcmBlock(1, {100}, {10}, {1});
  const auto second = AdpcmBlock(1, {-100}, {10}, {9});
  data.insert(data.end(), second.begin(), second.end());
  const uint32_t address = Alloc(72);
  guest::WriteBytes(address, data.data(), data.size());
  const uint32_t buffer = NewBuffer(kNoHeadroom, 0, WriteFormat({0x69, 1, 48000, 36, 4}));
  EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, address, 72}), 0u);
  Play(buffer, 0);
  Render(128);
  EXPECT_EQ(VoiceOf(buffer).playing, 1);
  EXPECT_EQ(VoiceOf(buffer).adpcm_decodes, 2u);
  Render(10);
  EXPECT_EQ(VoiceOf(buffer).playing, 0);
}

TEST_F(MixerTest, AdpcmWithMoreThanEightChannelsStaysInsideItsCache) {
  // Every channel holds its own level: nibbles of 0 at step index 0 never
  // move the predictor, so channel ch reads 1000 ch in every frame.
  constexpr uint32_t kChannels = 10;
  std::vector<int16_t> starts(kChannels);
  for (uint32_t ch = 0; ch < kChannels; ++ch) starts[ch] = static_cast<int16_t>(1000 * ch);
  const auto block = AdpcmBlock(kChannels, starts, std::vector<uint8_t>(kChannels, 0),
                                std::vector<uint8_t>(kChannels, 0));
  const uint32_t data = Alloc(36 * kChannels);
  guest::WriteBytes(data, block.data(), block.size());
  const uint32_t buffer = NewBuffer(0, 0, WriteFormat({0x69, kChannels, 48000, 360, 4}));
  dsound::Voice& v = VoiceOf(buffer);
  for (uint32_t frame = 0; frame < 64; ++frame) {
    ASSERT_FLOAT_EQ(dsound::Sample(v, data, frame, 0), 0.0f) << frame;
    ASSERT_FLOAT_EQ(dsound::Sample(v, data, frame, 1), 1000 / 32768.0f) << frame;
  }
  EXPECT_EQ(v.adpcm_decodes, 1u);
}

// The hooks refuse such data when it is set; a voice that holds a region
// running past the window all the same plays it as silence.
TEST_F(MixerTest, UnreachableSampleRegionPlaysSilently) {
  const uint32_t buffer = NewBuffer(kNoHeadroom, 0);
  dsound::Voice& v = VoiceOf(buffer);
  v.data = 0xFFFFFF00;
  v.data_bytes = v.play_bytes = v.loop_bytes = 0x200;
  Play(buffer, 0);
  const auto out = Render(100);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(VoiceOf(buffer).position, 100.0);
  EXPECT_NE(harness::LogText().find("dsound sample data: guest range FFFFFF00+200"),
            std::string::npos);
}

}  // namespace
