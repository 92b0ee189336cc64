// The ring selection task frame by frame, over recording stand-ins.
#include "tests/game-setup/ring_fakes.h"
#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
namespace rs = ring_menu::state;
using ring_fakes::g_trace;
using ring_fakes::Matching;
using setup_screens_test::ScreenTest;

// The pooled light entries' deletion, recorded.
extern "C" void sub_000723B0(X86Context& ctx, uint8_t*) {
  // Leaves one line in the shared trace, so the clean-up test can check where this call falls
  // among the others.
  g_trace.emplace_back("pooled delete");
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kScreen = 0x9A0000, kGeometry = 0x9A0400, kTask = 0x9A0800;
constexpr uint32_t kProgram = 0x9A0C00, kBanks = 0x9A0D00, kMessage = 0x9A1400;
constexpr uint32_t kList = 0x9A2000, kObject = 0x9A2800;

// SetUp already runs the task's start, so each test begins with the first ordinary frame. Port 0
// then points at item 7 while the task has nothing recorded for it, which means a change is
// pending from the outset.
class RingTaskTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The screen, geometry, task, program, message, list and object blocks
    // are laid out at fixed places: an earlier test's words must not remain.
    guest::Fill(kScreen, 0, 0x9A3200 - kScreen);  // and the view and camera blocks
    ring_fakes::Reset();
    // The choice must be made before the Tick at the end of SetUp, since the start is what asks
    // for the block. SetUp runs on the finished object, so a derived class's HeapFull is the one
    // called.
    ring_fakes::g_block = HeapFull() ? 0 : kMessage;
    ring_fakes::g_program = kProgram;
    ring_fakes::g_camera = 0x9A3100;
    guest::Write32(kProgram + 24, kBanks);
    // A non-zero fill makes the later zero checks meaningful: the start has to clear the record
    // itself.
    guest::Fill(kMessage, 0xEE, 328);
    WriteTable(0x691E0, {0x68D84, 0x68D8D});
    WriteTable(0x691F0, {0x68DA1, 0x68EA8, 0x68ED8, 0x68EE5, 0x68FCF, 0x6900A, 0x69046, 0x69050});
    WriteTable(0x69210, {0x68EF1, 0x68EFD, 0x68F09, 0x68F15});
    // The byte for mode m is at 0x691E6 + m, so modes 2 to 9 fill 0x691E8 to 0x691EF, exactly the
    // gap between the first two address tables. The mode filter test clears one of these to hold a
    // port back.
    for (uint32_t m = 2; m <= 9; ++m) guest::Write8(0x691E6 + m, 1);
    // List B: code i at index i; 9 hidden, 0x1005 the hidden fixed code.
    for (uint32_t i = 0; i < 19; ++i) guest::Write32(kList + 4 * i, i);
    guest::Write32(kList + 36, 0x1009);
    guest::Write32(kList + 20, 0x1005);
    guest::Write32(kScreen + rs::kEntryArray, kList);
    guest::Write32(kTask + 12, kScreen);
    guest::Write32(kTask + 16, kGeometry);
    // A followed port is subject to the countdown and the hold-back bit. With ports 2 and 3
    // followed, port 0 moves freely unless a test writes 0 here.
    SetWord(kGeometry + 340, 2);  // followed ports: none of those in play
    SetWord(kGeometry + 344, 3);
    SetWord(kPortCount, 4);
    Port(0, 7, 1);
    guest::Write32(kActorTable, kObject);
    // Starts with two bits set; once the new object is up, just bit 0 may remain.
    guest::Write32(kObject + 296, 0x3);
    Tick();  // the start
  }
  static void Port(uint32_t p, int32_t cursor, int32_t variant, int32_t kind = 1) {
    SetScreenWord(kScreen, rs::kParticipation, p, kind);
    SetScreenWord(kScreen, rs::kHold, p, 0);
    SetScreenWord(kScreen, rs::kCursor, p, cursor);
    SetScreenWord(kScreen, rs::kToggle, p, variant);
  }
  virtual bool HeapFull() const { return false; }
  // Runs the task once and gives back its answer. Message 0 is an ordinary frame.
  uint32_t Tick(uint32_t message = 0) { return CallCdecl(sub_00068CB0, {kTask, message}); }
  // The step is kept per port, in four words from task offset 68; 0 is at rest and -1 is frozen.
  static int32_t Step(uint32_t p) { return Word(kTask + 68 + 4 * p); }
  static void SetStep(uint32_t p, int32_t s) { SetWord(kTask + 68 + 4 * p, s); }
};

TEST_F(RingTaskTest, TheStartSetsUpCameraLightsMessageRecordAndProgram) {
  // The hex words are float bits: 44200000 is 640.0 and 43F00000 is 480.0, matching the integer
  // clip of 0x280 by 0x1E0. The near and far values are 0.1 and 32768.0.
  EXPECT_EQ(Matching("view"),
            (std::vector<std::string>{
                "view", "view flags 9A3000 0", "view kind 9A3000 1", "view get rect 9A3000",
                "view get clip 9A3000", "view rect 9A3000 0 44200000 0 43F00000",
                "view clip 9A3000 0 280 0 1E0", "view update 9A3000 0", "view near 9A3000 3DCCCCCD",
                "view far 9A3000 47000000", "view kind 3 9A3000 0 43F00000 0 44200000",
                "view kind 1 9A3000 41C80000 3FA28F5C"}));
  EXPECT_EQ(Matching("entry"),
            (std::vector<std::string>{
                "entry 0 0 80", "entry release 9A3100 0 9A3000", "entry top 9A3100 6D810 A",
                "entry 6000 A 80", "entry release 9A3100 0 55", "entry order 9A3100 72700 0 80"}));
  EXPECT_EQ(guest::Read32(0x9A3100 + 32), 0x40100401u);
  EXPECT_EQ(guest::Read32(kMatchRecord), kMessage);
  EXPECT_EQ(guest::Read32(kMessage + 100), 0u);
  // 324 is the last word of the 328-byte record, so the clearing reaches its end.
  EXPECT_EQ(guest::Read32(kMessage + 324), 0u);
  // The record is also published through the program: its word at 24 points to the banks, and the
  // pointer is stored at 96 + 8 in there.
  EXPECT_EQ(guest::Read32(kBanks + 96 + 8), kMessage);
  EXPECT_EQ(Matching("program"), (std::vector<std::string>{"program 144738 C 0"}));
  EXPECT_EQ(Word(kTask + 8), 1);
  // Offset 20 starts the per-port items and offset 36 the per-port variants. -1 equals no real
  // choice, so a participating port sees a difference on its first frame.
  EXPECT_EQ(Word(kTask + 20 + 12), -1);
  EXPECT_EQ(Word(kTask + 36), -1);
}

TEST_F(RingTaskTest, APortChangeRunsOneStepAFrameToItsNewObject) {
  // This value has to reappear as the 13 in the object line below.
  guest::Write32(PortRecord(0) + port::kOptions, 0x13);
  g_trace.clear();
  // Entry f is the work expected while the port is at step f. The load waits for the release one
  // frame earlier, and the object for the load, so two steps never share a frame.
  const std::vector<std::string> frames[] = {
      {},
      {"broadcast 100 param 0 code 23 port 0"},
      {},
      {"release 4000000 30000"},
      {"load FFFFFFFF 7 1 FFFFFFFF FFFFFFFF 1"},
      {"object 0 0 7 1 13 400 2"},
      {},
      {},
  };
  SetWord(kGeometry + 340, 0);  // port 0 is followed: its change is marked
  // The step rises by one each frame and returns to 0 after the eighth, so the loop bound must
  // match the number of entries in frames.
  for (int f = 0; f < 8; ++f) {
    g_trace.clear();
    EXPECT_EQ(Tick(), 0u);
    std::vector<std::string> work;
    // Lines starting with "pad" are dropped because they are not part of the change; the rfind at
    // position 0 is a prefix test.
    for (const std::string& line : g_trace)
      if (line.rfind("pad", 0) != 0) work.push_back(line);
    EXPECT_EQ(work, frames[f]) << "frame " << f;
    EXPECT_EQ(Step(0), f == 7 ? 0 : f + 1) << "frame " << f;
  }
  EXPECT_EQ(Word(kTask + 20), 7);
  EXPECT_EQ(Word(0x9A5DA4), 7);
  EXPECT_EQ(guest::Read32(kTask + 100), 0x9A4000u);
  EXPECT_EQ(guest::Read32(kObject + 296), 0x1u);
  // The mark for a followed port's change must be gone by the time the port is at rest again.
  EXPECT_EQ(guest::Read32(kGeometry + 328) & 0x400, 0u);
  // Nothing changes while the cursor stays.
  Tick();
  EXPECT_EQ(Step(0), 0);
}

TEST_F(RingTaskTest, TheRecordStaysBusyAndNoPortMovesWhileAnEventRuns) {
  // Either word alone must be enough to stop the ports, so each is set by itself and cleared
  // before the next round.
  for (uint32_t word : {0x9BFB94u, 0x9BFB98u}) {
    guest::Write32(word, 1);
    Tick();
    // Busy is reported although port 0 is still at step 0, so the flag covers the running event as
    // well as a port's own change.
    EXPECT_NE(guest::Read32(kScreen) & screen_flag::kBusy, 0u);
    EXPECT_EQ(Step(0), 0);
    guest::Write32(word, 0);
  }
  Tick();
  EXPECT_EQ(Step(0), 1);
  EXPECT_NE(guest::Read32(kScreen) & screen_flag::kBusy, 0u);  // a change under way
}

TEST_F(RingTaskTest, AFollowedPortWaitsForItsCountdownOrIsHeldBack) {
  SetWord(kGeometry + 340, 0);
  // The countdown belongs to the first followed port. Starting from 2, two frames bring it to 0
  // without a move, and the third starts the change.
  SetWord(kGeometry + 348, 2);
  Tick();
  Tick();
  EXPECT_EQ(Step(0), 0);
  EXPECT_EQ(Word(kGeometry + 348), 0);
  Tick();
  EXPECT_EQ(Step(0), 1);

  // Held back: the port restarts at step 1 with nothing loaded.
  SetStep(0, 0);
  // Bit 0x1000000 is the hold-back. The port still enters step 1, but item 0 is recorded for it in
  // place of the 7 under its cursor.
  guest::Write32(kGeometry + 328, 0x1000000);
  Tick();
  EXPECT_EQ(Step(0), 1);
  EXPECT_EQ(Word(kTask + 20), 0);
}

TEST_F(RingTaskTest, ItemsThatShowNothingAbortAfterTheRelease) {
  struct Case {
    int32_t cursor;
    bool aborts;
  };
  // Items 0, 18 and the hidden 9 end the change at once. Item 5 is hidden too, as 0x1005, but goes
  // on to step 4, so the hidden bit alone does not decide.
  for (const Case& c : {Case{0, true}, Case{18, true}, Case{9, true}, Case{5, false}}) {
    Port(0, c.cursor, 0);
    SetWord(kTask + 20, c.cursor == 9 ? 9 : c.cursor);
    // A dummy object value: it must be cleared even in the case that continues, which shows that
    // the release comes before the decision to abort.
    SetWord(kTask + 100, 0x1234);
    SetStep(0, 3);
    Tick();
    EXPECT_EQ(Step(0), c.aborts ? 0 : 4) << c.cursor;
    EXPECT_EQ(Word(kTask + 100), 0) << c.cursor;
  }
  // Held back while aborting: frozen at -1, for good.
  SetWord(kGeometry + 340, 0);
  // Both the hold-back bit and the change mark are set. The abort removes just the mark 0x400,
  // leaving 0x1000000.
  guest::Write32(kGeometry + 328, 0x1000400);
  Port(0, 18, 0);
  SetWord(kTask + 20, 18);
  SetStep(0, 3);
  Tick();
  EXPECT_EQ(Step(0), -1);
  EXPECT_EQ(guest::Read32(kGeometry + 328), 0x1000000u);
  g_trace.clear();
  // A frozen port gets no work at all in a later frame, so its step cannot leave -1 by itself.
  Tick();
  EXPECT_EQ(Step(0), -1);
  EXPECT_TRUE(Matching("release").empty());
}

TEST_F(RingTaskTest, OnlyPortsZeroAndOneLoadButEveryPortGetsAnObject) {
  for (uint32_t p = 1; p < 4; ++p) Port(p, 3, 0);
  Port(0, 0, 0, 0);
  for (uint32_t p = 1; p < 4; ++p) {
    // Recorded item and variant match the cursor, so no fresh change begins and the ports run on
    // from the load step.
    SetWord(kTask + 20 + 4 * p, 3);
    SetWord(kTask + 36 + 4 * p, 0);
    SetStep(p, 4);
  }
  g_trace.clear();
  Tick();
  // One call carries an item and variant pair for ports 0 and 1. Port 0 does not take part and
  // gives FFFFFFFF twice, port 1 gives 3 and 0, and ports 2 and 3 have no place in it.
  EXPECT_EQ(Matching("load"), (std::vector<std::string>{"load FFFFFFFF FFFFFFFF FFFFFFFF 3 0 1"}));
  Tick();
  EXPECT_EQ(Matching("object").size(), 3u);
  // The first number is the port, so the last of the three calls is for port 3, although no load
  // named it.
  EXPECT_EQ(Matching("object").back(), "object 3 0 3 0 0 0 2");
}

TEST_F(RingTaskTest, ModeFiltersPassOverPortsWhoseChoiceIsMadeForThem) {
  Port(1, 4, 0, 2);
  SetScreenWord(kScreen, rs::kHold, 1, 1);
  SetWord(kMode, 3);
  // With mode 3's byte at 0, port 1, of kind 2, is passed over while port 0, of kind 1, moves as
  // usual. Writing 1 back releases port 1 on the next frame.
  guest::Write8(0x691E6 + 3, 0);
  Tick();
  EXPECT_EQ(Step(1), 0);
  EXPECT_EQ(Step(0), 1);
  guest::Write8(0x691E6 + 3, 1);
  Tick();
  EXPECT_EQ(Step(1), 1);
}

TEST_F(RingTaskTest, AStopMessageGivesOneMoreStepThenTheCleanUp) {
  // Message 2 changes nothing; message 1 is answered with 1 and moves the task state to 240.
  // Neither call advances a port.
  EXPECT_EQ(Tick(2), 0u);
  EXPECT_EQ(Word(kTask + 8), 1);
  EXPECT_EQ(Tick(1), 1u);
  EXPECT_EQ(Word(kTask + 8), 240);
  g_trace.clear();
  Tick();
  // Three calls were made, but the step is 1: just the last one did port work, and it then cleaned
  // up in the same call.
  EXPECT_EQ(Step(0), 1);
  // The order matters: the message block is freed before the task data, which holds the task's own
  // state, goes last.
  std::vector<std::string> tail(g_trace.end() - 5, g_trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"entry find 0", "entry destroy 9A3100", "pooled delete",
                                            "free 9C1240 9A1400", "delete 9A0800"}));
  EXPECT_EQ(guest::Read32(kMatchRecord), 0u);
}

class RingTaskWithoutHeapTest : public RingTaskTest {
 protected:
  // Makes the block request answer 0 during the start in SetUp, before the test body runs.
  bool HeapFull() const override { return true; }
};

TEST_F(RingTaskWithoutHeapTest, NoMessageRecordMeansNothingIsAnnounced) {
  EXPECT_EQ(guest::Read32(kMatchRecord), 0u);
  EXPECT_EQ(guest::Read32(kBanks + 96 + 8), 0u);
  g_trace.clear();
  Tick();
  Tick();
  // The change still advances through the step that would broadcast, so a missing record silences
  // the announcement without stalling the port.
  EXPECT_EQ(Step(0), 2);
  EXPECT_TRUE(Matching("broadcast").empty());
}

}  // namespace
