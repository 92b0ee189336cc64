// The player's timing and blocking play over the synthetic movie.
#include "runtime/hle/d3d8/overlay.h"
#include "tests/game-movies/movie_fixture.h"

namespace {

using namespace game::movies;
using namespace movies_test;

constexpr uint64_t kFrame = 333'333;  // 30 frames a second in clock units

class MoviePlayer : public MovieTest {};

TEST_F(MoviePlayer, TheFirstFrameShowsAtOnceAndTheSoundStartsWithIt) {
  Entry(3, "d:\\movies\\intro.xmv", 0);
  W().frame_times = {0, kFrame, 2 * kFrame};
  W().clock = 7'000'000;
  ASSERT_EQ(Open(3), 1u);
  EXPECT_EQ(W().opened_name, "d:\\movies\\intro.xmv");
  EXPECT_EQ(W().pauses, (std::vector<uint32_t>{1}));  // held at open
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusPlaying);

  W().clock = 9'000'000;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 1u);
  EXPECT_EQ(W().pauses, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(Field64(player::kStartTime), 9'000'000u);
  EXPECT_EQ(d3d::g_overlay_surface, guest::Read32(kOverlaySurfaces));
  EXPECT_EQ(guest::Read32(kNextOverlay), 1u);

  // The next frame is due one frame time after the first was shown.
  W().clock = 9'000'000 + kFrame - 1;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 2u);
  W().clock = 9'000'000 + kFrame;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 1u);
  EXPECT_EQ(d3d::g_overlay_surface, guest::Read32(kOverlaySurfaces + 4));
  EXPECT_GT(W().submitted, 0u);

  // The last frame shown, the decoder reports the end: the player is ended.
  W().clock += kFrame;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 1u);
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusEnded);
  EXPECT_EQ(W().discontinuities, 1u);

  CallCdecl(sub_000C4C00);
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusClosed);
  EXPECT_FALSE(d3d::g_overlay_enabled);
  EXPECT_EQ(W().decoder_releases, 1u);
  EXPECT_EQ(W().stream_releases, 1u);
  for (uint32_t word : {kOverlayTextures, kOverlayTextures + 4, kOverlaySurfaces})
    EXPECT_EQ(guest::Read32(word), 0u);
}

TEST_F(MoviePlayer, APauseShiftsTheStartByItsLength) {
  Entry(3, "m", 0);
  W().frame_times = {0, kFrame, 2 * kFrame};
  ASSERT_EQ(Open(3), 1u);
  W().clock = 1000;
  CallCdecl(sub_000C4CC0, {0});
  W().clock = 2000;
  CallCdecl(sub_000C4AD0);
  EXPECT_EQ(CallCdecl(sub_000C46C0), 0xFFFFFFFFu);
  W().clock = 50'000'000;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 2u);  // nothing while paused
  CallCdecl(sub_000C4AF0);
  EXPECT_EQ(Field64(player::kStartTime), 1000u + 50'000'000u - 2000u);
  EXPECT_EQ(W().pauses.back(), 0u);
  EXPECT_EQ(CallCdecl(sub_000C46C0), 1u);
  // The second frame is due kFrame of playing time after the first.
  W().clock = 50'000'000 - 1000 + kFrame - 1;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 2u);
  W().clock += 1;
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 1u);
}

TEST_F(MoviePlayer, AMovieTheDecoderCannotOpenLeavesThePlayerClosed) {
  Entry(3, "m", 0);
  W().open_result = -5;
  EXPECT_EQ(Open(3), 0u);
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusClosed);
  EXPECT_EQ(Field(player::kAudioBuffer), 0u);
  EXPECT_EQ(CallCdecl(sub_000C3E40, {3, 0, 1}), 0u);
  EXPECT_EQ(W().pad_updates, 1u);  // the end sequence's only
}

TEST_F(MoviePlayer, ALoopingMovieReopensAndKeepsTwoOverlayTextures) {
  Entry(3, "m", 0);
  W().frame_times = {0};
  ASSERT_EQ(Open(3), 1u);
  CallCdecl(sub_000C4B10, {1});
  const uint32_t first = guest::Read32(kOverlayTextures);
  W().frame_times = {0, 0};  // the re-opened file starts again
  EXPECT_EQ(CallCdecl(sub_000C4CC0, {0}), 1u);
  EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusPlaying);
  EXPECT_NE(guest::Read32(kOverlayTextures), 0u);
  // The old texture went back: its header was freed or reused, never left
  // with references.
  EXPECT_TRUE(guest::Read32(kOverlayTextures) == first || (guest::Read32(first) & 0xFFFF) == 0);
}

struct SkipCase {
  uint32_t movie, mode, pressed;
  uint32_t result, pad_updates, whole_frames;
};

TEST_F(MoviePlayer, BlockingPlaySkipsOnlyAfterElevenPassesAndNeverInModeFour) {
  const SkipCase cases[] = {
      {3, 0, 0x10, 1, 13, 0},  // the 12th pass skips; the end updates the pads once more
      {3, 1, 0x100, 1, 13, 0},
      {3, 2, 0x100, 0, 20, 0},  // mode 2 only on 0x10: 19 frames to the end
      {3, 4, 0x10, 0, 20, 0},
      {40, 2, 0x10, 1, 13, 13},  // a scene movie draws a frame each pass and one more
  };
  for (const SkipCase& c : cases) {
    W() = World{};
    CallCdecl(sub_000C4DA0, {}, {.ecx = kPlayer});
    Entry(c.movie, "m", 0);
    W().frame_times.assign(19, 0);
    W().pressed = {c.pressed};
    EXPECT_EQ(CallCdecl(sub_000C3E40, {c.movie, c.mode, 1}), c.result) << c.mode;
    EXPECT_EQ(W().pad_updates, c.pad_updates) << c.mode;
    EXPECT_EQ(W().whole_frames, c.whole_frames);
    EXPECT_EQ(W().sound_requests.size(), c.result);
    EXPECT_EQ(CallCdecl(sub_000C4A30), kStatusClosed);
    EXPECT_EQ(guest::Read32(kStateWord), 0u);
  }
}

// Each new frame flips the parity bit when the entry asks for it, whatever
// the movie; only scene movies mark the first frame shown.
TEST_F(MoviePlayer, BlockingPlayFlipsTheParityOnEveryNewFrame) {
  struct Case {
    uint32_t movie, parity;
    std::vector<uint32_t> states;  // at each pass's pad update, then at the end
  };
  const Case cases[] = {
      {3, 1, {1, 0, 1, 0, 0x200}},
      {3, 0, {0, 0, 0, 0, 0x200}},
      {40, 1, {0x101, 0x100, 0x101, 0x100, 0x300}},
      {40, 0, {0x100, 0x100, 0x100, 0x100, 0x300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.movie << " parity " << c.parity);
    W() = World{};
    CallCdecl(sub_000C4DA0, {}, {.ecx = kPlayer});
    Entry(c.movie, "m", 0, c.parity);
    W().frame_times.assign(4, 0);
    EXPECT_EQ(CallCdecl(sub_000C3E40, {c.movie, 4, 1}), 0u);
    EXPECT_EQ(W().state_words, c.states);
    EXPECT_EQ(guest::Read32(kStateWord), 0u);
  }
}

TEST_F(MoviePlayer, ModeZeroPausesOnTheOtherButton) {
  Entry(3, "m", 0);
  W().frame_times.assign(30, 0);
  // Pause on pass 13, resume on pass 14, skip on pass 15.
  W().pressed = std::vector<uint32_t>(12, 0);
  W().pressed.insert(W().pressed.end(), {0x100, 0x100, 0x10});
  EXPECT_EQ(CallCdecl(sub_000C3E40, {3, 0, 1}), 1u);
  EXPECT_EQ(W().pauses, (std::vector<uint32_t>{1, 0, 1, 0, 0}));
}

}  // namespace
