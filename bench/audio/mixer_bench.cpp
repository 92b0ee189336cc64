// The mixer over a game-like load: 64 voices of 8- and 16-bit PCM, mono and
// stereo, 22050 to 48000 Hz, some ADPCM, some placed in 3D, mixed into one
// 960-frame block. Beside it a plain loop that only sums the same samples
// into a stereo block. "realtime" is how many times faster than real time a
// block is made on one core (20 ms / time per block).
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "bench/support/guest_space.h"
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
  std::vector<uint32_t> adpcm;  // objects of the ADPCM voices
  // The plain loop's copy of every voice's samples, as 16-bit frames.
  std::vector<std::vector<int16_t>> host;
};

// Voice i: every eighth is ADPCM, every fifth 3D, odd ones stereo, every
// third 8-bit; rates cycle.
Load& Voices() {
  static Load s_load = [] {
    benchsupport::EnsureGuestSpace();
    dsound::g_started = true;  // Render is driven by the benchmark alone
    Load load;
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    for (uint32_t i = 0; i < kVoices; ++i) {
      const uint32_t object = mem::AllocSystem(64, 16);
      dsound::Voice& v = dsound::g_voices[object];
      v.object = object;
      v.channels = (i % 2) ? 2 : 1;
      v.sample_rate = kRates[i % 4];
      const bool adpcm = i % 8 == 0;
      if (adpcm) {
        v.format_tag = dsound::kTagAdpcm;
        v.block_align = static_cast<uint16_t>(36 * v.channels);
        v.data_bytes = kDataFrames / 64 * 36 * v.channels;
      } else {
        v.bits_per_sample = (i % 3 == 0) ? 8 : 16;
        v.block_align = static_cast<uint16_t>(v.bits_per_sample / 8 * v.channels);
        v.data_bytes = kDataFrames * v.block_align;
      }
      v.data = mem::AllocContiguous(v.data_bytes, 0, 0xFFFFFFFF, 4);
      for (uint32_t b = 0; b < v.data_bytes; ++b) {
        guest::Write8(v.data + b, static_cast<uint8_t>(b * 37 + i));
      }
      if (adpcm) {  // sane step indices in every channel header
        for (uint32_t block = 0; block < v.data_bytes; block += v.block_align) {
          for (uint32_t ch = 0; ch < v.channels; ++ch)
            guest::Write8(v.data + block + 4 * ch + 2, 20);
        }
        load.adpcm.push_back(object);
      }
      v.play_bytes = v.loop_bytes = v.data_bytes;
      v.playing = v.looping = 1;
      v.headroom_gain = 0.5011872f;
      v.volume_gain = 0.1f;
      if (i % 5 == 0) {
        v.is_3d = 1;
        v.position_3d = {static_cast<float>(i % 7) - 3.0f, 0.0f, 5.0f};
      }
      std::vector<int16_t> copy(kDataFrames * v.channels);
      for (size_t k = 0; k < copy.size(); ++k) copy[k] = static_cast<int16_t>(k * 37 + i);
      load.host.push_back(std::move(copy));
    }
    return load;
  }();
  return s_load;
}

void BM_RenderBlockOf64Voices(benchmark::State& state) {
  Load& load = Voices();
  std::vector<float> out(2 * kFrames);
  uint64_t decodes_before = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    for (uint32_t object : load.adpcm) decodes_before += dsound::g_voices[object].adpcm_decodes;
  }
  for (auto _ : state) {
    dsound::Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  uint64_t decodes = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
    for (uint32_t object : load.adpcm) decodes += dsound::g_voices[object].adpcm_decodes;
  }
  state.counters["realtime"] =
      benchmark::Counter(kBlockSeconds * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["adpcm_decodes_per_voice_block"] =
      static_cast<double>(decodes - decodes_before) /
      (static_cast<double>(load.adpcm.size()) * state.iterations());
}
BENCHMARK(BM_RenderBlockOf64Voices);

// The plain host equivalent: the same voices' samples summed into a stereo
// block, with no resampling, decoding, placement or limiting.
void BM_PlainSumOf64Voices(benchmark::State& state) {
  Load& load = Voices();
  std::vector<float> out(2 * kFrames);
  uint32_t offset = 0;
  for (auto _ : state) {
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
  state.counters["realtime"] =
      benchmark::Counter(kBlockSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSumOf64Voices);

}  // namespace
