// The mixer over three loads of 64 voices mixed into 960-frame blocks:
//   a game-like mix: 8- and 16-bit PCM, mono and stereo, 22050 to 48000 Hz,
//   some ADPCM, some placed in 3D;
//   64 voices of 16-bit PCM at 48 kHz (mono and stereo);
//   64 voices of ADPCM at 48 kHz (mono and stereo).
// "realtime" is how many times faster than real time a block is made on one
// core (20 ms / time per block). Each block is timed in alternation with a
// plain loop that only sums the same voices' 16-bit samples into a stereo
// block, and "x_plain" is the mixer's time over the plain loop's.
#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "bench/support/guest_space.h"
#include "bench/support/side_by_side.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/mixer.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kVoices = 64;
constexpr uint32_t kFrames = 960;
constexpr uint32_t kDataFrames = 12000;  // a quarter of a second at 48 kHz, looped
constexpr uint32_t kRates[] = {22050, 32000, 44100, 48000};
constexpr double kBlockSeconds = kFrames / 48000.0;

struct Load {
  std::map<uint32_t, dsound::Voice> voices;  // swapped into the mixer's map while timed
  std::vector<uint32_t> adpcm;               // objects of the ADPCM voices
  // The plain loop's copy of every voice's samples, as 16-bit frames.
  std::vector<std::vector<int16_t>> host;
};

enum class Mix { kGameLike, kPcm16, kAdpcm };

// Game-like voice i: every eighth is ADPCM, every fifth 3D, odd ones stereo,
// every third 8-bit; rates cycle. The other loads keep only the channel
// counts, at 48 kHz, all 16-bit PCM or all ADPCM.
Load MakeLoad(Mix mix) {
  benchsupport::EnsureGuestSpace();
  dsound::g_started = true;  // Render is driven by the benchmark alone
  Load load;
  for (uint32_t i = 0; i < kVoices; ++i) {
    const uint32_t object = mem::AllocSystem(64, 16);
    dsound::Voice& v = load.voices[object];
    v.object = object;
    v.channels = (i % 2) ? 2 : 1;
    v.sample_rate = mix == Mix::kGameLike ? kRates[i % 4] : 48000;
    const bool adpcm = mix == Mix::kAdpcm || (mix == Mix::kGameLike && i % 8 == 0);
    if (adpcm) {
      v.format_tag = dsound::kTagAdpcm;
      v.block_align = static_cast<uint16_t>(36 * v.channels);
      v.data_bytes = kDataFrames / 64 * 36 * v.channels;
    } else {
      v.bits_per_sample = (mix == Mix::kGameLike && i % 3 == 0) ? 8 : 16;
      v.block_align = static_cast<uint16_t>(v.bits_per_sample / 8 * v.channels);
      v.data_bytes = kDataFrames * v.block_align;
    }
    v.data = mem::AllocContiguous(v.data_bytes, 0, 0xFFFFFFFF, 4);
    for (uint32_t b = 0; b < v.data_bytes; ++b) {
      guest::Write8(v.data + b, static_cast<uint8_t>(b * 37 + i));
    }
    if (adpcm) {  // sane step indices in every channel header
      for (uint32_t block = 0; block < v.data_bytes; block += v.block_align) {
        for (uint32_t ch = 0; ch < v.channels; ++ch) guest::Write8(v.data + block + 4 * ch + 2, 20);
      }
      load.adpcm.push_back(object);
    }
    v.play_bytes = v.loop_bytes = v.data_bytes;
    v.playing = v.looping = 1;
    v.headroom_gain = 0.5011872f;
    v.volume_gain = 0.1f;
    if (mix == Mix::kGameLike && i % 5 == 0) {
      v.is_3d = 1;
      v.position_3d = {static_cast<float>(i % 7) - 3.0f, 0.0f, 5.0f};
    }
    std::vector<int16_t> copy(kDataFrames * v.channels);
    for (size_t k = 0; k < copy.size(); ++k) copy[k] = static_cast<int16_t>(k * 37 + i);
    load.host.push_back(std::move(copy));
  }
  return load;
}

Load& LoadOf(Mix mix) {
  static std::map<Mix, Load> s_loads;
  auto it = s_loads.find(mix);
  if (it == s_loads.end()) it = s_loads.emplace(mix, MakeLoad(mix)).first;
  return it->second;
}

// The plain host equivalent: the same voices' samples summed into a stereo
// block, with no resampling, decoding, placement or limiting.
void PlainSum(const Load& load, std::vector<float>& out, uint32_t& offset) {
  std::fill(out.begin(), out.end(), 0.0f);
  for (const auto& samples : load.host) {
    const size_t channels = samples.size() / kDataFrames;
    for (uint32_t t = 0; t < kFrames; ++t) {
      const size_t at = ((offset + t) % kDataFrames) * channels;
      const float left = samples[at] * (0.1f / 32768.0f);
      const float right = samples[at + channels - 1] * (0.1f / 32768.0f);
      out[2 * t] += left;
      out[2 * t + 1] += right;
    }
  }
  offset = (offset + kFrames) % kDataFrames;
  benchmark::DoNotOptimize(out.data());
}

void RenderBlocks(benchmark::State& state, Mix mix) {
  Load& load = LoadOf(mix);
  std::vector<float> out(2 * kFrames), plain(2 * kFrames);
  uint32_t offset = 0;
  benchsupport::SideBySide side;
  uint64_t decodes_before = 0, decodes = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    std::swap(dsound::g_voices, load.voices);
    for (uint32_t object : load.adpcm) decodes_before += dsound::g_voices[object].adpcm_decodes;
  }
  for (auto _ : state) {
    const double before = side.subject_seconds();
    side.Subject([&] {
      dsound::Render(out.data(), kFrames);
      benchmark::DoNotOptimize(out.data());
    });
    state.SetIterationTime(side.subject_seconds() - before);
    side.Plain([&] { PlainSum(load, plain, offset); });
  }
  {
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    for (uint32_t object : load.adpcm) decodes += dsound::g_voices[object].adpcm_decodes;
    std::swap(dsound::g_voices, load.voices);
  }
  state.counters["realtime"] =
      benchmark::Counter(kBlockSeconds * state.iterations(), benchmark::Counter::kIsRate);
  side.Report(state, "x_plain");
  if (!load.adpcm.empty()) {
    state.counters["adpcm_decodes_per_voice_block"] =
        static_cast<double>(decodes - decodes_before) /
        (static_cast<double>(load.adpcm.size()) * state.iterations());
  }
}

void BM_RenderBlockOf64Voices(benchmark::State& state) {
  RenderBlocks(state, Mix::kGameLike);
}
BENCHMARK(BM_RenderBlockOf64Voices)->UseManualTime();

void BM_RenderBlockOf64Pcm16VoicesAt48k(benchmark::State& state) {
  RenderBlocks(state, Mix::kPcm16);
}
BENCHMARK(BM_RenderBlockOf64Pcm16VoicesAt48k)->UseManualTime();

void BM_RenderBlockOf64AdpcmVoicesAt48k(benchmark::State& state) {
  RenderBlocks(state, Mix::kAdpcm);
}
BENCHMARK(BM_RenderBlockOf64AdpcmVoicesAt48k)->UseManualTime();

// The plain loop alone, as before.
void BM_PlainSumOf64Voices(benchmark::State& state) {
  const Load& load = LoadOf(Mix::kGameLike);
  std::vector<float> out(2 * kFrames);
  uint32_t offset = 0;
  for (auto _ : state) PlainSum(load, out, offset);
  state.counters["realtime"] =
      benchmark::Counter(kBlockSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSumOf64Voices);

}  // namespace
