// The two test screens' blocking frame loops and the movie test: a number
// from 0 to 99 played with the blocking movie player, or two sounds of that
// number.
#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/movies/movies.h"
#include "game/overlay/overlay.h"
#include "game/pads/menu_selection.h"
#include "game/pads/pad_words.h"
#include "game/pads/value_steppers.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "game/test_screens/test_screens.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

using namespace game::test_screens;
using game::render_device::Locals;

namespace {

// Both loop entries share ScreenLoop, which zeroes a record in guest locals and calls a frame
// function until a screen step writes a negative leave word. Each frame runs update passes, and
// the step called inside a pass keeps its state in the record. The movie step gives that record to
// the menu with 000C47C0 as callback, which prints the lines and acts on the buttons.
constexpr uint32_t kMovieCallback = 0xC47C0;
constexpr uint32_t kLastMovie = 99;
constexpr uint32_t kPlayButtons = 0x110, kSoundButtons = 0x400, kStopButtons = 0x800;

// The updates of one pass: pads, the tasks of priorities 0 to 4, the entry
// walk, then priorities 5 to 24, with `screen` between the pads and tasks.
template <class Screen>
void UpdatePass(X86Context& ctx, Screen&& screen) {
  // The pad update clears the text list and refreshes the pad words, so it must precede the screen
  // step, which reads those words and prints its lines.
  guest::Call(ctx, sub_0007B7E0);
  screen();
  guest::Call(ctx, sub_0007BE80, {0, 5});
  guest::Call(ctx, sub_000274B0);
  guest::Call(ctx, sub_0007BE80, {5, 25});
}

// Signed and read afresh on each test: a zero or negative count runs no pass, and a called routine
// that writes the word changes how many remain.
int32_t Countdown() {
  return static_cast<int32_t>(guest::Read32(kExtraUpdates));
}

// What both loops do around their frames; the leave word.
template <class Frame>
uint32_t ScreenLoop(X86Context& ctx, Frame&& frame) {
  guest::Call(ctx, sub_000BA2B0, {256, 0});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  // Leaving writes -1 here, so a value left by an earlier screen would end the loop before its
  // first frame.
  guest::Write32(kLeaveWord, 0);
  guest::Write32(kLeaveWord2, 0);
  {
    Locals record(ctx, kRecordBytes);
    // Zero is kSetUp, so the first step finds a record that asks for set-up.
    guest::Fill(record.at(), 0, kRecordBytes);
    while (static_cast<int32_t>(guest::Read32(kLeaveWord)) >= 0) frame(record.at());
  }
  guest::Call(ctx, sub_00079480);
  guest::Call(ctx, sub_000B5AF0);
  return guest::Read32(kLeaveWord);
}

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

}  // namespace

// The step runs in each counted pass: a count of 3 steps the screen three times, a count of 0 not
// at all. The leave word is tested only between frames, so passes left after leaving still run,
// and their step finds kDone and does nothing.
GUEST_FUNCTION(000C3D80) {
  Answer(ctx, ScreenLoop(ctx, [&](uint32_t record) {
           guest::Write32(kExtraUpdates, guest::Call(ctx, sub_000C20E0, {0}));
           guest::Call(ctx, sub_00078D70, {0});
           while (Countdown() > 0) {
             UpdatePass(ctx, [&] { guest::Call(ctx, sub_000C3C30, {record, 0}); });
             guest::Write32(kExtraUpdates, Countdown() - 1);
           }
           guest::Call(ctx, sub_00079220);
         }));
}

// Unlike the sound loop, the counted passes run without the screen and one more pass carries it: a
// count of 2 gives three passes but one movie step.
GUEST_FUNCTION(000C4950) {
  Answer(ctx, ScreenLoop(ctx, [&](uint32_t record) {
           guest::Write32(kExtraUpdates, guest::Call(ctx, sub_00014620));
           while (Countdown() > 0) {
             UpdatePass(ctx, [] {});
             guest::Write32(kExtraUpdates, Countdown() - 1);
           }
           guest::Call(ctx, sub_00078D70, {0});
           guest::Write32(kExtraUpdates, 0);
           UpdatePass(ctx, [&] { guest::Call(ctx, sub_000C48A0, {record, 0}); });
           guest::Call(ctx, sub_00079220);
         }));
}

// A back press takes two steps to end the loop: the first marks kLeaving and still runs the menu,
// the next writes the leave word. kDone then falls to the default case.
GUEST_FUNCTION(000C48A0) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) != 0) return Answer(ctx, 0);
  switch (static_cast<int32_t>(guest::Read32(record + kState))) {
    case kSetUp:
      guest::Write32(record + kPage, 0);
      guest::Call(ctx, sub_000C20B0);
      guest::Call(ctx, sub_0007A450, {record, kMovieCallback, 1});
      guest::Write16(record + kMovieNumber, 0);
      guest::Write32(record + kState, kRunning);
      break;
    case kRunning:
      if (guest::Read32(kPadPressed) & kBackButton) {
        guest::Call(ctx, sub_000C2CF0, {kMenuSound, kMenuSoundParameter, kFullVolume, 0});
        guest::Write32(record + kState, kLeaving);
        guest::Write32(record + kPage, 0);
      }
      guest::Call(ctx, sub_0007AA00, {record});
      break;
    case kLeaving:
      guest::Write32(record + kState, static_cast<uint32_t>(kDone));
      guest::Write32(kLeaveWord, 0xFFFFFFFF);
      guest::Write32(kPageWord, guest::Read32(record + kPage));
      break;
    default:
      break;
  }
  Answer(ctx, 0);
}

GUEST_FUNCTION(000C47C0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t number =
      static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(record + kMovieNumber)));
  switch (static_cast<int16_t>(guest::Arg(ctx, 1))) {
    case 256:
      guest::Call(ctx, sub_00075ED0, {0x14A16C});
      return Answer(ctx, 0);
    case 257:
      guest::Call(ctx, sub_00075ED0, {0x14A164, number});
      return Answer(ctx, 0);
    case 1: {
      guest::Call(ctx, sub_0007A610, {record + kMovieNumber, 0, kLastMovie, 1});
      // Read again because the stepper changes the field in place: stepping from 7 to 8 with a
      // play press in the same call plays 8, not the earlier `number`.
      const uint32_t movie =
          static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(record + kMovieNumber)));
      const uint32_t pressed = guest::Read32(kPadPressed);
      if (pressed & kPlayButtons) guest::Call(ctx, sub_000C3E40, {movie, 0, 1});
      if (pressed & kSoundButtons) {
        guest::Call(ctx, sub_000C2CF0, {515, movie, 0, 0});
        guest::Call(ctx, sub_000C2CF0, {512, movie, 0, 0});
      }
      if (pressed & kStopButtons) guest::Call(ctx, sub_000C20B0);
      return Answer(ctx, 0);
    }
    case 511:
      return Answer(ctx, 0);
    default:
      return Answer(ctx, 1);
  }
}
