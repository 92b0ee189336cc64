// The output on a real FAudio device: SDL's dummy driver (in real time), its
// disk driver (a file of what was played), and a driver that does not exist.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/audio/output.h"
#include "runtime/hle/dsound/state.h"
#include "tests/audio/sound_test.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/fresh_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using soundtest::Format;
using soundtest::SoundTest;

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::atomic<uint64_t> g_calls{0};
std::atomic<uint64_t> g_wrong_sizes{0};
std::atomic<uint64_t> g_most_ahead{0};

void CountingMix(float* out, uint32_t frames) {
  if (frames != audio::kBlockFrames) ++g_wrong_sizes;
  std::fill(out, out + 2 * audio::kBlockFrames, 0.0f);  // the whole 1920 floats are ours
  const uint64_t ahead = ++g_calls - audio::BuffersEnded();
  uint64_t most = g_most_ahead.load();
  while (ahead > most && !g_most_ahead.compare_exchange_weak(most, ahead)) {
  }
}

TEST(OutputTest, MixesWholeBlocksAndKeepsFiveToSixQueued) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio::StartOutput(CountingMix);
  ASSERT_TRUE(WaitFor([] { return g_calls >= 6; }, std::chrono::seconds(5)));
  ASSERT_TRUE(WaitFor([] { return audio::BuffersEnded() >= 10; }, std::chrono::seconds(5)))
      << "the dummy device plays in real time";
  EXPECT_EQ(g_wrong_sizes.load(), 0u);
  EXPECT_LE(g_most_ahead.load(), 7u);
  const uint64_t calls = g_calls, ended = audio::BuffersEnded();
  EXPECT_GE(calls, ended + 5);
  EXPECT_LE(calls, ended + 7);
}

// Stands for the state a mixing function reads: it is destroyed on the way
// out of a process that returns from main, slowly enough that a mix running
// at that time would see it gone.
struct MixedState {
  std::atomic<bool> alive{true};
  ~MixedState() {
    alive = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
} g_mixed_state;

TEST(OutputTest, NothingIsMixedAfterTheProcessStartsToExit) {
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::StartOutput([](float* out, uint32_t frames) {
          if (!g_mixed_state.alive) std::_Exit(3);
          std::fill(out, out + 2 * frames, 0.0f);
          ++g_calls;
        });
        WaitFor([] { return g_calls >= 2; }, std::chrono::seconds(5));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// The output starts once per process and keeps its driver and its threads
// to the end: each of these tests brings it up in a fresh process.
class DeviceOutputTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    dsound::g_started = false;  // the hooks bring up the real output
  }
};

TEST_F(DeviceOutputTest, DiskDriverReceivesTheVoiceUnchanged) {
  harness::InFreshProcess([&] {
    fixtures::ScratchFolder folder;
    const std::string file = (folder / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    constexpr uint32_t kFrames = 4800;
    std::vector<int16_t> samples(kFrames);
    for (uint32_t k = 0; k < kFrames; ++k) {
      samples[k] = static_cast<int16_t>(((k * 7919) % 40000) - 20000);
    }
    samples[0] = 12345;
    const uint32_t buffer = BufferOf(samples, Format{});
    Play(buffer, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
          std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
          return dsound::Find(buffer)->playing == 0;
        },
        std::chrono::seconds(10)));

    // The device writes what it plays in real time: wait until the voice and
    // some silence after it are in the file.
    std::vector<float> written;
    size_t start = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          std::ifstream in(file, std::ios::binary);
          std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
          written.resize(bytes.size() / sizeof(float));
          if (!written.empty())
            std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
          start = 0;
          while (start < written.size() && written[start] == 0.0f) ++start;
          return start < written.size() && written.size() >= start + 2 * (kFrames + 960);
        },
        std::chrono::seconds(10)));
    ASSERT_EQ(start % 2, 0u) << "the voice starts on a left sample";
    for (uint32_t k = 0; k < kFrames; ++k) {
      const float expected = (samples[k] / 32768.0f) * soundtest::kHeadroom;
      ASSERT_FLOAT_EQ(written[start + 2 * k], expected) << "left, frame " << k;
      ASSERT_FLOAT_EQ(written[start + 2 * k + 1], expected) << "right, frame " << k;
    }
    EXPECT_EQ(written[start + 2 * kFrames], 0.0f) << "silence after the voice";
  });
}

TEST_F(DeviceOutputTest, WithoutADeviceStreamsStillComplete) {
  harness::InFreshProcess([&] {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const uint32_t stream = NewStream(0, 4, WriteFormat(Format{}));
    EXPECT_TRUE(dsound::g_started);
    // Ten blocks of sound: their packet ends on the eleventh mixing call after
    // it was queued, ten 20 ms steps later. A stalled step is followed by at
    // most one at once, so at least half of that time must pass.
    constexpr uint32_t kBytes = 2 * 960 * 10;
    const auto words = Submit(stream, Alloc(kBytes), kBytes, 0);
    const auto submitted = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return guest::Read32(words.status) == 0; }, std::chrono::seconds(5)))
        << "the mixing goes on every 20 ms without a device";
    EXPECT_GE(Clock::now() - submitted, std::chrono::milliseconds(90));
    EXPECT_EQ(guest::Read32(words.completed), kBytes);
    NewStream(0, 4, 0);  // a second stream starts nothing more
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int dsound_threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      dsound_threads += name == "dsound";
    }
    EXPECT_EQ(dsound_threads, 1);
    const std::string log = harness::LogText();
    const std::string line = "error: audio: FAudio unavailable, no sound";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said once";
  });
}

}  // namespace
