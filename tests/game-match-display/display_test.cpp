// The match display task: creation, messages, the pause, what each kind runs
// and kind 1's reset button.
#include <gmock/gmock.h>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "game/slot_data/slot_data.h"
#include "tests/game-match-display/match_fixture.h"

namespace match_test {
namespace {

using game::actors::kActorDamage;
using game::actors::kActorDamageLimit;
using game::actors::kActorGauge;
using game::actors::kActorStatus;
using testing::ElementsAre;
using testing::Pair;

// Drives the two task handlers directly, with the data their state dispatch reads written at its
// fixed addresses beforehand.
class DisplayTask : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // Each handler has a list of case addresses and a byte table that turns a state into an index
    // into that list. The 242 bytes cover states 0 to 241, and states not named below get the last
    // index, 4 here and 5 for the second handler.
    WriteTable(0x495F4, {0x4956A, 0x49575, 0x495D3, 0x495DE, 0x495ED});
    WriteTable(0x49884, {0x49742, 0x4974C, 0x49769, 0x49865, 0x4986F, 0x4987E});
    guest::Fill(0x49608, 4, 242);
    guest::Fill(0x4989C, 5, 242);
    for (uint32_t s : {0u, 1u}) guest::Write8(0x49608 + s, static_cast<uint8_t>(s));
    for (uint32_t s : {0u, 1u, 2u}) guest::Write8(0x4989C + s, static_cast<uint8_t>(s));
    guest::Write8(0x49608 + 240, 2);
    guest::Write8(0x49608 + 241, 3);
    guest::Write8(0x4989C + 240, 3);
    guest::Write8(0x4989C + 241, 4);
    WriteMeterConstants();
    Precision(false);
    for (uint32_t actor : {a_, b_}) {
      // One of three gives bars a third of full width, and the 1 is also the value the cached
      // health takes once the bars have run.
      SetWord(actor + kActorDamageLimit, 3);
      SetWord(actor + kActorDamage, 1);
    }
  }

  // Creation leaves the element slots zero, so they are filled here before a handler writes
  // through them. A refused kind returns 0, and filling then would write to low guest addresses.
  uint32_t Create(uint32_t kind, uint32_t head = 0) {
    const uint32_t r = CallCdecl(sub_00049CB0, {kind, head});
    if (r) FillElements(r);
    return r;
  }
  // Message 0, the default, stands for an ordinary frame, while an odd message asks the task to
  // end.
  uint32_t Handle(X86Function handler, uint32_t r, uint32_t message = 0) {
    return CallCdecl(handler, {r, message});
  }
  // A two-hit combo of A on B.
  void ComboOnB() {
    Hits(a_, 2);
    SetWord(b_ + kActorStatus, 0x20000000);
  }
};

TEST_F(DisplayTask, KindsZeroAndOneMakeAClearedRecordWithBothCombatants) {
  // Calls the creator directly, because Create would fill the slots that the loop below requires
  // to be zero.
  const uint32_t tail = CallCdecl(sub_00049CB0, {0, 0});
  const uint32_t head = CallCdecl(sub_00049CB0, {1, 1});
  ASSERT_NE(tail, 0u);
  ASSERT_NE(head, 0u);
  for (uint32_t r : {tail, head}) {
    EXPECT_EQ(Word(r + kActorA), a_);
    EXPECT_EQ(Word(r + kActorB), b_);
    for (uint32_t off = 16; off < kRecordSize; off += 4) ASSERT_EQ(Word(r + off), 0u) << off;
    EXPECT_EQ(Word(r + kState), 0u);
  }
  // The record made second comes first, since its nonzero head argument puts it ahead of the one
  // already queued.
  EXPECT_THAT(Priority(9), ElementsAre(head, tail));
  // Kind 2 is refused, and the queue still holding two entries shows that nothing was added before
  // the refusal.
  EXPECT_EQ(CallCdecl(sub_00049CB0, {2, 0}), 0u);
  EXPECT_EQ(Priority(9).size(), 2u);
}

TEST_F(DisplayTask, MessagesWithBitZeroEndTheTaskOthersChangeNothing) {
  for (X86Function handler : {sub_00049520, sub_00049700}) {
    for (uint32_t message : {1u, 3u}) {
      const uint32_t r = Create(handler == sub_00049520 ? 0 : 1);
      EXPECT_EQ(Handle(handler, r, message), 1u);
      EXPECT_EQ(Word(r + kState), 240u);
    }
    const uint32_t r = Create(0);
    // State 1 differs from both a fresh record's 0 and the ending state 240, so either kind of
    // unwanted change would show.
    SetWord(r + kState, 1);
    EXPECT_EQ(Handle(handler, r, 2), 0u);
    EXPECT_EQ(Word(r + kState), 1u);
  }
}

TEST_F(DisplayTask, StatesRunToTheDeleteBody) {
  const uint32_t r = Create(0);
  Handle(sub_00049520, r);
  EXPECT_EQ(Word(r + kState), 1u);
  // The message only moves the state to 240. The next call goes on to 241, and the one after that
  // removes the record, so an ended task needs two more calls to leave the queue.
  Handle(sub_00049520, r, 1);
  Handle(sub_00049520, r);
  EXPECT_EQ(Word(r + kState), 241u);
  Handle(sub_00049520, r);
  EXPECT_TRUE(Priority(9).empty());
}

TEST_F(DisplayTask, NothingChangesWhilePaused) {
  // Counters, a running combo and a pressed reset button are all set up, so a handler that ignored
  // the pause would have work to do.
  Select(5);
  ComboOnB();
  guest::Write16(frontend::kPauseWord, 15);
  guest::Write32(frontend::kPadPressed, 0x100000);
  for (X86Function handler : {sub_00049520, sub_00049700}) {
    const uint32_t r = Create(handler == sub_00049520 ? 0 : 1);
    // Puts each kind in its running state, 1 for kind 0 and 2 for kind 1; in an earlier state the
    // call would not reach the work being tested.
    SetWord(r + kState, handler == sub_00049520 ? 1 : 2);
    SetWord(r + kComboA + combo::kBestHits, 7);
    std::vector<uint8_t> before(kRecordSize), after(kRecordSize);
    guest::ReadBytes(r, before.data(), kRecordSize);
    Handle(handler, r);
    guest::ReadBytes(r, after.data(), kRecordSize);
    EXPECT_EQ(before, after);
  }
  EXPECT_TRUE(g_drains.empty());
}

TEST_F(DisplayTask, KindZeroRunsWhatTheSelectingWordAsksFor) {
  ComboOnB();
  // 7680 fills exactly one level, which makes the gauge 120 wide, the width checked below.
  SetWord(a_ + kActorGauge, 7680);
  struct Case {
    uint32_t v, slot_data;
    bool bars, gauges, counters;
  };
  for (const Case& c : {Case{0, 0, false, false, false}, Case{3, 0, true, true, false},
                        Case{4, 0, true, true, true}, Case{5, 0, true, true, true},
                        Case{5, 1, true, false, false}, Case{6, 0, false, false, false}}) {
    Select(c.v);
    CallCdecl(sub_0005C420, {c.slot_data});
    const uint32_t r = Create(0);
    SetWord(r + kState, 1);
    // The flag is set beforehand for B, who has no hits, so a pass over the combo displays shows
    // up as the flag being cleared.
    SetWord(r + kFlags, kComboShownB);
    Handle(sub_00049520, r);
    // Each part is recognised by one trace: the bars cache health 1, the gauges reach width 120
    // and the counters record A's two hits.
    EXPECT_EQ(Word(r + kCachedHealth) == 1, c.bars) << c.v;
    EXPECT_EQ(Int(Word(r + gauge::kBar) + field::kWidth) == 120, c.gauges) << c.v;
    EXPECT_EQ(Word(r + kComboA + combo::kBestHits) == 2, c.counters) << c.v;
    // With slot data in play the combo displays are switched off.
    EXPECT_EQ((Word(r + kFlags) & kComboShownB) != 0, c.v < 4 || c.v > 5) << c.v;
  }
}

TEST_F(DisplayTask, KindOneResetClearsBeforeTheMetersCountAfresh) {
  const uint32_t r = Create(1);
  SetWord(a_, 2);  // history port 1
  // The first call goes from state 0 to 1 and the second to 2, the state in which the reset button
  // is tested.
  Handle(sub_00049700, r);
  Handle(sub_00049700, r);
  EXPECT_EQ(Word(r + kHistoryPort), 1u);
  EXPECT_EQ(Word(r + kState), 2u);

  const uint32_t block = r + kComboA;
  SetWord(block + combo::kBestHits, 40);
  // Equal to the count of the combo set up below. Had the reset not cleared it, the counters would
  // see 2 after 2 and would not restart the label.
  SetWord(block + combo::kPreviousHits, 2);
  SetWord(block + combo::kTotalDamage, 999);
  SetWord(r + kComboB + combo::kBestComboDamage, 77);
  SetWord(r + kFlags, 0x20 | 0x1);
  for (uint32_t f : {kPadCount, kPadQuiet, kPadLastSet, kCommandCount, kCommandQuiet})
    SetWord(r + f, 5);
  SetWord(r + kPadEntries + 96, 3);
  SetWord(r + kCommandEntries, 1);
  ComboOnB();
  guest::Write32(frontend::kPadPressed, 0x100000);
  Handle(sub_00049700, r);

  EXPECT_THAT(g_drains, ElementsAre(Pair(a_, 200u), Pair(b_, 200u)));
  for (uint32_t f : {kPadCount, kPadQuiet, kPadLastSet, kCommandCount, kCommandQuiet,
                     kPadEntries + 96, kCommandEntries, kComboB + combo::kBestComboDamage})
    EXPECT_EQ(Word(r + f), 0u) << f;
  // The old 40 would have survived as the larger count, so 2 proves that the clearing came before
  // the counting within the same call.
  EXPECT_EQ(Word(block + combo::kBestHits), 2u);  // counted afresh
  EXPECT_EQ(Word(block + combo::kTotalDamage), 0u);
  EXPECT_EQ(Word(block + combo::kPreviousHits), 2u);
  // The two-hit combo restarted the label as a new combo.
  EXPECT_EQ(Word(Word(block + combo::kLabel) + field::kTrackCursor),
            kTrackBase + kComboA + combo::kLabelTrack);
}

}  // namespace
}  // namespace match_test
