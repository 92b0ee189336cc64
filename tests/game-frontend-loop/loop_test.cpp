// The loop's set-up, frames and tear-down as one trace of the fakes and the
// recording tasks.
#include <gmock/gmock.h>

#include "game/frontend/neighbours.h"
#include "tests/game-frontend-loop/loop_fixture.h"

namespace {

using loop_test::g_frames;
using loop_test::g_trace;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using LoopTest = loop_test::LoopTest;

// Checks the front end's loop by comparing the whole trace with one assembled from named pieces:
// set-up, picture, frames and tear-down. Each test adds recording tasks and scripts its frames
// before RunLoop, which returns once a scripted frame makes the loop leave. The trace then shows
// the order of the calls, and the tasks left at priority 5 show which viewer was started and
// whether it is still there. Numbers in the trace are decimal, including guest addresses.
const std::vector<std::string> kSetUp = {"cache walk 0", "empty",      "pause arm 1",
                                         "text layer 0", "mode setup", "stream 256,0"};
// 0x142B40 and 0x14469C are the picture's file and name; the handle is the fake's.
const std::vector<std::string> kPicture = {"load option 8192",  "open 1321792,0",
                                           "load 1328796,2048", "texture 3145728,105",
                                           "close 81",          "load option 0"};
const std::vector<std::string> kTearDown = {
    "empty",           "text layer off",         "pause stop", "overlay reset", "empty",
    "models released", "cache release 255,65536"};

// The first list holds what tasks of priorities 0 to 4 record and the second what 5 to 24 record,
// because the "entries" call falls between the two groups. The pause step's argument 10228192 is
// 0x9C11E0.
std::vector<std::string> Frame(const std::vector<std::string>& tasks_0_to_4,
                               const std::vector<std::string>& tasks_5_to_24) {
  std::vector<std::string> f = {"stub suppress=0", "pads suppress=0", "pause step 10228192"};
  f.insert(f.end(), tasks_0_to_4.begin(), tasks_0_to_4.end());
  f.push_back("entries");
  f.insert(f.end(), tasks_5_to_24.begin(), tasks_5_to_24.end());
  f.push_back("frame");
  return f;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(LoopTest, RunsItsFramesInOrderAndReturnsTheLeaveWord) {
  // Both words start with leftover values. The 0x55 must neither end the loop early nor be
  // returned, and the word at 0x9BFB90 must read 0 afterwards.
  guest::Write32(frontend::kLeaveWord, 0x55);
  guest::Write32(0x9BFB90, 0x66);
  Recorder(0);
  Recorder(24);
  Recorder(25);  // the real frame would run it; the loop itself only at the end
  // The first frame does nothing special; the second stores the leave value while it is being
  // presented, after its tasks have run, so two full frames appear in the trace.
  g_frames = {{}, {.leave = true}};
  loop_test::g_leave_value = -7;
  EXPECT_EQ(RunLoop(), static_cast<uint32_t>(-7));
  // After the last frame the tasks run once more, and only this pass reaches the recorder at
  // priority 25.
  EXPECT_THAT(g_trace, ElementsAreArray(Join({kSetUp,
                                              kPicture,
                                              Frame({"p0:0"}, {"p24:0"}),
                                              Frame({"p0:0"}, {"p24:0"}),
                                              {"p0:0", "p24:0", "p25:0"},
                                              kTearDown})));
  EXPECT_EQ(guest::Read32(0x9BFB90), 0u);
  EXPECT_THAT(Tasks(5), ElementsAre(0x8B180u)) << "the list viewer";
}

TEST_F(LoopTest, HoldingTheButtonStartsTheMessageViewerWithoutAPicture) {
  // The fixture starts with no button held, which is why the other tests get the list viewer.
  guest::Write32(frontend::kPadHeld, 0x400);
  g_frames = {{.leave = true}};
  RunLoop();
  // The prefix also matches the "load option" lines, so an empty result shows that the option is
  // left alone too.
  EXPECT_THAT(Only("load"), ElementsAre());
  EXPECT_THAT(Only("texture"), ElementsAre());
  EXPECT_THAT(Tasks(5), ElementsAre(0x8B6C0u));
  EXPECT_EQ(loop_test::g_frame, 1);
}

TEST_F(LoopTest, ALeavingPauseStepBroadcastsBeforeTheTasksAndStillPresents) {
  Recorder(0);
  Recorder(24);
  // The frame ends through the pause step's result alone; no leave value is scripted.
  g_frames = {{.pause = -1}};
  EXPECT_EQ(RunLoop(), 0xFFFFFFFFu);
  // Message 1 goes to both recorders ahead of the ordinary pass with message 0, and the rest of
  // the frame still follows, down to its present.
  const std::vector<std::string> frame = {"stub suppress=0",
                                          "pads suppress=0",
                                          "pause step 10228192",
                                          "p0:1",
                                          "p24:1",
                                          "p0:0",
                                          "entries",
                                          "p24:0",
                                          "frame"};
  EXPECT_THAT(g_trace,
              ElementsAreArray(Join({kSetUp, kPicture, frame, {"p0:0", "p24:0"}, kTearDown})));
  EXPECT_EQ(loop_test::g_frame, 1) << "one frame, and only one";
  EXPECT_THAT(Tasks(5), ElementsAre()) << "the viewer ended on the broadcast";
}

TEST_F(LoopTest, AViewerThatCannotBeCreatedIsSkippedAndTheLoopStillRuns) {
  // Take the whole heap so that the task cannot be made.
  for (uint32_t size = 0x40000; size >= 32; size /= 2)
    while (Alloc(size) != 0) {
    }
  // The allocations above halve their size from 0x40000 down to 32 and repeat each size until it
  // fails, so not even 32 bytes are left for a task. The script has one ordinary frame and one
  // that leaves, which is why two frames are expected without a viewer.
  g_frames = {{}, {.pause = -1}};
  EXPECT_EQ(RunLoop(), 0xFFFFFFFFu);
  EXPECT_EQ(loop_test::g_frame, 2);
  EXPECT_THAT(Tasks(5), ElementsAre());
  EXPECT_THAT(harness::LogText(), ::testing::HasSubstr("root viewer task (mode 0) could not"));
}

}  // namespace
