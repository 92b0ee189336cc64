// The module: start and shutdown, its task, the per-frame step, the pad
// filter, the choice of the record a playback restores, and the state words.
#include <algorithm>

#include "game/heap/game_heap.h"
#include "game/pads/pause.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/game-slot-data/slot_fixture.h"

using namespace slot_data;
using namespace slot_test;

namespace {

// Drives the recorder through its guest entry points and checks its state words, records, pad
// buffers and heap use. Start sets up the task and the buffers. In each frame Filter passes or
// replaces a port's pad word at the current frame index, and Frame then runs the step that takes
// snapshots and advances that index, so the tests call them in this order. Playback restores a
// record and sets the index from it. Many tests write the state words directly to reach a case
// without running up to it.
constexpr uint32_t kPauseWord = pads::pause::kWord;

uint32_t Buffer(uint32_t port) {
  return guest::Read32(kState + state::kPadBuffers + 4 * port);
}
// One 16-bit word per frame, so the 3600 bytes of a buffer hold frames 0 to 1799.
uint16_t Stored(uint32_t port, uint32_t index) {
  return guest::Read16(Buffer(port) + 2 * index);
}
// Writes the module state directly, without any of the work the entry points do on a change of
// state. The signed parameter lets tests set states such as -1.
void SetState(int32_t s) {
  guest::Write32(kState + state::kModule, static_cast<uint32_t>(s));
}

class ModuleTest : public SlotTest {};

TEST_F(ModuleTest, StartWithoutOwnerOnlyClearsTheCountersAndTheOwner) {
  // The fill makes untouched words recognisable: the first 32 bytes and the owner must become
  // zero, while the buffer pointers must still read 0xEEEEEEEE.
  guest::Fill(kState, 0xEE, 64);
  const uint32_t used = UsedBlocks();
  CallCdecl(sub_0005C600, {0, 5});
  for (uint32_t at = 0; at < 32; at += 4) EXPECT_EQ(guest::Read32(kState + at), 0u) << at;
  EXPECT_EQ(guest::Read32(kState + state::kOwner), 0u);
  EXPECT_EQ(Buffer(0), 0xEEEEEEEEu);
  EXPECT_EQ(Buffer(1), 0xEEEEEEEEu);
  EXPECT_EQ(Task(), 0u);
  EXPECT_EQ(UsedBlocks(), used);
}

TEST_F(ModuleTest, StartWithOwnerMakesTheTaskEmptyRecordsAndTwoBuffers) {
  const uint32_t used = UsedBlocks();
  Start(0x77);
  const uint32_t task = Task();
  // At the end of priority 19's segment: directly before sentinel 20.
  EXPECT_EQ(tasks::Prev(tasks::Sentinel(20)), tasks::NodeOf(task));
  EXPECT_EQ(guest::Read32(task), 0u);
  EXPECT_EQ(guest::Read32(task + 4), 0x77u);
  // The three blocks are the task and one buffer for each port; the records start empty and own
  // nothing yet.
  EXPECT_EQ(UsedBlocks(), used + 3);
  for (uint32_t port = 0; port < 2; ++port) {
    ASSERT_NE(Buffer(port), 0u);
    EXPECT_GE(CallCdecl(sub_0007A250, {Buffer(port)}), 3600u);
  }
  for (uint32_t r = 0; r < kRecordCount; ++r) {
    // An empty record has 0xFFFF in its frame field, which reads as -1, since 0 is a valid frame.
    EXPECT_EQ(FrameOf(r), -1);
    EXPECT_EQ(guest::Read32(Record(r) + record::kMark), 0u);
    for (uint32_t field : kCompanionBlocks) EXPECT_EQ(guest::Read32(Record(r) + field), 0u);
    for (uint32_t port = 0; port < 2; ++port)
      for (uint32_t field : kPortBlocks) EXPECT_EQ(guest::Read32(PortImage(r, port) + field), 0u);
  }
  EXPECT_EQ(StateWord(state::kOwner), static_cast<int32_t>(owner_));
}

TEST_F(ModuleTest, RecordingWrapsAfter1800FramesAndTheEndFrameFollows) {
  Start();
  CallCdecl(sub_0005C250);
  // 1802 frames go into 1800 slots, so frame 1800 lands in slot 0 and 1801 in slot 1. The second
  // port gets the complement, which would show words stored in the wrong buffer.
  for (uint32_t f = 0; f <= 1801; ++f) {
    EXPECT_EQ(Filter(0, static_cast<uint16_t>(f)), static_cast<uint16_t>(f));
    Filter(1, static_cast<uint16_t>(~f));
    Frame();
  }
  // Frames 1800 and 1801 overwrote the oldest words.
  EXPECT_EQ(Stored(0, 0), 1800);
  EXPECT_EQ(Stored(1, 1), static_cast<uint16_t>(~1801u));
  EXPECT_EQ(Stored(0, 2), 2);
  EXPECT_EQ(Stored(0, 1799), 1799);
  // The end frame is the last one written, 1801 - 1800 = 1, and the index already points at the
  // next slot.
  EXPECT_EQ(StateWord(state::kEndFrame), 1);
  EXPECT_EQ(StateWord(state::kFrameIndex), 2);
}

TEST_F(ModuleTest, RingSnapshotsFallEvery21FramesRoundTheRing) {
  Start();
  CallCdecl(sub_0005C1F0);
  EXPECT_EQ(FrameOf(kStartRecord), 0);
  // Replaces the marked snapshot that sub_0005C1F0 left pending with plain recording; otherwise
  // the first frame would take the marked path tested below.
  CallCdecl(sub_0005C250);
  for (int f = 0; f < 43; ++f) Frame();
  EXPECT_EQ(FrameOf(0), 0);
  EXPECT_EQ(FrameOf(1), 21);
  EXPECT_EQ(FrameOf(2), 42);
  // Three snapshots bring the slot round the three ring records to 0 again. The one at frame 42
  // reset the countdown to 20, which puts the next at frame 63.
  EXPECT_EQ(StateWord(state::kRingSlot), 0);
  EXPECT_EQ(StateWord(state::kCountdown), 20);
  EXPECT_EQ(StateWord(state::kFrameIndex), 43);
  EXPECT_EQ(CallCdecl(sub_0005C450), 0u);
}

TEST_F(ModuleTest, TheMarkedBlockMarksItsSnapshotAndGoesBackToRecording) {
  Start();
  CallCdecl(sub_0005C1F0);
  ASSERT_EQ(StateWord(state::kModule), kBeginRecording);
  Frame();
  EXPECT_EQ(guest::Read8(Record(0)) & 1, 1);
  EXPECT_EQ(FrameOf(0), 0);
  EXPECT_EQ(StateWord(state::kModule), kRecording);
  // After a marked snapshot the countdown is 360 instead of 20, so the next ring snapshot is put
  // off much longer.
  EXPECT_EQ(StateWord(state::kCountdown), 360);
  EXPECT_EQ(StateWord(state::kRingSlot), 1);
  EXPECT_EQ(StateWord(state::kFrameIndex), 1);
  EXPECT_EQ(CallCdecl(sub_0005C450), 1u);
}

TEST_F(ModuleTest, WhilePausedTheStepStandsStillButTheFilterRecords) {
  Start();
  CallCdecl(sub_0005C250);
  guest::Write32(kState + state::kFrameIndex, 5);
  guest::Write16(kPauseWord, 1);
  Frame();
  Frame();
  // The step neither advances the index nor takes a snapshot while paused, so the filter keeps
  // writing to frame 5 and the end frame follows it there.
  EXPECT_EQ(StateWord(state::kFrameIndex), 5);
  EXPECT_EQ(FrameOf(0), -1);
  EXPECT_EQ(Filter(0, 0x1234), 0x1234);
  EXPECT_EQ(Stored(0, 5), 0x1234);
  EXPECT_EQ(StateWord(state::kEndFrame), 5);
  guest::Write16(kPauseWord, 0);
  Frame();
  EXPECT_EQ(StateWord(state::kFrameIndex), 6);
  EXPECT_EQ(FrameOf(0), 5);
}

TEST_F(ModuleTest, PortsTwoAndThreeAndInactiveStatesPassTheWordUnchanged) {
  Start();
  struct Case {
    uint32_t port;
    int32_t state;
  };
  // Ports 2 and 3 are tried in active states, ports 0 and 1 in states outside 1 to 6. The word
  // comes back with its upper half too, and neither the buffer nor the state may change.
  const Case cases[] = {{2, 1}, {3, 1}, {2, 3}, {3, 4},  {2, 5},    {3, 6},
                        {0, 0}, {1, 0}, {0, 7}, {1, -1}, {0, 0x100}};
  for (const Case& c : cases) {
    SetState(c.state);
    guest::Write32(kState + state::kFrameIndex, 3);
    guest::Fill(Buffer(0), 0, kPadBufferSize);
    EXPECT_EQ(CallCdecl(sub_0005C110, {c.port, 0xABCD5678u, 0}), 0xABCD5678u)
        << c.port << " " << c.state;
    EXPECT_EQ(Stored(0, 3), 0) << c.port << " " << c.state;
    EXPECT_EQ(StateWord(state::kModule), c.state);
  }
}

TEST_F(ModuleTest, PlayThenStopEndsInSilenceAtTheEndFrame) {
  Start();
  CallCdecl(sub_0005C250);
  for (uint16_t f = 0; f < 5; ++f) {
    Filter(0, 10 + f);
    Filter(1, 20 + f);
    Frame();
  }
  // Five frames were recorded, so the end frame is 4. Frame 2 plays back the stored 12 and 22.
  SetState(kPlayback);
  guest::Write32(kState + state::kFrameIndex, 2);
  EXPECT_EQ(Filter(0, 0x999), 12);
  EXPECT_EQ(Filter(1, 0x999), 22);
  guest::Write32(kState + state::kFrameIndex, 4);
  // At the end frame the stored 14 is not played: the filter returns 0 and moves the state on. The
  // recording itself must stay intact, as the last two checks show.
  EXPECT_EQ(Filter(0, 0x999), 0);
  EXPECT_EQ(StateWord(state::kModule), kPlayedOut);
  // The second port is served by state 4's block: silence.
  EXPECT_EQ(Filter(1, 0x999), 0);
  EXPECT_EQ(Stored(0, 4), 14);
  EXPECT_EQ(Stored(1, 4), 24);
}

TEST_F(ModuleTest, PlayThenRecordStoresTheLiveWordAndRecordsAgain) {
  Start();
  CallCdecl(sub_0005C250);
  for (uint16_t f = 0; f < 3; ++f) {
    Filter(0, 10 + f);
    Filter(1, 20 + f);
    Frame();
  }
  // State 5 plays like state 3 before the end frame, which is 2 here, but on reaching it goes over
  // to recording.
  SetState(5);
  guest::Write32(kState + state::kFrameIndex, 1);
  EXPECT_EQ(Filter(0, 0x999), 11);
  guest::Write32(kState + state::kFrameIndex, 2);
  EXPECT_EQ(Filter(0, 0x777), 0x777);
  EXPECT_EQ(StateWord(state::kModule), kRecording);
  // The first port has already changed the state, so the second one is served as a recording port
  // in the same frame and stores its live word too.
  EXPECT_EQ(Filter(1, 0x555), 0x555);
  EXPECT_EQ(Stored(0, 2), 0x777);
  EXPECT_EQ(Stored(1, 2), 0x555);
}

TEST_F(ModuleTest, WithoutPadBuffersTheFilterPassesTheWordAndRecordsNothing) {
  guest::Write32(kState + state::kPadBuffers, 0);
  guest::Write32(kState + state::kPadBuffers + 4, 0);
  // Even state 4, which otherwise silences the pad, passes the live word when there is no buffer,
  // and no state moves on.
  for (int32_t s : {1, 3, 4, 5}) {
    SetState(s);
    EXPECT_EQ(CallCdecl(sub_0005C110, {0, 0x4321, 0}), 0x4321u);
    EXPECT_EQ(StateWord(state::kModule), s);
  }
}

// Records r get frame fields 100 + r (or stay empty) and counters 50; the
// restored frame tells which record a playback took.
struct ChoiceCase {
  // The slot is the next one to be written, so the newest record lies one before it, modulo 3, and
  // n counts further back from there. With slot 1 and n = 5 the walk goes 0, 2, 1, 0, 2 and ends
  // at record 1.
  int32_t ring_slot, n;
  std::initializer_list<uint32_t> empty;
  int32_t frame_index;  // after the playback
};

TEST_F(ModuleTest, APlaybackTakesTheRingRecordNSnapshotsBack) {
  // A ring restore sets the index one past the stored frame: record 2 holds 102 and gives 103. An
  // empty record holds -1, so it gives 0 from the ring, but wraps to 1799 when record 3 is taken
  // without that step.
  const ChoiceCase cases[] = {
      {0, 0, {}, 103},      // slot 0, newest: record 2
      {0, 0, {1, 2}, 101},  // records 2 and 1 empty: record 0
      {0, 1, {}, 102},      // one back: record 1
      {0, 2, {}, 101},      // the oldest: record 0
      {2, 0, {}, 102},      // newest behind slot 2: record 1
      {1, 0, {0}, 0},       // record 0 is taken even when empty
      {1, 5, {}, 102},      // beyond the ring: round it again
      {0, -1, {}, 103},     // negative: record 3, no step past it
      {0, -1, {3}, 1799},   // empty record 3: the last frame
  };
  Start();
  for (const ChoiceCase& c : cases) {
    for (uint32_t r = 0; r < kRecordCount; ++r) {
      guest::Write16(Record(r) + record::kFrame, static_cast<uint16_t>(100 + r));
      guest::Write16(Record(r) + record::kCounter, 50);
    }
    for (uint32_t r : c.empty) guest::Write16(Record(r) + record::kFrame, 0xFFFF);
    guest::Write32(kState + state::kRingSlot, static_cast<uint32_t>(c.ring_slot));
    guest::Write32(owner_ + kOwnerCounter, 9);
    g_trace.clear();
    CallCdecl(sub_0005C330, {static_cast<uint32_t>(c.n)});
    EXPECT_EQ(StateWord(state::kFrameIndex), c.frame_index) << c.ring_slot << " " << c.n;
    EXPECT_EQ(StateWord(state::kModule), kPlayback);
    // In these cases frames 0 and 1799 come only from empty records, which write nothing back. The
    // owner's counter then starts from the 9 set above instead of the record's 50.
    const bool restored = c.frame_index != 1799 && c.frame_index != 0;
    // A ring restore lowers the counter it wrote back.
    const int32_t counter = c.n < 0 ? (restored ? 50 : 9) : (restored ? 49 : 8);
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(owner_ + kOwnerCounter)), counter)
        << c.ring_slot << " " << c.n;
    EXPECT_EQ(Matching("pads"), std::vector<std::string>{"pads 0"});
  }
}

TEST_F(ModuleTest, PlayBackKeepsTheLiveStateAndPlayBackAgainDoesNot) {
  Start();
  CallCdecl(sub_0005C1F0);
  guest::Write32(kState + state::kFrameIndex, 300);
  // Saves the live frame 300 in the live record before it restores the start record, which was
  // taken at frame 0.
  CallCdecl(sub_0005C280, {0xFFFFFFFFu});
  EXPECT_EQ(FrameOf(kLiveRecord), 300);
  EXPECT_EQ(StateWord(state::kFrameIndex), 0);
  guest::Write32(kState + state::kFrameIndex, 400);
  // Restores without saving. If it stored frame 400 over the live record, the return to live would
  // land in the middle of a playback.
  CallCdecl(sub_0005C330, {0xFFFFFFFFu});
  EXPECT_EQ(FrameOf(kLiveRecord), 300);
  // The return to live: state 0, the frame of record 4.
  CallCdecl(sub_0005C3D0);
  EXPECT_EQ(StateWord(state::kModule), kIdle);
  EXPECT_EQ(StateWord(state::kFrameIndex), 300);
  // Once for each of the two playbacks and once for the return to live.
  EXPECT_EQ(Matching("pads").size(), 3u);
}

TEST_F(ModuleTest, StateAndValueWordsReadOnNegativeAndSetOtherwise) {
  Start();
  SetState(3);
  guest::Write32(kState + state::kValue, 0x201);
  // A negative argument only reads the word; any other value is stored and returned, zero
  // included.
  EXPECT_EQ(CallCdecl(sub_0005C400, {0xFFFFFFFFu}), 3u);
  EXPECT_EQ(CallCdecl(sub_0005C420, {0xFFFFFFFFu}), 0x201u);
  EXPECT_EQ(StateWord(state::kModule), 3);
  EXPECT_EQ(StateWord(state::kValue), 0x201);
  EXPECT_EQ(CallCdecl(sub_0005C400, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_0005C420, {0x301}), 0x301u);
  EXPECT_EQ(StateWord(state::kModule), 0);
  EXPECT_EQ(StateWord(state::kValue), 0x301);
  EXPECT_EQ(CallCdecl(sub_0005C440), kState);
}

TEST_F(ModuleTest, OnlyTheRingRecordsReportAMarkedSnapshot) {
  // Marks on the start and live records must not count; only records 0 to 2 form the ring.
  guest::Write32(Record(3), 1);
  guest::Write32(Record(4), 1);
  EXPECT_EQ(CallCdecl(sub_0005C450), 0u);
  guest::Write32(Record(2), 1);
  EXPECT_EQ(CallCdecl(sub_0005C450), 1u);
}

TEST_F(ModuleTest, AMessageWithBitZeroEndsTheTaskInAnyState) {
  Start();
  const uint32_t task = Task();
  for (int32_t s : {0, 3, 6}) {
    SetState(s);
    guest::Write32(task, 1);
    // Bit 0 is clear in message 2, so the task ignores it. In 0x101 it is set, and the other bits
    // do not matter. State 240 only asks for the end: the task goes away in the next frame.
    EXPECT_EQ(CallCdecl(sub_0005C480, {task, 2}), 0u);
    EXPECT_EQ(guest::Read32(task), 1u);
    EXPECT_EQ(CallCdecl(sub_0005C480, {task, 0x101}), 1u);
    EXPECT_EQ(guest::Read32(task), 240u);
  }
  Frame();
  EXPECT_EQ(Task(), 0u);
}

TEST_F(ModuleTest, ShutdownFreesEachBlockOnceAndLaterRecordingTouchesNoneOfThem) {
  const uint32_t before = UsedBlocks();
  Start();
  CallCdecl(sub_0005C1F0);
  ASSERT_GT(UsedBlocks(), before + 3);
  CallCdecl(sub_0005A9C0);
  EXPECT_EQ(StateWord(state::kModule), kIdle);
  EXPECT_EQ(UsedBlocks(), before + 1);  // the task idles on
  EXPECT_EQ(Buffer(0), 0u);
  EXPECT_EQ(Buffer(1), 0u);
  for (uint32_t r = 0; r < kRecordCount; ++r)
    for (uint32_t field : kPortBlocks) EXPECT_EQ(guest::Read32(PortImage(r, 0) + field), 0u);
  // A second shutdown finds the pointers cleared and must not free anything again.
  CallCdecl(sub_0005A9C0);
  EXPECT_EQ(UsedBlocks(), before + 1);

  // New blocks over the freed memory stay as they are written.
  std::vector<uint32_t> fresh;
  for (int i = 0; i < 12; ++i) {
    fresh.push_back(Alloc(3600));
    guest::Fill(fresh.back(), 0x5A, 3600);
  }
  CallCdecl(sub_0005C250);
  // Thirty frames exceed the 21-frame interval, so both the filter and the snapshots get the
  // chance to write through a stale pointer, which would spoil the 0x5A fill.
  for (int f = 0; f < 30; ++f) {
    Filter(0, 0x1111);
    Filter(1, 0x2222);
    Frame();
  }
  CallCdecl(sub_0005B5F0, {4, 0, 0, 0});
  for (uint32_t block : fresh)
    for (uint32_t i = 0; i < 3600; ++i) ASSERT_EQ(guest::Read8(block + i), 0x5A);
  CallCdecl(sub_0007A1D0, {game::heap::kGameHeap});  // traps on a corrupt heap
}

TEST_F(ModuleTest, ASecondStartReusesTheLiveTaskAndGivesBackTheFirstBlocks) {
  Start(1);
  CallCdecl(sub_0005C1F0);
  // Counted after the copy blocks were allocated, so the comparison below holds only once
  // sub_0005C1F0 has allocated them again for the second start. A higher count would mean that the
  // first blocks leaked.
  const uint32_t task = Task(), used = UsedBlocks();
  Start(2);
  EXPECT_EQ(Task(), task);
  EXPECT_EQ(guest::Read32(task + 4), 2u);
  EXPECT_EQ(CallCdecl(sub_0007C080), 1u);
  // The copy blocks went back; the new start has its two buffers.
  CallCdecl(sub_0005C1F0);
  EXPECT_EQ(UsedBlocks(), used);
}

TEST_F(ModuleTest, AStartWithoutMemoryStaysIdleAndLogsOnce) {
  // Leave room for the task, not for a pad buffer.
  const uint32_t largest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  Alloc(largest - 512);
  const uint32_t used = UsedBlocks();
  CallCdecl(sub_0005C600, {owner_, 0});
  // The repeat shows that a failed start gives back what it had taken, the task included, and that
  // the message is not logged again.
  CallCdecl(sub_0005C600, {owner_, 0});
  EXPECT_EQ(Task(), 0u);
  EXPECT_EQ(UsedBlocks(), used);
  EXPECT_EQ(StateWord(state::kModule), kIdle);
  EXPECT_EQ(StateWord(state::kOwner), 0);
  EXPECT_EQ(Buffer(0), 0u);

  // No room for the task either.
  Alloc(CallCdecl(sub_0007A140, {game::heap::kGameHeap}));
  CallCdecl(sub_0005C600, {owner_, 0});
  EXPECT_EQ(Task(), 0u);
  EXPECT_EQ(StateWord(state::kOwner), 0);
  const std::string log = harness::LogText();
  size_t count = 0;
  for (size_t at = log.find("slot data: no memory"); at != std::string::npos;
       at = log.find("slot data: no memory", at + 1))
    ++count;
  // One message for all three failed starts.
  EXPECT_EQ(count, 1u);
}

}  // namespace

namespace {

// An entry naming code outside the routine runs that code in its place.
constexpr uint32_t kStranger = 0x123450;
// Returns a value the filter would not produce for the word 7, so the caller can tell that this
// code ran.
void Stranger(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x4242;
  guest::Return(ctx);
}

TEST_F(ModuleTest, AFilterEntryOutsideTheRoutineRunsThatCode) {
  Start();
  RegisterGuest(kStranger, Stranger);
  // The filter's table starts at state 1, so entry 5 serves state 6.
  WriteTable(0x5C1D4 + 4 * 5, {kStranger});
  SetState(6);
  EXPECT_EQ(CallCdecl(sub_0005C110, {1, 7, 0}), 0x4242u);
}

}  // namespace
