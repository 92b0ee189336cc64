// The present watch: what a program that measures the game's frames sees of
// the presents.
#include <gmock/gmock.h>

#include <memory>
#include <thread>
#include <vector>

#include "runtime/app/scripted_run/scripted_run.h"
#include "tests/recording-renderer/recording_renderer.h"

namespace {

// Globals, because the watch is a plain function that can capture nothing. They need no lock: the
// test reads them only after joining the thread that writes.
std::vector<uint32_t> s_seen;
std::vector<std::thread::id> s_threads;

void Watch(uint32_t number) {
  s_seen.push_back(number);
  s_threads.push_back(std::this_thread::get_id());
}

TEST(PresentWatch, SeesEachPresentOnThePresentingThreadUntilRemoved) {
  s_seen.clear();
  s_threads.clear();
  rectest::RecordingRenderer renderer(std::make_shared<rectest::Journal>());
  app::SetPresentWatch(&Watch);
  std::thread presenting([&] {
    for (uint32_t number : {1u, 2u, 3u}) app::AfterPresent(number, renderer);
  });
  // Taken before the join, since a joined thread's get_id() no longer names it.
  const std::thread::id presenter = presenting.get_id();
  presenting.join();
  EXPECT_THAT(s_seen, testing::ElementsAre(1u, 2u, 3u));
  EXPECT_THAT(s_threads, testing::Each(presenter));

  // Null removes the watch, so present 4 must leave the record at 1, 2, 3.
  app::SetPresentWatch(nullptr);
  app::AfterPresent(4, renderer);
  EXPECT_THAT(s_seen, testing::ElementsAre(1u, 2u, 3u));
}

}  // namespace
