// The playback task and the frame-count task on the real task ring, driven
// one frame at a time, with the state and skip-rule tables written here.
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "tests/game-movies/movie_fixture.h"

namespace {

using namespace game::movies;
using namespace movies_test;

constexpr uint32_t kPlayback = 0xC42D0, kFrameCount = 0xC4120;

class PlaybackTask : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    WriteTable(0xC4574, {0xC431E, 0xC435C, 0xC43AA, 0xC43C1, 0xC4500, 0xC4518, 0xC456D});
    for (int32_t s = -1; s <= 241; ++s) {
      const uint8_t body = s == 0     ? 0
                           : s == 11  ? 1
                           : s == 12  ? 2
                           : s == 13  ? 3
                           : s == 240 ? 4
                           : s == 241 ? 5
                                      : 6;
      guest::Write8(0xC4590 + (s + 1), body);
    }
    WriteTable(0xC4684, {0xC444B, 0xC4473, 0xC447D, 0xC44B3, 0xC44C8, 0xC44CF, 0xC44E6});
    for (uint32_t w = 1; w <= 17; ++w) guest::Write8(0xC469F + w, w == 16 ? 1 : w == 1 ? 0 : 3);
    WriteTable(0xC41C4, {0xC4178, 0xC4185, 0xC41AF, 0xC41B5, 0xC41BE});
    for (int32_t s = 0; s <= 241; ++s) {
      guest::Write8(0xC41D8 + s, s == 0 ? 0 : s == 1 ? 1 : s == 240 ? 2 : s == 241 ? 3 : 4);
    }
    guest::Write32(kLoaderFlags, 0);
  }

  // One game frame: every task runs once with message 0.
  void Frame() {
    CallCdecl(sub_0007BE80, {0, 30});
    guest::Write32(kPressed, pressed_);
  }
  bool Running() { return CallCdecl(sub_0007C050, {kPlayback}) != 0; }

  uint32_t pressed_ = 0;
};

TEST_F(PlaybackTask, OptionSixteenPlaysEntryFiftyAndSendsTheSetupMessageAtItsEnd) {
  Entry(50, "d:\\movies\\fifty.xmv", 2);
  W().frame_times.assign(6, 0);
  const uint32_t data = CallCdecl(sub_000C4710, {20, 0x110});
  ASSERT_NE(data, 0u);
  EXPECT_EQ(guest::Read32(data + 24), 50u);
  const uint32_t counter = CallCdecl(sub_0007C050, {kFrameCount});
  ASSERT_NE(counter, 0u);

  int frames = 0;
  while (Running() && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(W().opened_name, "d:\\movies\\fifty.xmv");
  // Open with the first pre-roll frame, the second, six frames shown (the
  // first on the frame the pre-roll ran out), the close, the deletion.
  EXPECT_EQ(frames, 1 + 1 + 6 + 1 + 1);
  EXPECT_EQ(W().setup_messages, (std::vector<uint32_t>{3}));
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusClosed);
  EXPECT_EQ(guest::Read32(kStateWord), kStateFinished);
  EXPECT_EQ(guest::Read32(kLoaderFlags) & kLoaderMovie, 0u);
  EXPECT_EQ(CallCdecl(sub_0007C050, {kFrameCount}), 0u);
}

TEST_F(PlaybackTask, ASkipInTheFirstElevenPlayingPassesIsIgnored) {
  Entry(50, "m", 0);
  W().frame_times.assign(40, 0);
  pressed_ = 0x800;  // option byte 16's rule
  guest::Write32(kPressed, pressed_);
  ASSERT_NE(CallCdecl(sub_000C4710, {50, 16}), 0u);
  int frames = 0;
  while (Running() && frames < 100) {
    Frame();
    ++frames;
  }
  // The start frame plays the first pass; passes 1..11 are not looked at.
  EXPECT_EQ(frames, 12 + 2);
  EXPECT_TRUE(W().setup_messages.empty());
}

TEST_F(PlaybackTask, NoStartWhileAMovieIsOpenOrAPlaybackTaskRuns) {
  Entry(50, "m", 0);
  Entry(51, "n", 0);
  W().frame_times.assign(40, 0);
  ASSERT_NE(CallCdecl(sub_000C4710, {50, 0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000C4710, {51, 0}), 0u);
  Frame();  // now open
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusPlaying);
  const uint32_t data = CallCdecl(sub_0007C050, {kPlayback});
  CallCdecl(sub_000C42D0, {data, 1});  // asked to leave
  EXPECT_EQ(guest::Read32(data), 240u);
  // The task is gone only a frame after the player closed; meanwhile the
  // player is closed but a task runs.
  Frame();
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusClosed);
  EXPECT_EQ(CallCdecl(sub_000C4710, {51, 0}), 0u);
  Frame();
  EXPECT_FALSE(Running());
  EXPECT_NE(CallCdecl(sub_000C4710, {51, 0}), 0u);
}

TEST_F(PlaybackTask, AMovieThatFailsToOpenEndsLikeOneThatEndedAtOnce) {
  Entry(50, "m", 0);
  W().open_result = -5;
  ASSERT_NE(CallCdecl(sub_000C4710, {50, 0x100}), 0u);
  Frame();
  EXPECT_EQ(guest::Read32(kStateWord), kStateFinished);
  Frame();
  EXPECT_FALSE(Running());
  EXPECT_EQ(W().setup_messages, (std::vector<uint32_t>{3}));
  // The player is free for the next movie.
  W().open_result = 0;
  W().frame_times.assign(3, 0);
  EXPECT_NE(CallCdecl(sub_000C4710, {50, 0}), 0u);
}

}  // namespace
