// The set-up task's frame block and bookkeeping in order, with recording
// fakes in place of the routines they step (strong definitions in this
// binary), so one trace shows what ran.
#include <gmock/gmock.h>

#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A strong fake of sub_ADDR that records "NAME" and ARGS stack arguments.
#define FRAME_FAKE(ADDR, NAME, ARGS)                      \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Record(ctx, NAME, ARGS);                              \
    guest::Return(ctx);                                   \
  }

// The one recorded argument is the address of the port's block, so the trace shows which port was
// stepped; the four blocks lie 0x170 apart.
FRAME_FAKE(00059670, "port", 1)
FRAME_FAKE(00040A90, "count", 1)
FRAME_FAKE(00040E40, "merge", 0)
FRAME_FAKE(00041440, "pause", 0)
FRAME_FAKE(00041620, "phase machine", 0)
FRAME_FAKE(0007AD70, "participation", 1)

namespace {

// Frame calls the task routine directly on a scratch data block, with no task ring in between. The
// first word of the block is its state, and 1 selects the frame block.
class FrameOrderTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
    data_ = Scratch();
    guest::Write32(data_, 1);
  }
  void Frame() { CallCdecl(sub_000418B0, {data_, 0}); }
  uint32_t data_ = 0;
};

TEST_F(FrameOrderTest, FrameRunsItsStepsInOrder) {
  SetWord(kMode, 2);
  SetWord(kPhase, 0);
  Frame();
  EXPECT_THAT(g_trace,
              ElementsAre("frame counters 0", "port 9C1984", "port 9C1AF4", "port 9C1C64",
                          "port 9C1DD4", "count 0", "merge", "participation 0", "pause",
                          "status 9C1984", "status 9C1AF4", "status 9C1C64", "status 9C1DD4"));
}

// The trace is not cleared between the three frames, so the final count of four status entries
// also shows that the first two frames added none. Phase 0 comes in only with the last frame,
// where the idle word alone holds participation back.
TEST_F(FrameOrderTest, StatusNeedsAModeAndNoFollowUpSeven) {
  SetWord(kPhase, 3);
  Frame();
  EXPECT_THAT(Matching("status"), IsEmpty()) << "mode 0";
  EXPECT_THAT(Matching("participation"), IsEmpty()) << "phase 3";
  SetWord(kMode, 2);
  SetWord(kFollowUp, 7);
  Frame();
  EXPECT_THAT(Matching("status"), IsEmpty());
  SetWord(kFollowUp, 5);
  SetWord(kIdleWord, 1);
  SetWord(kPhase, 0);
  Frame();
  EXPECT_EQ(Matching("status").size(), 4u);
  EXPECT_THAT(Matching("participation"), IsEmpty()) << "the idle word is set";
}

// Mode 7 leaves the trace empty and the phase count at 0, so the mode 9 frame can be compared
// without a reset. That one ends after participation: neither the pause nor the status steps
// follow.
TEST_F(FrameOrderTest, MainLoopModeSevenRunsNothingAndModeNineStopsBeforeThePause) {
  SetWord(kMode, 2);
  SetWord(kMainMode, 7);
  Frame();
  EXPECT_THAT(g_trace, IsEmpty());
  EXPECT_EQ(Word(kFramesInPhase), 0);
  SetWord(kMainMode, 9);
  Frame();
  EXPECT_THAT(g_trace, ElementsAre("frame counters 0", "port 9C1984", "port 9C1AF4", "port 9C1C64",
                                   "port 9C1DD4", "count 0", "merge", "participation 0"));
}

TEST_F(FrameOrderTest, PortLoopRereadsTheCountAfterEachPort) {
  // Three steps here against the four of a full frame show that the loop is bounded by this word.
  SetWord(kPortCount, 3);
  Frame();
  EXPECT_EQ(Matching("port").size(), 3u);
}

TEST_F(FrameOrderTest, BookkeepingRunsThePhaseMachineOnRequestAndCounts) {
  SetWord(kPhase, 7);
  SetWord(kFlags, flag::kPhaseRequest);
  CallCdecl(sub_00041860);
  EXPECT_THAT(g_trace, ElementsAre("phase machine", "frame counters 7"));
  EXPECT_EQ(Word(kFramesInPhase), 1);
  EXPECT_EQ(Word(kFramesInMatch), 1);
  g_trace.clear();
  // The fake phase machine does not touch the flag, so the request is taken down here, or it would
  // run again in the loop.
  SetWord(kFlags, 0);
  // 8 and -1 lie just outside the phases that count towards the match. Both still add to the
  // frames of the phase, 1 + 2 = 3, and both still step the frame counters.
  for (int32_t phase : {8, -1}) {
    SetWord(kPhase, phase);
    CallCdecl(sub_00041860);
  }
  EXPECT_THAT(g_trace, ElementsAre("frame counters 8", "frame counters FFFFFFFF"));
  EXPECT_EQ(Word(kFramesInPhase), 3);
  EXPECT_EQ(Word(kFramesInMatch), 1) << "only phases 0..7 count";
}

}  // namespace
