#include "runtime/audio/output.h"

#include <FAudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/platform/realtime_priority.h"
#include "runtime/platform/threads.h"

namespace audio {

namespace {

constexpr auto kWakeLimit = std::chrono::milliseconds(25);
constexpr int64_t kBlockNs = 20'000'000;

std::atomic<uint64_t> g_buffers_ended{0};

// The game ends the process at once, but a host that returns from main (a
// test program) destroys the state the mixing function reads while the
// feeder still runs. The exit handler waits for a mix in progress and turns
// every later one into silence.
std::mutex g_mixing;
bool g_stopped = false;

void StopMixing() {
  std::lock_guard<std::mutex> lock(g_mixing);
  g_stopped = true;
}

void MixOrSilence(const MixFunction& mix, float* out) {
  std::lock_guard<std::mutex> lock(g_mixing);
  if (g_stopped) {
    std::fill(out, out + 2 * kBlockFrames, 0.0f);
    return;
  }
  mix(out, kBlockFrames);
}

// The source voice's callback: a finished buffer wakes the feeder early.
// FAudio calls it through the embedded C struct, which must come first.
struct VoiceCallback {
  FAudioVoiceCallback interface {};
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;

  VoiceCallback() { interface.OnBufferEnd = &OnBufferEnd; }

  static void OnBufferEnd(FAudioVoiceCallback* self, void*) {
    auto* callback = reinterpret_cast<VoiceCallback*>(self);
    g_buffers_ended.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(callback->mutex);
      callback->signalled = true;
    }
    callback->wake.notify_one();
  }

  // Waits for a finished buffer, at most 25 ms; the signal resets itself.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, kWakeLimit, [this] { return signalled; });
    signalled = false;
  }
};

struct Device {
  FAudio* engine = nullptr;
  FAudioMasteringVoice* master = nullptr;
  FAudioSourceVoice* source = nullptr;
};

bool Open(Device& device, VoiceCallback& callback) {
  if (FAudioCreate(&device.engine, 0, FAUDIO_DEFAULT_PROCESSOR) != 0) return false;
  if (FAudio_CreateMasteringVoice(device.engine, &device.master, 0, 0, 0, 0, nullptr) != 0) {
    return false;
  }
  FAudioWaveFormatEx format{};
  format.wFormatTag = FAUDIO_FORMAT_IEEE_FLOAT;
  format.nChannels = 2;
  format.nSamplesPerSec = kOutputRate;
  format.nAvgBytesPerSec = kOutputRate * 2 * sizeof(float);
  format.nBlockAlign = 2 * sizeof(float);
  format.wBitsPerSample = 32;
  return FAudio_CreateSourceVoice(device.engine, &device.source, &format, 0,
                                  FAUDIO_DEFAULT_FREQ_RATIO, &callback.interface, nullptr,
                                  nullptr) == 0;
}

void Close(Device& device) {
  if (device.source) FAudioVoice_DestroyVoice(device.source);
  if (device.master) FAudioVoice_DestroyVoice(device.master);
  if (device.engine) FAudio_Release(device.engine);
  device = {};
}

// Without a device the game still needs its streams to advance: mix on the
// steady clock's 20 ms rhythm and drop the sound. After a stall the rhythm
// restarts from now instead of rushing through the missed blocks, so stream
// time never runs faster than the clock.
[[noreturn]] void FeedNothing(const MixFunction& mix) {
  std::vector<float> block(2 * kBlockFrames);
  int64_t due = platform::MonotonicNs();
  for (;;) {
    MixOrSilence(mix, block.data());
    due = std::max(due + kBlockNs, platform::MonotonicNs());
    platform::SleepUntilNs(due);
  }
}

[[noreturn]] void Feed(const MixFunction& mix) {
  platform::TryRealTimePriority();
  // Lives as long as the process: FAudio's threads call into it.
  auto* callback = new VoiceCallback();
  Device device;
  if (!Open(device, *callback)) {
    logx::Write(logx::kError, "audio: FAudio unavailable, no sound");
    Close(device);
    FeedNothing(mix);
  }
  FAudioSourceVoice_Start(device.source, 0, FAUDIO_COMMIT_NOW);
  std::vector<float> ring(static_cast<size_t>(kRingBlocks) * kBlockFrames * 2, 0.0f);
  uint32_t submitted = 0;
  for (;;) {
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(device.source, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    if (state.BuffersQueued >= kQueuedBlocks) {
      callback->Wait();
      continue;
    }
    float* block = ring.data() + static_cast<size_t>(submitted % kRingBlocks) * kBlockFrames * 2;
    MixOrSilence(mix, block);
    FAudioBuffer buffer{};
    buffer.AudioBytes = kBlockFrames * 2 * sizeof(float);
    buffer.pAudioData = reinterpret_cast<const uint8_t*>(block);
    FAudioSourceVoice_SubmitSourceBuffer(device.source, &buffer, nullptr);
    ++submitted;
  }
}

}  // namespace

void StartOutput(MixFunction mix) {
  static std::once_flag s_exit_handler;
  std::call_once(s_exit_handler, [] { std::atexit(StopMixing); });
  platform::StartThread(platform::kSmallHostStack, [mix = std::move(mix)] { Feed(mix); });
}

uint64_t BuffersEnded() {
  return g_buffers_ended.load();
}

}  // namespace audio
