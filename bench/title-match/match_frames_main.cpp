// The program on the synthetic title with no window system and no Vulkan:
// the program's own start (app::Start), with the renderer that device
// creation makes replaced by the call-recording renderer, which draws
// nothing; everything the game thread does is the program's own, the
// recorder in front of the renderer included. Run it like the program, from
// a folder with the title in assets/, with SDL's offscreen video driver and
// dummy sound driver and the scripted-run switches:
//   TARNWICK_PAD_SCRIPT (the route into a round) and
//   TARNWICK_STOP_AFTER_PRESENTS=<matchframes::kLastPresent>.
// A watch on the presents measures the frames between kFirstPresent and
// kLastPresent on the presenting thread, the game's frame thread:
// its processor time (CLOCK_THREAD_CPUTIME_ID, read by that thread itself),
// and, at each present, the task calls its frame made: the frame's two
// priority walks call the tasks of priorities 0..24, its end-of-frame
// broadcast every task, so each linked task in the ring counts once or
// twice. The watch's own counting is timed and left out of the figure. The
// measured frames run unpaced: the frame limiter polls through the last
// milliseconds before each deadline, which is no work of the game's.

#include <memory>

#include "bench/support/thread_clock.h"
#include "bench/title-match/match_frames.h"
#include "game/tasks/task_ring.h"
#include "runtime/app/log.h"
#include "runtime/app/scripted_run/scripted_run.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/start/start.h"
#include "runtime/hle/d3d8/frame.h"
#include "tests/recording-renderer/recording_renderer.h"

namespace {

using namespace matchframes;

// Priorities below this are called by the frame's walks as well as by its
// broadcast.
constexpr int32_t kWalkedPriorities = 25;
// A ring longer than this is not a ring.
constexpr uint32_t kMostNodes = 1'000'000;

std::shared_ptr<rectest::Journal> g_journal;

struct Measure {
  int64_t start_ns = 0;     // the frame thread's processor time at kFirstPresent
  int64_t counting_ns = 0;  // the watch's own time since then
  uint64_t task_calls = 0;
  uint64_t tasks = 0;  // in the ring at the latest present
  uint64_t draws = 0;  // received by the renderer before kFirstPresent
} g_measure;

std::unique_ptr<gpu::Backend> MakeRecording() {
  return std::make_unique<rectest::RecordingRenderer>(g_journal);
}

std::vector<gpu::RendererOption> Recording() {
  return {{"recording", "Recording", "recording: ", "", false, &MakeRecording}};
}

// The linked tasks in the ring now, and the calls a frame makes of them.
void CountTasks(uint64_t& tasks, uint64_t& calls) {
  tasks = calls = 0;
  uint32_t seen = 0;
  for (int32_t p = 0; p < tasks::kPriorities; ++p) {
    for (uint32_t n = tasks::Next(tasks::Sentinel(p));
         tasks::Handler(n) != 0 && ++seen < kMostNodes; n = tasks::Next(n)) {
      if (!tasks::Linked(n)) continue;
      ++tasks;
      calls += p < kWalkedPriorities ? 2 : 1;
    }
  }
}

void Watch(uint32_t number) {
  if (number < kFirstPresent || number > kLastPresent) return;
  const int64_t now = benchsupport::ThreadCpuNs();
  Measure& m = g_measure;
  if (number == kFirstPresent) {
    app::Get().frame_cap = 0;
    m.draws = g_journal->Count("Draw");
    logx::Write(logx::kInfo, "%s %u", kBeginLine, number);
    m.start_ns = benchsupport::ThreadCpuNs();
    return;
  }
  uint64_t calls = 0;
  CountTasks(m.tasks, calls);
  m.task_calls += calls;
  if (number < kLastPresent) {
    m.counting_ns += benchsupport::ThreadCpuNs() - now;
    return;
  }
  const int64_t frames_ns = now - m.start_ns - m.counting_ns;
  // The renderer runs a frame or two behind the game; over 600 frames
  // that is near enough for a count per frame.
  const uint64_t draws = g_journal->Count("Draw") - m.draws;
  logx::Write(logx::kInfo, kFiguresFormat, static_cast<long long>(frames_ns),
              static_cast<unsigned long long>(m.task_calls), static_cast<unsigned long long>(draws),
              static_cast<unsigned long long>(m.tasks));
}

}  // namespace

int main(int argc, char** argv) {
  g_journal = std::make_shared<rectest::Journal>();
  // A copy of the whole state per call would fill the memory over 1700
  // frames; the calls' names are what is counted.
  g_journal->keep_states = false;
  d3d::g_renderers = &Recording;
  app::SetPresentWatch(&Watch);
  return app::Start(argc, argv);
}
