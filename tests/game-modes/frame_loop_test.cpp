// The mode handlers' frame loops, set-up and tear-down, the script-program
// starters and the mode-change request, over recording fakes of every
// routine they call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/modes/modes.h"
#include "game/render_device/camera_view.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/guest_test.h"

using modes_test::g_trace;
using modes_test::Hex;
using modes_test::Matching;
using namespace game::modes;

namespace {

// Runs at every call of the task walk over priorities 0..4, with its count.
std::function<void(int)> g_early_tasks;
// The walk fake counts only while a hook is set. A test that runs a handler twice puts this back
// to 0, because the default hook compares it with exactly 3: a second run would start at 4 and its
// loop would not end.
int g_early_calls = 0;
// The address the next "create" call answers. It lies in scratch memory and moves on by 0x100
// bytes a call, so a handler can write into the task it gets without touching the one made before.
uint32_t g_next_task = 0;
// What the "script" fake answers; 0 stands for a program that did not start.
uint32_t g_script_task = 0;

}  // namespace

RECORDING_FAKE(0007CB00, "unlocks", 1, 0)

extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  // Traces the countdown of extra updates instead of an argument, so the entry tells which pass it
  // belongs to: "pads 3" down to "pads 1" are extra passes, "pads 0" is the drawn one.
  g_trace.push_back("pads " + Hex(guest::Read32(kExtraUpdates)));
  guest::Return(ctx);
}

extern "C" void sub_0007BE80(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "tasks", 2);
  // A pass walks the tasks twice, as "tasks 0 5" and "tasks 5 19". Asking for a first argument of
  // 0 runs the hook once per pass, in the middle of the frame, so a leave word it sets meets the
  // rest of that frame.
  if (guest::Arg(ctx, 0) == 0 && g_early_tasks) g_early_tasks(++g_early_calls);
  guest::Return(ctx);
}

extern "C" void sub_0007BD30(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "create", 3);
  ctx.eax = g_next_task;
  g_next_task += 0x100;
  guest::Return(ctx);
}

RECORDING_FAKE(000408C0, "match flags", 2, 0)
RECORDING_FAKE(000BE110, "save dialogs", 1, 0)

extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "script", 3);
  ctx.eax = g_script_task;
  guest::Return(ctx);
}

namespace {

// The frame the handlers run, in the order every frame takes.
const std::vector<std::string> kFrame = {"loader step 0", "frame begin", "pads 0",  "tasks 0 5",
                                         "entry walk",    "tasks 5 19",  "present", "message 8"};

std::vector<std::string> Frames(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), kFrame.begin(), kFrame.end());
  return out;
}

// A braced list of strings converts to a part of its own, so loose calls can stand between the
// shared sequences.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class FrameLoopTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // The image range lives as long as the process: the pass count, set-up
    // flags and mode words an earlier test left would steer this one's loop.
    guest::Write8(game::render_device::view::kExtraPasses, 0);
    guest::Write8(kSetupFlags, 0);
    for (uint32_t word : {kExtraUpdates, kLeaveWord, kBroadcastParameter, kModeFrames,
                          kVibrationTask, kModeChangeCount})
      guest::Write32(word, 0);
    g_trace.clear();
    g_early_calls = 0;
    // Tasks start at 0x1000 to stay clear of the records some tests place at 0x200 to 0x400 of the
    // same scratch memory.
    g_next_task = Scratch() + 0x1000;
    g_script_task = 0;
    // The loop ends in its third frame unless a test says otherwise.
    g_early_tasks = [](int call) {
      if (call == 3) guest::Write32(kLeaveWord, 0xFFFFFFFF);
    };
    // Lets a call by guest address reach the fake too, besides calls by its linked name.
    RegisterGuest(0x7CB00, sub_0007CB00);
  }
};

// The "load" fake answers its first argument plus 0x10000. "load 147578 800" must therefore lead
// to a texture call on 157578, which shows that the loaded block is handed on and not the
// requested address.
const std::vector<std::string> kScriptProgramTextures = {
    "load option 2000",  "open file 142B40 0", "load 147578 800",
    "texture 157578 6F", "load 14469C 800",    "texture 15469C 69",
    "close file 4400",   "load option 0",      "script 14756C 5 0"};

// The argument picks the variant of sub_0007C8B0: 0 is the script program and 1 the demo match,
// while 2 starts no program but still makes the vibration task and runs the frames.
TEST_F(FrameLoopTest, EachHandlerRunsItsSetUpFramesAndTearDownInOrder) {
  const std::string vibration = "create 1B 7AC50 14";
  const std::vector<std::string> set_up_script = {"report 0", "display list 100 0", "recorder 1",
                                                  "layer 0", "mode step"};
  const std::vector<std::string> tear_down = {"layer off", "recorder stop", "2d reset",
                                              "release FF 10000"};
  struct Case {
    const char* name;
    X86Function handler;
    uint32_t argument;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"script program", sub_0007C8B0, 0,
       Join({set_up_script,
             {vibration},
             kScriptProgramTextures,
             Frames(3),
             {"message 0", "message 0"},
             tear_down})},
      {"demo match", sub_0007C8B0, 1,
       Join({set_up_script,
             {vibration, "create 5 7C340 10", "load option 2000", "open file 142B40 0",
              "load 142B30 800", "texture 152B30 6E", "close file 4400", "load option 0",
              "script 145524 5 0"},
             Frames(3),
             {"message 0", "message 0"},
             tear_down})},
      {"neither variant", sub_0007C8B0, 2,
       Join({set_up_script, {vibration}, Frames(3), {"message 0", "message 0"}, tear_down})},
      {"match", sub_0007C9E0, 1,
       Join({{"report 0", "display list 100 0", "recorder 2", "layer 0", "mode step",
              "match flags 8 1"},
             Frames(3),
             {"message 0", "unlocks 0"},
             tear_down})},
      {"start-up loader", sub_0007DA60, 0,
       Join({{"create 5 7D6C0 14", "display list 100 1", "layer 0", "mode step"},
             Frames(3),
             {"message 0", "layer off", "2d reset", "release FF 10000"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_trace.clear();
    g_early_calls = 0;
    // A task address left standing would suppress the "create 1B" entry the next case expects. The
    // leave word is not cleared here, although the case before left 0xFFFFFFFF in it: three frames
    // in the next case show that the handler clears it itself.
    guest::Write32(kVibrationTask, 0);
    EXPECT_EQ(CallCdecl(c.handler, {c.argument}), 0xFFFFFFFFu);
    EXPECT_EQ(g_trace, c.expected);
  }
}

TEST_F(FrameLoopTest, ALeaveWordSetEarlyStillPresentsAndSendsTheEndMessage) {
  // Set during the first task walk of the first frame, so the loop is told to leave while most of
  // the frame is still to come. The value differs from the usual 0xFFFFFFFF to show that the
  // handler returns the leave word as it stands.
  g_early_tasks = [](int) { guest::Write32(kLeaveWord, 0xFFFFFFFE); };
  EXPECT_EQ(CallCdecl(sub_0007DA60, {1}), 0xFFFFFFFEu);
  EXPECT_EQ(Matching("present").size(), 1u);
  EXPECT_EQ(g_trace.back(), "release FF 10000");
  auto end = std::find(g_trace.begin(), g_trace.end(), "message 0");
  ASSERT_NE(end, g_trace.end());
  // Stepping back from the end message checks the order: present, then "message 8", then "message
  // 0".
  EXPECT_EQ(*(end - 1), "message 8");
  EXPECT_EQ(*(end - 2), "present");
}

TEST_F(FrameLoopTest, TheLoaderModeRunsTheWantedUpdatePassesBeforeEachDrawnFrame) {
  guest::Write8(0x9C3FA3, 3);
  g_early_tasks = [](int call) {
    // Three extra passes and the drawn one make four early task walks per frame, so the eighth
    // walk falls in the drawn pass of the second frame.
    if (call == 8) guest::Write32(kLeaveWord, 0xFFFFFFFF);
  };
  CallCdecl(sub_0007DA60, {1});
  std::vector<std::string> frame;
  // An extra pass repeats the pads, both task walks and the entry walk. The loader step, the frame
  // begin, the present and "message 8" belong to the drawn pass alone.
  for (uint32_t left : {3u, 2u, 1u})
    frame.insert(frame.end(), {"pads " + Hex(left), "tasks 0 5", "entry walk", "tasks 5 19"});
  frame.insert(frame.end(), kFrame.begin(), kFrame.end());
  const std::vector<std::string> expected =
      Join({{"display list 100 1", "layer 0", "mode step"},
            frame,
            frame,
            {"message 0", "layer off", "2d reset", "release FF 10000"}});
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(guest::Read32(kExtraUpdates), 0u);
}

TEST_F(FrameLoopTest, TheVibrationTimerTaskIsCreatedOnceAndModeFramesAreCounted) {
  guest::Write32(kModeFrames, 7);
  const uint32_t first = g_next_task;
  // Argument 2 starts no program, so the vibration timer is the one task this run can create.
  CallCdecl(sub_0007C8B0, {2});
  EXPECT_EQ(guest::Read32(kVibrationTask), first);
  EXPECT_EQ(guest::Read32(first), 7u);  // the mode frame counter when it was made
  // 7 plus the three frames of this run. The second run goes on from 10 to 13, so the handler does
  // not reset the counter.
  EXPECT_EQ(guest::Read32(kModeFrames), 10u);
  g_early_calls = 0;
  CallCdecl(sub_0007C8B0, {2});
  // The trace is kept over both runs; a single entry means the second run found the task word set
  // and reused it.
  EXPECT_EQ(Matching("create").size(), 1u);
  EXPECT_EQ(guest::Read32(kVibrationTask), first);
  EXPECT_EQ(guest::Read32(kModeFrames), 13u);
}

TEST_F(FrameLoopTest, TheMatchModeKeepsOrSetsTheSetUpModeAndOffersTheSaveDialogs) {
  // An argument of -1 keeps the set-up mode, any other value here replaces it. The mode that
  // results picks the recorder call: 4 gives "recorder 3" and 0 gives "recorder 2", so the last
  // case, going from 1 to 4, shows that the new mode decides.
  struct Case {
    int32_t argument;
    uint32_t before, after;
    const char* recorder;
    int16_t option;
  } cases[] = {{-1, 4, 4, "recorder 3", 0}, {0, 4, 0, "recorder 2", 1}, {4, 1, 4, "recorder 3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    g_trace.clear();
    g_early_calls = 0;
    guest::Write32(kSetupMode, c.before);
    guest::Write16(kSaveDialogOption, static_cast<uint16_t>(c.option));
    CallCdecl(sub_0007C9E0, {static_cast<uint32_t>(c.argument)});
    EXPECT_EQ(guest::Read32(kSetupMode), c.after);
    EXPECT_EQ(guest::Read32(kSetupFlags), 1u);
    EXPECT_EQ(guest::Read32(kSetupNextPhase), 4u);
    // The sum rules out a second recorder call with the other value.
    EXPECT_EQ(Matching("recorder 3").size() + Matching("recorder 2").size(), 1u);
    EXPECT_EQ(Matching(c.recorder).size(), 1u);
    EXPECT_EQ(Matching("save dialogs 1").size(), c.option ? 1u : 0u);
  }
  // The second entry runs the same loop and tear-down on the leave word it
  // finds.
  g_trace.clear();
  // This entry skips the set-up calls, and the last case left 0xFFFFFFFF in the word, so the test
  // has to clear it to get three frames.
  guest::Write32(kLeaveWord, 0);
  g_early_calls = 0;
  EXPECT_EQ(CallCdecl(sub_0007CA5D), 0xFFFFFFFFu);
  EXPECT_EQ(g_trace, Join({Frames(3),
                           {"message 0", "unlocks 0", "layer off", "recorder stop", "2d reset",
                            "release FF 10000"}}));
}

TEST_F(FrameLoopTest, TheScriptStarterHandsTheValueToTheProgram) {
  const uint32_t task = Scratch() + 0x200, record = Scratch() + 0x300;
  // The value travels from the task the script call answers, through the pointer at its offset 24,
  // to offset 104 of the record.
  guest::Write32(task + 24, record);
  g_script_task = task;
  CallCdecl(sub_0007DB70, {0x55});
  EXPECT_EQ(g_trace, kScriptProgramTextures);
  EXPECT_EQ(guest::Read32(record + 104), 0x55u);
  g_script_task = 0;  // a program that did not start is handed nothing
  CallCdecl(sub_0007D600, {0x66});
  EXPECT_EQ(g_trace.back(), "script 145524 5 0");
}

TEST_F(FrameLoopTest, AModeChangeRequestIsRefusedWhileTheSetUpBlocksIt) {
  const uint32_t record = Scratch() + 0x400;
  // Bits 0 and 7 refuse the request, alone or together. A refusal answers 1 and must leave the
  // record, the parameter and the count as they were.
  for (uint8_t flags : {0x01, 0x80, 0x81}) {
    SCOPED_TRACE(static_cast<int>(flags));
    g_trace.clear();
    guest::Write8(kSetupFlags, flags);
    guest::Write32(record + 136, 9);
    guest::Write32(kBroadcastParameter, 9);
    EXPECT_EQ(CallCdecl(sub_0007D680, {record}), 1u);
    EXPECT_TRUE(g_trace.empty());
    EXPECT_EQ(guest::Read32(record + 136), 9u);
    EXPECT_EQ(guest::Read32(kBroadcastParameter), 9u);
    EXPECT_EQ(guest::Read32(kModeChangeCount), 0u);
  }
  // All bits but the two blocking ones are set, to show that none of them refuses.
  guest::Write8(kSetupFlags, 0x7E);
  EXPECT_EQ(CallCdecl(sub_0007D680, {record}), 0u);
  EXPECT_EQ(g_trace, std::vector<std::string>{"message 10000"});
  EXPECT_EQ(guest::Read32(record + 136), 0u);
  EXPECT_EQ(guest::Read32(kBroadcastParameter), 0u);
  EXPECT_EQ(guest::Read32(kModeChangeCount), 1u);

  // Fills one word more on either side than should be cleared; the 5s left at 120 and 140 prove
  // that just the four words from 124 to 136 are zeroed.
  for (uint32_t offset = 120; offset <= 140; offset += 4) guest::Write32(record + offset, 5);
  EXPECT_EQ(CallCdecl(sub_0007D660, {record}), 0u);
  EXPECT_EQ(guest::Read32(record + 120), 5u);
  for (uint32_t offset : {124u, 128u, 132u, 136u}) EXPECT_EQ(guest::Read32(record + offset), 0u);
  EXPECT_EQ(guest::Read32(record + 140), 5u);
}

}  // namespace
