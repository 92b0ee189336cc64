// The set-up block's reset, the set-up task's creation and requests, and the
// end of set-up, over the real task ring and GameHeap.
#include <gmock/gmock.h>

#include "game/heap/game_heap.h"
#include "game/tasks/task_ring.h"
#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives the set-up task's handler directly with the task's data and a message. As the cases show,
// message 0 runs one frame of the state held in the first data word, while a message with bit 1
// set answers the word at kRequest.
class SetupTaskTest : public SetupTest {
 protected:
  // Creates the set-up task (its first frame runs) and returns its data.
  uint32_t CreateTask() {
    CallCdecl(sub_00041B30, {0});
    const uint32_t node = tasks::Next(tasks::Sentinel(2));
    EXPECT_EQ(tasks::Handler(node), kSetupTaskHandler);
    return tasks::DataOf(node);
  }
  uint32_t Handle(uint32_t data, uint32_t message) {
    return CallCdecl(sub_000418B0, {data, message});
  }
};

TEST_F(SetupTaskTest, CreationMakesOneTaskAtTheTailOfPriorityTwoAndItsFirstFrameResets) {
  const uint32_t other = CallCdecl(sub_0007BD30, {2, 0x50000, 4});
  // 99 differs from the 16 the reset writes, so finding 16 afterwards proves that creation already
  // ran a first frame.
  SetWord(kOpponentKind, 99);
  CallCdecl(sub_00041B30, {0});
  const uint32_t node = tasks::Next(tasks::NodeOf(other));
  // The priorities share one ring, so reaching the sentinel of priority 3 straight after the new
  // node shows that it is the last of priority 2.
  EXPECT_EQ(tasks::Next(node), tasks::Sentinel(3)) << "one task, after the one already there";
  EXPECT_EQ(tasks::Handler(node), kSetupTaskHandler);
  EXPECT_EQ(guest::Read32(tasks::DataOf(node)), 1u) << "the reset block advanced the state";
  EXPECT_EQ(Word(kOpponentKind), 16);
  EXPECT_THAT(Matching("frame counters"), ElementsAre("frame counters 0"))
      << "the frame block followed the reset";
}

TEST_F(SetupTaskTest, ResetWritesItsValuesAndLeavesTheRequestAndOptionCopies) {
  // Filling with 0xAA makes both sides visible: a word the reset writes differs from the pattern,
  // and a word it leaves alone still reads 0xAAAAAAAA. The request and option copies get their own
  // values after the fill, so that their survival can be told by number.
  guest::Fill(kBlock, 0xAA, kBlockEnd - kBlock);
  SetWord(kRequest, 3);
  for (uint32_t i = 0; i < 6; ++i) SetWord(kOptionCopies + 4 * i, 100 + i);
  CallCdecl(sub_0003FC80, {0});

  EXPECT_EQ(Word(kFlags), 0);
  for (uint32_t a = kLastPort; a <= kResetOnly; a += 4) EXPECT_EQ(Word(a), 0) << std::hex << a;
  EXPECT_EQ(Word(0x9C190C), 16);
  EXPECT_EQ(Word(0x9C1910), 11);
  EXPECT_EQ(Word(0x9C1914), 0);
  EXPECT_EQ(Word(0x9C1918), 1);
  EXPECT_EQ(Word(0x9C191C), 75);
  EXPECT_EQ(Word(kSelectionModulus), 9);
  EXPECT_EQ(Word(kPortCount), 4);
  for (uint32_t i = 0; i < kSelectionCacheWords; ++i)
    EXPECT_EQ(Word(kSelectionCache + 4 * i), -1) << i;
  for (uint32_t a : {kActorTable, kActorTable + 12, kMatchRecord, kRoundWords + 12, kNotices,
                     kOptionSwitch, kResetOnlyHigh, kPhaseFlags, kStageEntry, kRoundNumber})
    EXPECT_EQ(Word(a), 0) << std::hex << a;
  EXPECT_EQ(Word(kOptionsB + options_b::kPlayCountMarks), -20);
  // The reset writes the header as the complement of the reference bytes: byte 0 is ~0x5A = 0xA5,
  // byte 1 is ~0x5B = 0xA4.
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
    EXPECT_EQ(guest::Read8(kSaveHeader + i), static_cast<uint8_t>(~(kReferenceByte0 + i))) << i;

  EXPECT_EQ(Word(kRequest), 3);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Word(kOptionCopies + 4 * i), 100 + i);
  for (uint32_t a : {kOpponentList, kOpponentList + 32, kSavedScene})
    EXPECT_EQ(guest::Read32(a), 0xAAAAAAAAu) << "not the reset's " << std::hex << a;
}

TEST_F(SetupTaskTest, RequestsAreAnsweredOnMessagesWithBitOne) {
  const uint32_t data = CreateTask();
  struct Case {
    uint32_t message, request, result;
    uint32_t flags_after;
  };
  // Message 6 is 4 + 2, so it carries bit 1 and is answered like 2. The request is compared
  // unsigned: 0xFFFFFFFF, stored as -1, counts as above 4 and gives 0.
  const Case cases[] = {
      {1, 3, 0, 0},                    // bit 1 clear: no request is read
      {2, 1, 1, 0},                    // 1 and 2 change nothing
      {2, 2, 1, 0},                    //
      {6, 3, 1, flag::kPhaseRequest},  // the phase machine on the next frame
      {2, 5, 0, 0},                    // above 4
      {2, 0xFFFFFFFF, 0, 0},           //
  };
  for (const Case& c : cases) {
    SetWord(kFlags, 0);
    SetWord(kRequest, static_cast<int32_t>(c.request));
    g_trace.clear();
    EXPECT_EQ(Handle(data, c.message), c.result) << c.message << " " << c.request;
    EXPECT_EQ(guest::Read32(kFlags), c.flags_after) << c.request;
    EXPECT_EQ(guest::Read32(data), 1u) << "the task state stays";
    EXPECT_THAT(g_trace, IsEmpty());
  }
}

TEST_F(SetupTaskTest, RequestZeroMakesTheNextFrameResetAgain) {
  const uint32_t data = CreateTask();
  SetWord(kOpponentKind, 99);
  SetWord(kRequest, 0);
  EXPECT_EQ(Handle(data, 2), 1u);
  EXPECT_EQ(guest::Read32(data), 0u);
  EXPECT_EQ(Word(kOpponentKind), 99) << "not before the next frame";
  EXPECT_EQ(Handle(data, 0), 0u);
  EXPECT_EQ(Word(kOpponentKind), 16);
  EXPECT_EQ(guest::Read32(data), 1u);
}

TEST_F(SetupTaskTest, RequestFourEndsTheSetUp) {
  const uint32_t data = CreateTask();
  SetWord(kPhase, 3);
  SetWord(kMode, 2);
  SetWord(kMainMode, 2);
  SetWord(kSlotDataWord, 7);
  SetWord(kRequest, 4);
  EXPECT_EQ(Handle(data, 2), 1u);
  EXPECT_EQ(Word(kMainMode), 3);
  EXPECT_EQ(Word(kLeaveWord), -1);
  EXPECT_EQ(Word(kSlotDataWord), 0);
  EXPECT_EQ(Word(kPhase), 0);
  EXPECT_EQ(Word(kMode), 0);
}

TEST_F(SetupTaskTest, PostedRequestReachesTheTaskThroughTheBroadcast) {
  const uint32_t data = CreateTask();
  // Request 1 is answered without changing anything, so the direct broadcast of message 2 gives
  // the result to compare with and leaves the phase flag for request 3 to set.
  SetWord(kRequest, 1);
  const uint32_t direct = CallCdecl(sub_0007BF50, {2});
  EXPECT_EQ(CallCdecl(sub_00040E20, {3}), direct) << "the broadcast's own result";
  EXPECT_EQ(Word(kRequest), 3);
  EXPECT_NE(guest::Read32(kFlags) & flag::kPhaseRequest, 0u);
  // The argument picks the action: 0 creates the task, 2 posts request 0 to it, and 1, further
  // down, clears the mode.
  CallCdecl(sub_00041B30, {2});
  EXPECT_EQ(Word(kRequest), 0);
  EXPECT_EQ(guest::Read32(data), 0u) << "request 0 reached the task";
  SetWord(kMode, 5);
  CallCdecl(sub_00041B30, {1});
  EXPECT_EQ(Word(kMode), 0);
}

TEST_F(SetupTaskTest, StatesPickTheirBlocksAndAnUnknownEntryIsCalled) {
  const uint32_t data = CreateTask();
  guest::Write32(data, 240);
  EXPECT_EQ(Handle(data, 0), 0u);
  EXPECT_EQ(guest::Read32(data), 241u);
  guest::Write32(data, 242);
  g_trace.clear();
  Handle(data, 0);
  EXPECT_THAT(g_trace, IsEmpty()) << "above 241 nothing runs";
  guest::Write32(data, 7);
  Handle(data, 0);
  EXPECT_THAT(g_trace, IsEmpty()) << "idle";
  // State 7 takes the fifth table entry, at byte 16; replacing it with an address of no known
  // block shows that the handler follows the table.
  guest::Write32(0x41A1C + 16, kStranger);
  Handle(data, 0);
  EXPECT_THAT(g_trace, ElementsAre("stranger"));
  // State 241 deletes the task, so this must come last: data belongs to a task that no longer
  // exists afterwards.
  guest::Write32(data, 241);
  Handle(data, 0);
  EXPECT_EQ(tasks::Next(tasks::Sentinel(2)), tasks::Sentinel(3)) << "deleted";
}

TEST_F(SetupTaskTest, WithoutMemoryForTheTaskNothingRunsAndItIsLoggedOnce) {
  // The large requests use up the heap quickly and the one-byte requests then take what is left,
  // so no gap remains for the task.
  while (CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 0x1000}) != 0) {
  }
  while (CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 1}) != 0) {
  }
  SetWord(kOpponentKind, 99);
  CallCdecl(sub_00041B30, {0});
  CallCdecl(sub_00041B30, {0});
  EXPECT_EQ(tasks::Next(tasks::Sentinel(2)), tasks::Sentinel(3));
  EXPECT_EQ(Word(kOpponentKind), 99);
  EXPECT_THAT(g_trace, IsEmpty());
  const std::string log = harness::LogText();
  const std::string line = "no memory for the set-up task";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line), log.rfind(line)) << "once";
}

TEST_F(SetupTaskTest, EndOfSetUpLeavesByPhaseAndClearsTheWordsAlways) {
  struct Case {
    int32_t phase;
    const char* leave;  // the statistics call of each leaving port, or none
  };
  const Case cases[] = {{0, "0"}, {3, "0"}, {6, "0"}, {7, "2"}, {8, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    // A fresh start is needed per case: the ports that left are out, and the exact match on the
    // trace allows no leave lines from earlier cases.
    Reset();
    SetState(0, kPlaying);
    SetState(1, kPlaying);
    SetState(2, kPlaying);  // inactive: never leaves
    SetWord(kPhase, c.phase);
    SetWord(kFlags, 0x41);
    SetWord(kMode, 2);
    SetWord(kFramesInPhase, 5);
    CallCdecl(sub_000413E0);
    if (c.leave != nullptr) {
      // Ports 0 and 1 leave in order; their records lie 0x170 bytes apart (9C1984, 9C1AF4). The
      // last number is 0 for phases 0, 3 and 6 and 2 for phase 7, while phases 8 and -1 let no
      // port leave.
      EXPECT_THAT(Matching("leave stats"),
                  ElementsAre(std::string("leave stats 9C1984 ") + c.leave,
                              std::string("leave stats 9C1AF4 ") + c.leave))
          << c.phase;
      EXPECT_EQ(State(0), kOut);
    } else {
      EXPECT_THAT(Matching("leave stats"), IsEmpty()) << c.phase;
      EXPECT_EQ(State(0), kPlaying);
    }
    EXPECT_EQ(State(2), kPlaying);
    for (uint32_t a : {kFlags, kPhase, kFramesInPhase, kMode, kSlotDataWord})
      EXPECT_EQ(Word(a), 0) << c.phase << " " << std::hex << a;
    EXPECT_EQ(Word(kMainMode), 3);
    EXPECT_EQ(Word(kLeaveWord), -1);
  }
}

}  // namespace
