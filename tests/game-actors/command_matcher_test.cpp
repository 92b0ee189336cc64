// The command input matcher over small command programs, its resets, the
// control script start and the input word.
#include "game/actors/command_matcher.h"
#include "game/pads/pad_words.h"
#include "game/random/lcg_random.h"
#include "tests/game-actors/actor_fixture.h"

namespace actors_test {
namespace {

// Opcodes as this fixture's step table orders them.
enum : uint16_t { kBind, kWindow, kInput, kEmit, kRestart, kEnd = 5 };

// Runs small command programs through the matcher and checks the progress it keeps per program and
// the queue it fills. SetUp links a_ to a program base and a list of offsets; Program writes the
// words, List names the programs of a test, and a Pass walks that list once. Entry k holds the
// state of the k-th program, so progress carries from one pass to the next: a bind ends its
// program's turn, an input step waits for its matches, and an emit queues a command. The closing
// tests cover the resets, the printout, the control script and the input word.
class Matcher : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // One entry per opcode from 0 to 4; kEnd is 5, one past the last entry.
    WriteTable(0x3F958, {0x3F70E, 0x3F870, 0x3F53C, 0x3F7C2, 0x3F6FC});
    // Ten entries for selectors 0 to 9; a higher one, such as the 12 in the Selectors test, has
    // none.
    WriteTable(0x3F96C, {0x3F5D2, 0x3F5DE, 0x3F5EA, 0x3F602, 0x3F5F6, 0x3F60E, 0x3F62A, 0x3F654,
                         0x3F672, 0x3F5D2});
    const uint32_t link = Alloc(32), control = Alloc(128);
    base_ = Alloc(0x1000);
    next_program_ = base_ + 16;  // offset 0 would end the list
    // The matcher reaches the programs through this chain: the actor's link, link + 24, control +
    // 92, then the base that the list's offsets are added to.
    Set(a_ + kActorModelLink, static_cast<int32_t>(link));
    Set(link + 24, static_cast<int32_t>(control));
    Set(control + 92, static_cast<int32_t>(base_));
    list_ = Alloc(4 * 80);
    Set(a_ + kActorCommandList, static_cast<int32_t>(list_));
    Set(a_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
    Set(a_ + kActorState, 0x10);  // phase 1: no gauge rule
    guest::Write16(a_ + kActorQueueFollowed, 0xFFFF);
    // The current move is 5, which is why most programs below bind 5.
    guest::Write16(a_ + kActorCommand, 5);
  }
  // A program's offset from the base.
  uint32_t Program(std::initializer_list<uint16_t> words) {
    const uint32_t at = next_program_;
    for (const uint16_t w : words) {
      guest::Write16(next_program_, w);
      next_program_ += 2;
    }
    next_program_ = (next_program_ + 15) & ~15u;
    return at - base_;
  }
  void List(std::initializer_list<uint32_t> offsets) {
    uint32_t i = 0;
    for (const uint32_t o : offsets) guest::Write32(list_ + 4 * i++, o);
    // The zero word ends the list; without it the matcher would go on into whatever follows.
    guest::Write32(list_ + 4 * i, 0);
  }
  void Pass() { CallCdecl(sub_0003F450, {a_}); }
  uint32_t Entry(uint32_t k) const { return a_ + kActorMatcher + kMatcherEntrySize * k; }
  int16_t E16(uint32_t k, uint32_t field) const {
    return static_cast<int16_t>(guest::Read16(Entry(k) + field));
  }
  int16_t Q16(uint32_t field) const { return static_cast<int16_t>(guest::Read16(a_ + field)); }

  uint32_t base_ = 0, next_program_ = 0, list_ = 0;
};

TEST_F(Matcher, ListStopsAfterEntry63AndAtAZeroWord) {
  const uint32_t window = Program({kWindow, 0x01, 0x02, kEnd});
  // The 70 offsets hold no zero word, so just the limit of 64 entries can stop the pass.
  for (uint32_t k = 0; k < 70; ++k) guest::Write32(list_ + 4 * k, window);
  Pass();
  EXPECT_EQ(E16(0, kEntryWindow), 0x100);
  EXPECT_EQ(E16(63, kEntryWindow), 0x100);
  EXPECT_EQ(guest::Read32(a_ + kActorCommandList), list_);  // no 65th entry written over it
  guest::Fill(a_ + kActorMatcher, 0, kMatcherEntrySize * kMatcherEntries);
  List({window, 0, window});
  Pass();
  EXPECT_EQ(E16(0, kEntryWindow), 0x100);
  EXPECT_EQ(E16(2, kEntryWindow), 0);
}

TEST_F(Matcher, WindowUsesTheLowByteInFrames) {
  List({Program({kWindow, 0x1203, 0x4502, kEnd})});
  guest::Write16(Entry(0) + kEntryCounter, 9);
  Pass();
  // 0x1203 keeps 0x03, and 3 x 256 = 0x300. The position counts words, so the opcode and its two
  // operands leave it at 3.
  EXPECT_EQ(E16(0, kEntryWindow), 0x300);
  EXPECT_EQ(E16(0, kEntryThreshold), 0x200);
  EXPECT_EQ(E16(0, kEntryPosition), 3);
  EXPECT_EQ(E16(0, kEntryCounter), 0);
}

TEST_F(Matcher, InputCounterSurvivesAMissAndTheCommandIsQueued) {
  // The words are: bind to move 5; input with 2 matches, selector 0, mask 0xF and value 1; emit 7.
  // The bind takes words 0 and 1, the input 2 to 6 and the emit 7 and 8, which gives the positions
  // 2 and 9 checked below.
  List({Program({kBind, 5, kInput, 2, 0, 0xF, 1, kEmit, 7, kEnd})});
  guest::Write16(a_ + kActorInput, 1);
  Pass();  // bound
  EXPECT_EQ(E16(0, kEntryPosition), 2);
  EXPECT_EQ(E16(0, kEntryMove), 5);
  Pass();  // one match of two
  EXPECT_EQ(E16(0, kEntryCounter), 1);
  guest::Write16(a_ + kActorInput, 2);
  Pass();  // a miss keeps the counter and the position
  EXPECT_EQ(E16(0, kEntryCounter), 1);
  EXPECT_EQ(E16(0, kEntryPosition), 2);
  EXPECT_NE(guest::Read32(a_ + kActorControlFlags) & 0x2000000, 0u);
  EXPECT_EQ(Q16(kActorQueueWrite), 0);
  // 0x31 & 0xF is 1, so the bits outside the mask do not spoil the match.
  guest::Write16(a_ + kActorInput, 0x31);
  Set(a_ + kActorSpark, 33);
  Pass();  // second match: the emit follows in the same pass
  EXPECT_EQ(Q16(kActorQueue), 7);
  EXPECT_EQ(Q16(kActorQueueWrite), 1);
  EXPECT_EQ(Q16(kActorStrengthTotal), 33);
  EXPECT_EQ(E16(0, kEntryMove), 7);
  EXPECT_EQ(E16(0, kEntryPosition), 9);
}

TEST_F(Matcher, BindAndInputNeedAnOpenMoveAndTheBoundMove) {
  // 0x4003 starts a list of three moves, 4, 0x1005 and 6, so the bind takes five words. Move 5
  // matches 0x1005, and the entry stores that word with its bit 12.
  const uint32_t p = Program({kBind, 0x4003, 4, 0x1005, 6, kInput, 1, 0, 0, 0, kEmit, 9, kEnd});
  List({p});
  Set(a_ + kActorMoveFlags, 0);
  Pass();
  EXPECT_EQ(E16(0, kEntryPosition), 0);
  Set(a_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
  Set(a_ + kActorStatus, 0x40);  // x with bit 12 needs an empty queue and no queued move
  Pass();
  EXPECT_EQ(E16(0, kEntryPosition), 0);
  Set(a_ + kActorStatus, 0);
  Pass();
  EXPECT_EQ(E16(0, kEntryMove), 0x1005);
  EXPECT_EQ(E16(0, kEntryPosition), 5);
  guest::Write16(a_ + kActorCommand, 6);  // the move changed: the input step starts over
  Pass();
  // 6 is on the bind's list too, but the entry was bound to 5, so it has to bind again first.
  EXPECT_EQ(E16(0, kEntryPosition), 0);
}

TEST_F(Matcher, OnlyTheLastEmitIsQueued) {
  List({Program({kEmit, 3, kEnd}), Program({kEmit, 4, kEnd})});
  // Both programs emit in one pass; the later command takes the place of the earlier one instead
  // of a second slot.
  Pass();
  EXPECT_EQ(Q16(kActorQueue), 4);
  EXPECT_EQ(Q16(kActorQueueWrite), 1);
}

TEST_F(Matcher, EmitFollowedByWordZeroRunsItsEntryAgain) {
  // emit 3, then a bind (opcode 0) of the current move: the bind runs in the
  // same pass, and the extra run costs one of the 64.
  List({Program({kEmit, 3, kBind, 5, kEnd})});
  Pass();
  EXPECT_EQ(E16(0, kEntryPosition), 4);
  EXPECT_EQ(E16(0, kEntryMove), 5);
}

TEST_F(Matcher, RestartIsCancelledByALaterEmit) {
  const uint32_t restart = Program({kRestart}), emit = Program({kEmit, 4, kEnd});
  List({restart, emit});
  Pass();
  EXPECT_EQ(E16(1, kEntryPosition), 2);
  guest::Fill(a_ + kActorMatcher, 0, 64);
  List({emit, restart});
  Pass();
  // The restart comes last here, so it stands and takes the emit's entry back to 0; in the first
  // order the later emit kept its position of 2.
  EXPECT_EQ(E16(0, kEntryPosition), 0);
  EXPECT_EQ(Q16(kActorQueue), 4);  // the emit is still queued
}

TEST_F(Matcher, UniqueEmitSkipsACommandAlreadyQueued) {
  Set(a_ + kActorStatus, 0x40);  // the queue is kept
  guest::Write16(a_ + kActorQueue, 4);
  guest::Write16(a_ + kActorQueueWrite, 1);
  // Bit 13 asks for a unique emit: 4 is queued already, so nothing is added and the program stays
  // at its start.
  List({Program({kEmit, 0x2004, kEnd})});
  Pass();
  EXPECT_EQ(Q16(kActorQueueWrite), 1);
  EXPECT_EQ(E16(0, kEntryPosition), 0);
}

TEST_F(Matcher, QueueEmptiesEachPassUnlessKept) {
  List({Program({kEnd})});
  guest::Write16(a_ + kActorQueueRead, 1);
  guest::Write16(a_ + kActorQueueWrite, 3);
  Set(a_ + kActorStatus, 0x40);
  Pass();
  EXPECT_EQ(Q16(kActorQueueWrite), 3);
  Set(a_ + kActorStatus, 0);
  guest::Write16(a_ + kActorQueueFollowed, 2);
  // Slot 2 is 2 x 2 = 4 bytes in. It holds 5, the current move, and so the followed slot keeps the
  // queue without the status bit.
  guest::Write16(a_ + kActorQueue + 4, 5);
  Pass();
  EXPECT_EQ(Q16(kActorQueueWrite), 3);
  EXPECT_NE(guest::Read32(a_ + kActorControlFlags) & 0x1000000, 0u);
  guest::Write16(a_ + kActorQueueFollowed, 0xFFFF);
  Pass();
  EXPECT_EQ(Q16(kActorQueueRead), 0);
  EXPECT_EQ(Q16(kActorQueueWrite), 0);
  EXPECT_EQ(guest::Read32(a_ + kActorControlFlags) & 0x3000000, 0u);
}

TEST_F(Matcher, PhaseZeroWithoutHalfGaugeHidesBit6) {
  List({Program({kBind, 5, kInput, 1, 0, 0x40, 0x40, kEmit, 8, kEnd})});
  Set(a_ + kActorState, 0);
  guest::Write16(a_ + kActorInput, 0x40);
  Set(a_ + kActorGauge, 7679);
  Pass();
  Pass();
  EXPECT_EQ(Q16(kActorQueueWrite), 0);
  Set(a_ + kActorGauge, 7680);
  // The entry is still waiting at its input step, so one pass is enough once the gauge reaches
  // 7680.
  Pass();
  EXPECT_EQ(Q16(kActorQueueWrite), 1);
}

TEST_F(Matcher, Selectors) {
  struct Case {
    uint16_t selector, mask, value;
    uint16_t held, pressed, recent;
    bool match;
  } cases[] = {
      {0, 0xFFFF, 0x21, 0x21, 0, 0, true},
      {1, 0xFFFF, 0x10, 0, 0x10, 0, true},
      {2, 0xFFFF, 0x10, 0, 0, 0x10, true},
      {5, 0xFFFF, 0x212, 0x2, 0x210, 0, true},  // press & 0x270 | direction
      {6, 0xFFFF, 0x12, 0x2, 0x10, 0, false},   // needs a press of bit 9
      {6, 0xFFFF, 0x212, 0x2, 0x210, 0, true},
      {7, 0xFFFF, 0x41, 0x1, 0, 0x40, true},
      {8, 0xFFFF, 0x240, 0x40, 0x200, 0, true},  // held & 0x4F
      {12, 0xFFFF, 5, 0, 0, 0, true},            // no selector: still the move
  };
  for (const Case& c : cases) {
    // Clearing the entries makes the case bind afresh; its program is then written over the one
    // before.
    guest::Fill(a_ + kActorMatcher, 0, 64);
    next_program_ = base_ + 16;
    List({Program({kBind, 5, kInput, 1, c.selector, c.mask, c.value, kEnd})});
    guest::Write16(a_ + kActorInput, c.held);
    guest::Write16(a_ + kActorPress, c.pressed);
    guest::Write16(a_ + kActorRecentPress, c.recent);
    Pass();
    Pass();
    // Position 7 is the bind's 2 words plus the input's 5; a miss stays at 2. That is also why a
    // case needs two passes.
    EXPECT_EQ(E16(0, kEntryPosition) == 7, c.match) << c.selector;
  }
}

TEST_F(Matcher, LockedOrListlessDoesNothing) {
  List({Program({kWindow, 1, 1, kEnd})});
  Set(a_ + kActorLocks, 0x40000);
  Pass();
  EXPECT_EQ(E16(0, kEntryWindow), 0);
}

TEST_F(Matcher, ResetsAndList) {
  // 0x11 in every byte tells the words a reset clears from the ones it keeps.
  for (uint32_t k = 0; k < 64; ++k) guest::Fill(Entry(k), 0x11, 10);
  guest::Write16(a_ + kActorQueueWrite, 3);
  CallCdecl(sub_0003F340, {a_});
  EXPECT_EQ(Q16(kActorQueueWrite), 0);
  EXPECT_EQ(Q16(kActorQueueFollowed), -1);
  EXPECT_EQ(E16(63, kEntryMove), 0);
  EXPECT_EQ(E16(63, kEntryWindow), 0x1111);  // window and threshold are kept
  const uint32_t table = Alloc(640);
  guest::Fill(table, 0x22, 640);
  CallCdecl(sub_0003F310, {table});
  // 630 is 63 x 10, the start of the last entry.
  EXPECT_EQ(guest::Read16(table + 630 + 4), 0);
  EXPECT_EQ(guest::Read16(table + 630 + 6), 0x2222);
  CallCdecl(sub_0003F390, {a_, 0x1234});
  EXPECT_EQ(guest::Read32(a_ + kActorCommandList), 0x1234u);
}

TEST_F(Matcher, QueuePrintout) {
  Set(a_ + kActorStatus, 0x40);
  guest::Write16(a_ + kActorQueueWrite, 2);
  guest::Write16(a_ + kActorQueue, 7);
  guest::Write16(a_ + kActorQueue + 2, 9);
  CallCdecl(sub_0003F3A0, {a_});
  std::vector<std::string> formats;
  // The word "print" and its space are six characters, so the search from 6 finds the space after
  // the format address and the arguments are cut off.
  for (const auto& c : Calls()) formats.push_back(c.substr(0, c.find(' ', 6)));
  EXPECT_THAT(formats, testing::ElementsAre("print 1317832", "print 1317820", "print 1317816",
                                            "print 1317808", "print 1317808", "print 1317804",
                                            "print 1316848"));
  EXPECT_EQ(Calls()[0].substr(0, 19), "print 1317832 1 3 0");
}

TEST_F(Matcher, ControlScriptStartsOnceAndDrawsTheRandomByte) {
  const uint32_t task = Alloc(64), data = Alloc(128), control = Alloc(32);
  Set(task + 24, static_cast<int32_t>(data));
  Set(data + 80, static_cast<int32_t>(control));
  Answers()["script"] = task;
  const uint32_t seed = Alloc(4);
  guest::Write32(random_numbers::kSeedSelector, seed);
  guest::Write32(seed, 12345);
  Set(a_ + kActorCharacter, 3);
  EXPECT_EQ(CallCdecl(sub_0003F9A0, {a_}), control);
  EXPECT_EQ(guest::Read32(a_ + kActorControl), control);
  EXPECT_EQ(guest::Read32(data + 104), a_);
  // The seed 12345 gives 2644521496; its top byte, 157, is what the script's control gets at +16.
  const uint32_t next = 12345u * 214013u + 2531011u;
  EXPECT_EQ(guest::Read32(control + 16), (next >> 16) >> 8);
  ASSERT_EQ(CallsOf("format").size(), 1u);
  EXPECT_THAT(CallsOf("format")[0], testing::EndsWith(" 1 3 0 10 1309912"));
  EXPECT_THAT(CallsOf("script")[0], testing::EndsWith(" 11 0"));
  EXPECT_EQ(guest::Read8(a_), 0);  // the actor vibrates the pad: not marked
  Set(a_ + 12, 1);
  EXPECT_EQ(CallCdecl(sub_0003F9A0, {a_}), 0u);
  Set(a_ + 12, 0);
  // A script start that answers 0 leaves no task to set up, and the routine answers 0 too.
  Answers()["script"] = 0;
  EXPECT_EQ(CallCdecl(sub_0003F9A0, {a_}), 0u);
}

TEST_F(Matcher, InputWord) {
  Set(a_ + kActorInputPort, 2);
  guest::Write32(pads::PlayerState(2) + pads::word::kHeld, 0xABCD);
  EXPECT_EQ(CallCdecl(sub_0003FA30, {a_}), 0xABCDu);
  const uint32_t control = Alloc(32);
  Set(control + 20, 0x77);
  Set(a_ + kActorControl, static_cast<int32_t>(control));
  EXPECT_EQ(CallCdecl(sub_0003FA30, {a_}), 0x77u);
  Set(a_ + kActorNoVibration, 1);
  // The control is still set, so these two words together outrank both it and the pad.
  Set(a_ + kActorFlags, 0x200000);
  EXPECT_EQ(CallCdecl(sub_0003FA30, {a_}), 0u);
}

}  // namespace
}  // namespace actors_test
