// Blocking play: a loop of its own that shows a movie until it ends or the
// player skips it. Movies below index 30 show only through the overlay;
// the others are drawn with one whole game frame per pass.
#include "game/entries/entry_lists.h"
#include "game/movies/movies.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/render_device/render_device.h"
#include "game/sound/requests.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace game::movies;

namespace {

constexpr uint32_t kKeepLayer = 0x1;
// Skips are looked at only after this many passes.
constexpr uint32_t kSkipAfterPasses = 10;
constexpr uint32_t kSkipButton = 0x10, kPauseButton = 0x100;
enum SkipMode : uint32_t { kSkipOrPause = 0, kSkipEither = 1, kSkipOnly = 2 };

uint32_t PlayerStatus(X86Context& ctx) {
  return guest::Call(ctx, sub_000C4A30);
}

// The skip rules: true when the pressed buttons skip the movie. A pause
// toggle of mode 0 is a pass like any other.
bool Skips(X86Context& ctx, uint32_t mode, uint32_t pressed) {
  switch (mode) {
    case kSkipOrPause:
      if (pressed & kPauseButton) {
        guest::Call(ctx, PlayerStatus(ctx) == kStatusPaused ? sub_000C4AF0 : sub_000C4AD0);
        return false;
      }
      return (pressed & kSkipButton) != 0;
    case kSkipEither:
      return (pressed & (kSkipButton | kPauseButton)) != 0;
    case kSkipOnly:
      return (pressed & kSkipButton) != 0;
    default:
      return false;
  }
}

// One pass's share of the loader flags: the movie is marked as running; a
// loader that asked to pause pauses the movie and, once it is held, gets
// the loader back.
void LoaderPass(X86Context& ctx) {
  const uint32_t before = guest::Read32(kLoaderFlags);
  guest::Write32(kLoaderFlags, before | kLoaderMovie);
  if (!(before & kLoaderPaused)) return;
  if (PlayerStatus(ctx) == kStatusPlaying) guest::Call(ctx, sub_000C4AD0);
  const uint32_t status = PlayerStatus(ctx);
  if (status == kStatusPaused || status == kStatusEnded) {
    guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) & ~kLoaderMovie);
  }
}

// Plays until the end or a skip; 1 when skipped.
uint32_t Play(X86Context& ctx, uint32_t movie, uint32_t skip_mode) {
  const bool scene = movie >= kFirstSceneMovie;
  guest::Call(ctx, sub_000C4B10, {0});
  guest::Call(ctx, sub_000C4AF0);
  guest::Write32(kStateWord, 0);
  for (uint32_t passes = 0;; ++passes) {
    // A new frame: the parity bit flips for every movie whose entry asks
    // for it; only scene movies mark that a frame has been shown.
    if (guest::Call(ctx, sub_000C4CC0, {0}) == 1) {
      uint32_t state = guest::Read32(kStateWord);
      if (scene) state |= kStateFrameShown;
      if (guest::Read32(MovieEntry(movie) + kEntryParity) != 0) state ^= kStateParity;
      guest::Write32(kStateWord, state);
    }
    if (scene) guest::Call(ctx, sub_00079220);
    LoaderPass(ctx);
    guest::Write32(kExtraUpdates, scene ? 0 : 1);
    guest::Call(ctx, sub_0007B7E0);
    if (PlayerStatus(ctx) == kStatusEnded) {
      guest::Call(ctx, sub_000C4C00);
      return 0;
    }
    if (passes > kSkipAfterPasses && Skips(ctx, skip_mode, guest::Read32(kPressed))) {
      guest::Call(ctx, sub_000C2CF0, {0x300, 6, 0x7F00, 0});
      return 1;
    }
  }
}

}  // namespace

GUEST_FUNCTION(000C3E40) {
  const uint32_t movie = guest::Arg(ctx, 0), skip_mode = guest::Arg(ctx, 1),
                 flags = guest::Arg(ctx, 2);
  const bool scene = movie >= kFirstSceneMovie;
  if (!(flags & kKeepLayer)) {
    guest::Call(ctx, sub_000BA2B0, {256, 1});
    guest::Call(ctx, sub_00079440, {0});
    guest::Call(ctx, sub_000791B0);
  }
  guest::Call(ctx, sub_00026A00, {1});
  guest::Call(ctx, sub_00026A00, {0});
  guest::Call(ctx, sub_000267A0, {game::kEmptyRoutine});
  guest::Call(ctx, sub_000C4AA0);
  uint32_t skipped = 0;
  if (guest::Call(ctx, sub_000C4B30, {MovieEntry(movie)}) != 0) {
    skipped = Play(ctx, movie, skip_mode);
  }
  guest::Call(ctx, sub_000C4C00);
  guest::Call(ctx, sub_00026A00, {1});
  guest::Call(ctx, sub_000267A0, {kAdvanceRoutine});
  if (scene) guest::Call(ctx, sub_00079220);
  guest::Write32(kStateWord, guest::Read32(kStateWord) | kStateFinished);
  guest::Call(ctx, sub_0007B7E0);
  guest::Call(ctx, sub_000274B0);
  guest::Write32(kStateWord, 0);
  if (!(flags & kKeepLayer)) {
    guest::Call(ctx, sub_00079480);
    guest::Call(ctx, sub_000B5AF0);
  }
  guest::Call(ctx, sub_00026A00, {0});
  ctx.eax = skipped;
  guest::Return(ctx);
}
