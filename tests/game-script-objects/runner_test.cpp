// The object-script runner: frames, waits, pauses, events and the end of a
// group, on real groups made by the empty creator.
#include "game/pads/pause.h"
#include "tests/game-script-objects/objects_fixture.h"
#include "tests/harness/stand_ins.h"

// Drives groups through their task handler one message at a time and checks which instructions
// ran, in which order, and what is left in the thread and group records. Frame sends message 0,
// and Message sends an event or the kill message after the test has set the event words. The notes
// come from the test family and add up until cleared. Routine 923D0 is replaced by a recorder, so
// the end of a group shows whether its objects were handed back.
STAND_IN_ROUTINE(000923D0)

namespace objects_test {
namespace {

class Runner : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    hand_backs_.clear();
    // The lambda has no captures, which is why the list it fills is a static member; SetUp empties
    // it so that nothing carries over between tests.
    harness::StandIn(0x923D0, [](X86Context& c, uint8_t*) {
      hand_backs_.push_back(guest::Arg(c, 0));
      guest::Return(c);
    });
  }
  static inline std::vector<uint32_t> hand_backs_;
};

TEST_F(Runner, PauseHoldsMainBodiesWaitsAndAnimatorsButNotPerFrameScripts) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t every = p.Here();
  Instr(p, kYield);
  const uint32_t g = Group(code, 2);
  const uint32_t t0 = Thread(g, 0), t1 = Thread(g, 1);
  // Thread 1 waits two frames, so it stays silent in both frames below; the notes then belong to
  // thread 0 alone.
  guest::Write32(t1 + thread::kWait, 2);
  guest::Write32(t0 + thread::kFrameScript, every);
  // An integer animator of 5 frames adding 1.
  const uint32_t value = Alloc(4), a = Take(kAnimatorPool);
  guest::Write16(a, 0);
  // Step, address of the value and frames left. The node at a + 4 holds item, previous and next,
  // and as the sole animator it links to the group's head both ways.
  WriteTable(a + 16, {1, value, 5});
  WriteTable(a + 4, {a, g + group::kAnimators, g + group::kAnimators});
  WriteTable(g + group::kAnimators + 4, {a + 4, a + 4});

  guest::Write16(pads::pause::kWord, 1);
  Frame(g);
  // A paused frame still runs the per-frame script and still moves the group from state 0 to 1,
  // but the wait stays at 2 and the animated value at 0.
  EXPECT_EQ(Notes(), (std::vector<Note>{{t0, every}}));
  EXPECT_EQ(guest::Read32(t1 + thread::kWait), 2u);
  EXPECT_EQ(guest::Read32(value), 0u);
  EXPECT_EQ(guest::Read32(g + group::kState), 1u);

  guest::Write16(pads::pause::kWord, 0);
  Notes().clear();
  Frame(g);
  // Without the pause the main body runs ahead of the per-frame script, the wait drops from 2 to 1
  // and the value gains its step of 1.
  EXPECT_EQ(Notes(), (std::vector<Note>{{t0, code}, {t0, every}}));
  EXPECT_EQ(guest::Read32(t1 + thread::kWait), 1u);
  EXPECT_EQ(guest::Read32(value), 1u);
}

TEST_F(Runner, WaitOfThreeRunsInTheThirdFrame) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t g = Group(code);
  // The counter goes 3, 2, 1, 0, and the thread runs in the same frame that brings it to 0.
  guest::Write32(Thread(g, 0) + thread::kWait, 3);
  Frame(g);
  Frame(g);
  EXPECT_TRUE(Notes().empty());
  Frame(g);
  EXPECT_EQ(Notes().size(), 1u);
  EXPECT_EQ(guest::Read32(Thread(g, 0) + thread::kWait), 0u);
  // A negative counter waits for an event.
  guest::Write32(Thread(g, 0) + thread::kWait, 0xFFFFFFFF);
  Frame(g);
  EXPECT_EQ(Notes().size(), 1u);
  EXPECT_EQ(guest::Read32(Thread(g, 0) + thread::kWait), 0xFFFFFFFFu);
}

TEST_F(Runner, TheInstructionThatEndsTheTurnRunsFirstNextFrame) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kNext);
  Instr(p, kYield);
  Instr(p, kStop);
  const uint32_t g = Group(code);
  const uint32_t t = Thread(g, 0);
  Frame(g);
  EXPECT_EQ(Notes(), (std::vector<Note>{{t, code}, {t, code + 4}}));
  // The stored address is that of the yield, not the one behind it, so the next frame repeats the
  // yield and never gets to the stop.
  EXPECT_EQ(guest::Read32(t + thread::kPc), code + 4);
  Notes().clear();
  Frame(g);
  EXPECT_EQ(Notes(), (std::vector<Note>{{t, code + 4}}));
}

TEST_F(Runner, EndEventEndsGroupsWithoutFlagBitOneWhateverTheirId) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t plain = Group(code), kept = Group(code);
  // The id 77 differs from the target 5 on purpose: the end event applies regardless of target.
  // The flagged group keeps its state, but the kill message moves it to 241 all the same.
  guest::Write32(plain + group::kId, 77);
  guest::Write32(kept + group::kFlags, group::kIgnoresEndEvent);
  guest::Write32(kEventTarget, 5);
  guest::Write32(kEventCode, kEndEvent);
  EXPECT_EQ(Message(plain, 0x800), 1u);
  EXPECT_EQ(guest::Read32(plain + group::kState), 240u);
  EXPECT_EQ(Message(kept, 0x800), 0u);
  EXPECT_EQ(guest::Read32(kept + group::kState), 0u);
  // The kill message.
  EXPECT_EQ(Message(kept, 1), 1u);
  EXPECT_EQ(guest::Read32(kept + group::kState), 241u);
}

TEST_F(Runner, MatchingEventRestartsOnlyThreadsAwaitingItsCode) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t g = Group(code, 3);
  guest::Write32(g + group::kId, 9);
  const uint32_t restart = code + 0x40;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t t = Thread(g, k);
    // The 0 behind the restart address clears the program counter that Group had set, so an
    // untouched thread shows 0 and a restarted one shows the restart address.
    WriteTable(t + thread::kEventRestart, {restart, 0});
    guest::Write32(t + thread::kWait, 0xFFFFFFFF);
    guest::Write32(t + thread::kEventCode, k == 1 ? 4 : 7);
  }
  const uint32_t consumed = guest::Read32(tasks::kConsumedCounter);
  guest::Write32(kEventTarget, 9);
  guest::Write32(kEventCode, 7);
  EXPECT_EQ(Message(g, 0x800), 0u);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t t = Thread(g, k);
    SCOPED_TRACE(k);
    EXPECT_EQ(guest::Read32(t + thread::kPc), k == 1 ? 0 : restart);
    EXPECT_EQ(guest::Read32(t + thread::kWait), k == 1 ? 0xFFFFFFFF : 0);
    EXPECT_EQ(guest::Read32(t + thread::kEventCode), k == 1 ? 4u : 0u);
  }
  // Threads 0 and 2 awaited code 7 and took the event, which counts two; thread 1 awaited 4 and
  // does not count.
  EXPECT_EQ(guest::Read32(tasks::kConsumedCounter), consumed + 2);
  // Another id: nothing.
  guest::Write32(kEventTarget, 8);
  guest::Write32(kEventCode, 4);
  EXPECT_EQ(Message(g, 0x800), 0u);
  EXPECT_EQ(guest::Read32(Thread(g, 1) + thread::kPc), 0u);
}

TEST_F(Runner, AStateOffRunningEndsTheGroupInThatFrame) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    hand_backs_.clear();
    Notes().clear();
    // The free counts are taken before the group exists. Equal counts afterwards mean that group,
    // threads, entries, the entry record and both animators went back to their pools.
    const uint32_t groups = FreeCount(kGroupPool), threads = FreeCount(kThreadPool),
                   entries = FreeCount(kEntryPool), records = FreeCount(kEntryRecordPool),
                   animators = FreeCount(kAnimatorPool);
    const uint32_t code = Code();
    Program p(code);
    Instr(p, kSetState, 5);
    Instr(p, kNext);
    Instr(p, kYield);
    const uint32_t exit = p.Here();
    Instr(p, kYield);
    const uint32_t g = Group(code, 2, 2);
    if (keep) guest::Write32(g + group::kFlags, group::kKeepObjects);
    guest::Write32(Thread(g, 0) + thread::kLateScript, exit);
    guest::Write32(Thread(g, 1) + thread::kLateScript, exit);
    // Thread 1 has no main body to run, yet its late script must still run when the group ends.
    guest::Write32(Thread(g, 1) + thread::kPc, 0);
    guest::Write32(EntryAt(g, 1) + entry::kRecord, Take(kEntryRecordPool));
    // Two animators linked (with long counters).
    uint32_t last = g + group::kAnimators;
    for (int i = 0; i < 2; ++i) {
      const uint32_t a = Take(kAnimatorPool), value = Alloc(4);
      guest::Write16(a, 0);
      // With 100 frames left the animators cannot finish by themselves in this single frame, so it
      // is the group's end that returns them.
      WriteTable(a + 16, {1, value, 100});
      WriteTable(a + 4, {a, last, g + group::kAnimators});
      guest::Write32(last + node::kNext, a + 4);
      guest::Write32(g + group::kAnimatorsLast, a + 4);
      last = a + 4;
    }
    EXPECT_EQ(Frame(g), 0u);
    // Changing the state does not cut the turn short: thread 0 runs on to its yield, then the late
    // scripts run in thread order.
    EXPECT_EQ(Notes(), (std::vector<Note>{{Thread(g, 0), code},
                                          {Thread(g, 0), code + 4},
                                          {Thread(g, 0), code + 8},
                                          {Thread(g, 0), exit},
                                          {Thread(g, 1), exit}}));
    EXPECT_EQ(hand_backs_, keep ? std::vector<uint32_t>{} : std::vector<uint32_t>{g});
    EXPECT_FALSE(Alive(g));
    EXPECT_EQ(FreeCount(kGroupPool), groups);
    EXPECT_EQ(FreeCount(kThreadPool), threads);
    EXPECT_EQ(FreeCount(kEntryPool), entries);
    EXPECT_EQ(FreeCount(kEntryRecordPool), records);
    EXPECT_EQ(FreeCount(kAnimatorPool), animators);
  }
}

TEST_F(Runner, StatesAboveTheTablesDoNothing) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t g = Group(code);
  // The state table ends at 241, so 242 is the first value past it. 0xFFFFFFFF would pass for -1,
  // below the limit, if the comparison were signed.
  guest::Write32(g + group::kState, 242);
  Frame(g);
  guest::Write32(g + group::kState, 0xFFFFFFFF);
  Frame(g);
  EXPECT_TRUE(Notes().empty());
  EXPECT_TRUE(Alive(g));
}

TEST_F(Runner, GroupsRunAsTasksOfTheRing) {
  const uint32_t code = Code();
  Program p(code);
  Instr(p, kYield);
  const uint32_t g = Group(code, 1, 0, 7);
  EXPECT_EQ(guest::Read32(tasks::NodeOf(g) + 8), kRunnerHandler);
  // Runs the ring itself instead of calling the handler, so the single note proves that the
  // creator linked the group as a task.
  CallCdecl(sub_0007BF00, {tasks::Sentinel(0), 0, 0});
  EXPECT_EQ(Notes().size(), 1u);
}

}  // namespace
}  // namespace objects_test
