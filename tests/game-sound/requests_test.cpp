// The SoundVoiceTable: posting, stopping, clearing, the per-frame service
// and the two category handlers under the SoundEnableMask.
#include <gtest/gtest.h>

#include "game/sound/music.h"
#include "tests/game-sound/sound_fixture.h"
#include "tests/harness/stand_ins.h"

// Posts requests into the 64-slot table and runs the per-frame service, then checks the effects:
// library play calls, voice records, the music queue, or g_handled when recorders replace the
// handlers. The high byte of a request id is its category, 2 for music and 3 for voices, and the
// low byte is the number passed to the handler. Tests that run the real handlers first write the
// jump tables those handlers branch through.
STAND_IN_ROUTINE(000C20F0)
STAND_IN_ROUTINE(000C2610)

namespace {

using namespace sound_test;
using namespace game::sound;

std::vector<std::vector<uint32_t>> g_handled;  // {category, number, param}

// One instance per category, so an entry shows which handler address the service called: id 0x305
// with parameter 2 is recorded as {3, 5, 2}.
template <uint32_t kCategory>
void Handler(X86Context& ctx, uint8_t*) {
  g_handled.push_back({kCategory, guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  ctx.eax = 1;
  guest::Return(ctx);
}

class Requests : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Registrations outlive a test: an earlier test's recorders must not
    // stand in for the real handlers here.
    harness::StandIn(0xC20F0, nullptr);
    harness::StandIn(0xC2610, nullptr);
    Init();
    g_handled.clear();
    CallCdecl(sub_000C28C0, {0x13});
  }
  // The guest routine takes the delay last, after the third value; this helper swaps the two so
  // that tests can give a delay and leave the other at its default.
  uint32_t Post(uint32_t id, int32_t param, uint32_t delay = 0, uint32_t third = 0x7F00) {
    return CallCdecl(sub_000C2CF0, {id, static_cast<uint32_t>(param), third, delay});
  }
  void Service() { CallCdecl(sub_000C2900); }
  int32_t Count() { return static_cast<int32_t>(guest::Read32(kRequestCount)); }
  // Replaces the handlers with recorders (the routine calls them by name,
  // so only this binary's registration of the address is used by tests
  // that call them through the table).
  void RecordHandlers() {
    harness::StandIn(0xC20F0, Handler<2>);
    harness::StandIn(0xC2610, Handler<3>);
  }
};

TEST_F(Requests, DelaysCountDownOneFrameAtATime) {
  ServeBank("d:\\snd\\k0v0f0", std::vector<Entry>(8, {0, 0, 16}));
  CallCdecl(sub_000C1F50, {0, 0, 0});
  WriteTable(0xC2898, {0xC262E, 0xC26A5, 0xC267D, 0xC26F4, 0xC27CF, 0xC288E});
  // Each byte is an index into the table above, one per request number: 3 selects the fourth
  // entry, 0xC26F4.
  guest::Fill(0xC28B0, 3, 11);  // every number plays directly
  EXPECT_EQ(Post(0x300, 1, 0), 1u);
  // A delay of 2 is counted down by two services, and the request starts at the third.
  EXPECT_EQ(Post(0x300, 2, 2), 1u);
  EXPECT_EQ(Count(), 2);
  const auto plays = [] { return CallsTo(library::kPlay).size(); };
  Service();  // the first, at the next service
  EXPECT_EQ(plays(), 1u);
  Service();
  EXPECT_EQ(plays(), 1u);
  Service();  // the second, at the third
  EXPECT_EQ(plays(), 2u);
  EXPECT_EQ(Count(), 0);
}

TEST_F(Requests, AFullTableDropsTheSixtyFifth) {
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(Post(0x300, static_cast<int32_t>(i), 100), 1u);
  // The post still returns 1 although nothing is stored, so the result does not tell a caller that
  // the table was full.
  EXPECT_EQ(Post(0x300, 99, 100), 1u);
  EXPECT_EQ(Count(), 64);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_NE(guest::Read16(RequestSlot(i) + 2), 99);
}

TEST_F(Requests, DueRequestsStartOnConsecutiveFramesLowerSlotFirst) {
  WriteTable(0xC2898, {0xC262E, 0xC26A5, 0xC267D, 0xC26F4, 0xC27CF, 0xC288E});
  guest::Fill(0xC28B0, 3, 11);
  ServeBank("d:\\snd\\k0v0f0", std::vector<Entry>(8, {0, 0, 16}));
  CallCdecl(sub_000C1F50, {0, 0, 0});
  // One request starts per service. Slot 2 is due from the first frame but waits behind slot 1 and
  // then slot 0, whose delay has run out by the second. Voice records are 8 bytes apart, with the
  // parameter at +4.
  Post(0x300, 5, 1);
  Post(0x300, 6, 0);
  Post(0x300, 7, 0);
  Service();  // slot 1 (param 6) starts; slot 0 counts down
  EXPECT_EQ(guest::Read32(kVoiceRecords + 4), 6u);
  Service();  // slots 0 and 2 are due: slot 0 first
  EXPECT_EQ(guest::Read32(kVoiceRecords + 8 + 4), 5u);
  Service();
  EXPECT_EQ(guest::Read32(kVoiceRecords + 16 + 4), 7u);
  EXPECT_EQ(Count(), 0);
}

TEST_F(Requests, StopsAndClears) {
  EXPECT_EQ(Post(0x1300, -1), 0u);
  Post(0x305, 7, 50);
  Post(0x305, 8, 50);
  Post(0x205, 7, 50);
  Post(0x305, 7, 50);
  // The 0x1000 bit turns a post into a stop for the same id and parameter. It frees every match,
  // slots 0 and 3; slot 1 differs in parameter and slot 2 in category.
  EXPECT_EQ(Post(0x1305, 7), 1u);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(guest::Read16(RequestSlot(0)), 0);
  EXPECT_EQ(guest::Read16(RequestSlot(1)), 0x305);
  EXPECT_EQ(guest::Read16(RequestSlot(2)), 0x205);
  EXPECT_EQ(guest::Read16(RequestSlot(3)), 0);
  // The freed slot is taken first; the fields are kept as posted.
  Post(0x306, -3, 9, 0x7F00);
  EXPECT_EQ(guest::Read16(RequestSlot(0)), 0x306);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(RequestSlot(0) + 2)), -3);
  EXPECT_EQ(guest::Read16(RequestSlot(0) + 6), 9);
  EXPECT_EQ(guest::Read16(RequestSlot(0) + 8), 0x7F00);
  // Id 0 with parameter -1 changes nothing and returns 0, while parameter 0 empties the whole
  // table.
  EXPECT_EQ(Post(0, -1), 0u);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Post(0, 0), 1u);
  EXPECT_EQ(Count(), 0);
}

TEST_F(Requests, ADueRequestOfAnotherCategoryIsFreed) {
  RecordHandlers();
  // The unknown category sits in the lower slot, yet the voice request behind it starts in the
  // same service, so freeing it does not use up the frame's single start.
  Post(0x405, 1);
  Post(0x305, 2);
  Service();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(g_handled, (std::vector<std::vector<uint32_t>>{{3, 5, 2}}));
}

TEST_F(Requests, TheMaskDecidesWhatStarts) {
  WriteTable(0xC2898, {0xC262E, 0xC26A5, 0xC267D, 0xC26F4, 0xC27CF, 0xC288E});
  guest::Fill(0xC28B0, 0, 11);  // play by code
  ServeBank("d:\\snd\\k4v0f1", std::vector<Entry>(8, {0, 0, 16}));
  CallCdecl(sub_000C1F50, {0, 1, 0});
  struct Case {
    uint32_t mask, plays;
  };
  // Voices start with bit 0x02 set and bit 0x04 clear: 0x11 lacks the first and 0x17 has the
  // second. A blocked request is still removed, not held until the mask changes.
  for (const Case& c : {Case{0x13, 1}, Case{0x11, 0}, Case{0x17, 0}}) {
    SCOPED_TRACE(c.mask);
    CallCdecl(sub_000C2140);
    // Play calls pile up over the cases, so each case counts only its own.
    const size_t before = CallsTo(library::kPlay).size();
    CallCdecl(sub_000C28C0, {c.mask});
    Post(0x300, 0x105);
    Service();
    EXPECT_EQ(CallsTo(library::kPlay).size() - before, c.plays);
    EXPECT_EQ(Count(), 0);
  }
  CallCdecl(sub_000C28C0, {0x13});
  // Clears the given bits and returns the new mask: 0x13 without 0x10 is 0x03.
  EXPECT_EQ(CallCdecl(sub_000C28E0, {0x10}), 0x03u);
}

TEST_F(Requests, MusicRequestsReachTheQueueOnlyWhenAllowed) {
  WriteTable(0xC2128, {0xC2100, 0xC211B, 0xC2120, 0xC2120, 0xC2120});
  std::vector<uint32_t> tracks(24, 0xC2014);
  // Track 3 gets its own jump target; the other 23 entries share one.
  tracks[3] = 0xC200D;
  for (uint32_t i = 0; i < 24; ++i) guest::Write32(0xC2044 + 4 * i, tracks[i]);
  // Bit 0x20 blocks music even with 0x10 set, so only the second pass adds a queue record.
  for (const uint32_t mask : {0x30u, 0x10u}) {
    CallCdecl(sub_000C28C0, {mask});
    Post(0x200, 3);
    Service();
  }
  EXPECT_EQ(guest::Read32(kQueueCount), 1u);
  EXPECT_EQ(guest::Read32(kQueueRecords + 4), 3u);
  EXPECT_EQ(guest::Read32(kQueueRecords + 8), 1u);  // track 3 loops
  EXPECT_EQ(guest::Read32(kMusicLooping), 1u);
  Post(0x201, 0);
  Service();
  EXPECT_EQ(guest::Read32(kQueueCount), 2u);
  // Queue records are 12 bytes apart, so this is the last field of the second one.
  EXPECT_EQ(guest::Read32(kQueueRecords + 12 + 8), 2u);
  // Tracks past 23 post nothing.
  CallCdecl(sub_000C1FE0, {24});
  // The track number is stored even though nothing is queued for it.
  EXPECT_EQ(guest::Read32(kQueueCount), 2u);
  EXPECT_EQ(guest::Read32(kMusicTrack), 24u);
}

TEST_F(Requests, StageMusicPostsARestartAndAStart) {
  std::vector<uint32_t> bodies;
  for (uint32_t k = 0; k < 10; ++k) bodies.push_back(0xC2E42 + 7 * k);
  for (uint32_t k = 0; k < 10; ++k) guest::Write32(0xC2EB0 + 4 * k, bodies[k]);
  RecordHandlers();
  for (const auto& [stage, track] : {std::pair{1u, 6u}, {9u, 21u}, {11u, 9u}}) {
    g_handled.clear();
    EXPECT_EQ(CallCdecl(sub_000C2E30, {stage}), 1u);
    // Each stage posts two requests, 0x203 and then 0x200 with the same track, and a service
    // starts only one of them.
    Service();
    Service();
    EXPECT_EQ(g_handled, (std::vector<std::vector<uint32_t>>{{2, 3, track}, {2, 0, track}}));
  }
}

}  // namespace
