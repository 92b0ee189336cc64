// The playback task plays a movie while the game's own frame loop runs, and
// the frame-count task counts the frames shown meanwhile. Their states pick
// their bodies through the image's byte and address tables.
#include "game/match_setup/neighbours.h"
#include "game/movies/movies.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/render_device.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::movies;

namespace {

// 000C4710 creates the playback task and, unless told not to, a frame-count task beside it. The
// playback task opens the movie, waits out the pre-roll, shows frames until the movie ends or a
// skip rule fires, then closes the player and deletes itself. The tasks share only the state word:
// playback writes the shown, parity and finished bits, and the counter reads them to count and to
// know when to leave. The finished bit normally stands for one pass before the playback task goes,
// so that others can see it.
constexpr uint32_t kPlaybackHandler = 0xC42D0, kFrameCountHandler = 0xC4120;
constexpr uint32_t kTaskBytes = 56;
constexpr uint32_t kPlaybackPriority = 1, kFrameCountPriority = 19;
constexpr uint32_t kNoRaise = 0x100, kSetupMessageAtEnd = 0x100;
constexpr int32_t kLeaving = 240, kFinished = 241, kNotStarted = -1, kSetUpState = 11;
constexpr uint32_t kPort0Pressed = pads::PlayerState(0) + pads::word::kPressed,
                   kPort1Pressed = pads::PlayerState(1) + pads::word::kPressed;
constexpr uint32_t kSkipAfterPasses = 10;

// Playback task data.
constexpr uint32_t kState = 0, kOption = 4, kPreRoll = 8, kMovie = 24, kSinceFrame = 32,
                   kPlayingPasses = 36;
// Frame-count task data.
constexpr uint32_t kFramesCounted = 28;

// The enumerators below index this list, so both must keep the same order; the same holds for the
// skip and count tables.
constexpr uint32_t kPlaybackBodies[] = {0xC431E, 0xC435C, 0xC43AA, 0xC43C1,
                                        0xC4500, 0xC4518, 0xC456D};
enum PlaybackBody { kStart, kSetUp, kPreRollStep, kPlayingBody, kStop, kFinish, kNothing };
constexpr guest::JumpTable kPlaybackTable{"movie playback states", 0xC4574, kPlaybackBodies};
constexpr uint32_t kPlaybackStateBytes = 0xC4590;  // state -1 first

constexpr uint32_t kSkipBodies[] = {0xC444B, 0xC4473, 0xC447D, 0xC44B3, 0xC44C8, 0xC44CF, 0xC44E6};
enum SkipRule { kSkipButton, kSkipButton11, kToggleThenEnd, kNoRule, kPort0, kPort1, kPauseRule };
constexpr guest::JumpTable kSkipTable{"movie skip rules", 0xC4684, kSkipBodies};
constexpr uint32_t kSkipRuleBytes = 0xC469F;

constexpr uint32_t kCountBodies[] = {0xC4178, 0xC4185, 0xC41AF, 0xC41B5, 0xC41BE};
enum CountBody { kCountStart, kCount, kCountStop, kCountDelete, kCountNothing };
constexpr guest::JumpTable kCountTable{"movie frame-count states", 0xC41C4, kCountBodies};
constexpr uint32_t kCountStateBytes = 0xC41D8;

guest::Ref<uint32_t> Data(uint32_t data, uint32_t offset) {
  return guest::At<uint32_t>(data + offset);
}
int32_t State(uint32_t data) {
  return static_cast<int32_t>(guest::Read32(data + kState));
}
void SetState(uint32_t data, int32_t state) {
  guest::Write32(data + kState, static_cast<uint32_t>(state));
}

uint32_t PlayerStatus(X86Context& ctx) {
  return guest::Call(ctx, sub_000C4A30);
}

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

// A pause toggle on the skip button: a paused movie plays on, a playing one
// pauses on even passes after the first ten.
void PauseOrResume(X86Context& ctx, uint32_t data, bool pause_wanted) {
  // The pass count does not grow while the movie is paused. A pause wanted at count 11 does
  // nothing, one at 12 takes effect; resuming has no such limit.
  const uint32_t status = PlayerStatus(ctx);
  const uint32_t passes = Data(data, kPlayingPasses);
  if (!pause_wanted && status == kStatusPaused) {
    guest::Call(ctx, sub_000C4AF0);
  } else if (pause_wanted && status == kStatusPlaying && passes > kSkipAfterPasses &&
             passes % 2 == 0) {
    guest::Call(ctx, sub_000C4AD0);
  }
}

// The skip rule of the option's low byte; true when the movie ends.
bool RuleEnds(X86Context& ctx, uint32_t data) {
  const uint32_t rule_byte = Data(data, kOption) & 0xFF;
  const uint32_t pressed = guest::Read32(kPressed);
  // Only rule bytes 1 to 17 are looked up in the table; 0 and anything above 17 follow the game's
  // pause word.
  const int rule =
      rule_byte >= 1 && rule_byte <= 17
          ? kSkipTable.CaseOrTrap(ctx, guest::ByteTableEntry(kSkipRuleBytes, rule_byte))
          : kPauseRule;
  switch (rule) {
    case kSkipButton:
      if (!(pressed & 0x10)) return false;
      guest::Call(ctx, sub_000C2CF0, {0x300, 6, 0x7F00, 0});
      return true;
    case kSkipButton11:
      return (pressed & 0x800) != 0;
    case kToggleThenEnd:
      // The wanted state is the opposite of the present one, so the same button pauses and
      // resumes.
      if (pressed & 0x10) PauseOrResume(ctx, data, PlayerStatus(ctx) != kStatusPaused);
      return (pressed & 0x200) != 0;
    case kPort0:
      // The mask 0x310 takes any of the bits 0x200, 0x100 and 0x10, read from this one port
      // instead of the combined pads.
      return (guest::Read32(kPort0Pressed) & 0x310) != 0;
    case kPort1:
      return (guest::Read32(kPort1Pressed) & 0x310) != 0;
    case kPauseRule:
      // The pause word is followed on each pass rather than toggled, so a pause refused on an odd
      // count is taken on a later pass if the word is still set.
      PauseOrResume(ctx, data, guest::Read16(pads::pause::kWord) != 0);
      return (pressed & 0x200) != 0;
    default:
      return false;
  }
}

void Playing(X86Context& ctx, uint32_t data) {
  guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) | kLoaderMovie);
  if (guest::Call(ctx, sub_000C4CC0, {0}) == 1) {
    // Sets the shown bit and flips the parity bit: 0 becomes 0x101, 0x101 becomes 0x100, and that
    // becomes 0x101 again. The shown bit is not cleared on passes without a new frame.
    guest::Write32(kStateWord,
                   (guest::Read32(kStateWord) & ~kStateFrameShown) ^ (kStateFrameShown | 1));
    Data(data, kSinceFrame) = 0;
  } else {
    Data(data, kSinceFrame) += 1;
  }
  if (PlayerStatus(ctx) == kStatusEnded) return SetState(data, kLeaving);
  // The count rises at the end of a playing pass, so with no pause the skip rules first apply on
  // the twelfth pass, when it reads 11. Presses before that are ignored.
  if (Data(data, kPlayingPasses) > kSkipAfterPasses && RuleEnds(ctx, data)) {
    return SetState(data, kLeaving);
  }
  if (PlayerStatus(ctx) == kStatusPlaying) Data(data, kPlayingPasses) += 1;
}

// The end: the player closed, then, once the state word says finished, the
// set-up message when asked and the task gone.
void Stop(X86Context& ctx, uint32_t data) {
  // Passes the advance routine to the call that SetUp gave the empty routine.
  guest::Call(ctx, sub_000267A0, {kAdvanceRoutine});
  guest::Call(ctx, sub_000C4C00);
  SetState(data, kFinished);
}

// Runs twice in the usual case. The first run clears the loader's movie bit and writes the
// finished bit alone, dropping parity and shown; the next pass finds that bit and deletes the
// task. The data must not be touched after the deletion.
void Finish(X86Context& ctx, uint32_t data) {
  if (guest::Read32(kStateWord) & kStateFinished) {
    if (Data(data, kOption) & kSetupMessageAtEnd) guest::Call(ctx, sub_00040E20, {3});
    guest::Call(ctx, sub_0007C010, {data});
    return;
  }
  guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) & ~kLoaderMovie);
  guest::Write32(kStateWord, kStateFinished);
}

// The count is lowered before the test, so a pre-roll of 0 becomes -1 and plays in this same pass.
// A pre-roll of 3 waits three passes, at 2, 1 and 0, and plays on the fourth.
void PreRollStep(X86Context& ctx, uint32_t data) {
  const int16_t left = static_cast<int16_t>(guest::Read16(data + kPreRoll) - 1);
  guest::Write16(data + kPreRoll, static_cast<uint16_t>(left));
  if (left >= 0) return;
  SetState(data, State(data) + 1);
  Playing(ctx, data);
}

void SetUp(X86Context& ctx, uint32_t data) {
  guest::Call(ctx, sub_000267A0, {game::kEmptyRoutine});
  Data(data, kSinceFrame) = 0;
  Data(data, kPlayingPasses) = 0;
  guest::Write16(data + kPreRoll, guest::Read16(MovieEntry(Data(data, kMovie)) + kEntryPreRoll));
  SetState(data, State(data) + 1);
  // Drops a finished bit left by an earlier movie, which would make the counter leave and Finish
  // delete this task at its first run.
  guest::Write32(kStateWord, 0);
  PreRollStep(ctx, data);
}

// A movie that cannot be opened ends as one that ended at once, so the
// player is free again and screens waiting for the finished word go on.
void Start(X86Context& ctx, uint32_t data) {
  const uint32_t movie = Data(data, kMovie);
  bool opened = false;
  // Movies below 30 are not opened here and take the failure path.
  if (movie >= kFirstSceneMovie) {
    guest::Call(ctx, sub_000C4AA0);
    opened = guest::Call(ctx, sub_000C4B30, {MovieEntry(movie)}) != 0;
  }
  if (!opened) {
    // Stop also releases what preparation and a half-done open have left, such as the audio
    // buffer.
    Stop(ctx, data);
    return Finish(ctx, data);
  }
  SetState(data, kSetUpState);
  SetUp(ctx, data);
}

}  // namespace

GUEST_FUNCTION(000C4710) {
  const uint32_t movie = guest::Arg(ctx, 0), option = guest::Arg(ctx, 1);
  uint32_t index = movie;
  // The compare is signed and uses the whole argument. Movie 5 becomes 35, while 0x123 is not
  // raised: its bit 0x100 leaves out the counter and its low byte gives movie 35.
  if (static_cast<int32_t>(index) < static_cast<int32_t>(kFirstSceneMovie)) index += 30;
  // One movie at a time: an existing playback task or a player that is not closed gives 0, and
  // nothing is created.
  if (guest::Call(ctx, sub_0007C050, {kPlaybackHandler}) != 0) return Answer(ctx, 0);
  if (PlayerStatus(ctx) != kStatusClosed) return Answer(ctx, 0);
  if (!(index & kNoRaise)) {
    if (const uint32_t counter =
            guest::Call(ctx, sub_0007BD30, {kFrameCountPriority, kFrameCountHandler, kTaskBytes})) {
      for (uint32_t offset : {kState, kOption, kMovie}) Data(counter, offset) = 0;
    }
  }
  const uint32_t data =
      guest::Call(ctx, sub_0007BD30, {kPlaybackPriority, kPlaybackHandler, kTaskBytes});
  if (data != 0) {
    Data(data, kState) = 0;
    Data(data, kOption) = option;
    Data(data, kMovie) = index & 0xFF;
  }
  Answer(ctx, data);
}

GUEST_FUNCTION(000C42D0) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  if (message != 0) {
    if (!(message & 1)) return Answer(ctx, 0);
    // A task still in state 0 has opened nothing, so it gets -1 instead of the leaving state,
    // which closes the player.
    SetState(data, State(data) != 0 ? kLeaving : kNotStarted);
    return Answer(ctx, 1);
  }
  const int32_t state = State(data);
  if (state < kNotStarted || state > kFinished) return Answer(ctx, 0);
  // The byte table starts at state -1, so state 0 reads byte 1 and state 241 reads byte 242.
  const uint32_t entry =
      guest::ByteTableEntry(kPlaybackStateBytes, static_cast<uint32_t>(state + 1));
  switch (kPlaybackTable.CaseOrTrap(ctx, entry)) {
    case kStart:
      Start(ctx, data);
      break;
    case kSetUp:
      SetUp(ctx, data);
      break;
    case kPreRollStep:
      PreRollStep(ctx, data);
      break;
    case kPlayingBody:
      Playing(ctx, data);
      break;
    case kStop:
      Stop(ctx, data);
      Finish(ctx, data);
      break;
    case kFinish:
      Finish(ctx, data);
      break;
    default:
      break;
  }
  Answer(ctx, 0);
}

GUEST_FUNCTION(000C4120) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  if (message != 0) {
    if (!(message & 1)) return Answer(ctx, 0);
    SetState(data, kLeaving);
    return Answer(ctx, 1);
  }
  // States 240 and 241 are left alone, so a counter already leaving is not sent back.
  if (State(data) <= 239 && (guest::Read32(kStateWord) & kStateFinished)) SetState(data, kLeaving);
  const int32_t state = State(data);
  if (state < 0 || state > kFinished) return Answer(ctx, 0);
  switch (kCountTable.CaseOrTrap(ctx, guest::ByteTableEntry(kCountStateBytes, state))) {
    case kCountStart:
      SetState(data, state + 1);
      Data(data, kFramesCounted) = 0;
      break;
    case kCount: {
      const uint32_t status = PlayerStatus(ctx);
      if (status != kStatusEnded && status != kStatusClosed &&
          (guest::Read32(kStateWord) & kStateFrameShown) &&
          guest::Read16(pads::pause::kWord) == 0) {
        Data(data, kFramesCounted) += 1;
      }
      break;
    }
    case kCountStop:
      SetState(data, kFinished);
      [[fallthrough]];
    case kCountDelete:
      guest::Call(ctx, sub_0007C010, {data});
      break;
    default:
      break;
  }
  Answer(ctx, 0);
}
