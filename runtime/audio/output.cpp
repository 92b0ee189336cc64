#include "runtime/audio/output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/audio/device.h"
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

// A finished buffer wakes the feeder early.
struct Waker {
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;

  static void OnBufferEnd(void* raw) {
    auto* waker = static_cast<Waker*>(raw);
    g_buffers_ended.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(waker->mutex);
      waker->signalled = true;
    }
    waker->wake.notify_one();
  }

  // Waits for a finished buffer, at most 25 ms; the signal resets itself.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, kWakeLimit, [this] { return signalled; });
    signalled = false;
  }
};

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
  // Both live as long as the process: the device's threads call into them.
  auto* waker = new Waker();
  auto* device = new Device();
  if (!device->Open(&Waker::OnBufferEnd, waker)) {
    logx::Write(logx::kError, "audio: %s unavailable, no sound", Device::kName);
    delete device;
    FeedNothing(mix);
  }
  device->Start();
  std::vector<float> ring(static_cast<size_t>(kRingBlocks) * kBlockFrames * 2, 0.0f);
  uint32_t submitted = 0;
  for (;;) {
    if (device->Queued() >= kQueuedBlocks) {
      waker->Wait();
      continue;
    }
    float* block = ring.data() + static_cast<size_t>(submitted % kRingBlocks) * kBlockFrames * 2;
    MixOrSilence(mix, block);
    device->Submit(block);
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
